/*
 * Makes image files in memory for tests of image reading. Pictures with known pixels come from
 * picture and noisy, and go either through Qt's writers in written, through libjpeg in
 * libjpegWritten, or into PNG and TIFF structures put together byte by byte. The hand-made PNGs
 * rest on pngChunk, which frames and checksums a body, and on zlibStream, which compresses it. PNG
 * fields are big-endian, while the TIFF and Exif fields here are little-endian, so the two
 * families of put functions must not be mixed. honestSamples calls most of these makers to build
 * the labelled list.
 */
#include "qtformatfixtures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtEndian>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <zlib.h>

namespace qtformatfixture {

namespace {

uint32_t crc32Of(const QByteArray &bytes)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size())));
}

void putU32(QByteArray &out, uint32_t value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// The length field counts the body alone, while the checksum covers type and body together, which
// is why the two are joined before crc32Of sees them. An empty body, as IEND has, gives a chunk of
// 4 + 4 + 0 + 4 = 12 bytes.
QByteArray pngChunk(const char *type, const QByteArray &body)
{
    QByteArray chunk;
    putU32(chunk, uint32_t(body.size()));
    const QByteArray typed = QByteArray(type, 4) + body;
    chunk += typed;
    putU32(chunk, crc32Of(typed));
    return chunk;
}

QByteArray pngHeader(QSize size, int interlace)
{
    QByteArray ihdr;
    putU32(ihdr, uint32_t(size.width()));
    putU32(ihdr, uint32_t(size.height()));
    // Eight bits a sample, colour type 2 (RGB without a palette), the standard compression and
    // filter methods, then the interlace method: 0 for plain rows, 1 for Adam7. Callers must
    // therefore supply rows of three bytes a pixel.
    ihdr.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(interlace));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr);
}

// A zlib stream of data, or of bytes zeros when data is empty, made a megabyte at a time.
QByteArray zlibStream(const QByteArray &data, qint64 zeros = 0)
{
    // The zeroed structure matters: null allocator fields make zlib use its own memory functions.
    z_stream stream{};
    deflateInit(&stream, Z_BEST_COMPRESSION);
    QByteArray out;
    // The same block of zeros is fed again and again, so a huge run of them costs one megabyte of
    // input memory. Given data is one block of its own.
    const QByteArray block = data.isEmpty() ? QByteArray(1 << 20, '\0') : data;
    qint64 left = data.isEmpty() ? zeros : data.size();
    std::array<char, 1 << 16> buffer{};
    do {
        const qint64 now = std::min<qint64>(left, block.size());
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData()));
        stream.avail_in = uInt(now);
        left -= now;
        // Z_FINISH goes with the last block alone. For 2.5 MiB of zeros, two full blocks go in
        // with Z_NO_FLUSH and the last half with Z_FINISH. With nothing to compress the loop still
        // runs once and yields a complete, empty stream.
        const int flush = left > 0 ? Z_NO_FLUSH : Z_FINISH;
        // A full output buffer may mean that more output is waiting, so deflate is called again
        // until it leaves room. Stopping sooner would lose compressed bytes, as next_in moves on
        // to the next block.
        do {
            stream.next_out = reinterpret_cast<Bytef *>(buffer.data());
            stream.avail_out = uInt(buffer.size());
            deflate(&stream, flush);
            out.append(buffer.data(), int(buffer.size() - stream.avail_out));
        } while (stream.avail_out == 0);
    } while (left > 0);
    deflateEnd(&stream);
    return out;
}

void putU16le(QByteArray &out, uint16_t value)
{
    out.append(char(value & 0xff)).append(char(value >> 8));
}

void putU32le(QByteArray &out, uint32_t value)
{
    putU16le(out, uint16_t(value & 0xffff));
    putU16le(out, uint16_t(value >> 16));
}

struct JpegError
{
    // Must stay the first member: libjpeg hands back a pointer to manager, and error_exit casts it
    // to the whole JpegError to find jump.
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

} // namespace

QImage picture(QSize size, bool alpha)
{
    QImage image(size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // A checker of cells 3 pixels wide and 5 high, worth 0 or 40, which gives fine edges
            // on top of the ramps.
            const int detail = ((x / 3 + y / 5) % 2) * 40;
            // The left half stays opaque. The right half runs from 40 at the top to just under
            // 240: for a height of 203 the last row has 40 + 202 * 200 / 203 = 239.
            const int a = alpha ? (x < size.width() / 2 ? 255 : 40 + (y * 200) / size.height()) : 255;
            // The terms are chosen to stay within a byte without clamping: red reaches at most
            // 229, green stays above 50, blue reaches at most 149.
            line[x] = qRgba(30 + x * 180 / size.width() + detail / 2, 220 - y * 170 / size.height(),
                            60 + detail + (x + y) % 50, a);
        }
    }
    return image;
}

