// Screenshots of the main window at 1600 × 1000 with a 24.6-megapixel photo (6400 × 3840,
// two faces painted where the stand-in face network finds them, written as a JPEG) open in the editor: one
// for each tool, made current by its button, after its probe's result is shown. Each tool
// is then undone (Restore or "Original"), so every shot shows one tool on the photo. Run
// under a display, for example:
//   xvfb-run -a -s "-screen 0 1920x1200x24" env QT_QPA_PLATFORM=xcb demo_editorscreens OUTDIR
#include "editortoolprobes.h"
#include "fk_outline.h"
#include "iqeditingframe.h"
#include "iqenginedatasource.h"
#include "iqmodelcipher.h"
#include "iqsettings.h"
#include "iqtranslations.h"
#include "mainwindow.h"
#include "standinphoto.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QRadioButton>
#include <QStackedLayout>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

const QSize kPhotoSize(6400, 3840);

// Delivers events for ms milliseconds, or until done.
void waitFor(int ms, const std::function<bool()> &done = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms && !(done && done()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

QString writePhoto(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("IMG_2401.jpg"));
    if (!standInFacesPhoto(kPhotoSize).save(path, "JPG", 95))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return path;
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
    fk_landmark_model_set_path(QFile::encodeName(landmarkModelPath()).constData());
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("fusion")));
    installTranslators();

    QTemporaryDir photoDir;
    const QString file = writePhoto(photoDir);

    MainWindow window;
    window.resize(1600, 1000);
    window.show();
    waitFor(500, [&] { return window.isVisible() && window.size() == QSize(1600, 1000); });
    auto *editor = window.findChild<IQEditingFrame *>();
    auto *dock = window.findChild<IQToolsFrame *>();
    auto *pages = window.findChild<QStackedLayout *>(QStringLiteral("pageStack"));

    QMetaObject::invokeMethod(&window, "onBrowserFileTriggered", Qt::DirectConnection, Q_ARG(QString, file));
    waitFor(60000,
            [&] { return pages->currentIndex() == MainWindow::EditorPage && editor->currentDataSource(); });
    const auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            if (const auto source = editor->currentDataSource())
                source->waitForDone();
            waitFor(120000, [] { return !QApplication::activeModalWidget(); });
        }
        waitFor(800);
    };
    settle();

    int failures = 0;
    int number = 1;
    for (const toolprobes::Tool &tool : toolprobes::tools()) {
        if (dock->currentFrame() != tool.index)
            dock->toolButton(tool.index)->click();
        settle();
        if (!toolprobes::hasFaces(*dock, tool.index)) {
            std::fprintf(stderr, "%s: no face found\n", tool.name);
            ++failures;
        }
        if (tool.index == IQToolFaceMosaic) {
            for (const IQFaceMask &mask : toolprobes::faceMosaic(*dock)->faceMasks())
                std::printf("  face %d,%d %dx%d\n", mask.rect.x(), mask.rect.y(), mask.rect.width(),
                            mask.rect.height());
        }
        tool.probe(*dock);
        settle();
        const QString name = QStringLiteral("%1/%2_%3.png")
                                 .arg(outDir)
                                 .arg(number++, 2, 10, QLatin1Char('0'))
                                 .arg(QLatin1String(tool.name));
        const QPixmap shot = window.grab();
        if (!shot.save(name)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
            ++failures;
        }
        std::printf("%s %dx%d modified=%d\n", qPrintable(name), shot.width(), shot.height(),
                    int(editor->isModified()));
        tool.neutral(*dock);
        settle();
    }
    editor->closeImage();
    return failures == 0 ? 0 : 1;
}
