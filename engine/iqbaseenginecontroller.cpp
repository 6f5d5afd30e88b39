/*
 * Keeps the picture that the tools work on, as a BGR buffer with a YUYV copy and an alpha mask,
 * and searches it for faces. Loading a picture first drops the old buffers and engines. A face
 * search tries the network and falls back to the face kit; its region, outcome and faces are
 * stored together under the mutex. Display images and previews are cut, turned and scaled from
 * borrowed pixels, and are copied before return if they still point into them.
 */
#include "iqbaseenginecontroller.h"

#include "fk_status.h"
#include "iqface.h"
#include "iqfacebeautycontext.h"
#include "iqfacedetectmodel.h"
#include "iqmodelcipher.h"
#include "iqmodelsecrets.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QThread>
#include <QTransform>
#include <QtGlobal>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>

namespace {

const char *const kFaceModel = "/Models/Face/facev5s.onnx";
// Score, non-maximum suppression and objectness thresholds of the face tools.
const float kFaceThresholds[3] = {0.3f, 0.5f, 0.3f};
// Compared with the shorter side of a detection: 31 by 200 is dropped, 32 by 32 is kept.
constexpr int kMinFaceSide = 32;
// Pictures at least this many times a preview's size on both sides are averaged down first.
constexpr int kPreShrink = 4;

bool isWellFormed(const QRect &rect)
{
    // QRect's right is left + width - 1, so a default QRect has right -1 and fails, while a single
    // pixel passes. A rectangle that fails means no crop.
    return rect.right() >= rect.left() && rect.bottom() >= rect.top();
}

// Crop (when well formed and not the whole image), then rotation.
QImage cropAndRotate(QImage image, const IQImageTransform &transform)
{
    // The crop is cut before turning, so it is given in the coordinates of the unturned picture.
    const QRect crop = transform.crop;
    if (crop != image.rect() && isWellFormed(crop))
        image = image.copy(crop);
    if (transform.rotation != 0 && !image.isNull())
        image = image.transformed(QTransform().rotate(transform.rotation), Qt::SmoothTransformation);
    return image;
}

// A deep copy when the image still points into borrowed pixels.
QImage detached(const QImage &image, const uchar *borrowed)
{
    // Without a crop, a turn or a change of size the image still has the buffer's address, and it
    // would dangle once the buffer is freed.
    if (!image.isNull() && image.constBits() == borrowed)
        return image.copy();
    return image;
}

} // namespace

IQBaseEngineController::IQBaseEngineController(QObject *parent) : QObject(parent) {}

IQBaseEngineController::~IQBaseEngineController()
{
    // Subclasses release their own engines in their destructors.
    IQBaseEngineController::releaseBuffers();
}

void IQBaseEngineController::setImage(const QImage &image)
{
    // The old picture goes first, so a null image leaves the controller without a source instead
    // of with the previous one.
    releaseBuffers();
    releaseEngines();
    loadImage(image);
}

void IQBaseEngineController::setData(const IQBGRData *buffer, const QImage &mask)
{
    releaseBuffers();
    releaseEngines();
    if (!buffer || buffer->isEmpty())
        return;
    QMutexLocker locker(&m_mutex);
    // The controller works on its own clone, so later changes to the caller's buffer do not reach
    // it.
    m_source = buffer->clone();
    m_mask = mask;
    if (m_source->bytesPerPixel() == 3) {
        // This may fail and leave the YUYV copy null; detectWithFaceKit then makes one for itself.
        m_sourceYuyv.reset(offscreenCreate(IQ_OFFSCREEN_YUYV, m_source->width, m_source->height));
        if (m_sourceYuyv) {
            // Pitch times height covers whole rows, including bytes past the last pixel of each.
            std::memset(m_sourceYuyv->plane[0], 0, size_t(m_sourceYuyv->pitch[0]) * size_t(m_source->height));
            bgrToOffscreen(m_source.get(), m_sourceYuyv.get());
        }
    }
}

int IQBaseEngineController::process(IQBGRData *, const IQImageTransform *)
{
    return 0;
}

