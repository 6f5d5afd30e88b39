#pragma once

// Shared pieces of the editor page, dock and panel tests: opening a picture the way the
// image read thread does, stand-in tool panels that log the dock's calls, tool
// controllers with known results, and a shown page with its dock.
#include "baimageviewerwidget.h"
#include "iqbaseenginecontroller.h"
#include "iqeditingframe.h"
#include "iqenginedatasource.h"
#include "iqprocessingframe.h"
#include "iqtoolsframe.h"
#include "testutil.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QMutexLocker>
#include <QRadioButton>
#include <QSemaphore>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>

namespace editortest {

// Read with automatic orientation, stretched to a width that is a multiple of 4, 32-bit
// ARGB, with a mask when the picture has transparency; into a Source.
template <class Source = IQEngineDataSource>
std::shared_ptr<Source> openImage(const QImage &picture, const QString &name = QString())
{
    QImage image = picture;
    const int width = (image.width() + 3) / 4 * 4;
    if (width != image.width())
        image = image.scaled(width, image.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage mask;
    if (image.hasAlphaChannel()) {
        mask = image.createAlphaMask();
        mask.invertPixels();
    }
    image = image.convertToFormat(QImage::Format_ARGB32);
    auto source = std::make_shared<Source>();
    source->setImage(name, image, mask);
    return source;
}

inline QImage readPicture(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(0);
    return reader.read();
}

inline std::shared_ptr<IQEngineDataSource> openFile(const QString &path)
{
    return openImage(readPicture(path), path);
}

// A tool that writes one colour over the whole image after waiting delayMs, or fails.
class FillController : public IQBaseEngineController
{
public:
    explicit FillController(QRgb colour, int delayMs = 0, int code = 0)
        : colour(colour), delayMs(delayMs), code(code)
    {}

    int process(IQBGRData *dst, const IQImageTransform *) override
    {
        if (delayMs > 0)
            QThread::msleep(delayMs);
        const uchar bgr[3] = {uchar(qBlue(colour)), uchar(qGreen(colour)), uchar(qRed(colour))};
        for (size_t i = 0; i < size_t(dst->width) * size_t(dst->height); ++i)
            std::memcpy(dst->data + i * 3, bgr, 3);
        ++runs;
        return code;
    }

    const QRgb colour;
    const int delayMs;
    const int code;
    std::atomic<int> runs{0};
};

// Holds a source's job thread inside a face search until released (or destroyed), as a
// long search of another panel would: without the source's lock, so the GUI thread may
// attach a panel meanwhile, whose own search then waits behind it.
class SearchGate
{
public:
    explicit SearchGate(IQEngineDataSource &source) : m_held(std::make_shared<Held>(this))
    {
        {
            QMutexLocker locker(&source.mutex());
            m_held->setData(source.working(), source.mask());
        }
        source.searchFaces(m_held, source.generation(), QRect());
        EXPECT_TRUE(m_entered.tryAcquire(1, testutil::waitBound(10000))) << "the job thread did not reach the search";
    }
    SearchGate(const SearchGate &) = delete;
    SearchGate &operator=(const SearchGate &) = delete;
    ~SearchGate() { release(); }

    void release()
    {
        if (!m_released.exchange(true))
            m_gate.release();
    }

private:
    struct Held : IQBaseEngineController
    {
        explicit Held(SearchGate *gate) : gate(gate) {}
        // A detector of its own, so that its search is kept for no panel.
        QString modelPath(const QString &) override { return QStringLiteral("/nonexistent/held.onnx"); }
        QByteArray loadModel(const QString &, bool) override
        {
            gate->m_entered.release();
            gate->m_gate.acquire();
            return QByteArray();
        }
        SearchGate *gate;
    };

    QSemaphore m_entered;
    QSemaphore m_gate;
    std::atomic<bool> m_released{false};
    std::shared_ptr<Held> m_held;
};

// A tool panel that logs what the dock asks of it; "attach 5", "activate 5", "detach 5",
// "restored 5", "face 5:2".
class RecordingPanel : public IQProcessingFrame
{
    Q_OBJECT
public:
    RecordingPanel(int index, QStringList *log) : index(index), log(log) {}

    void attachDataSource(std::shared_ptr<IQEngineDataSource> source) override
    {
        IQProcessingFrame::attachDataSource(source);
        connect(dataSource.get(), SIGNAL(dataRestored()), this, SLOT(onDataSourceRestored()));
        log->append(QStringLiteral("attach %1").arg(index));
    }
    void activate() override { log->append(QStringLiteral("activate %1").arg(index)); }
    void detachDataSource() override
    {
        if (dataSource)
            disconnect(dataSource.get(), nullptr, this, nullptr);
        dataSource.reset();
        log->append(QStringLiteral("detach %1").arg(index));
    }

    std::shared_ptr<IQEngineDataSource> source() const { return dataSource; }
    // A run of the tool, as a panel starts one when a value changes.
    void run(std::shared_ptr<IQBaseEngineController> tool)
    {
        if (dataSource)
            dataSource->run(std::move(tool));
    }

public slots:
    void selectFace(int face) { log->append(QStringLiteral("face %1:%2").arg(index).arg(face)); }

private slots:
    void onDataSourceRestored() { log->append(QStringLiteral("restored %1").arg(index)); }

private:
    const int index;
    QStringList *log;
};

// Recording panels for the tools in `recorded`, the real panels for the rest.
inline IQToolsFrame::PanelFactory recordingFactory(QStringList *log, QList<int> recorded)
{
    return [log, recorded](int index) -> IQProcessingFrame * {
        if (recorded.contains(index))
            return new RecordingPanel(index, log);
        return IQToolsFrame::createPanel(index);
    };
}

// The editor page and the dock side by side in a shown window; Adjust is a recording
// panel, Crop the real one.
struct EditorRig
{
    explicit EditorRig(QSize size = QSize(1100, 640))
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        page = new IQEditingFrame();
        dock = new IQToolsFrame(recordingFactory(&log, {IQToolAdjust}));
        layout->addWidget(page, 1);
        layout->addWidget(dock);
        page->setToolsFrame(dock);
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, testutil::waitBound(5000)));
    }

    ~EditorRig()
    {
        page->closeImage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    RecordingPanel *adjust() const { return static_cast<RecordingPanel *>(dock->frame(IQToolAdjust)); }
    void choose(int tool) const { dock->toolButton(tool)->click(); }
    // Runs the tool through the Adjust stand-in and waits for its result to be shown.
    void runAndWait(std::shared_ptr<IQBaseEngineController> tool, std::shared_ptr<IQEngineDataSource> source)
    {
        adjust()->run(std::move(tool));
        source->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    // Before the window: the panels log into it while they go.
    QStringList log;
    QWidget window;
    IQEditingFrame *page = nullptr;
    IQToolsFrame *dock = nullptr;
};

// Whether two images hold the same colours, pixel by pixel (formats may differ).
inline bool samePixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < x.height(); ++row) {
        if (std::memcmp(x.constScanLine(row), y.constScanLine(row), size_t(x.width()) * 4) != 0)
            return false;
    }
    return true;
}

inline QImage turned(const QImage &image, int degrees)
{
    return image.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
}

inline QImage afterImage(const IQEditingFrame *page)
{
    return page->viewers()->afterImage();
}

// The controller a panel holds now (null while detached).
struct ControllerOf : IQProcessingFrame
{
    using IQProcessingFrame::controller;
};
inline std::shared_ptr<IQBaseEngineController> controllerOf(IQProcessingFrame *panel)
{
    return panel->*(&ControllerOf::controller);
}

} // namespace editortest
