/*
 * Gives Qt the size, format and pixels of images that a decoder worker reads, and checks the
 * worker's answers before a QImage is built on them. The content test, the options and reading
 * come together in the private probe(), which calls source() to get a descriptor for the file and
 * asks the worker about it once per handler. read() builds on that probe: it sends a second
 * request for the pixels, compares the answer with the probed properties, then maps the shared
 * memory and finishes the image. Verdicts about a file are also filed in ReadVerdicts under the
 * identity of its contents, so a later handler can skip the worker.
 */
#include "workerimagehandler.h"

#include "decodedimage.h"
#include "decoderlimits.h"
#include "decoderpool.h"
#include "pluginlog.h"
#include "readverdicts.h"
#include "workerprocess.h"

#include <QCryptographicHash>
#include <QFile>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QVariant>

#include <memory>

namespace {

// The longest side the worker may report: what the HEIF, AVIF and RAW decoders read; Qt's
// readers read panoramas longer than that, within a pixel count.
constexpr int maxSide = 16384;
constexpr int maxQtReaderSide = 65535;
// This is 536,870,912 pixels. A picture of 32768 x 16384 just passes, while 65535 x 65535 is
// within both sides but far over the count.
constexpr qint64 maxQtReaderPixels = qint64(1) << 29;

// Used twice: on the size the probe states, and on the size of the pixels a read delivers, before
// any of them are mapped.
bool plausible(QSize size, ImageDecoding::Codec codec)
{
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    // The product is taken in 64 bits because two sides of 65535 multiply to more than an int can
    // hold.
    if (ImageDecoding::isQtReader(codec))
        return size.width() <= maxQtReaderSide && size.height() <= maxQtReaderSide &&
               qint64(size.width()) * size.height() <= maxQtReaderPixels;
    return size.width() <= maxSide && size.height() <= maxSide;
}

} // namespace

class WorkerImageHandler::Private
{
public:
    Private(ImageDecoding::Codec codec, const char *format, ContentTest test, Judging judging,
            Scaling scaling)
        : codec(codec), format(format), test(test), judging(judging), scaling(scaling)
    {}

    // The file for the worker: a descriptor of the file the device reads, or its bytes in
    // shared memory; false when there is nothing to read.
    bool source(QIODevice *device);
    // What the worker reports of the file, once; false when it is not read.
    bool probe(QIODevice *device);
    bool read(QIODevice *device, QImage *image);
    bool refused(const QString &reason);

    const ImageDecoding::Codec codec;
    const QByteArray format;
    const ContentTest test;
    const Judging judging;
    const Scaling scaling;
    // An invalid size means that no scaling was asked for. A valid but empty one, such as 0 x 100,
    // is a request that read() refuses.
    QSize scaled{-1, -1};
    // Set as soon as the first probe starts, whatever its outcome; readable then holds the answer
    // for later calls.
    bool probed = false;
    bool readable = false;
    ImageDecoding::Properties properties;
    // Valid once source() has succeeded, and kept so that the read after the probe uses the same
    // descriptor.
    WorkerProcess::Descriptor file;
    qint64 fileBytes = 0;
    QString name;        // of the file, for the log
    QByteArray identity; // of the file's contents (ReadVerdicts)
};

// Logs the reason and returns false, so that callers can end with "return refused(...)".
bool WorkerImageHandler::Private::refused(const QString &reason)
{
    // For bytes read from a device the identity is the byte count, a colon and the hex digest. The
    // part after the colon is cut to 12 digits for the log.
    if (name.isEmpty()) {
        // A file held in memory is told apart from others by its contents.
        name = QStringLiteral("An image in memory (%1 bytes, SHA-1 %2)")
                   .arg(fileBytes)
                   .arg(QString::fromLatin1(identity.mid(identity.indexOf(':') + 1).left(12)));
    }
    logRefusal(name, reason);
    return false;
}

