#include "rawiohandler.h"

#include <QByteArray>
#include <QDebug>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QTransform>
#include <QVariant>

#include <libraw.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace {

// LibRaw, with a way to see which kind of preview it found. Its reader for layered (planar)
// previews trusts the preview length the file states and writes past its buffer when a
// damaged file states too much; such previews are not used.
class RawDecoder : public LibRaw
{
public:
    RawDecoder() : LibRaw(0) {}
    bool hasLayeredPreview() const { return write_thumb == &RawDecoder::layer_thumb; }
};

// Whether a TIFF-structured file must be refused before LibRaw sees it: when it has an image
// directory whose CFA pattern has 36 entries (a 6 x 6 X-Trans pattern) without a 6 x 6 repeat
// size, LibRaw overwrites its own state while identifying it. Each directory is visited once
// and its entries are read only as far as the file reaches; a file whose directories take
// more than one step a byte (an entry read or a sub-directory offset looked at) is refused
// too, however its directories overlap or repeat each other.
bool refusedTiffStructure(const QByteArray &file, size_t *work)
{
    const auto *data = reinterpret_cast<const unsigned char *>(file.constData());
    const size_t size = size_t(file.size());
    size_t steps = 0;
    const size_t budget = size + 1024;
    struct Report
    {
        size_t *work;
        const size_t &steps;
        ~Report()
        {
            if (work)
                *work = steps;
        }
    } report{work, steps};
    auto step = [&] {
        if (steps == budget)
            return false;
        ++steps;
        return true;
    };

    if (size < 8 || data[0] != data[1] || (data[0] != 'I' && data[0] != 'M'))
        return false;
    const bool little = data[0] == 'I';
    auto u16 = [&](size_t at) -> uint32_t {
        if (at > size || size - at < 2)
            return 0;
        return little ? uint32_t(data[at]) | uint32_t(data[at + 1]) << 8
                      : uint32_t(data[at]) << 8 | uint32_t(data[at + 1]);
    };
    auto u32 = [&](size_t at) -> uint32_t {
        if (at > size || size - at < 4)
            return 0;
        return little ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };

    // Offsets are queued once: seen holds every directory offset ever queued.
    std::vector<uint32_t> pending;
    std::unordered_set<uint32_t> seen;
    size_t visited = 0;
    auto queue = [&](uint32_t offset) {
        if (offset != 0 && size_t(offset) + 2 <= size && seen.insert(offset).second)
            pending.push_back(offset);
    };
    queue(u32(4));
    while (!pending.empty() && visited < 256) {
        const uint32_t offset = pending.back();
        pending.pop_back();
        ++visited;
        const size_t fit = (size - size_t(offset) - 2) / 12;
        const size_t entries = std::min<size_t>(u16(offset), fit);
        uint32_t cfaCount = 0;
        uint32_t repeat = 0; // rows * columns of the repeat pattern, 0 when absent
        for (size_t i = 0; i < entries; ++i) {
            if (!step())
                return true;
            const size_t entry = size_t(offset) + 2 + i * 12;
            const uint32_t tag = u16(entry);
            const uint32_t type = u16(entry + 2);
            const uint32_t count = u32(entry + 4);
            if (tag == 33422 || tag == 64777) {
                cfaCount = count;
            } else if (tag == 33421 && count == 2 && type == 3) {
                repeat = u16(entry + 8) * u16(entry + 10);
            } else if (tag == 33421 && count == 2 && type == 4) {
                const uint32_t at = u32(entry + 8);
                repeat = u32(at) * u32(size_t(at) + 4);
            } else if (tag == 330 && (type == 4 || type == 13)) {
                if (count == 1) {
                    queue(u32(entry + 8));
                } else {
                    const uint32_t at = u32(entry + 8);
                    for (uint32_t k = 0; k < count && k < 64; ++k) {
                        if (!step())
                            return true;
                        queue(u32(size_t(at) + 4 * size_t(k)));
                    }
                }
            }
        }
        if (cfaCount == 36 && repeat != 36)
            return true;
        queue(u32(size_t(offset) + 2 + entries * 12));
    }
    return false;
}