void IQBaseEngineController::loadImage(const QImage &image)
{
    if (image.isNull())
        return;
    QMutexLocker locker(&m_mutex);
    m_source = IQBGRData::create(image.width(), image.height());
    // Formats the copy does not take are converted so the buffer never holds garbage.
    const QImage::Format f = image.format();
    const bool direct =
        f == QImage::Format_RGB888 || f == QImage::Format_BGR888 || f == QImage::Format_ARGB32;
    copyImageToBGR(direct ? image : image.convertToFormat(QImage::Format_ARGB32), m_source.get());
    if (image.hasAlphaChannel()) {
        // displayView passes the mask to setAlphaChannel, which reads light as opaque; the alpha
        // mask marks opaque pixels dark, so it is inverted.
        m_mask = image.createAlphaMask();
        m_mask.invertPixels();
    } else {
        m_mask = QImage();
    }
    m_sourceYuyv.reset(offscreenCreate(IQ_OFFSCREEN_YUYV, image.width(), image.height()));
    if (m_sourceYuyv)
        imageToOffscreen(image, m_sourceYuyv.get());
}

void IQBaseEngineController::releaseBuffers()
{
    // Waits for a pass that holds the mutex. The mask and the face results are left as they are.
    QMutexLocker locker(&m_mutex);
    m_source.reset();
    m_sourceYuyv.reset();
    m_result.reset();
}

void IQBaseEngineController::releaseEngines() {}