// A negative quality or compression is not passed on, so the writer's default holds. When the
// writer fails the result is empty, not a partly written file.
QByteArray written(const QImage &image, const char *format, int quality, int compression, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    if (compression >= 0)
        writer.setCompression(compression);
    writer.setProgressiveScanWrite(progressive);
    return writer.write(image) ? bytes : QByteArray();
}

namespace {

// image's rows through libjpeg, as components (3 or 4) of each pixel that pixel gives.
template <typename Pixel>
QByteArray libjpegWritten(QSize size, int components, J_COLOR_SPACE space, int quality, bool progressive,
                          bool fullColour, const Pixel &pixel)
{
    jpeg_compress_struct info{};
    JpegError error{};
    info.err = jpeg_std_error(&error.manager);
    // libjpeg's standard error_exit ends the process. This one jumps back to the setjmp below, so
    // that a failed encode gives an empty result.
    error.manager.error_exit = [](j_common_ptr common) {
        std::longjmp(reinterpret_cast<JpegError *>(common->err)->jump, 1);
    };
    unsigned char *out = nullptr;
    unsigned long outBytes = 0;
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(out);
        return QByteArray();
    }
    jpeg_create_compress(&info);
    // With a null buffer libjpeg allocates the output and enlarges it as needed. It belongs to
    // this function, which copies it into a QByteArray after jpeg_finish_compress and then frees
    // it.
    jpeg_mem_dest(&info, &out, &outBytes);
    info.image_width = JDIMENSION(size.width());
    info.image_height = JDIMENSION(size.height());
    info.input_components = components;
    info.in_color_space = space;
    // The order counts: the defaults are derived from in_color_space, which has to be set before,
    // and they would overwrite quality, sampling factors and scan script if those were set
    // earlier.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (fullColour) {
        // For colour stored as YCbCr libjpeg's default gives luma factors of 2 and chroma 1, which
        // halves chroma both ways. Equal factors keep each component at full resolution.
        for (int c = 0; c < info.num_components; ++c)
            info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(size_t(size.width()) * size_t(components));
    // jpeg_write_scanlines advances next_scanline, so the loop needs no counter of its own and y
    // follows what libjpeg has taken.
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        for (int x = 0; x < size.width(); ++x)
            pixel(x, y, &row[size_t(x) * size_t(components)]);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char *>(out), int(outBytes));
    std::free(out);
    return bytes;
}

} // namespace

QByteArray fullColourJpeg(const QImage &source, int quality, bool progressive)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    // The conversion to RGB888 makes a pixel three bytes in R, G, B order, which JCS_RGB expects.
    // Rows are reached through constScanLine because QImage may pad them.
    return libjpegWritten(image.size(), 3, JCS_RGB, quality, progressive, true,
                          [&](int x, int y, unsigned char *out) { std::memcpy(out, image.constScanLine(y) + x * 3, 3); });
}

QImage noisy(QSize size, bool alpha, bool deep, int strength)
{
    QImage image(size, deep ? (alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                            : (alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32));
    // A fixed seed makes the noise repeat from run to run. The unsigned multiplication wraps by
    // definition, so the sequence does not depend on the platform.
    uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // The top byte of the seed scaled by strength: 0 gives no noise, 255 gives 0 to 254.
        return int(seed >> 24) * strength / 256;
    };
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const int r = std::min(255, 20 + x * 200 / size.width() + next());
            const int g = std::min(255, 230 - y * 200 / size.height() + next());
            const int b = std::min(255, 40 + (x + y) % 160 + next());
            // Falls from left to right and stays above zero: for a width of 301 the last column
            // has 255 - 300 * 190 / 301 = 66.
            const int a = alpha ? 255 - x * 190 / size.width() : 255;
            if (deep) {
                auto *line = reinterpret_cast<QRgba64 *>(image.scanLine(y));
                // The factor 257 stretches 8 bits over 16 exactly: 0 stays 0 and 255 becomes
                // 65535.
                line[x] = QRgba64::fromRgba64(quint16(r * 257 + next()), quint16(g * 257 + next()),
                                              quint16(b * 257 + next()), quint16(a * 257));
            } else {
                reinterpret_cast<QRgb *>(image.scanLine(y))[x] = qRgba(r, g, b, a);
            }
        }
    }
    return image;
}

