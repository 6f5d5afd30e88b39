#include "rawdecoding.h"

#include "smoothscale.h"

#include <QByteArray>
#include <QDebug>
#include <QSize>

#include <libraw.h>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <climits>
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

uint32_t rgb(int r, int g, int b)
{
    return 0xff000000u | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

uint32_t *row32(PixelBuffer &picture, int y)
{
    return reinterpret_cast<uint32_t *>(picture.scanLine(y));
}

// LibRaw's flip code: bit 0 mirrors left-right, bit 1 top-bottom, bit 2 then exchanges rows
// and columns. 3 is a half turn, 5 a quarter turn anticlockwise, 6 a quarter turn clockwise.
PixelBuffer turned(PixelBuffer picture, int flip, const PixelBuffer::Allocator &allocator)
{
    if ((flip & 7) == 0 || picture.isNull())
        return picture;
    const int w = picture.width();
    const int h = picture.height();
    const bool mirrorX = flip & 1;
    const bool mirrorY = flip & 2;
    const bool exchange = flip & 4;
    PixelBuffer result(exchange ? QSize(h, w) : QSize(w, h), PixelFormat::Rgb32, allocator);
    if (result.isNull())
        return result;
    for (int y = 0; y < h; ++y) {
        const uint32_t *src = row32(picture, mirrorY ? h - 1 - y : y);
        for (int x = 0; x < w; ++x) {
            const uint32_t pixel = src[mirrorX ? w - 1 - x : x];
            if (exchange)
                row32(result, x)[y] = pixel;
            else
                row32(result, y)[x] = pixel;
        }
    }
    return result;
}

// A bitmap memory image as RGB32. 16-bit samples are in host byte order; their high byte is
// taken. A block smaller than its stated size gives a null picture.
PixelBuffer fromBitmap(const libraw_processed_image_t &bitmap, const PixelBuffer::Allocator &allocator)
{
    const int w = bitmap.width;
    const int h = bitmap.height;
    const int colors = bitmap.colors;
    const int bits = bitmap.bits;
    if (w <= 0 || h <= 0 || colors <= 0 || (bits != 8 && bits != 16))
        return PixelBuffer();
    const size_t sampleBytes = size_t(bits / 8);
    const size_t pixelBytes = size_t(colors) * sampleBytes;
    if (size_t(bitmap.data_size) < size_t(w) * size_t(h) * pixelBytes)
        return PixelBuffer();

    PixelBuffer image(QSize(w, h), PixelFormat::Rgb32, allocator);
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
        uint32_t *row = row32(image, y);
        for (int x = 0; x < w; ++x, src += pixelBytes) {
            if (colors == 3) {
                row[x] = rgb(sample(src), sample(src + sampleBytes), sample(src + 2 * sampleBytes));
            } else {
                const int grey = sample(src);
                row[x] = rgb(grey, grey, grey);
            }
        }
    }
    return image;
}

struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError *>(info->err)->jump, 1);
}

void jpegWarned(j_common_ptr, int) {}

// A JPEG as Qt's reader decodes it (libjpeg's defaults: the accurate integer transform,
// smooth upsampling), as RGB32: grey samples repeated, CMYK made RGB as Qt makes it.
// Declared before the jump so that they keep their values after it.
PixelBuffer fromJpeg(const unsigned char *data, size_t size, const PixelBuffer::Allocator &allocator)
{
    if (size == 0 || size > ULONG_MAX)
        return PixelBuffer();
    jpeg_decompress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jpegFailed;
    error.manager.emit_message = jpegWarned;
    PixelBuffer *volatile image = nullptr;
    std::vector<unsigned char> *volatile line = nullptr;
    PixelBuffer result;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        delete image;
        delete line;
        return PixelBuffer();
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, (unsigned long)size);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return PixelBuffer();
    }
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
        info.out_color_space = JCS_CMYK;
    else if (info.num_components != 1)
        info.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&info);
    const int components = info.output_components;
    if (components != 1 && components != 3 && components != 4) {
        jpeg_destroy_decompress(&info);
        return PixelBuffer();
    }
    image = new PixelBuffer(QSize(int(std::min<JDIMENSION>(info.output_width, INT_MAX)),
                                  int(std::min<JDIMENSION>(info.output_height, INT_MAX))),
                            PixelFormat::Rgb32, allocator);
    if (image->isNull()) {
        jpeg_destroy_decompress(&info);
        delete image;
        return PixelBuffer();
    }
    line = new std::vector<unsigned char>(size_t(info.output_width) * size_t(components));
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        const int y = int(info.output_scanline);
        JSAMPROW rows[1] = {line->data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1)
            break;
        uint32_t *out = row32(*image, y);
        const unsigned char *in = line->data();
        for (int x = 0; x < image->width(); ++x, in += components) {
            if (components == 1) {
                out[x] = rgb(in[0], in[0], in[0]);
            } else if (components == 3) {
                out[x] = rgb(in[0], in[1], in[2]);
            } else {
                const int k = in[3];
                out[x] = rgb(k * in[0] / 255, k * in[1] / 255, k * in[2] / 255);
            }
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    result = std::move(*image);
    delete image;
    delete line;
    return result;
}

