#pragma once

// Shared pieces of the tests that drive the real dock and panels on one photo: the photo
// with two faces the stand-in detector finds, a data source whose pool thread waits at a
// gate before each job, the page and the real dock in a shown window, and reading a
// panel's controller.
#include "baimageviewerwidget.h"
#include "editinggraphicsimageviewer.h"
#include "editorpagefixture.h"
#include "iqcvenginecontroller.h"
#include "iqface.h"
#include "iqfaceenginecontroller.h"
#include "iqprocessingframe.h"
#include "qhistogramwidget.h"
#include "standinkit.h"
#include "testutil.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QSemaphore>

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>

namespace acceptancetest {

using editortest::controllerOf;
using editortest::openImage;

// building.jpg at 1280 × 640 (twice the detector's input across, once down) with two lit
// cells of the stand-in face network, far apart: two faces. The stand-in sees a face
// wherever a cell is red enough, white walls included, so the photo is dimmed to 70 %
// first (at 84 % Exposure +60 still turns the walls into faces). Other widths keep the
// faces: 217 pixels square, as the detector's box is 217 pixels high at 640 rows.
inline QImage matrixPhoto(int width = 1280)
{
    QImage image = editortest::readPicture(testutil::dataPath(QStringLiteral("building.jpg")))
                       .scaled(width, 640, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_BGR888);
    cv::Mat bgr(image.height(), image.width(), CV_8UC3, image.bits(), size_t(image.bytesPerLine()));
    bgr.convertTo(bgr, -1, 0.7);
    standin::paintFaceCell(bgr, 2, 5, 4);
    standin::paintFaceCell(bgr, 2, 12, 14);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The same with a transparent band across the middle and a transparent corner.
inline QImage matrixPhotoWithAlpha()
{
    QImage image = matrixPhoto();
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((y >= 300 && y < 340) || (x < 100 && y < 80))
                row[x] &= 0x00ffffff;
        }
    }
    return image;
}

// A data source whose pool thread, once the gate is closed, waits before each job until
// a permit is given: a run can be held running while another waits in the queue. Jobs the
// GUI thread runs itself (runSync) pass. Counts the jobs that entered and ended.
class GatedSource : public IQEngineDataSource
{
public:
    void execute(const std::shared_ptr<IQBaseEngineController> &controller) override
    {
        if (QThread::currentThread() != thread()) {
            ++entered;
            // Never waits forever: a test that forgets to open the gate fails instead.
            if (closed.load())
                permits.tryAcquire(1, testutil::waitBound(20000));
        }
        IQEngineDataSource::execute(controller);
        ++finished;
    }

    void closeGate() { closed = true; }
    void allow(int jobs) { permits.release(jobs); }
    // Lets the held job and every later one through.
    void openGate()
    {
        closed = false;
        permits.release(1000);
    }

    // Waits in this thread, delivering nothing, until count jobs have entered (ended).
    static bool waitCount(const std::atomic<int> &counter, int count)
    {
        QDeadlineTimer deadline(testutil::waitBound(20000));
        while (counter.load() < count && !deadline.hasExpired())
            QThread::msleep(5);
        return counter.load() >= count;
    }

    std::atomic<int> entered{0};
    std::atomic<int> finished{0};

private:
    std::atomic<bool> closed{false};
    QSemaphore permits;
};

