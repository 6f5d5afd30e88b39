#include "iqbatchthread.h"

#include "iqbgradata.h"
#include "iqbgrdata.h"
#include "iqcheckedoutput.h"
#include "iqdenoisemodel.h"
#include "iqdenoiser.h"
#include "iqimageconversion.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <opencv2/dnn.hpp>

#include <exception>
#include <limits>
#include <memory>

const char IQBatchThread::ModelResource[] = ":/ai/retouch/retouchmodels/denoise_dudenet_512_512_cv.onnx";

namespace {

// Set where the source is transparent, for setAlphaChannel: two levels only.
QImage alphaMask(const QImage &source)
{
    if (!source.hasAlphaChannel())
        return QImage();
    QImage mask = source.createAlphaMask();
    mask.invertPixels();
    return mask;
}

// Creates the first free candidate exclusively, so that two writers never share a name and
// nothing existing (a file, a folder, a symbolic link, dangling or not) is written through.
// Null when a candidate cannot be created for another reason (no such folder, no right).
std::unique_ptr<QFile> claimOutput(const QString &dir, const QString &base, const QString &suffix)
{
    for (int n = 0; n < std::numeric_limits<int>::max(); ++n) {
        auto file = std::make_unique<QFile>(IQBatchThread::candidateName(dir, base, n, suffix));
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file;
        const QFileInfo taken(file->fileName());
        if (!taken.exists() && !taken.isSymLink())
            return nullptr;
    }
    return nullptr;
}

// Writes and closes; a short write (a full disk) or a refused encoding removes the file again.
// The encoder writes through a checked output, which it never sees fail.
bool writeImage(const QImage &image, QFile &file, const QString &suffix)
{
    bool written = false;
    {
        IQCheckedOutput output(&file);
        QImageWriter writer(&output, suffix.toLatin1());
        written = writer.write(image) && !output.failed();
    }
    written = written && file.flush();
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written)
        file.remove();
    return written;
}

} // namespace

IQBatchThread::IQBatchThread(const QStringList &files, const IQDenoiseParams &params, int mode,
                             const QString &outputDir)
    : files(files), params(params), outputDir(outputDir), mode(mode)
{
    QFile model(QString::fromLatin1(ModelResource));
    if (model.open(QIODevice::ReadOnly)) {
        modelBytes = model.readAll();
        model.close();
    }
    // Process-wide; set here in the GUI thread rather than in run(), where it would race with
    // the GUI thread's own readers. No limit: very large photographs decode.
    QImageReader::setAllocationLimit(0);
}

IQBatchThread::~IQBatchThread() = default;

void IQBatchThread::outputName(const QString &sourcePath, QString *base, QString *suffix)
{
    const QFileInfo info(sourcePath);
    const QString sourceSuffix = info.suffix();
    const QList<QByteArray> writable = QImageWriter::supportedImageFormats();
    const bool known = !sourceSuffix.isEmpty() && writable.contains(sourceSuffix.toUtf8());
    if (base)
        *base = known ? info.baseName() : info.fileName();
    if (suffix)
        *suffix = known ? sourceSuffix : QStringLiteral("png");
}

QString IQBatchThread::candidateName(const QString &dir, const QString &base, int n, const QString &suffix)
{
    // One-pass arguments: a '%' in a folder or file name is not a placeholder.
    if (n == 0)
        return QStringLiteral("%1/%2.%3").arg(dir, base, suffix);
    return QStringLiteral("%1/%2_%3.%4").arg(dir, base, QString::number(n), suffix);
}

bool IQBatchThread::isModelUsable() const
{
    if (modelBytes.isEmpty())
        return false;
    try {
        const cv::dnn::Net net = cv::dnn::readNetFromONNX(modelBytes.constData(), size_t(modelBytes.size()));
        return !net.empty();
    } catch (...) {
        return false;
    }
}

void IQBatchThread::run()
{
    const bool networkUsable = mode != 1 || isModelUsable();
    if (!networkUsable)
        emit modelUnavailable();

    QStringList finished;
    QStringList failed;
    for (int i = 0; i < files.size(); ++i) {
        const QString &path = files.at(i);
        bool ok = false;
        // A codec or the network library may throw on a file it cannot take; that file
        // fails and the batch goes on.
        try {
            ok = processFile(path, networkUsable);
        } catch (...) {
            ok = false;
        }
        (ok ? finished : failed).append(path);
        emit batchProgress(i);
    }
    emit batchFinished(finished, failed);
}

bool IQBatchThread::processFile(const QString &path, bool networkUsable) const
{
    if ((mode != 0 && mode != 1) || !networkUsable)
        return false;

    QImage image;
    {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        image = reader.read();
    }
    if (image.isNull())
        return false;

    const QImage result = mode == 0 ? classicDenoise(image) : networkDenoise(image);
    if (result.isNull())
        return false;
    image = QImage();

    QString base;
    QString suffix;
    outputName(path, &base, &suffix);
    const std::unique_ptr<QFile> file = claimOutput(outputDir, base, suffix);
    return file && writeImage(result, *file, suffix);
}

QImage IQBatchThread::classicDenoise(const QImage &source) const
{
    if (source.isNull())
        return QImage();
    const QImage mask = alphaMask(source);
    const int width = source.width();
    const int height = source.height();
    // The engine's rows are a multiple of 32 pixels: the picture is stretched, not padded.
    const int paddedWidth = (width + 31) / 32 * 32;

    QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    if (paddedWidth != width)
        argb = argb.scaled(paddedWidth, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (argb.isNull())
        return QImage();

    IQOffscreenImagePtr record(offscreenCreate(IQ_OFFSCREEN_YUYV, paddedWidth, height));
    if (!record)
        return QImage();
    imageToOffscreen(argb, record.get());
    argb = QImage();

    {
        // A new denoiser per picture: the noise profile is estimated from the picture itself.
        IQDenoiser denoiser;
        denoiser.setChrominance(params.chrominance);
        denoiser.setLuminance(params.luminance);
        denoiser.setDetail(params.detail);
        // A failed run leaves the picture as it was; it must not be written as a result.
        if (denoiser.process(record.get(), record.get()) != 0)
            return QImage();
    }

    std::unique_ptr<IQBGRAData> buffer = IQBGRAData::create(paddedWidth, height);
    offscreenToARGB(buffer->data, record.get());
    record.reset();

    QImage result = owningImage(std::move(buffer));
    if (paddedWidth != width)
        result = result.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (!result.isNull() && !mask.isNull())
        result.setAlphaChannel(mask);
    return result;
}

QImage IQBatchThread::networkDenoise(const QImage &source) const
{
    if (source.isNull() || modelBytes.isEmpty())
        return QImage();
    const QImage mask = alphaMask(source);
    try {
        const QImage bgr = source.convertToFormat(QImage::Format_BGR888);
        if (bgr.isNull())
            return QImage();
        std::unique_ptr<IQBGRData> buffer = IQBGRData::create(bgr.width(), bgr.height());
        // The network is built anew for every picture.
        IQDenoiseModel().run(reinterpret_cast<const uchar *>(modelBytes.constData()),
                             size_t(modelBytes.size()), bgr.constBits(), bgr.width(), bgr.height(),
                             int(bgr.bytesPerLine()), buffer->data, buffer->width, buffer->height,
                             buffer->stride);
        // Wrapped with its own stride (width * 3, unpadded): odd widths stay straight.
        QImage result = owningImage(std::move(buffer));
        if (!result.isNull() && !mask.isNull())
            result.setAlphaChannel(mask);
        return result;
    } catch (const std::exception &) {
        return QImage();
    }
}
