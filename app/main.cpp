#include "decoderpool.h"
#include "fk_outline.h"
#include "iqidentity.h"
#include "iqimageplugins.h"
#include "iqlanguageswitch.h"
#include "iqmodelcipher.h"
#include "iqsettings.h"
#include "iqtranslations.h"
#include "mainwindow.h"
#include "orbenv.h"
#include "orbonline.h"
#include "qsingleinstanceapp.h"
#include "qupdateregistry.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QProcess>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>

#ifdef GLOSSMERE_TEST_HOOKS
#include <QFile>
#include <QThread>
#endif

#include <memory>

namespace {

// The compiled-in image plug-ins are registered before main runs.
const bool imagePluginsRegistered = [] {
    registerImagePlugins();
    return true;
}();

// Set by the language switch once the main window has closed: the new process is started
// after this one has given up its single-instance guard.
bool restartPending = false;

void startUpdateCheck(MainWindow *window)
{
    window->updateRegistry()->checkForUpdates(updateFeedUrl());
}

#ifdef GLOSSMERE_TEST_HOOKS
// Test build only: the status service and its time-outs come from the environment, a line
// is appended to a log file when the window is shown, and a language restart can be asked for.
void applyStatusHooks(OrbOnline *online)
{
    if (qEnvironmentVariableIsSet("GLOSSMERE_TEST_STATUS_URL"))
        online->setServiceAddress(qEnvironmentVariable("GLOSSMERE_TEST_STATUS_URL"));
    if (const int ms = qEnvironmentVariableIntValue("GLOSSMERE_TEST_STATUS_TIMEOUT_MS")) {
        online->setTransferTimeout(ms);
        online->setOverallTimeout(ms);
    }
}

void applyWindowHooks(MainWindow *window)
{
    QFile log(qEnvironmentVariable("GLOSSMERE_TEST_LOG"));
    if (!log.fileName().isEmpty() && log.open(QIODevice::Append)) {
        log.write(QStringLiteral("shown %1 %2 %3 %4 %5\n")
                      .arg(QCoreApplication::applicationPid())
                      .arg(window->x())
                      .arg(window->y())
                      .arg(window->width())
                      .arg(window->height())
                      .toUtf8());
    }
    if (!log.fileName().isEmpty()) {
        // Each update check's answer is logged instead of asked.
        const QString url = updateFeedUrl();
        QUpdateRegistry *registry = window->updateRegistry();
        registry->setNotifyOnUpdate(url, false);
        QObject::connect(registry, &QUpdateRegistry::checkingFinished, window, [registry, url] {
            QFile out(qEnvironmentVariable("GLOSSMERE_TEST_LOG"));
            if (out.open(QIODevice::Append)) {
                out.write(QStringLiteral("checked %1 %2 %3\n")
                              .arg(QCoreApplication::applicationPid())
                              .arg(registry->moduleVersion(url))
                              .arg(registry->updateAvailable(url) ? 1 : 0)
                              .toUtf8());
            }
        });
    }
    if (qEnvironmentVariableIsSet("GLOSSMERE_TEST_RESTART")) {
        // The value: milliseconds this process lingers after the restart, as a slow
        // teardown would.
        const int linger = qEnvironmentVariableIntValue("GLOSSMERE_TEST_RESTART");
        qunsetenv("GLOSSMERE_TEST_RESTART"); // the new process runs on
        QTimer::singleShot(0, window, [linger] {
            QApplication::closeAllWindows();
            restartApplication();
            QThread::msleep(linger);
        });
    }
}
#endif

} // namespace

int main(int argc, char *argv[])
{
    Q_UNUSED(imagePluginsRegistered);

    QSingleInstanceApp app(argc, argv, false, QSingleInstanceApp::User, 1000);

    QFont font;
    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(13);
    QApplication::setFont(font);

    IQModelCipher::init();
    fk_landmark_model_set_path(QFile::encodeName(landmarkModelPath()).constData());
    // Read while the user opens a photo: the first Face Clean run need not wait for it.
    fk_landmark_model_preload();
    // Started while the window is made: the first HEIF or AVIF read need not wait for it.
    DecoderPool::instance().warmUp();
    QGuiApplication::setApplicationDisplayName(productDisplayName());
    // No executable version resource here: the About box and the update check read this.
    QCoreApplication::setApplicationVersion(productVersion());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    installTranslators();
    OrbEnv *env = OrbEnv::instance();

#ifdef GLOSSMERE_TEST_HOOKS
    applyStatusHooks(env->online());
#endif
    if (!env->online()->checkAppStatus())
        return 0;

    std::unique_ptr<MainWindow> window(new MainWindow);
    window->show();
    MainWindow *shown = window.get();
    QTimer::singleShot(10, shown, [shown] { startUpdateCheck(shown); });

    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    window->move((avail.width() - window->width()) / 2, (avail.height() - window->height()) / 2);

    // A window that stays open (its save question was cancelled) keeps this instance.
    setRestartFunction([shown] { restartPending = !shown->isVisible(); });
#ifdef GLOSSMERE_TEST_HOOKS
    applyWindowHooks(shown);
#endif

    const int result = app.exec();

    setRestartFunction(nullptr);
    window.reset();
    if (restartPending) {
        app.releaseGuard();
        QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
    }
    return result;
}