// The preview as LibRaw stored it, or a null picture. A preview that ran past the end of the
// file counts only when it is a JPEG that ends inside the file.
PixelBuffer previewImage(LibRaw &raw, size_t missing, const PixelBuffer::Allocator &allocator)
{
    const libraw_thumbnail_t &thumb = raw.imgdata.thumbnail;
    if (thumb.tformat == LIBRAW_THUMBNAIL_JPEG) {
        // Decoded from LibRaw's copy of the file's bytes: its memory image adds an Exif header
        // stamped through localtime(), which is not safe while other threads read.
        const auto *data = reinterpret_cast<const unsigned char *>(thumb.thumb);
        if (!data || thumb.tlength <= missing)
            return PixelBuffer();
        const size_t available = thumb.tlength - missing;
        if (missing > 0 && !isCompleteJpeg(data, available))
            return PixelBuffer();
        return fromJpeg(data, available, allocator);
    }
    if (missing > 0)
        return PixelBuffer();
    int error = 0;
    const ProcessedImagePtr processed(raw.dcraw_make_mem_thumb(&error));
    if (!processed || processed->type != LIBRAW_IMAGE_BITMAP)
        return PixelBuffer();
    return fromBitmap(*processed, allocator);
}

// The developed picture; its memory from allocator when it comes out at size, which is then
// the delivered picture.
PixelBuffer developedImage(LibRaw &raw, QSize size, const PixelBuffer::Allocator &allocator)
{
    if (raw.unpack() != LIBRAW_SUCCESS)
        return PixelBuffer();
    {
        const std::lock_guard<std::mutex> lock(developMutex());
        if (raw.dcraw_process() != LIBRAW_SUCCESS)
            return PixelBuffer();
    }
    int error = 0;
    const ProcessedImagePtr processed(raw.dcraw_make_mem_image(&error));
    if (!processed || processed->type != LIBRAW_IMAGE_BITMAP)
        return PixelBuffer();
    // LibRaw's working copies go before the picture is made.
    raw.free_image();
    const bool delivered = QSize(processed->width, processed->height) == size;
    return fromBitmap(*processed, delivered ? allocator : PixelBuffer::heap());
}

// The signatures LibRaw identifies a file by at its start.
bool startsLikeRaw(const QByteArray &head)
{
    auto at = [&](int offset, const char *text, int length) {
        return head.size() >= offset + length && std::memcmp(head.constData() + offset, text, size_t(length)) == 0;
    };
    return at(0, "II*\0", 4) || at(0, "MM\0*", 4) || at(0, "IIRO", 4) || at(0, "IIRS", 4) || at(0, "MMOR", 4) ||
           at(0, "IIU\0", 4) || at(6, "HEAPCCDR", 8) || at(4, "ftypcrx ", 8) || at(0, "FUJIFILM", 8) ||
           at(0, "\0MRM", 4) || at(0, "FOVb", 4) || at(0, "ARRI", 4) || at(0, "NOKIARAW", 8);
}

} // namespace

class RawDecoding::Private
{
public:
    explicit Private(const QByteArray &file) : file(file) {}

    ~Private()
    {
        // The decoder reads from the stream, which points into the file.
        decoder.reset();
        stream.reset();
    }

    const QByteArray &file;
    std::unique_ptr<RawDecoder> decoder;
    std::unique_ptr<CheckedBufferStream> stream;
    QSize defaultSize{-1, -1};
};

RawDecoding::RawDecoding(const QByteArray &file) : d(std::make_unique<Private>(file)) {}

RawDecoding::~RawDecoding() = default;

bool RawDecoding::canRead(const QByteArray &head)
{
    return startsLikeRaw(head);
}

bool RawDecoding::isRefusedStructure(const QByteArray &file, size_t *work)
{
    return refusedTiffStructure(file, work);
}

QSize RawDecoding::sensorSize() const
{
    if (!d->decoder)
        return QSize(-1, -1);
    const libraw_image_sizes_t &sizes = d->decoder->imgdata.sizes;
    return QSize(sizes.raw_width, sizes.raw_height);
}