bool WorkerImageHandler::Private::source(QIODevice *device)
{
    if (file.isValid())
        return true;
    if (!device)
        return false;
    auto *opened = qobject_cast<QFile *>(device);
    // A descriptor stands for the whole file, so it serves only when the device is at the file's
    // start. A device that stands further in, as in a container, goes through the copy below.
    if (opened && opened->handle() >= 0 && !opened->isSequential() && opened->pos() == 0) {
        name = opened->fileName();
        file = WorkerProcess::duplicate(opened->handle());
        fileBytes = file.isValid() ? WorkerProcess::sizeOf(file.get()) : -1;
        identity = ReadVerdicts::fileIdentity(name, file.get());
        if (fileBytes > 0 && !identity.isEmpty())
            return true;
        // With no size or no identity the descriptor is dropped, as a valid one would make the
        // next call return early. The bytes are then read through the device instead.
        file.reset();
    }
    // Any other device: its bytes from where it stands, handed over in shared memory.
    const qint64 position = device->pos();
    QByteArray held = device->readAll();
    // readAll() has moved the position; it is put back wherever the device can seek.
    if (!device->isSequential())
        device->seek(position);
    if (opened)
        name = opened->fileName();
    // Worked out before the check for empty data, since refused() may need it to name the image.
    identity = QByteArray::number(held.size()) + ':' +
               QCryptographicHash::hash(held, QCryptographicHash::Sha1).toHex();
    if (held.isEmpty())
        return refused(QStringLiteral("the file is empty"));
    file = WorkerProcess::sharedCopyOf(held);
    // Taken before clear(), which sets the array's size to 0.
    fileBytes = held.size();
    held.clear();
    return file.isValid() || refused(QStringLiteral("no memory can be shared with the decoder"));
}

bool WorkerImageHandler::Private::probe(QIODevice *device)
{
    if (probed)
        return readable;
    // Set before the work, so that a failure, even one by exception, is final for this handler:
    // later calls neither ask the worker nor log again.
    probed = true;
    if (!source(device))
        return false;
    ReadVerdicts &verdicts = ReadVerdicts::instance();
    const ReadVerdicts::Probe known = verdicts.probe(identity);
    // A verdict from an earlier handler saves the worker run. A known refusal still passes through
    // refused(), so it reaches the log under this file's name.
    if (known.known) {
        if (!known.readable)
            return refused(known.reason);
        properties = known.properties;
        readable = true;
        return true;
    }
    DecoderProtocol::Request request;
    request.kind = DecoderProtocol::Kind::Probe;
    request.codec = codec;
    request.fileBytes = fileBytes;
    DecoderPool::Result result =
        DecoderPool::instance().run(request, file.get(), DecoderLimits::probe(fileBytes));
    if (!result.ok) {
        // Only a failure that lies with the file is filed. After another one, a new handler for
        // the same file may ask the worker again.
        if (result.aboutFile)
            verdicts.setUnreadable(identity, result.reason);
        return refused(result.reason);
    }
    const QSize stated = result.answer.properties.size;
    if (!plausible(stated, codec)) {
        // The first message is for a real but oversized picture: 40000 x 20000 is 800,000,000
        // pixels, above the limit for Qt's readers. A size with a side of 0 or less, or an excess
        // from another decoder, counts as nonsense.
        const QString why = !stated.isEmpty() && ImageDecoding::isQtReader(codec)
                                ? QStringLiteral("the image is %1 x %2 pixels, more than this program reads")
                                      .arg(stated.width())
                                      .arg(stated.height())
                                : QStringLiteral("the decoder answered nonsense");
        verdicts.setUnreadable(identity, why);
        return refused(why);
    }
    properties = result.answer.properties;
    verdicts.setReadable(identity, properties);
    readable = true;
    return true;
}

