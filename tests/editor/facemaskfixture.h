#pragma once

// Shared pieces of the Face Mosaic panel tests: noisy pictures, conversions between
// OpenCV and Qt pictures, the mosaic of a mask list, and the editor page with the real
// Face Mosaic panel.
#include "editinggraphicsimageviewer.h"
#include "editorpagefixture.h"
#include "iqbgrdata.h"
#include "iqfacemask.h"
#include "iqfacemaskframe.h"
#include "iqmosaicengine.h"
#include "iqtoolindex.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QImage>
#include <QList>
#include <QMutexLocker>
#include <QRect>

#include <opencv2/core.hpp>

#include <memory>
#include <vector>

namespace editortest {

// Grey noise, so that a retouched, pixelated or blurred face differs from the photo.
inline cv::Mat noisyPicture(int width, int height, int seed)
{
    cv::Mat grey(height, width, CV_8UC1);
    cv::RNG rng(seed);
    rng.fill(grey, cv::RNG::UNIFORM, 40, 150);
    cv::Mat bgr;
    cv::merge(std::vector<cv::Mat>{grey, grey, grey}, bgr);
    return bgr;
}

inline QImage imageOf(const cv::Mat &bgr)
{
    return QImage(bgr.data, bgr.cols, bgr.rows, int(bgr.step), QImage::Format_BGR888).copy();
}

inline cv::Mat matOf(const IQBGRData &buffer)
{
    return cv::Mat(buffer.height, buffer.width, CV_8UC3, buffer.data, size_t(buffer.stride)).clone();
}

inline QRect qrect(const cv::Rect &r)
{
    return QRect(r.x, r.y, r.width, r.height);
}

// The mosaic engine's result for masks over image.
inline cv::Mat mosaicOf(cv::Mat image, const QList<IQFaceMask> &masks)
{
    IQMosaicEngine engine;
    engine.setMasks(masks);
    engine.process(image.data, image.cols, image.rows, int(image.step), image.data, image.cols, image.rows,
                   int(image.step));
    return image;
}

// The boxes as the viewer draws them around faces.
inline QList<QRect> grown(const QList<QRect> &rects)
{
    QList<QRect> out;
    for (const QRect &r : rects)
        out.append(r.adjusted(-2, -2, 2, 2));
    return out;
}

// The editor page on photo, entering Face Mosaic on demand.
struct FaceMaskRig : EditorRig
{
    explicit FaceMaskRig(const cv::Mat &picture) : photo(picture.clone())
    {
        source = openImage(imageOf(photo));
        page->setDataSource(source);
    }

    void enter()
    {
        choose(IQToolFaceMosaic);
        panel = static_cast<IQFaceMaskFrame *>(dock->frame(IQToolFaceMosaic));
        // The faces are searched for on the job thread unless already known.
        settle();
    }
    QCheckBox *box(const char *name) const { return panel->findChild<QCheckBox *>(QLatin1String(name)); }
    void click(const char *name)
    {
        box(name)->click();
        settle();
    }
    // Waits for the runs and delivers their results and the queued transform changes.
    void settle()
    {
        source->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    cv::Mat working() const
    {
        QMutexLocker locker(&source->mutex());
        return matOf(*source->working());
    }
    EditingGraphicsImageViewer *viewer() const { return page->resultViewer(); }

    cv::Mat photo;
    std::shared_ptr<IQEngineDataSource> source;
    IQFaceMaskFrame *panel = nullptr;
};

} // namespace editortest
