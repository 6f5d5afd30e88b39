// Widget gallery: a developer tool that shows each custom widget on its own page.
//   widgetgallery                 browse the pages in a window
//   widgetgallery --list          print the page names
//   widgetgallery --save DIR      write DIR/<page>.png for every page and quit
//   --page NAME                   only that page (repeatable)
#include "gallerypages.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QListWidget>
#include <QStackedWidget>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// Runs a nested event loop for the given time, so posted events and timers are handled while the
// caller waits.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Renders the pages one after another. A page that cannot be written is reported and counted but
// does not stop the rest; a single failure makes the exit code 1.
int savePages(const std::vector<GalleryPage> &pages, const QString &folder)
{
    QDir().mkpath(folder);
    int failures = 0;
    for (const GalleryPage &page : pages) {
        // Owned by this iteration: the widget is destroyed before the next page is created.
        std::unique_ptr<QWidget> widget(page.create());
        widget->setWindowTitle(page.name);
        widget->resize(page.size);
        widget->show();
        // Let layouts, resize handling and debounce timers run.
        settle(400);
        const QString file = QDir(folder).filePath(page.name + QStringLiteral(".png"));
        if (widget->grab().save(file)) {
            std::printf("%s\n", qPrintable(file));
        } else {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Liberation Sans"), -1));
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption save(QStringLiteral("save"), QStringLiteral("Write PNGs into <dir>."),
                                  QStringLiteral("dir"));
    const QCommandLineOption only(QStringLiteral("page"), QStringLiteral("Only this page."),
                                  QStringLiteral("name"));
    const QCommandLineOption list(QStringLiteral("list"), QStringLiteral("List the pages."));
    parser.addOptions({save, only, list});
    parser.process(app);

    std::vector<GalleryPage> pages;
    const QStringList wanted = parser.values(only);
    // all() returns a copy, so moving pages out of it leaves the registry intact. Without any
    // --page option every page is kept.
    for (GalleryPage &page : GalleryPages::all())
        if (wanted.isEmpty() || wanted.contains(page.name))
            pages.push_back(std::move(page));

    // Handled before the check for an empty selection, so --list with an unknown name prints
    // nothing and still returns 0.
    if (parser.isSet(list)) {
        for (const GalleryPage &page : pages)
            std::printf("%s\n", qPrintable(page.name));
        return 0;
    }
    if (pages.empty()) {
        std::fprintf(stderr, "no such page\n");
        return 1;
    }
    if (parser.isSet(save))
        return savePages(pages, parser.value(save));

    QWidget window;
    window.setWindowTitle(QStringLiteral("Widget gallery"));
    auto *layout = new QHBoxLayout(&window);
    auto *names = new QListWidget;
    auto *stack = new QStackedWidget;
    names->setMaximumWidth(200);
    layout->addWidget(names);
    layout->addWidget(stack, 1);
    QSize largest;
    // Names and widgets are added in the same order, so a row in the list is also the index of its
    // page in the stack; the connection below relies on that.
    for (const GalleryPage &page : pages) {
        names->addItem(page.name);
        stack->addWidget(page.create());
        // expandedTo takes the larger value per dimension: 1400 x 620 and 1200 x 800 give 1400 x
        // 800.
        largest = largest.expandedTo(page.size);
    }
    QObject::connect(names, &QListWidget::currentRowChanged, stack, &QStackedWidget::setCurrentIndex);
    // Must follow the connection, so that the stack is told about the first selection too.
    names->setCurrentRow(0);
    // The extra width leaves room for the name list, at most 200 wide, and the margins: 1400 x 800
    // becomes 1630 x 820.
    window.resize(largest + QSize(230, 20));
    window.show();
    return app.exec();
}