// The editor page and the real dock side by side in a shown window.
struct ToolRig
{
    explicit ToolRig(QSize size = QSize(1100, 700))
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        page = new IQEditingFrame();
        dock = new IQToolsFrame();
        layout->addWidget(page, 1);
        layout->addWidget(dock);
        page->setToolsFrame(dock);
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, testutil::waitBound(5000)));
    }

    ~ToolRig()
    {
        if (const auto source = page->currentDataSource())
            source->waitForDone();
        page->closeImage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void open(std::shared_ptr<IQEngineDataSource> opened)
    {
        source = std::move(opened);
        page->setDataSource(source);
    }

    IQProcessingFrame *panel(int tool) const { return dock->frame(tool); }
    IQProcessingFrame *current() const { return dock->frame(dock->currentFrame()); }
    void choose(int tool) const { dock->toolButton(tool)->click(); }
    QImage shown() const { return page->viewers()->afterImage(); }
    QList<double> histogramBins(int tool) const
    {
        const auto *histogram = panel(tool)->findChild<QHistogramWidget *>(QStringLiteral("histWidget"));
        EXPECT_NE(histogram, nullptr);
        return histogram ? histogram->bins() : QList<double>();
    }

    // Lets every queued run end and delivers its results, waiting dialogs included.
    void settle() const
    {
        if (source)
            source->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_TRUE(testutil::waitFor([] { return !QApplication::activeModalWidget(); }, 20000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QWidget window;
    IQEditingFrame *page = nullptr;
    IQToolsFrame *dock = nullptr;
    std::shared_ptr<IQEngineDataSource> source;
};

// The controller runs the probes make, straight on a copy of working: transform as the
// page holds it (its crop bounds the face search), or null for the whole unturned image.
inline std::unique_ptr<IQBGRData> exposureRun(const IQBGRData &working, const QImage &mask,
                                              const IQImageTransform *transform, int exposure)
{
    IQCVEngineController controller;
    controller.setData(&working, mask);
    IQAdjustParams adjust;
    adjust.exposure = exposure;
    IQDehazeParams dehaze;
    dehaze.highlight = 0;
    dehaze.shadow = 0;
    dehaze.hazeRadius = 0;
    controller.setAdjustParams(adjust);
    controller.setDehazeParams(dehaze);
    controller.setDenoiseParams(IQDenoiseParams());
    auto result = working.clone();
    EXPECT_EQ(controller.process(result.get(), transform), 0);
    return result;
}

inline void detectFacesFor(IQBaseEngineController &controller, const IQImageTransform *transform)
{
    if (transform)
        controller.detectFacesInCrop(*transform);
    else
        controller.detectFaces();
}

// Face Clean's record (all off) with Skin Soften at level.
inline std::unique_ptr<IQBGRData> softenRun(const IQBGRData &working, const QImage &mask,
                                            const IQImageTransform *transform, int level)
{
    IQFaceEngineController controller;
    controller.setData(&working, mask);
    detectFacesFor(controller, transform);
    EXPECT_FALSE(controller.faces().empty());
    IQFaceParams params;
    params.softenLevel = level;
    params.softenEnable = 1;
    controller.setFaceParams(params);
    auto result = working.clone();
    EXPECT_EQ(controller.process(result.get(), transform), 0);
    return result;
}

// Face Mosaic with the first face found pixelated at strength, rounded box.
inline std::unique_ptr<IQBGRData> mosaicRun(const IQBGRData &working, const QImage &mask,
                                            const IQImageTransform *transform, int strength)
{
    IQFaceEngineController controller;
    controller.setData(&working, mask);
    detectFacesFor(controller, transform);
    QList<IQFaceMask> masks;
    for (const auto &face : controller.faces()) {
        IQFaceMask faceMask;
        faceMask.rect = face->box;
        masks.append(faceMask);
    }
    EXPECT_FALSE(masks.isEmpty());
    if (!masks.isEmpty()) {
        masks[0].type = 1;
        masks[0].strength = strength;
    }
    controller.setFaceMasks(masks);
    auto result = working.clone();
    EXPECT_EQ(controller.process(result.get(), transform), 0);
    return result;
}

// Where the beauty pass may write for a face (its square rectangle) in an image of size.
// The face's analysis area follows the roll the engine reads from the fitted outline; at
// any roll it lies within one face side of the rectangle. The face mask, in cells of the
// image halved until at most 32768 of them, reaches 8 cells beyond that area (its blur),
// and softening one cell beyond the mask.
inline QRect beautyWorkArea(const QRect &face, QSize image)
{
    int scale = 2;
    while ((image.width() / scale) * (image.height() / scale) > 32768)
        scale *= 2;
    const int side = std::max(face.width(), face.height());
    const int left = std::max(0, face.left() - side) / scale - 9;
    const int top = std::max(0, face.top() - side) / scale - 9;
    const int right = (face.right() + 1 + side) / scale + 9;
    const int bottom = (face.bottom() + 1 + side) / scale + 9;
    return QRect(QPoint(left * scale, top * scale),
                 QPoint((right + 1) * scale - 1, (bottom + 1) * scale - 1)) &
           QRect(QPoint(0, 0), image);
}

// Where the mosaic may write for a face's box: the box, and the shape's anti-aliased edge
// two pixels beyond it.
inline QRect mosaicWorkArea(const QRect &box, QSize image)
{
    return box.adjusted(-2, -2, 2, 2) & QRect(QPoint(0, 0), image);
}

// The first pixel outside every area where two buffers of one size differ, as "x,y"; ""
// when they agree there byte for byte.
inline std::string differenceOutside(const IQBGRData &a, const IQBGRData &b, const QList<QRect> &areas)
{
    if (a.width != b.width || a.height != b.height)
        return "another size";
    for (int y = 0; y < a.height; ++y) {
        const uchar *p = a.data + size_t(y) * size_t(a.stride);
        const uchar *q = b.data + size_t(y) * size_t(b.stride);
        for (int x = 0; x < a.width; ++x) {
            if (std::memcmp(p + x * 3, q + x * 3, 3) == 0)
                continue;
            const bool inside =
                std::any_of(areas.begin(), areas.end(), [&](const QRect &r) { return r.contains(x, y); });
            if (!inside)
                return std::to_string(x) + "," + std::to_string(y);
        }
    }
    return "";
}

// Whether two pictures show the same pixels, compared premultiplied (what is drawn); on a
// mismatch both are written into the output folder under name and the first differing
// pixel is named.
inline ::testing::AssertionResult sameShown(const QImage &actual, const QImage &expected, const QString &name)
{
    if (actual.size() != expected.size()) {
        return ::testing::AssertionFailure() << "size " << actual.width() << "x" << actual.height()
                                             << ", expected " << expected.width() << "x" << expected.height();
    }
    const QImage a = actual.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < a.height(); ++y) {
        const auto *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const auto *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (p[x] != q[x]) {
                actual.save(testutil::outputPath(name + QStringLiteral("_actual.png")));
                expected.save(testutil::outputPath(name + QStringLiteral("_expected.png")));
                return ::testing::AssertionFailure() << "first difference at (" << x << ", " << y
                                                     << "): " << std::hex << p[x] << " vs " << q[x];
            }
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace acceptancetest