bool RawDecoding::load()
{
    if (d->decoder)
        return true;
    try {
        if (d->file.isEmpty())
            return refuse(QStringLiteral("the file is empty"));
        if (refusedTiffStructure(d->file, nullptr))
            return refuse(QStringLiteral("the file's directories are damaged"));
        // LibRaw only reads from the buffer.
        d->stream = std::make_unique<CheckedBufferStream>(const_cast<char *>(d->file.constData()),
                                                          size_t(d->file.size()));
        d->decoder = std::make_unique<RawDecoder>();
        libraw_output_params_t &params = d->decoder->imgdata.params;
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
            opened = d->decoder->open_datastream(d->stream.get());
        }
        const libraw_image_sizes_t &sizes = d->decoder->imgdata.sizes;
        if (opened != LIBRAW_SUCCESS || sizes.width == 0 || sizes.height == 0) {
            d->decoder.reset();
            d->stream.reset();
            return refuse(QStringLiteral("LibRaw does not read the file"));
        }
        d->defaultSize = QSize(sizes.width, sizes.height);
        // LibRaw develops a picture that exchanges rows and columns with its width and
        // height exchanged.
        if (sizes.flip & 4)
            d->defaultSize.transpose();
        m_properties.size = d->defaultSize;
        m_properties.rgb32 = true;
        return true;
    } catch (...) {
        d->decoder.reset();
        d->stream.reset();
        return refuse(QStringLiteral("LibRaw does not read the file"));
    }
}

bool RawDecoding::read(QSize scaled, const PixelBuffer::Allocator &allocator, DecodedPicture *out)
{
    if (!out || !load())
        return false;
    try {
        RawDecoder &raw = *d->decoder;
        const int flip = raw.imgdata.sizes.flip;
        const QSize target = scaled.width() >= 0 && scaled.height() >= 0 ? scaled : d->defaultSize;
        if (target.isEmpty())
            return refuse(QStringLiteral("the scaled size is empty"));
        // The preview is stored like the sensor data; compare it as it is shown.
        QSize preview(raw.imgdata.thumbnail.twidth, raw.imgdata.thumbnail.theight);
        if (flip & 4)
            preview.transpose();
        if (raw.hasLayeredPreview())
            preview = QSize();
        const bool usePreview = target.width() < preview.width() || target.height() < preview.height();

        PixelBuffer picture;
        d->stream->clearMissingBytes();
        if (usePreview) {
            qDebug("Using thumbnail");
            if (raw.unpack_thumb() == LIBRAW_SUCCESS)
                picture = previewImage(raw, d->stream->missingBytes(), PixelBuffer::heap());
            // LibRaw turns the developed picture itself; the preview is turned here to match.
            picture = turned(std::move(picture), flip, PixelBuffer::heap());
        } else {
            qDebug("Decoding raw data");
            picture = developedImage(raw, target, allocator);
        }
        if (picture.isNull())
            return refuse(usePreview ? QStringLiteral("the preview cannot be decoded")
                                     : QStringLiteral("the raw data cannot be developed"));
        // Qt's smooth scaling, which averages RGB32 pixels whatever the ratio; the preview
        // keeps its aspect ratio inside the size asked for.
        QSize size = target;
        if (usePreview) {
            size = picture.size().scaled(target, Qt::KeepAspectRatio);
            size = QSize(std::max(size.width(), 1), std::max(size.height(), 1));
        }
        if (picture.size() != size) {
            PixelBuffer shrunk(size, PixelFormat::Rgb32, allocator);
            if (shrunk.isNull() ||
                !smoothScale32(picture.constBits(), picture.width(), picture.height(), picture.stride(),
                               shrunk.bits(), size.width(), size.height(), shrunk.stride(), SmoothScaleAlpha::Opaque))
                return refuse(QStringLiteral("scaling the image ran out of memory"));
            picture = std::move(shrunk);
        } else if (usePreview) {
            PixelBuffer copy(size, PixelFormat::Rgb32, allocator);
            if (copy.isNull())
                return refuse(QStringLiteral("the image is too large"));
            for (int y = 0; y < size.height(); ++y)
                std::memcpy(copy.scanLine(y), picture.constScanLine(y), size_t(size.width()) * 4);
            picture = std::move(copy);
        }
        out->pixels = std::move(picture);
        out->size = size;
        out->format = PixelFormat::Rgb32;
        return true;
    } catch (...) {
        return refuse(QStringLiteral("the image is too large"));
    }
}