// LibRaw's buffer stream, counting the bytes that reads asked for past the end of the
// buffer: LibRaw accepts a preview that runs a little past the end of the file (some cameras
// overstate its length), so a preview cut off by a truncated file would otherwise decode
// from a partly filled block. A read that ends past the end counts whole items only, as
// fread and LibRaw's file stream do, so that LibRaw notices a sample cut in half.
class CheckedBufferStream : public LibRaw_buffer_datastream
{
public:
    CheckedBufferStream(void *buffer, size_t size) : LibRaw_buffer_datastream(buffer, size) {}

    int read(void *ptr, size_t size, size_t count) override
    {
        const INT64 position = tell();
        const size_t wanted = size * count;
        const size_t left = position >= 0 && position < this->size() ? size_t(this->size() - position) : 0;
        const int items = LibRaw_buffer_datastream::read(ptr, size, count);
        if (wanted <= left)
            return items;
        m_missing += wanted - left;
        return size > 1 ? int(left / size) : items;
    }

    size_t missingBytes() const { return m_missing; }
    void clearMissingBytes() { m_missing = 0; }

private:
    size_t m_missing = 0;
};

// Whether data holds a whole JPEG stream, from its start marker through the end-of-image
// marker; segments are skipped by their lengths, so nested Exif previews do not count.
bool isCompleteJpeg(const unsigned char *data, size_t size)
{
    if (size < 4 || data[0] != 0xff || data[1] != 0xd8)
        return false;
    size_t i = 2;
    while (i + 1 < size) {
        if (data[i] != 0xff)
            return false;
        const unsigned char marker = data[i + 1];
        if (marker == 0xff) { // fill byte
            ++i;
            continue;
        }
        i += 2;
        if (marker == 0xd9)
            return true;
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7))
            continue;
        if (i + 2 > size)
            return false;
        const size_t length = size_t(data[i]) << 8 | data[i + 1];
        if (length < 2)
            return false;
        i += length;
        if (marker == 0xda) {
            // Entropy-coded data runs to the next marker that is neither a stuffed zero
            // nor a restart marker.
            while (i + 1 < size &&
                   !(data[i] == 0xff && data[i + 1] != 0 && (data[i + 1] < 0xd0 || data[i + 1] > 0xd7)))
                ++i;
        }
    }
    return false;
}

// LibRaw keeps a little working state in process-wide variables, shared by every decoder:
// the interpolation used for four-colour development walks its pattern table through one,
// and the model-name clean-up while identifying a file keeps its table position in another.
// Those steps run in one thread at a time; each has its own lock, so that identifying a file
// does not wait for a development.
std::mutex &developMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::mutex &identifyMutex()
{
    static std::mutex mutex;
    return mutex;
}

struct ProcessedImageDeleter
{
    void operator()(libraw_processed_image_t *image) const { LibRaw::dcraw_clear_mem(image); }
};
using ProcessedImagePtr = std::unique_ptr<libraw_processed_image_t, ProcessedImageDeleter>;

// LibRaw's flip code: bit 0 mirrors left-right, bit 1 top-bottom, bit 2 then exchanges rows
// and columns. 3 is a half turn, 5 a quarter turn anticlockwise, 6 a quarter turn clockwise.
QImage turned(const QImage &image, int flip)
{
    if (flip == 0 || image.isNull())
        return image;
    QImage result = image.mirrored((flip & 1) != 0, (flip & 2) != 0);
    if (flip & 4)
        result = result.transformed(QTransform(0, 1, 1, 0, 0, 0), Qt::FastTransformation);
    return result;
}

