// The thumbnail list with 10,000 files of 24 megapixels: how long adding them and
// decoding the first screen take, and the longest time the GUI thread went without
// processing events meanwhile.
#include "iqimagefileitem.h"
#include "iqthumbsviewer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QImageWriter>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace {

// Also the number of hard links made on disk, so raising it lengthens the first call of
// Files::instance() as well as the runs.
constexpr int FileCount = 10000;

// A photograph-like 6000 x 4000 picture: smooth colour fields with fine texture, so
// that it compresses like a real one.
QImage photoLike()
{
    // Three smooth ramps plus a grain of 0 to 15. The grain changes from pixel to pixel: in row 0,
    // x = 1 gives 7919 >> 3 = 989, and 989 & 15 = 13, while x = 2 gives 11. The largest product
    // sum is about 466 million, so int does not overflow.
    QImage image(6000, 4000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = ((x * 7919 + y * 104729) >> 3) & 15;
            // The ramps reach 249 at the far edges, so with the grain a channel can come to 264;
            // the mask wraps that to 8 and keeps it from spilling into its neighbour.
            row[x] = qRgb((x / 24 + grain) & 0xff, (y / 16 + grain) & 0xff, ((x + y) / 40 + grain) & 0xff);
        }
    }
    return image;
}

// One JPEG and FileCount hard links to it, made once for the program.
class Files
{
public:
    // The first call encodes the picture and makes the links, which is slow, so the benchmarks
    // call it before their timed loops. The directory lives until the program exits and is then
    // removed with its contents.
    static Files &instance()
    {
        static Files files;
        return files;
    }
    const QStringList &paths() const { return m_paths; }
    QString original() const { return m_dir.filePath(QStringLiteral("original.jpg")); }

private:
    Files()
    {
        QImageWriter writer(original(), "jpg");
        writer.setQuality(90);
        writer.write(photoLike());
        for (int i = 0; i < FileCount; ++i) {
            const QString path = m_dir.filePath(QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
            // The names share one file's data, so 10,000 files take the disk space of one. The
            // original has to be written first, and a link that fails throws.
            std::filesystem::create_hard_link(original().toStdString(), path.toStdString());
            m_paths.append(path);
        }
    }
    QTemporaryDir m_dir;
    QStringList m_paths;
};

// Both ends are inclusive. A negative or empty range counts as not loaded, so a viewer without a
// range yet is not taken for a finished one.
bool rowsLoaded(const IQThumbsViewer &viewer, int first, int last)
{
    if (first < 0 || last < first)
        return false;
    for (int row = first; row <= last; ++row) {
        if (!viewer.standardItem(row)->data(IQThumbsViewer::ThumbLoadedRole).toBool())
            return false;
    }
    return true;
}

void BM_TenThousandFilesFirstScreen(benchmark::State &state)
{
    const QStringList &paths = Files::instance().paths();
    for (auto _ : state) {
        IQThumbsViewer viewer;
        viewer.setLoadingIcon(QStringLiteral(":/cg/icon/icon_loading.png"));
        viewer.setErrorIcon(QStringLiteral(":/cg/icon/icon_loading_error.png"));
        viewer.resize(1000, 700);
        viewer.show();
        QCoreApplication::processEvents();

        // Starts before the items are made, so the later figures, which read the same clock,
        // include that time too.
        QElapsedTimer clock;
        clock.start();
        QList<std::shared_ptr<IQThumbnailItem>> items;
        items.reserve(paths.size());
        for (const QString &path : paths)
            items.append(std::make_shared<IQImageFileItem>(path));
        const qint64 madeMs = clock.elapsed();

        // -1 means not reached yet; the monitor below uses it to record a moment once.
        qint64 addedMs = -1, screenMs = -1, bandMs = -1, longestStall = 0;
        int screenFirst = -1, screenLast = -1;
        QObject::connect(&viewer, &IQThumbsViewer::countChanged, [&] { addedMs = clock.elapsed(); });

        // Runs whenever the GUI thread processes events: the longest gap between two runs
        // is the longest stall.
        QElapsedTimer sinceLastTurn;
        QTimer monitor;
        monitor.setTimerType(Qt::PreciseTimer);
        monitor.setInterval(1);
        QObject::connect(&monitor, &QTimer::timeout, [&] {
            // restart() returns the gap and resets the clock in one step. If the GUI thread is
            // busy for 40 ms, the timer cannot fire and the next run sees about 40. This stands
            // before the early return so that stalls while rows are being added count as well.
            longestStall = std::max(longestStall, sinceLastTurn.restart());
            if (addedMs < 0)
                return;
            // The first screen is fixed at the first turn that finds a visible row. The wider
            // range further down is read anew at each turn, as it may move.
            if (screenFirst < 0) {
                screenFirst = viewer.firstVisibleRow();
                screenLast = viewer.lastVisibleRow();
            }
            if (screenMs < 0 && rowsLoaded(viewer, screenFirst, screenLast))
                screenMs = clock.elapsed();
            if (bandMs < 0 && rowsLoaded(viewer, viewer.rangeFirst(), viewer.rangeLast()))
                bandMs = clock.elapsed();
        });
        sinceLastTurn.start();
        monitor.start();
        // Queued, so that the rows are added from within the event loop below, with the monitor
        // already running.
        QTimer::singleShot(0, &viewer, [&] { viewer.addItems(items); });
        QElapsedTimer deadline;
        deadline.start();
        // Ends when the whole range around the screen is loaded, or after two minutes.
        while (bandMs < 0 && deadline.elapsed() < 120000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        monitor.stop();

        // Manual time is given in seconds: 850 ms becomes 0.85. The counters are overwritten in
        // each pass, so those of the last one are reported.
        state.SetIterationTime(bandMs / 1000.0);
        state.counters["make_items_ms"] = double(madeMs);
        state.counters["rows_added_ms"] = double(addedMs);
        state.counters["first_screen_ms"] = double(screenMs);
        state.counters["with_lookahead_ms"] = double(bandMs);
        state.counters["screen_rows"] = screenLast - screenFirst + 1;
        state.counters["decoded_rows"] = viewer.rangeLast() - viewer.rangeFirst() + 1;
        state.counters["longest_stall_ms"] = double(longestStall);
    }
}
// With manual time, building and showing the viewer stays out of the result. The iteration count
// is fixed, so the library does not search for one by repeating this long run.
BENCHMARK(BM_TenThousandFilesFirstScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// One thumbnail of a 24-megapixel JPEG: the longest step of the loop between two turns
// of the event loop.
void BM_Thumbnail24Megapixels(benchmark::State &state)
{
    IQImageFileItem item(Files::instance().original());
    for (auto _ : state) {
        const QImage thumb = item.thumbnail(QSize(120, 120));
        benchmark::DoNotOptimize(thumb.constBits());
    }
}
BENCHMARK(BM_Thumbnail24Megapixels)->Unit(benchmark::kMillisecond);

// Finding the visible rows of 10,000, as every scroll step does.
void BM_VisibleRowsOfTenThousand(benchmark::State &state)
{
    IQThumbsViewer viewer;
    viewer.resize(1000, 700);
    viewer.show();
    QList<std::shared_ptr<IQThumbnailItem>> items;
    for (const QString &path : Files::instance().paths())
        items.append(std::make_shared<IQImageFileItem>(path));
    viewer.addItems(items);
    for (auto _ : state) {
        benchmark::DoNotOptimize(viewer.firstVisibleRow());
        benchmark::DoNotOptimize(viewer.lastVisibleRow());
    }
}
BENCHMARK(BM_VisibleRowsOfTenThousand)->Unit(benchmark::kMicrosecond);

// Removing 1,000 selected rows of 10,000, one row at a time with events processed after
// each, as the browser's Remove does.
void BM_RemoveThousandOfTenThousand(benchmark::State &state)
{
    // Kept outside the viewer, so the same items can refill it after rows have been removed.
    QList<std::shared_ptr<IQThumbnailItem>> items;
    for (const QString &path : Files::instance().paths())
        items.append(std::make_shared<IQImageFileItem>(path));
    IQThumbsViewer viewer;
    viewer.resize(1000, 700);
    viewer.show();
    viewer.addItems(items);
    for (auto _ : state) {
        state.PauseTiming();
        // The highest row selected below is 999 * 9 = 8991, so 9,000 rows are enough. The list is
        // refilled once it holds fewer.
        if (viewer.count() < 9000)
            viewer.setItems(items);
        viewer.selectionModel()->clearSelection();
        // Taking one row in nine leaves gaps between the selected rows, so they do not form a
        // single block.
        for (int row = 0; row < 1000; ++row)
            viewer.selectionModel()->select(viewer.model()->index(row * 9, 0), QItemSelectionModel::Select);
        state.ResumeTiming();
        viewer.removeSelected();
    }
}
BENCHMARK(BM_RemoveThousandOfTenThousand)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, which picks its platform plug-in when constructed. A platform
    // already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Follows QApplication, which takes Qt's own options out of argc and argv first. The viewers
    // are widgets and need the application object to exist before a benchmark runs.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