QByteArray cmykJpeg(QSize size)
{
    return libjpegWritten(size, 4, JCS_CMYK, 90, false, false, [&](int x, int y, unsigned char *out) {
        out[0] = uint8_t(x * 255 / size.width());
        out[1] = uint8_t(y * 255 / size.height());
        out[2] = uint8_t((x + y) % 256);
        // The fourth component steps from 40 to 100 and starts again after seven columns, so it is
        // neither constant nor in step with the 8-pixel blocks.
        out[3] = uint8_t(40 + (x % 7) * 10);
    });
}

QByteArray withExifOrientation(const QByteArray &jpeg, int orientation)
{
    // A little-endian TIFF structure of 26 bytes: a header pointing to offset 8, one directory
    // entry for tag 0x0112 (orientation), and a zero for no further directory. The value is a
    // 16-bit SHORT in a four-byte field, so it comes first and two zero bytes fill the rest.
    QByteArray tiff("II*\0", 4);
    putU32le(tiff, 8);
    putU16le(tiff, 1);
    putU16le(tiff, 0x0112);
    putU16le(tiff, 3);
    putU32le(tiff, 1);
    putU16le(tiff, uint16_t(orientation));
    putU16le(tiff, 0);
    putU32le(tiff, 0);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xff\xe1", 2);
    // The segment length is big-endian whatever the TIFF inside uses, and counts its own two bytes
    // but not the marker: 6 + 26 + 2 = 34.
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xff));
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

QByteArray interlacedPng(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    // Column and row where each Adam7 pass begins; steps holds the distances between its pixels in
    // the same order. Together the seven passes visit each pixel once.
    constexpr int starts[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    constexpr int steps[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    QByteArray raw;
    for (int pass = 0; pass < 7; ++pass) {
        for (int y = starts[pass][1]; y < image.height(); y += steps[pass][1]) {
            // A pass without columns must add nothing, not even filter bytes. A picture 3 pixels
            // wide has no pixels in the second pass, which starts at column 4.
            if (starts[pass][0] >= image.width())
                break;
            // Each row of a pass starts with its filter type; 0 leaves the bytes as they are.
            raw.append(char(0));
            const uchar *line = image.constScanLine(y);
            for (int x = starts[pass][0]; x < image.width(); x += steps[pass][0])
                raw.append(reinterpret_cast<const char *>(line + x * 3), 3);
        }
    }
    return pngHeader(image.size(), 1) + pngChunk("IDAT", zlibStream(raw)) + pngChunk("IEND", QByteArray());
}

QByteArray tiledTiff(const QImage &source, int tile)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    // Rounded up, so that a partial tile at the edge counts: 301 x 203 in tiles of 64 gives 5
    // across and 4 down.
    const int across = (image.width() + tile - 1) / tile;
    const int down = (image.height() + tile - 1) / tile;
    const int tiles = across * down;
    const uint32_t tileBytes = uint32_t(tile * tile * 3);
    constexpr int entries = 12;
    const uint32_t ifd = 8;
    // The file is laid out as header, directory, bit depths, tile offsets, tile byte counts,
    // pixels, and the writes below must keep to that order. For 20 tiles the depths start at 158,
    // the offsets at 166, the counts at 246 and the pixels at 326.
    const uint32_t extra = ifd + 2 + entries * 12 + 4;
    const uint32_t bitsAt = extra;
    const uint32_t offsetsAt = bitsAt + 6 + 2;
    const uint32_t countsAt = offsetsAt + uint32_t(tiles) * 4;
    const uint32_t dataAt = countsAt + uint32_t(tiles) * 4;
    QByteArray out("II*\0", 4);
    putU32le(out, ifd);
    putU16le(out, entries);
    const auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        putU16le(out, tag);
        putU16le(out, type);
        putU32le(out, count);
        // A lone SHORT sits in the first two bytes of the value field. Otherwise the field holds a
        // LONG, or the offset of values that do not fit in it.
        if (type == 3 && count == 1) {
            putU16le(out, uint16_t(value));
            putU16le(out, 0);
        } else {
            putU32le(out, value);
        }
    };
    // TIFF wants its entries in ascending order of tag, and their number must agree with entries,
    // on which the offsets above depend.
    entry(256, 4, 1, uint32_t(image.width()));
    entry(257, 4, 1, uint32_t(image.height()));
    entry(258, 3, 3, bitsAt);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 2);
    entry(277, 3, 1, 3);
    entry(284, 3, 1, 1);
    entry(322, 3, 1, uint32_t(tile));
    entry(323, 3, 1, uint32_t(tile));
    // A single offset fits in the entry itself, so there the field must hold the value and not
    // point to the table. The tables are written all the same, which keeps dataAt right.
    entry(324, 4, uint32_t(tiles), tiles == 1 ? dataAt : offsetsAt);
    entry(325, 4, uint32_t(tiles), tiles == 1 ? tileBytes : countsAt);
    entry(339, 3, 1, 1);
    putU32le(out, 0);
    for (int i = 0; i < 3; ++i)
        putU16le(out, 8);
    putU16le(out, 0);
    for (int i = 0; i < tiles; ++i)
        putU32le(out, dataAt + uint32_t(i) * tileBytes);
    for (int i = 0; i < tiles; ++i)
        putU32le(out, tileBytes);
    for (int ty = 0; ty < down; ++ty) {
        for (int tx = 0; tx < across; ++tx) {
            for (int y = 0; y < tile; ++y) {
                for (int x = 0; x < tile; ++x) {
                    const int px = tx * tile + x;
                    const int py = ty * tile + y;
                    // TIFF stores edge tiles at full size, and tileBytes counts on it. At a width
                    // of 301 the last tile starts at 256, with 45 columns from the picture and 19
                    // of zeros.
                    if (px < image.width() && py < image.height())
                        out.append(reinterpret_cast<const char *>(image.constScanLine(py) + px * 3), 3);
                    else
                        out.append(3, '\0');
                }
            }
        }
    }
    return out;
}