// A bitmap memory image as RGB32. 16-bit samples are in host byte order; their high byte is
// taken. A block smaller than its stated size gives a null picture.
QImage fromBitmap(const libraw_processed_image_t &bitmap)
{
    const int w = bitmap.width;
    const int h = bitmap.height;
    const int colors = bitmap.colors;
    const int bits = bitmap.bits;
    if (w <= 0 || h <= 0 || colors <= 0 || (bits != 8 && bits != 16))
        return QImage();
    const size_t sampleBytes = size_t(bits / 8);
    const size_t pixelBytes = size_t(colors) * sampleBytes;
    if (size_t(bitmap.data_size) < size_t(w) * size_t(h) * pixelBytes)
        return QImage();

    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull())
        return image;
    auto sample = [bits](const unsigned char *p) -> int {
        if (bits == 8)
            return *p;
        uint16_t v;
        std::memcpy(&v, p, sizeof v);
        return v >> 8;
    };
    const unsigned char *src = bitmap.data;
    for (int y = 0; y < h; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < w; ++x, src += pixelBytes) {
            if (colors == 3) {
                row[x] = qRgb(sample(src), sample(src + sampleBytes), sample(src + 2 * sampleBytes));
            } else {
                const int grey = sample(src);
                row[x] = qRgb(grey, grey, grey);
            }
        }
    }
    return image;
}

QImage fromJpeg(const unsigned char *data, size_t size)
{
    QImage image;
    image.loadFromData(data, int(size), "JPEG");
    return image;
}

// The preview as LibRaw stored it, or a null picture. A preview that ran past the end of the
// file counts only when it is a JPEG that ends inside the file.
QImage previewImage(LibRaw &raw, size_t missing)
{
    const libraw_thumbnail_t &thumb = raw.imgdata.thumbnail;
    if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
        // Decoded from LibRaw's copy of the file's bytes: its memory image adds an Exif header
        // stamped through localtime(), which is not safe while other threads read.
        const auto *data = reinterpret_cast<const unsigned char *>(thumb.thumb);
        if (!data || thumb.tlength <= missing)
            return QImage();
        const size_t available = thumb.tlength - missing;
        if (missing > 0 && !isCompleteJpeg(data, available))
            return QImage();
        return fromJpeg(data, available);
    }
    if (missing > 0)
        return QImage();
    int error = 0;
    const ProcessedImagePtr processed(raw.dcraw_make_mem_thumb(&error));
    if (!processed || processed->type != LIBRAW_IMAGE_BITMAP)
        return QImage();
    return fromBitmap(*processed);
}

QImage developedImage(LibRaw &raw)
{
    if (raw.unpack() != LIBRAW_SUCCESS)
        return QImage();
    {
        const std::lock_guard<std::mutex> lock(developMutex());
        if (raw.dcraw_process() != LIBRAW_SUCCESS)
            return QImage();
    }
    int error = 0;
    const ProcessedImagePtr processed(raw.dcraw_make_mem_image(&error));
    if (!processed || processed->type != LIBRAW_IMAGE_BITMAP)
        return QImage();
    return fromBitmap(*processed);
}

} // namespace

class RawIOHandlerPrivate
{
public:
    explicit RawIOHandlerPrivate(RawIOHandler *owner) : handler(owner) {}

    ~RawIOHandlerPrivate()
    {
        // The decoder reads from the stream, which points into the buffer.
        decoder.reset();
        stream.reset();
    }

    bool openRaw(QIODevice *device);

    std::unique_ptr<RawDecoder> decoder;
    std::unique_ptr<CheckedBufferStream> stream;
    QByteArray buffer;
    QSize defaultSize{-1, -1};
    QSize scaledSize{-1, -1};
    RawIOHandler *handler;
};