QByteArray IQBaseEngineController::loadModel(const QString &path, bool encrypted)
{
    if (encrypted) {
        char passPhrase[sizeof iqmodelsecrets::kPassPhrase];
        std::memcpy(passPhrase, iqmodelsecrets::kPassPhrase, sizeof passPhrase);
        QByteArray bytes = IQModelCipher::decryptToBytes(path.toUtf8().toStdString(), passPhrase);
        // An optimiser may drop a plain memset of a buffer that is not read again; sodium_memzero
        // is kept.
        sodium_memzero(passPhrase, sizeof passPhrase);
        return bytes;
    }
    QFile file(path);
    // An unreadable file gives an empty array, which callers such as detectWithNetwork take as
    // having no model.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString IQBaseEngineController::modelPath(const QString &relative)
{
    // The relative part must begin with a slash: an application in /opt/app and
    // /Models/Face/facev5s.onnx give /opt/app/Models/Face/facev5s.onnx.
    return QStringLiteral("%1%2").arg(QFileInfo(QCoreApplication::applicationFilePath()).path(), relative);
}

void IQBaseEngineController::release()
{
    releaseBuffers();
    releaseEngines();
}

std::shared_ptr<IQBaseEngineController>
IQBaseEngineController::endingInOwnThread(std::shared_ptr<IQBaseEngineController> made)
{
    if (!made)
        return made;
    // Taken before the call below, because moving made into the deleter empties it and the order
    // in which arguments are evaluated is not fixed.
    IQBaseEngineController *object = made.get();
    // The deleter ignores its argument: the object is freed by the original owner in held, when
    // that last reference goes. It is mutable so that held can be moved out.
    return std::shared_ptr<IQBaseEngineController>(object, [held = std::move(made)](IQBaseEngineController *) mutable {
        std::shared_ptr<IQBaseEngineController> last = std::move(held);
        const QThread *home = last->thread();
        // In the home thread, or without one, last simply ends on return and deletes the object
        // here.
        if (!home || home == QThread::currentThread())
            return;
        // Freeing the copies of a large picture takes a while: here, not in the home thread.
        last->release();
        // Read before last is moved into the queued call, for the same reason of argument order.
        IQBaseEngineController *target = last.get();
        // The event holds the last reference; it is deleted in the home thread after delivery.
        QMetaObject::invokeMethod(target, [kept = std::move(last)] {}, Qt::QueuedConnection);
    });
}

void IQBaseEngineController::detectFacesInCrop(const IQImageTransform &transform)
{
    detectFacesInRect(transform.crop);
}

void IQBaseEngineController::detectFaces()
{
    // A default rectangle is not well formed, so faceRegion turns it into the whole picture.
    detectFacesInRect(QRect());
}

IQBaseEngineController::FaceDetection IQBaseEngineController::faceDetection() const
{
    QMutexLocker locker(&m_mutex);
    return m_faceDetection;
}

QRect IQBaseEngineController::faceRegion(const QSize &picture, const QRect &crop)
{
    const QRect whole(QPoint(0, 0), picture);
    // A well formed crop is returned as given, not cut to the picture; detectWithFaceKit does its
    // own clipping.
    return crop != whole && isWellFormed(crop) ? crop : whole;
}

QString IQBaseEngineController::faceModelPath()
{
    return modelPath(QString::fromLatin1(kFaceModel));
}

namespace {

std::vector<std::shared_ptr<IQFace>> copiedFaces(const std::vector<std::shared_ptr<IQFace>> &faces)
{
    std::vector<std::shared_ptr<IQFace>> copies;
    copies.reserve(faces.size());
    for (const auto &face : faces)
        copies.push_back(std::make_shared<IQFace>(*face));
    return copies;
}

} // namespace

IQBaseEngineController::FaceSearch IQBaseEngineController::faceSearch() const
{
    // One lock for all three values, so that they belong to the same search.
    QMutexLocker locker(&m_mutex);
    FaceSearch search;
    search.region = m_faceRegion;
    search.detection = m_faceDetection;
    search.faces = copiedFaces(m_faces);
    return search;
}

void IQBaseEngineController::adoptFaceSearch(const FaceSearch &search)
{
    QMutexLocker locker(&m_mutex);
    m_faceRegion = search.region;
    m_faceDetection = search.detection;
    m_faces = copiedFaces(search.faces);
}

void IQBaseEngineController::detectFacesInRect(const QRect &crop)
{
    {
        // The old results go before the search starts, so until it ends readers get NotRun and no
        // faces. The same state remains when the source is missing or does not have 3 bytes per
        // pixel.
        QMutexLocker locker(&m_mutex);
        m_faces.clear();
        m_faceDetection = FaceDetection::NotRun;
        m_faceRegion = QRect();
        if (!m_source || m_source->bytesPerPixel() != 3)
            return;
    }
    // The source and its YUYV copy change only in setData and releaseBuffers, which no
    // one calls while a search of this controller runs; the search holds no lock, so a
    // search in a preparing job never keeps the GUI thread waiting on this controller.
    FaceSearch search = searchFaces(*m_source, m_sourceYuyv.get(), crop);
    QMutexLocker locker(&m_mutex);
    m_faceRegion = search.region;
    m_faceDetection = search.detection;
    m_faces = std::move(search.faces);
}

IQBaseEngineController::FaceSearch IQBaseEngineController::searchFaces(const IQBGRData &buffer,
                                                                        const IQOffscreenImage *yuyv,
                                                                        const QRect &crop)
{
    FaceSearch search;
    if (buffer.isEmpty() || buffer.bytesPerPixel() != 3)
        return search;
    search.region = faceRegion(QSize(buffer.width, buffer.height), crop);
    // False means that the network could not run, not that it saw nobody: a completed run without
    // faces returns true, and the face kit is not asked.
    if (!detectWithNetwork(buffer, search.region, search))
        detectWithFaceKit(buffer, yuyv, search.region, search);
    return search;
}

bool IQBaseEngineController::detectWithNetwork(const IQBGRData &buffer, const QRect &region, FaceSearch &search)
{
    const QByteArray bytes = loadModel(faceModelPath(), true);
    if (bytes.isEmpty())
        return false;
    QImage image = borrowedImage(buffer);
    if (region != image.rect())
        image = image.copy(region);
    if (image.isNull())
        return false;
    // A view, not a copy: image must live until detect returns, and bytesPerLine accounts for
    // padded rows.
    const cv::Mat bgr(image.height(), image.width(), CV_8UC3, const_cast<uchar *>(image.constBits()),
                      size_t(image.bytesPerLine()));
    cv::Mat boxes;
    // OpenCV's exceptions derive from std::exception, so a failing network ends in false and the
    // face kit takes over.
    try {
        IQFaceDetectModel detector(kFaceThresholds, reinterpret_cast<const uchar *>(bytes.constData()),
                                   size_t(bytes.size()));
        boxes = detector.detect(bgr);
    } catch (const std::exception &e) {
        qWarning("Face detection network failed: %s", e.what());
        return false;
    }
    for (int r = 0; r < boxes.rows; ++r) {
        const cv::Vec4i &box = boxes.at<cv::Vec4i>(r);
        // Boxes are relative to the region: one at (10, 20) in a region starting at (100, 50) lies
        // at (110, 70) in the picture. Null means that the box was too small.
        if (auto face = faceFromDetection(box[0], box[1], box[2], box[3], region.topLeft()))
            search.faces.push_back(std::move(face));
    }
    // Judged by the faces kept, so boxes that were all too small count as NoneFound.
    search.detection = search.faces.empty() ? FaceDetection::NoneFound : FaceDetection::Found;
    return true;
}

void IQBaseEngineController::detectWithFaceKit(const IQBGRData &buffer, const IQOffscreenImage *yuyv,
                                               const QRect &region, FaceSearch &search)
{
    // Set in advance for the return below when no YUYV copy can be made.
    search.detection = FaceDetection::NoDetector;
    // The view below is addressed by raw offsets, so the region must lie inside the picture.
    const QRect inside = region & QRect(0, 0, buffer.width, buffer.height);
    if (inside.isEmpty()) {
        search.detection = FaceDetection::NoneFound;
        return;
    }
    IQOffscreenImagePtr made;
    // A YUYV copy of another size does not match the region's coordinates. The replacement belongs
    // to made, which keeps it until the function ends.
    if (!yuyv || yuyv->width != buffer.width || yuyv->height != buffer.height) {
        made.reset(offscreenCreate(IQ_OFFSCREEN_YUYV, buffer.width, buffer.height));
        if (!made)
            return;
        bgrToOffscreen(&buffer, made.get());
        yuyv = made.get();
    }
    // A view of the region in the YUYV source; a pixel pair starts on an even column.
    const int left = inside.left() & ~1;
    // Copies only the record; the pixels stay those of yuyv.
    IQOffscreenImage view = *yuyv;
    // Two bytes per pixel: with left 101 rounded to 100, top 10 and a pitch of 1280, the view
    // starts 10 * 1280 + 200 = 13000 bytes in. If the last column is 300, its width is 300 + 1 -
    // 100 = 201.
    view.plane[0] += size_t(inside.top()) * size_t(view.pitch[0]) + size_t(left) * 2;
    view.width = inside.right() + 1 - left;
    view.height = inside.height();
    // The kit counts from the view's corner, so the offset uses the rounded column and not the
    // region's own left.
    const QPoint offset(left, inside.top());

    int status = FK_OK;
    const auto found = detectFacesInOffscreen(&view, &status);
    search = faceKitSearch(found, status, region, offset);
}

IQBaseEngineController::FaceSearch IQBaseEngineController::faceKitSearch(
    const std::vector<std::shared_ptr<IQFace>> &found, int status, const QRect &region, const QPoint &offset)
{
    FaceSearch search;
    search.region = region;
    search.detection = FaceDetection::NoDetector;
    // On failure found is ignored and the outcome stays NoDetector, which differs from a search
    // that found no face.
    if (status != FK_OK) {
        qWarning("Face kit detection failed: %d", status);
        return search;
    }
    for (const auto &kitFace : found) {
        const QRect r = kitFace->rect;
        if (auto face = faceFromDetection(r.x(), r.y(), r.width(), r.height(), offset)) {
            // faceFromDetection sets roll to 0, so the kit's angle is put in afterwards.
            face->roll = kitFace->roll;
            search.faces.push_back(std::move(face));
        }
    }
    search.detection = search.faces.empty() ? FaceDetection::NoneFound : FaceDetection::Found;
    return search;
}

std::shared_ptr<IQFace> faceFromDetection(int x, int y, int width, int height, const QPoint &offset)
{
    // rect becomes a square with the shorter side, centred along the longer one, while box keeps
    // the full detection. For x 10, y 20, 100 by 60: x2 is 109, the centre (10 + 109) / 2 = 59,
    // and the square runs from 59 - 30 = 29 to 88 across and from 20 to 79 down. The 64-bit sum
    // cannot overflow.
    const int side = std::min(width, height);
    if (side < kMinFaceSide)
        return nullptr;
    const int x2 = x + width - 1;
    const int y2 = y + height - 1;
    QPoint topLeft(x, y);
    QPoint bottomRight(x2, y2);
    if (height < width) {
        topLeft.setX(int((int64_t(x) + x2) / 2) - height / 2);
        bottomRight.setX(topLeft.x() + height - 1);
    } else {
        topLeft.setY(int((int64_t(y) + y2) / 2) - width / 2);
        bottomRight.setY(topLeft.y() + width - 1);
    }
    auto face = std::make_shared<IQFace>();
    face->rect = QRect(topLeft, bottomRight).translated(offset);
    face->box = QRect(QPoint(x, y), QPoint(x2, y2)).translated(offset);
    face->roll = 0;
    return face;
}

QImage IQBaseEngineController::displayImage(const IQImageTransform &transform) const
{
    QMutexLocker locker(&m_mutex);
    if (!m_source)
        return QImage();
    return detached(displayView(*m_source, m_mask, transform), m_source->data);
}

QImage displayView(const IQBGRData &buffer, const QImage &mask, const IQImageTransform &transform)
{
    QImage image = borrowedImage(buffer);
    // setAlphaChannel needs a mask of the image's own size; with any other the picture stays
    // opaque.
    if (!mask.isNull() && mask.size() == image.size())
        image.setAlphaChannel(mask);
    return cropAndRotate(image, transform);
}

QImage IQBaseEngineController::transformedPreview(const IQBGRData &buffer, QSize size,
                                                  const IQImageTransform &transform)
{
    // The :: is needed: without it the name finds this member again and the call never ends.
    return ::transformedPreview(buffer, size, transform);
}

QImage transformedPreview(const IQBGRData &buffer, QSize size, const IQImageTransform &transform)
{
    if (buffer.isEmpty())
        return QImage();
    const QImage whole = borrowedImage(buffer);
    const QRect crop = transform.crop;
    const bool cropped = crop != whole.rect() && isWellFormed(crop);
    const QRect region = cropped ? crop : whole.rect();
    const bool turned = transform.rotation == 90 || transform.rotation == 270;
    // Fitted in the turned orientation, then turned back for the work before rotation. A 4000 by
    // 3000 region at 90 degrees in a 100 by 100 preview gives fitted 75 by 100 and upright 100 by
    // 75.
    const QSize fitted =
        (turned ? region.size().transposed() : region.size()).scaled(size, Qt::KeepAspectRatio);
    const QSize upright = turned ? fitted.transposed() : fitted;
    // A picture many times the preview's size is first averaged down in place, over the
    // crop; cutting, turning and smooth scaling it whole (which converts it to 32 bits)
    // would each copy all of it.
    if (whole.rect().contains(region) && transform.rotation % 90 == 0 && !fitted.isEmpty() &&
        region.width() >= kPreShrink * upright.width() && region.height() >= kPreShrink * upright.height()) {
        const int channels = buffer.bytesPerPixel();
        // Addresses the crop inside the buffer without copying, which is why the condition
        // requires the region to lie within the picture.
        const cv::Mat view(region.height(), region.width(), CV_8UC(channels),
                           buffer.data + size_t(region.top()) * size_t(buffer.stride) +
                               size_t(region.left()) * size_t(channels),
                           size_t(buffer.stride));
        // Twice the final size, so the smooth scaling below still has a halving to do: 200 by 150
        // in the example, 150 by 200 once turned, then 75 by 100.
        QImage averaged(upright * 2, whole.format());
        // Already has the size and type that resize produces, so resize writes into averaged
        // instead of allocating another matrix.
        cv::Mat out(averaged.height(), averaged.width(), CV_8UC(channels), averaged.bits(),
                    size_t(averaged.bytesPerLine()));
        cv::resize(view, out, out.size(), 0, 0, cv::INTER_AREA);
        IQImageTransform turn;
        turn.rotation = transform.rotation;
        // The crop is already applied; a rectangle equal to the whole image makes cropAndRotate
        // only turn it.
        turn.crop = averaged.rect();
        return cropAndRotate(averaged, turn).scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QImage image = cropAndRotate(whole, transform);
    if (!image.isNull())
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A picture that is neither cropped, turned nor resized still shares the buffer here and needs
    // its own copy.
    return detached(image, buffer.data);
}
