// Opening a 24-megapixel JPEG for editing: from the main window's open command (the
// browser's file-triggered path) to the first paint of the editor's result viewer showing
// the photo, beside QImageReader's decode of the same file alone and the image read
// thread's whole work (decode and conversion).
// Also the resident peak of the process during an open (Linux), its growth over the size
// just before the command (at the first paint and until the pool thread is idle; medians),
// and the face kit's share:
// every open detects faces on the pool thread, so the open is measured once with the kit
// (argument 0) and once with a kit that has no detector (argument 1).
#include "benchmemory.h"
#include "editinggraphicsimageviewer.h"
#include "fk_backend.h"
#include "fk_status.h"
#include "iqeditingframe.h"
#include "iqenginedatasource.h"
#include "iqimagereadthread.h"
#include "iqsettings.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QStackedLayout>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QSize kPhotoSize(6000, 4000);

// VmHWM of this process in MiB (Linux), and its reset to the present size.
double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// The sample photo enlarged to 24 MP with sensor-like grain, so that the JPEG carries the
// fine detail (and the decode cost) of a real one; written once.
class PhotoFile
{
public:
    static PhotoFile &instance()
    {
        static PhotoFile file;
        return file;
    }
    QString path() const { return m_dir.filePath(QStringLiteral("IMG_0001.jpg")); }

private:
    PhotoFile()
    {
        QImage image = QImage(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/building.jpg"))
                           .scaled(kPhotoSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                           .convertToFormat(QImage::Format_RGB32);
        QRandomGenerator random(24);
        for (int y = 0; y < image.height(); ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const quint32 bits = random.generate();
                const auto grain = [bits](int value, int shift) {
                    return qBound(0, value + int((bits >> shift) & 15) - 8, 255);
                };
                row[x] = qRgb(grain(qRed(row[x]), 0), grain(qGreen(row[x]), 4), grain(qBlue(row[x]), 8));
            }
        }
        QImageWriter writer(path(), "jpg");
        writer.setQuality(92);
        if (!writer.write(image))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path()));
    }
    QTemporaryDir m_dir;
};

// Notes the first paint of the viewer's viewport while it holds a photo of the given size.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(EditingGraphicsImageViewer *viewer) : m_viewer(viewer)
    {
        viewer->viewport()->installEventFilter(this);
    }
    void arm(QSize size)
    {
        m_size = size;
        painted = false;
    }
    bool painted = false;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted && m_viewer->hasImage() &&
            m_viewer->sourceSize() == m_size && m_viewer->isVisible())
            painted = true;
        return false;
    }

private:
    EditingGraphicsImageViewer *m_viewer;
    QSize m_size;
};

// The dlib kit without its detector: every detection ends at once without a face.
class NoDetectorKit : public FaceKitBackend
{
public:
    std::unique_ptr<Detector> createDetector(int, int, int *status) override
    {
        *status = FK_ERR_NO_MODEL;
        return nullptr;
    }
    int fit(const IQOffscreenImage &image, const std::array<int32_t, 4> &rect, int orientation,
            fk_point points[FK_OUTLINE_POINTS]) override
    {
        return m_kit->fit(image, rect, orientation, points);
    }
    fk_model_status modelStatus() override { return m_kit->modelStatus(); }
    fk_model_status loadModel() override { return m_kit->loadModel(); }

private:
    std::shared_ptr<FaceKitBackend> m_kit = dlibFaceKit();
};