bool WorkerImageHandler::Private::read(QIODevice *device, QImage *image)
{
    if (!probe(device))
        return false;
    DecoderProtocol::Request request;
    request.kind = DecoderProtocol::Kind::Read;
    request.codec = codec;
    request.fileBytes = fileBytes;
    // Asking for the picture's own size counts as no scaling, and then the answer must have
    // exactly that size.
    const bool scaling = scaled.isValid() && !scaled.isEmpty() && scaled != properties.size;
    if (scaled.isValid() && scaled.isEmpty())
        return refused(QStringLiteral("the scaled size is empty"));
    if (scaling)
        request.scaled = scaled;
    const QSize size = scaling ? scaled : properties.size;
    ReadVerdicts &verdicts = ReadVerdicts::instance();
    // Refusals of a read are filed with the size wanted as well as the identity, because the
    // limits of a read can fail one size and not another.
    const QString known = verdicts.readRefusal(identity, size);
    if (!known.isEmpty())
        return refused(known);
    const auto refusedRead = [&](const QString &reason) {
        verdicts.setReadRefused(identity, size, reason);
        return refused(reason);
    };
    DecoderPool &pool = DecoderPool::instance();
    DecoderPool::Result result =
        pool.run(request, file.get(), DecoderLimits::read(codec, properties, fileBytes));
    // As in probe(), a failure that does not lie with the file is logged but not filed.
    if (!result.ok)
        return result.aboutFile ? refusedRead(result.reason) : refused(result.reason);
    // What the worker answers must be what it reported and was asked for, and no more memory
    // than the read was allowed is mapped.
    const DecoderProtocol::Answer &answer = result.answer;
    const QSize pixels = answer.pixelsSize;
    const QSize delivered = answer.size;
    // For a 400 x 300 picture asked for at 200 x 200, an exact handler accepts only 200 x 200. A
    // WithinBox handler also accepts 200 x 150, but not 180 x 135, which touches neither side of
    // the box.
    const bool deliveredFits =
        delivered == size || (scaling && this->scaling == Scaling::WithinBox && !delivered.isEmpty() &&
                              delivered.width() <= size.width() && delivered.height() <= size.height() &&
                              (delivered.width() == size.width() || delivered.height() == size.height()));
    // In 64 bits, because the width has not been checked against any limit yet.
    const qint64 rowBytes = qint64(pixels.width()) * bytesPerPixel(answer.pixelsFormat);
    // The decoder leaves Qt a scale only where Qt does not average: to at most twice the size
    // each way, or an enlargement; the picture is never larger than the file shows.
    const bool qtReader = ImageDecoding::isQtReader(codec);
    // A 4000 x 3000 picture delivered at 1000 x 750 may arrive as up to 2000 x 1500 pixels, which
    // finishedImage() brings down to the delivered size.
    const bool pixelsFit = pixels == delivered || (!qtReader && pixels.width() <= properties.size.width() &&
                                                   pixels.height() <= properties.size.height() &&
                                                   qint64(pixels.width()) <= 2 * qint64(delivered.width()) &&
                                                   qint64(pixels.height()) <= 2 * qint64(delivered.height()));
    const QString nonsense = QStringLiteral("the decoder answered nonsense");
    // The read must agree with the probe, since option() has already told Qt those properties. The
    // stride must hold a full row with at most 64 bytes over: 1000 pixels of 3 bytes allow 3000 to
    // 3064. A shorter stride would make rows overlap.
    if (answer.properties.size != properties.size || answer.properties.hasAlpha != properties.hasAlpha ||
        answer.properties.premultiplied != properties.premultiplied ||
        answer.properties.rgb32 != properties.rgb32 ||
        answer.properties.transformation != properties.transformation ||
        answer.properties.readerFormat != properties.readerFormat || !deliveredFits ||
        // Qt's readers may read into another format than they state.
        (qtReader ? answer.format != answer.pixelsFormat : answer.format != properties.format()) ||
        !plausible(pixels, codec) || !pixelsFit ||
        answer.stride < rowBytes || answer.stride > rowBytes + 64)
        return refusedRead(nonsense);
    // Computed only after the checks above have bounded both stride and height, so the product
    // cannot overflow.
    const qint64 bytes = answer.stride * qint64(pixels.height());
    if (bytes > result.bytesAllowed || bytes > pool.memoryBudget())
        return refusedRead(nonsense);
    QString why;
    uint8_t *mapped = WorkerProcess::mapSealed(result.pixels.get(), size_t(bytes), &why);
    if (!mapped)
        return refusedRead(why);
    // What unmapping needs: QImage hands its cleanup function a single pointer, so address and
    // length travel together on the heap.
    struct Mapping
    {
        uint8_t *data;
        size_t bytes;
    };
    auto mapping = std::make_unique<Mapping>(Mapping{mapped, size_t(bytes)});
    // The image uses the mapped memory without copying it. The cleanup function runs when the last
    // QImage sharing that memory goes, and it frees both the mapping and its record.
    const QImage shared(
        mapped, pixels.width(), pixels.height(), qsizetype(answer.stride),
        qImageFormatOf(answer.pixelsFormat),
        [](void *held) {
            std::unique_ptr<Mapping> mapping(static_cast<Mapping *>(held));
            WorkerProcess::unmap(mapping->data, mapping->bytes);
        },
        mapping.get());
    // A null image has not taken over the memory and will not run the cleanup, so the mapping is
    // undone here and the unique_ptr frees the record.
    if (shared.isNull()) {
        WorkerProcess::unmap(mapped, size_t(bytes));
        return refused(QStringLiteral("the image is too large for this program"));
    }
    // From here the image's cleanup owns the record; keeping it in the unique_ptr as well would
    // delete it twice.
    mapping.release();
    QImage finished = finishedImage(shared, delivered, answer.format);
    // Not filed as a verdict, since running short of memory says nothing about the file. *image is
    // left alone on every failure.
    if (finished.isNull())
        return refused(QStringLiteral("scaling the image ran out of memory"));
    *image = std::move(finished);
    return true;
}

