// Screenshots of the main window in Chinese and Japanese with its Language menu open,
// to see that the texts render rather than show empty boxes (a missing font). One shot
// of the whole screen per language, menus included. Run under a display, for example:
//   xvfb-run -a -s "-screen 0 1920x1200x24" env QT_QPA_PLATFORM=xcb demo_languagescreens OUTDIR
#include "iqmodelcipher.h"
#include "iqsettings.h"
#include "iqtranslations.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QLocale>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QToolButton>

#include <cstdio>
#include <functional>

namespace {

void waitFor(int ms, const std::function<bool()> &done = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !(done && done()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv)
{
    // Settings in a home of their own, not the user's.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    QDir(home.path()).mkpath(QStringLiteral("Pictures"));

    QApplication app(argc, argv);
    const QString outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screens");
    QDir().mkpath(outDir);

    // As the application starts.
    QFont font;
    font.setFamily(QStringLiteral("Arial"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    IQModelCipher::init();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));

    int failures = 0;
    for (const auto &[language, name] :
         {std::pair{QLocale::Chinese, "chinese"}, {QLocale::Japanese, "japanese"}}) {
        IQSettings::instance()->setLanguage(int(language));
        installTranslators();
        MainWindow window;
        window.resize(1400, 860);
        window.move(0, 0);
        window.show();
        waitFor(1500, [&] { return window.isVisible() && window.size() == QSize(1400, 860); });
        waitFor(500);

        auto *help = window.findChild<QMenu *>(QStringLiteral("helpMenu"));
        QToolButton *button = nullptr;
        for (QToolButton *b : window.findChildren<QToolButton *>())
            if (b->menu() == help)
                button = b;
        if (!help || !button || help->actions().isEmpty() || !help->actions().first()->menu()) {
            std::fprintf(stderr, "%s: no help menu with a language submenu\n", name);
            ++failures;
            continue;
        }
        // Opened as a click on the menu button would, then the Language entry.
        help->popup(
            button->mapToGlobal(QPoint(button->width() - help->sizeHint().width(), button->height())));
        waitFor(400);
        help->setActiveAction(help->actions().first());
        waitFor(800);

        const QString file = QStringLiteral("%1/%2.png").arg(outDir, QLatin1String(name));
        const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(0);
        if (!shot.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        }
        std::printf("%s %dx%d\n", qPrintable(file), shot.width(), shot.height());
        help->hide();
        waitFor(200);
    }
    return failures == 0 ? 0 : 1;
}