void BM_OpenToFirstPaint(benchmark::State &state)
{
    const bool withKit = state.range(0) == 0;
    state.SetLabel(withKit ? "face kit" : "no detector");
    FaceKitBackend::setCurrent(withKit ? nullptr : std::make_shared<NoDetectorKit>());
    const QString file = PhotoFile::instance().path();
    MainWindow window;
    window.resize(1600, 1000);
    window.show();
    QApplication::processEvents();
    auto *editor = window.findChild<IQEditingFrame *>();
    auto *pages = window.findChild<QStackedLayout *>(QStringLiteral("pageStack"));
    PaintWatch watch(editor->resultViewer());

    QElapsedTimer clock;
    qint64 shownAt = 0;
    QObject::connect(editor, &IQEditingFrame::imageChanged, &window, [&](const QImage &image) {
        if (!image.isNull())
            shownAt = clock.nsecsElapsed();
    });

    double shownTotal = 0;
    double paintTotal = 0;
    double idleTotal = 0;
    double peakMost = 0;
    std::vector<double> paintGrowth, idleGrowth;
    for (auto _ : state) {
        pages->setCurrentIndex(MainWindow::BrowserPage);
        QApplication::processEvents();
        watch.arm(kPhotoSize);
        shownAt = 0;
        const double before = residentMiB("VmRSS:");
        resetPeak();
        clock.start();
        QMetaObject::invokeMethod(&window, "onBrowserFileTriggered", Qt::DirectConnection,
                                  Q_ARG(QString, file));
        const qint64 returnedAt = clock.nsecsElapsed();
        while (!watch.painted && clock.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 paintedAt = clock.nsecsElapsed();
        if (!watch.painted) {
            state.SkipWithError("the editor never painted the photo");
            break;
        }
        paintGrowth.push_back(peakMiB() - before);
        // The pool thread's work of the open (the face detection) ends no earlier.
        if (const auto source = editor->currentDataSource())
            source->waitForDone();
        const qint64 idleAt = clock.nsecsElapsed();
        state.SetIterationTime(double(paintedAt) / 1e9);
        peakMost = std::max(peakMost, peakMiB());
        idleGrowth.push_back(peakMiB() - before);
        shownTotal += double(shownAt) / 1e6;
        paintTotal += double(paintedAt - std::max(returnedAt, shownAt)) / 1e6;
        idleTotal += double(idleAt) / 1e6;

        QMetaObject::invokeMethod(&window, "onBackToBrowser", Qt::DirectConnection);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    const double n = double(state.iterations());
    // From the command to the editor's imageChanged (read, data source, viewers, panel).
    state.counters["to_shown_ms"] = shownTotal / n;
    // From then (or the command's return) to the end of the first paint.
    state.counters["then_to_paint_ms"] = paintTotal / n;
    // The process's resident peak during an open, from the size it had before it.
    state.counters["open_peak_MiB"] = peakMost;
    // From the command until the pool thread is idle: the face detection's end.
    state.counters["to_pool_idle_ms"] = idleTotal / n;
    // Resident growth over the size before the command, at the first paint and until idle,
    // and the latter in multiples of the decoded image's bytes.
    const double imageMiB = double(kPhotoSize.width()) * kPhotoSize.height() * 4 / (1024.0 * 1024.0);
    state.counters["growth_at_paint_MiB"] = median(paintGrowth);
    state.counters["growth_until_idle_MiB"] = median(idleGrowth);
    state.counters["growth_until_idle_x"] = median(idleGrowth) / imageMiB;
    FaceKitBackend::setCurrent(nullptr);
}
BENCHMARK(BM_OpenToFirstPaint)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5)->Arg(0)->Arg(1);

void BM_DecodeOnly(benchmark::State &state)
{
    const QString file = PhotoFile::instance().path();
    QImageReader::setAllocationLimit(0);
    for (auto _ : state) {
        QImageReader reader(file);
        reader.setAutoTransform(true);
        QImage image = reader.read();
        if (image.size() != kPhotoSize) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

// The read thread's work: decode, then conversion to ARGB32.
void BM_ReadThread(benchmark::State &state)
{
    const QString file = PhotoFile::instance().path();
    for (auto _ : state) {
        IQImageReadThread thread(file);
        QImage image;
        QObject::connect(
            &thread, &IQImageReadThread::readFinished, &thread,
            [&image](const QString &, const QImage &read, const QImage &) { image = read; },
            Qt::DirectConnection);
        thread.start();
        thread.wait();
        if (image.size() != kPhotoSize) {
            state.SkipWithError("read failed");
            break;
        }
    }
}
BENCHMARK(BM_ReadThread)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Settings in a home of their own, not the user's.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_DATA_HOME");
    QDir(home.path()).mkpath(QStringLiteral("Pictures"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    PhotoFile::instance();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