QByteArray textBombPng(int chunks, qint64 textBytes)
{
    // Compressed once and copied into each chunk, so many chunks cost little time to make.
    const QByteArray text = zlibStream(QByteArray(), textBytes);
    QByteArray file = pngHeader(QSize(1, 1), 0);
    for (int i = 0; i < chunks; ++i) {
        // Each under its own keyword, which Qt keeps apart.
        QByteArray ztxt = "Comment " + QByteArray::number(i);
        // The first zero ends the keyword, the second names the compression method, deflate.
        ztxt.append(char(0)).append(char(0));
        file += pngChunk("zTXt", ztxt + text);
    }
    // The single row: filter type 0, then one RGB pixel.
    const QByteArray pixel = zlibStream(QByteArray("\0\x40\x80\xc0", 4));
    return file + pngChunk("IDAT", pixel) + pngChunk("IEND", QByteArray());
}

std::vector<Sample> honestSamples()
{
    // Neither side is a multiple of 8, so block and tile coders meet partial blocks at the right
    // and bottom edges.
    const QSize size(301, 203);
    const QImage opaque = picture(size, false);
    const QImage translucent = picture(size, true);
    QImage wide = translucent.convertToFormat(QImage::Format_RGBA64);
    QImage palette = opaque.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
    return {
        {"JPEG baseline", "jpg", written(opaque, "jpeg", 90)},
        {"JPEG progressive", "jpg", written(opaque, "jpeg", 85, -1, true)},
        {"JPEG grey", "jpg", written(opaque.convertToFormat(QImage::Format_Grayscale8), "jpeg", 90)},
        {"JPEG CMYK", "jpg", cmykJpeg(size)},
        {"JPEG 4:4:4 progressive", "jpg", fullColourJpeg(opaque, 100, true)},
        {"JPEG turned a quarter by Exif", "jpg", withExifOrientation(written(opaque, "jpeg", 90), 6)},
        {"JPEG mirrored and turned by Exif", "jpg", withExifOrientation(written(opaque, "jpeg", 90), 7)},
        {"JPEG turned over by Exif", "jpg", withExifOrientation(written(opaque, "jpeg", 90), 3)},
        {"PNG 8-bit RGB", "png", written(opaque, "png")},
        {"PNG 16-bit RGBA", "png", written(wide, "png")},
        {"PNG palette", "png", written(palette, "png")},
        {"PNG alpha", "png", written(translucent, "png")},
        {"PNG grey", "png", written(opaque.convertToFormat(QImage::Format_Grayscale8), "png")},
        {"PNG interlaced", "png", interlacedPng(opaque)},
        {"TIFF strips", "tif", written(opaque, "tiff", -1, 0)},
        {"TIFF LZW", "tif", written(translucent, "tiff", -1, 1)},
        {"TIFF 16-bit", "tif", written(wide, "tiff", -1, 1)},
        {"TIFF tiles", "tif", tiledTiff(opaque, 64)},
        {"WebP lossy", "webp", written(opaque, "webp", 80)},
        {"WebP lossless", "webp", written(opaque, "webp", 100)},
        {"WebP alpha", "webp", written(translucent, "webp", 90)},
        {"BMP 24-bit", "bmp", written(opaque.convertToFormat(QImage::Format_RGB888), "bmp")},
        {"BMP palette", "bmp", written(palette, "bmp")},
    };
}

} // namespace qtformatfixture
