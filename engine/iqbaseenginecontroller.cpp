#include "iqbaseenginecontroller.h"

#include "iqface.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTransform>

#include <cstring>

namespace {

// Crop (when well formed and not the whole image), then rotation.
QImage cropAndRotate(QImage image, const IQImageTransform &transform)
{
    const QRect crop = transform.crop;
    if (crop != image.rect() && crop.right() >= crop.left() && crop.bottom() >= crop.top())
        image = image.copy(crop);
    if (transform.rotation != 0 && !image.isNull())
        image = image.transformed(QTransform().rotate(transform.rotation), Qt::SmoothTransformation);
    return image;
}

// A deep copy when the image still points into borrowed pixels.
QImage detached(const QImage &image, const uchar *borrowed)
{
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
    m_source = buffer->clone();
    m_mask = mask;
    if (m_source->bytesPerPixel() == 3) {
        m_sourceYuyv.reset(offscreenCreate(IQ_OFFSCREEN_YUYV, m_source->width, m_source->height));
        if (m_sourceYuyv) {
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
    const bool direct = f == QImage::Format_RGB888 || f == QImage::Format_BGR888 || f == QImage::Format_ARGB32;
    copyImageToBGR(direct ? image : image.convertToFormat(QImage::Format_ARGB32), m_source.get());
    if (image.hasAlphaChannel()) {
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
    QMutexLocker locker(&m_mutex);
    m_source.reset();
    m_sourceYuyv.reset();
    m_result.reset();
}

void IQBaseEngineController::releaseEngines() {}

QByteArray IQBaseEngineController::loadModel(const QString &path, bool encrypted)
{
    if (encrypted)
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

QString IQBaseEngineController::modelPath(const QString &relative)
{
    return QStringLiteral("%1%2").arg(QFileInfo(QCoreApplication::applicationFilePath()).path(), relative);
}

void IQBaseEngineController::release()
{
    releaseBuffers();
    releaseEngines();
}

QImage IQBaseEngineController::displayImage(const IQImageTransform &transform) const
{
    QMutexLocker locker(&m_mutex);
    if (!m_source)
        return QImage();
    QImage image = borrowedImage(*m_source);
    if (!m_mask.isNull() && m_mask.size() == image.size())
        image.setAlphaChannel(m_mask);
    image = cropAndRotate(image, transform);
    return detached(image, m_source->data);
}

QImage transformedPreview(const IQBGRData &buffer, QSize size, const IQImageTransform &transform)
{
    if (buffer.isEmpty())
        return QImage();
    QImage image = cropAndRotate(borrowedImage(buffer), transform);
    if (!image.isNull())
        image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return detached(image, buffer.data);
}