WorkerImageHandler::WorkerImageHandler(ImageDecoding::Codec codec, const char *format, ContentTest test,
                                       Judging judging, Scaling scaling)
    : d(std::make_unique<Private>(codec, format, test, judging, scaling))
{}

WorkerImageHandler::~WorkerImageHandler() = default;

bool WorkerImageHandler::deviceStartsLike(QIODevice *device, ContentTest test)
{
    if (!device)
        return false;
    // peek() does not move the device. The test may be given fewer than 256 bytes when the file is
    // short.
    return test(device->peek(256));
}

// No exception leaves the handler: every entry point reports one as a file it cannot read.
bool WorkerImageHandler::canRead() const
{
    try {
        // The content test comes first because it is cheap; a worker is asked only when it passes
        // and the handler judges whole files.
        if (!deviceStartsLike(device(), d->test) || (d->judging == Judging::WholeFile && !d->probe(device())))
            return false;
        setFormat(d->format);
        return true;
    } catch (...) {
        return false;
    }
}

bool WorkerImageHandler::read(QImage *image)
{
    try {
        return image && d->read(device(), image);
    } catch (...) {
        return false;
    }
}

QVariant WorkerImageHandler::option(ImageOption option) const
{
    try {
        switch (option) {
        case Size:
            // The size of the picture before any scaling; an invalid size tells Qt that it is not
            // known.
            return d->probe(device()) ? d->properties.size : QSize(-1, -1);
        case ScaledSize:
            return d->scaled;
        case ImageFormat:
            return d->probe(device()) ? qImageFormatOf(d->properties.format()) : QImage::Format_Invalid;
        case ImageTransformation:
            // 0 is Qt's value for no transformation.
            return d->probe(device()) ? int(d->properties.transformation) : 0;
        default:
            return QVariant();
        }
    } catch (...) {
        return QVariant();
    }
}

void WorkerImageHandler::setOption(ImageOption option, const QVariant &value)
{
    // Only read() looks at this, so it may be set before or after the probe. A value that holds no
    // size gives an invalid QSize, which turns scaling off.
    if (option == ScaledSize)
        d->scaled = value.toSize();
}

bool WorkerImageHandler::supportsOption(ImageOption option) const
{
    // Qt's readers leave the file's turns to QImageReader; the other decoders apply them.
    return option == Size || option == ScaledSize || option == ImageFormat ||
           (option == ImageTransformation && ImageDecoding::isQtReader(d->codec));
}