bool RawIOHandlerPrivate::openRaw(QIODevice *device)
{
    if (!device || device->isSequential())
        return false;
    const qint64 position = device->pos();
    device->seek(0);
    if (decoder)
        return true;

    auto fail = [&] {
        device->seek(position);
        decoder.reset();
        stream.reset();
        buffer.clear();
        return false;
    };

    try {
        buffer = device->readAll();
        buffer.detach();
        if (buffer.isEmpty() || refusedTiffStructure(buffer, nullptr))
            return fail();
        stream = std::make_unique<CheckedBufferStream>(buffer.data(), size_t(buffer.size()));
        decoder = std::make_unique<RawDecoder>();
        libraw_output_params_t &params = decoder->imgdata.params;
        params.four_color_rgb = 1;
        params.use_camera_wb = 1;
        params.use_camera_matrix = 1;
        params.output_color = 1;
        params.output_tiff = 0;
        params.use_fuji_rotate = 1;
        params.green_matching = 1;
        int opened;
        {
            const std::lock_guard<std::mutex> lock(identifyMutex());
            opened = decoder->open_datastream(stream.get());
        }
        if (opened != LIBRAW_SUCCESS)
            return fail();
        const libraw_image_sizes_t &sizes = decoder->imgdata.sizes;
        if (sizes.width == 0 || sizes.height == 0)
            return fail();
        defaultSize = QSize(sizes.width, sizes.height);
        // LibRaw develops a picture that exchanges rows and columns with its width and
        // height exchanged.
        if (sizes.flip & 4)
            defaultSize.transpose();
        return true;
    } catch (...) {
        return fail();
    }
}

RawIOHandler::RawIOHandler() : d(std::make_unique<RawIOHandlerPrivate>(this)) {}

RawIOHandler::~RawIOHandler() = default;

bool RawIOHandler::canRead() const
{
    if (!device())
        return false;
    if (!canRead(device()))
        return false;
    setFormat("raw");
    return true;
}

bool RawIOHandler::canRead(QIODevice *device)
{
    if (!device || device->isSequential())
        return false;
    const qint64 position = device->pos();
    RawIOHandlerPrivate probe(nullptr);
    const bool recognised = probe.openRaw(device);
    device->seek(position);
    return recognised;
}

bool RawIOHandler::isRefusedStructure(const QByteArray &file, size_t *work)
{
    return refusedTiffStructure(file, work);
}

bool RawIOHandler::read(QImage *image)
{
    if (!image || !d->openRaw(device()))
        return false;
    try {
        RawDecoder &raw = *d->decoder;
        const int flip = raw.imgdata.sizes.flip;
        const QSize target =
            d->scaledSize.width() >= 0 && d->scaledSize.height() >= 0 ? d->scaledSize : d->defaultSize;
        // The preview is stored like the sensor data; compare it as it is shown.
        QSize preview(raw.imgdata.thumbnail.twidth, raw.imgdata.thumbnail.theight);
        if (flip & 4)
            preview.transpose();
        if (raw.hasLayeredPreview())
            preview = QSize();
        const bool usePreview = target.width() < preview.width() || target.height() < preview.height();

        QImage picture;
        d->stream->clearMissingBytes();
        if (usePreview) {
            qDebug("Using thumbnail");
            if (raw.unpack_thumb() == LIBRAW_SUCCESS)
                picture = previewImage(raw, d->stream->missingBytes());
            // LibRaw turns the developed picture itself; the preview is turned here to match.
            picture = turned(picture, flip);
        } else {
            qDebug("Decoding raw data");
            picture = developedImage(raw);
        }
        if (picture.isNull())
            return false;
        if (picture.size() != target) {
            picture = picture.scaled(target, usePreview ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
            if (picture.isNull())
                return false;
        }
        // A JPEG preview, a mirror or scaling can give another format.
        if (picture.format() != QImage::Format_RGB32)
            picture = picture.convertToFormat(QImage::Format_RGB32);
        *image = picture;
        return true;
    } catch (...) {
        return false;
    }
}

QVariant RawIOHandler::option(ImageOption option) const
{
    switch (option) {
    case Size:
        if (!d->decoder)
            d->openRaw(device());
        return d->defaultSize;
    case ScaledSize:
        return d->scaledSize;
    case ImageFormat:
        return QImage::Format_RGB32;
    default:
        return QVariant();
    }
}

void RawIOHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        d->scaledSize = value.toSize();
}

bool RawIOHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize || option == ImageFormat;
}
