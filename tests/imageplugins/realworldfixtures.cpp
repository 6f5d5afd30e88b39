/*
 * Builds HEIF, AVIF and JPEG files in memory like those of phones, cameras and editors, and takes
 * such files apart again for the tests. Test photos are scaled by photo and coded by encoded or
 * avifencFile; the make functions then take the bare coded pictures and give them a container of
 * their own, as a heiffixture::File of items, properties and references. A failed step gives an
 * empty QByteArray. Most public getters build their file once and keep it, failures included.
 * contentsOf goes the other way, from bytes to items, and the libheif and libavif functions decode
 * files for comparison.
 */
#include "realworldfixtures.h"

#include "av1fixtures.h"
#include "imagefixtures.h"
#include "testutil.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <QThread>

#include <avif/avif.h>
#include <libheif/heif.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <numeric>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace realworld {

namespace {

// Big-endian, as HEIF boxes and the Exif structure made here need. Bits above the sixteenth are
// dropped.
void putU16(QByteArray &out, uint32_t value)
{
    out.append(char(value >> 8)).append(char(value));
}

void putU32(QByteArray &out, uint32_t value)
{
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

QByteArray fullBox(const char *type, int version, int flags, const QByteArray &body)
{
    QByteArray head;
    // Version and flags share one 32-bit word, the version in its top byte, so flags must fit in
    // 24 bits.
    putU32(head, uint32_t(version) << 24 | uint32_t(flags));
    return heiffixture::plainBox(type, head + body);
}

QByteArray nclxProperty(int primaries, int transfer, int matrix, bool fullRange)
{
    QByteArray body("nclx");
    putU16(body, uint32_t(primaries));
    putU16(body, uint32_t(transfer));
    putU16(body, uint32_t(matrix));
    // The range flag is the top bit of the last byte; the seven bits below it are reserved and
    // stay zero.
    body.append(char(fullRange ? 0x80 : 0));
    return heiffixture::plainBox("colr", body);
}

QByteArray pixiProperty(int channels, int bits)
{
    // A count, then one depth for each channel: three channels of 10 bits give the bytes 3, 10,
    // 10, 10.
    QByteArray body(1, char(channels));
    body.append(QByteArray(channels, char(bits)));
    return fullBox("pixi", 0, 0, body);
}

// A clean aperture whose fields are the fractions given as numerator and denominator.
QByteArray clapFractions(const int (&fields)[8])
{
    QByteArray body;
    // Negative numerators pass through uint32_t and come out in two's complement, as the box
    // stores them: -35 is written as 0xFFFFFFDD.
    for (int value : fields)
        putU32(body, uint32_t(value));
    return heiffixture::plainBox("clap", body);
}

// The body of the first box of that type among the boxes of data; empty when there is none.
QByteArray childBody(const QByteArray &data, const char *type, int headerBytes = 8)
{
    const QByteArray whole = heiffixture::topLevelBox(data, type);
    // Skips size and type, and for a full box, with headerBytes of 12, version and flags too. A
    // missing box gives an empty whole, and mid past its end stays empty.
    return whole.mid(headerBytes);
}

// The aspect ratio is ignored so that the result has exactly the size asked for. Format_RGB32
// matters to planesOf, which reads each pixel as a QRgb.
QImage photo(const char *name, QSize size)
{
    return QImage(testutil::dataPath(QString::fromLatin1(name)))
        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

// Runs each job once on up to four threads.
void inParallel(const std::vector<std::function<void()>> &jobs)
{
    // The counter hands out each index once, whichever thread asks, so slow and fast jobs share
    // the threads evenly. The jobs themselves run without a lock and must write to places of their
    // own.
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++)
            jobs[i]();
    };
    // The calling thread works too, so one thread fewer is started: ten jobs on eight cores use
    // four threads, three of them new.
    const int threads = std::clamp(QThread::idealThreadCount(), 1, std::min(4, int(jobs.size())));
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i)
        pool.emplace_back(work);
    work();
    // Joining before the return lets the jobs capture the caller's locals by reference, and makes
    // their results complete when the caller reads them.
    for (std::thread &thread : pool)
        thread.join();
}

// Which chroma planes a coded picture has: none, half the width and half the height (4:2:0), or
// half the width at full height (4:2:2).
enum class Sampling
{
    Monochrome,
    Yuv420,
    Yuv422,
};

// How encoded makes one picture. The defaults, 8-bit 4:2:0 in full range, serve the phone tiles
// and the overlay as they stand; the other files change what they need.
struct Coding
{
    int bits = 8;
    Sampling sampling = Sampling::Yuv420;
    // The nclx colour description: x265 writes it in its VUI, and the samples are made
    // with its matrix (1 BT.709, 6 BT.601) and range.
    int primaries = 1;
    // Like primaries, a mere statement to the reader: planesOf computes its samples from matrix,
    // range and depth and applies no transfer curve.
    int transfer = 13;
    int matrix = 6;
    bool fullRange = true;
    bool wavefront = true;
    int quality = 70;
};

// The container's colr property from the same values encoded gives the encoder, so that box and
// stream agree.
QByteArray nclxOf(const Coding &coding)
{
    return nclxProperty(coding.primaries, coding.transfer, coding.matrix, coding.fullRange);
}

// libheif's write callback. out is the pointer given to heif_context_write, here the QByteArray;
// appending keeps the result whole if the data comes in several calls.
heif_error appendWritten(heif_context *, const void *data, size_t size, void *out)
{
    static_cast<QByteArray *>(out)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// The samples of area of source as planes of coding's format: outside the source black, or
// its nearest edge sample. A greyscale source gives the luma samples of a monochrome picture
// as they stand (an alpha picture).
heif_image *planesOf(const QImage &source, QRect area, bool blackOutside, const Coding &coding)
{
    const int width = area.width();
    const int height = area.height();
    const bool mono = coding.sampling == Sampling::Monochrome;
    const heif_chroma chroma = mono                                  ? heif_chroma_monochrome
                               : coding.sampling == Sampling::Yuv420 ? heif_chroma_420
                                                                     : heif_chroma_422;
    // On success the image belongs to the caller, who must release it, as encoded does.
    heif_image *image = nullptr;
    if (heif_image_create(width, height, mono ? heif_colorspace_monochrome : heif_colorspace_YCbCr, chroma,
                          &image)
            .code != heif_error_Ok)
        return nullptr;
    // Rounded up, so that an odd last column or row still has chroma: a width of 5 gives 3
    // samples.
    const int chromaWidth = (width + 1) / 2;
    const int chromaHeight = coding.sampling == Sampling::Yuv420 ? (height + 1) / 2 : height;
    heif_image_add_plane(image, heif_channel_Y, width, height, coding.bits);
    if (!mono) {
        heif_image_add_plane(image, heif_channel_Cb, chromaWidth, chromaHeight, coding.bits);
        heif_image_add_plane(image, heif_channel_Cr, chromaWidth, chromaHeight, coding.bits);
    }

    // The weights of red and blue in luma, with green taking the rest. A matrix other than 1 gets
    // the BT.601 weights.
    const double kr = coding.matrix == 1 ? 0.2126 : 0.299;
    const double kb = coding.matrix == 1 ? 0.0722 : 0.114;
    const bool grey = source.format() == QImage::Format_Grayscale8;
    std::vector<float> luma(size_t(width) * size_t(height));
    std::vector<float> blue(mono ? 0 : luma.size());
    std::vector<float> red(mono ? 0 : luma.size());
    for (int y = 0; y < height; ++y) {
        const int sy = area.y() + y;
        const bool rowOutside = sy >= source.height();
        // The row is clamped even where black is wanted, so that line points into the picture.
        // Rows and columns are limited at the bottom and right edges alone, so area must not start
        // left of or above the source.
        const uchar *line = source.constScanLine(std::min(sy, source.height() - 1));
        for (int x = 0; x < width; ++x) {
            const int sx = area.x() + x;
            const bool outside = blackOutside && (rowOutside || sx >= source.width());
            const int cx = std::min(sx, source.width() - 1);
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            // Grey samples skip the colour matrix, and red and blue keep their zeros.
            if (grey) {
                luma[at] = outside ? 0.f : line[cx] / 255.f;
                continue;
            }
            const QRgb rgb = outside ? qRgb(0, 0, 0) : reinterpret_cast<const QRgb *>(line)[cx];
            const double r = qRed(rgb) / 255.0;
            const double g = qGreen(rgb) / 255.0;
            const double b = qBlue(rgb) / 255.0;
            const double l = kr * r + (1 - kr - kb) * g + kb * b;
            luma[at] = float(l);
            if (!mono) {
                // Dividing by 2 * (1 - kb) brings the difference into -0.5 to 0.5. Pure blue under
                // BT.601 has l = 0.114, so (1 - 0.114) / (2 * 0.886) = 0.5.
                blue[at] = float((b - l) / (2 * (1 - kb)));
                red[at] = float((r - l) / (2 * (1 - kr)));
            }
        }
    }

    const int maximum = (1 << coding.bits) - 1;
    // The limited range is defined for 8 bits and is multiplied for deeper samples: by 4 at 10
    // bits.
    const double scale = double(1 << (coding.bits - 8));
    const auto quantised = [&](double value, bool isLuma) {
        double q = 0;
        // Full range uses every code: at 8 bits white is 255 and neutral chroma 128. Limited range
        // at 10 bits puts white at (16 + 219) * 4 = 940 and neutral chroma at 128 * 4 = 512. Grey
        // sources take the full range whatever coding says, since their samples are to stay as
        // they are.
        if (coding.fullRange || grey)
            q = isLuma ? value * maximum : value * maximum + (1 << (coding.bits - 1));
        else
            q = isLuma ? (16 + 219 * value) * scale : (128 + 224 * value) * scale;
        // The clamp is needed in full range: chroma of 0.5 at 8 bits gives 127.5 + 128 = 255.5,
        // which rounds to 256 and would wrap to 0 in a byte.
        return std::clamp(int(std::lround(q)), 0, maximum);
    };
    const auto store = [&](heif_channel channel, int planeWidth, int planeHeight, auto &&sample) {
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image, channel, &stride);
        for (int y = 0; y < planeHeight; ++y) {
            // The stride counts bytes, also where samples take two, so the row is found on the
            // byte pointer before the cast to uint16_t.
            uint8_t *row = plane + qint64(y) * stride;
            for (int x = 0; x < planeWidth; ++x) {
                const int value = sample(x, y);
                if (coding.bits > 8)
                    reinterpret_cast<uint16_t *>(row)[x] = uint16_t(value);
                else
                    row[x] = uint8_t(value);
            }
        }
    };
    store(heif_channel_Y, width, height,
          [&](int x, int y) { return quantised(luma[size_t(y) * size_t(width) + size_t(x)], true); });
    if (!mono) {
        // Source rows behind one chroma row: two for 4:2:0, one for 4:2:2.
        const int rows = coding.sampling == Sampling::Yuv420 ? 2 : 1;
        for (const auto &[channel, values] :
             {std::pair<heif_channel, const std::vector<float> *>{heif_channel_Cb, &blue},
              {heif_channel_Cr, &red}}) {
            // The init capture of values is there because a structured binding cannot be captured
            // by a plain [&] before C++20.
            store(channel, chromaWidth, chromaHeight, [&, values = values](int x, int y) {
                double sum = 0;
                int count = 0;
                for (int dy = 0; dy < rows; ++dy) {
                    for (int dx = 0; dx < 2; ++dx) {
                        // At an odd edge the last column or row is counted twice, so the divisor
                        // stays the same. With a width of 5, chroma column 2 averages column 4
                        // with itself.
                        const int px = std::min(2 * x + dx, width - 1);
                        const int py = std::min(rows * y + dy, height - 1);
                        sum += (*values)[size_t(py) * size_t(width) + size_t(px)];
                        ++count;
                    }
                }
                return quantised(sum / count, false);
            });
        }
    }
    return image;
}

// Area of source coded by x265 through libheif's encoder: the hvcC and data of its one
// picture; empty on failure.
heiffixture::CodedPicture encoded(const QImage &source, QRect area, bool blackOutside, const Coding &coding)
{
#if defined(__SANITIZE_ADDRESS__)
    // x265 keeps a few blocks of its own for the life of the process.
    __lsan::ScopedDisabler encoderAllocations;
#endif
    // From here on the image is released on the single path at the end, after success and failure
    // alike, so a new step must not return early.
    heif_image *image = planesOf(source, area, blackOutside, coding);
    if (!image)
        return {};
    heif_color_profile_nclx *nclx = heif_nclx_color_profile_alloc();
    nclx->color_primaries = heif_color_primaries(coding.primaries);
    nclx->transfer_characteristics = heif_transfer_characteristics(coding.transfer);
    nclx->matrix_coefficients = heif_matrix_coefficients(coding.matrix);
    nclx->full_range_flag = coding.fullRange ? 1 : 0;
    // A monochrome picture serves as alpha or bare luma and is given no colour description.
    if (coding.sampling != Sampling::Monochrome)
        heif_image_set_nclx_color_profile(image, nclx);
    heif_nclx_color_profile_free(nclx);

    QByteArray file;
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image_handle *handle = nullptr;
    bool ok =
        heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code == heif_error_Ok;
    if (ok) {
        heif_encoder_set_lossy_quality(encoder, coding.quality);
        heif_encoder_set_parameter(encoder, "preset", "ultrafast");
        if (coding.sampling != Sampling::Monochrome)
            heif_encoder_set_parameter(encoder, "chroma",
                                       coding.sampling == Sampling::Yuv420 ? "420" : "422");
        // Each encode on its calling thread alone: the fixtures run several at once.
        heif_encoder_set_parameter(encoder, "x265:pools", "none");
        heif_encoder_set_parameter(encoder, "x265:frame-threads", "1");
        heif_encoder_set_parameter(encoder, "x265:wpp", coding.wavefront ? "1" : "0");
        ok = heif_context_encode_image(context, image, encoder, nullptr, &handle).code == heif_error_Ok;
    }
    heif_writer writer{1, &appendWritten};
    // The encoded image has to be written out as a complete HEIF file first, as its coded bytes
    // are taken from there.
    if (ok)
        ok = heif_context_write(context, &writer, &file).code == heif_error_Ok;
    heif_image_handle_release(handle);
    if (encoder)
        heif_encoder_release(encoder);
    heif_context_free(context);
    heif_image_release(image);
    // Of the file libheif wrote, the picture's configuration and data are kept; its container is
    // dropped, since the callers build their own.
    return ok ? heiffixture::codedPicture(file) : heiffixture::CodedPicture();
}

// The coded picture's slice segments and other NAL units.
struct Units
{
    QList<QByteArray> slices;
    QList<QByteArray> others;
};
Units unitsOf(const QByteArray &data)
{
    Units units;
    for (const QByteArray &nal : heiffixture::nalUnits(data)) {
        // The type is the six bits after the first bit of the NAL header; types below 32 carry
        // slices, the rest parameter sets and other data. A first byte of 0x26 gives 19, a slice;
        // 0x42 gives 33, a sequence parameter set. An empty unit gets -1 and goes with the others.
        const int type = nal.isEmpty() ? -1 : uint8_t(nal[0]) >> 1 & 0x3f;
        (type >= 0 && type < 32 ? units.slices : units.others).append(nal);
    }
    return units;
}

// One picture of the stacked pictures' size, coded as their slices: the first picture's
// parameter sets, sized and levelled for the whole, and each later picture's slice rewritten
// to start where its rows do. The pictures must be coded alike, of one width, each but the
// last of whole rows of coding tree blocks. Empty on failure.
heiffixture::CodedPicture stacked(const QList<heiffixture::CodedPicture> &parts, int levelIdc)
{
    if (parts.isEmpty())
        return {};
    const QSize size(
        parts.first().size.width(),
        std::accumulate(parts.begin(), parts.end(), 0,
                        [](int sum, const heiffixture::CodedPicture &p) { return sum + p.size.height(); }));
    // The configuration with its SPS restated for the whole height and the given level. Applied to
    // each part, it also removes the differences in size, so that what remains can be compared.
    const auto restated = [&](const QByteArray &configuration) {
        return heiffixture::withLevel(
            heiffixture::withSps(
                configuration,
                heiffixture::unwindowedSps(heiffixture::nalUnitOf(configuration, heiffixture::kSps), size)),
            levelIdc);
    };
    heiffixture::CodedPicture whole;
    whole.configuration = restated(parts.first().configuration);
    whole.size = size;
    if (whole.configuration.isEmpty())
        return {};
    int row = 0;
    constexpr int kCtb = 64;
    for (const heiffixture::CodedPicture &part : parts) {
        const Units units = unitsOf(part.data);
        // Later slices are decoded with the first part's parameter sets, so a part whose sets
        // differ in more than size and level cannot be joined. A part of several slices is refused
        // too, because one slice address is worked out for each part.
        if (units.slices.size() != 1 || part.size.width() != size.width() ||
            restated(part.configuration) != whole.configuration)
            return {};
        if (row == 0) {
            // Parameter sets and other units come from the first part alone; those of later parts
            // would repeat them in the middle of the picture.
            for (const QByteArray &nal : units.others)
                whole.data += heiffixture::lengthPrefixed(nal);
            whole.data += heiffixture::lengthPrefixed(units.slices.first());
        } else {
            if (row % kCtb)
                return {};
            // The last argument is the address of the slice's first coding tree block, counted row
            // by row. For a width of 1000 a row has (1000 + 63) / 64 = 16 blocks, so a part
            // starting at row 128 begins at block 2 * 16 = 32.
            const QByteArray later = heiffixture::laterSlice(whole.configuration, units.slices.first(),
                                                             row / kCtb * ((size.width() + kCtb - 1) / kCtb));
            if (later.isEmpty())
                return {};
            whole.data += heiffixture::lengthPrefixed(later);
        }
        row += part.size.height();
    }
    return whole;
}

// Index (from 1) of property in file's list, added when it is not there yet.
int propertyIndex(heiffixture::File &file, const QByteArray &property)
{
    // Equal properties share one entry, so tiles coded alike point to the same hvcC. Items name
    // properties by position from 1, so the list may grow at its end but must not be reordered.
    int at = int(file.properties.indexOf(property));
    if (at < 0) {
        file.properties.append(property);
        at = int(file.properties.size()) - 1;
    }
    return at + 1;
}

// An item of file, its data in mdat; hidden when asked.
void addItem(heiffixture::File &file, uint32_t id, const char *type, const QList<int> &properties,
             const QByteArray &data, bool hidden = false)
{
    // The item goes to the end of the list, which lets callers adjust it through items.last()
    // straight afterwards, as they do for inIdat.
    heiffixture::Item record;
    record.id = id;
    record.type = type;
    record.properties = properties;
    record.data = data;
    file.items.append(record);
    if (hidden)
        file.hidden.append(id);
}

// Written through Qt with the quality given; used for the embedded thumbnail and as the base of
// the phone's JPEG.
QByteArray jpegOf(const QImage &image, int quality)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return jpeg;
}

QByteArray xmpPacket()
{
    return QByteArray("<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                      " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
                      "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
                      "    xmp:Rating=\"3\" xmp:CreateDate=\"2023-06-14T17:42:08\"/>\n"
                      " </rdf:RDF>\n"
                      "</x:xmpmeta>\n"
                      "<?xpacket end=\"w\"?>");
}

QByteArray makeCameraHif()
{
    const QImage picture = photo("building.jpg", kCameraSize);
    Coding tileCoding;
    tileCoding.bits = 10;
    tileCoding.sampling = Sampling::Yuv422;
    tileCoding.transfer = 1;
    tileCoding.matrix = 1;
    tileCoding.fullRange = false;
    tileCoding.wavefront = false;
    // Copied from the tiles' coding so that the thumbnails have the same colour description and
    // can use the same colr property; depth and chroma alone differ.
    Coding thumbnailCoding = tileCoding;
    thumbnailCoding.bits = 8;
    thumbnailCoding.sampling = Sampling::Yuv420;

    // Each tile's two slices are coded as pictures of their own: x265 writes more than one
    // slice only with wavefront.
    constexpr int kTiles = 4;
    // A whole number of 64-row blocks, as stacked demands of each part but the last.
    const int firstRows = kCameraSliceRows * 64;
    heiffixture::CodedPicture halves[kTiles][2];
    constexpr int kThumbnails = int(std::size(kCameraThumbnails));
    heiffixture::CodedPicture thumbnails[kThumbnails];
    std::vector<std::function<void()>> jobs;
    for (int t = 0; t < kTiles; ++t) {
        for (int half = 0; half < 2; ++half) {
            // t and half are copied because the loops move on before the job runs. The rest is
            // captured by reference and outlives the jobs, as inParallel waits for them.
            jobs.push_back([&, t, half] {
                // Tiles are numbered row by row: tile 3 has its corner one tile width across and
                // one tile height down.
                const QPoint origin(t % 2 * kCameraTile.width(), t / 2 * kCameraTile.height());
                const QRect area = half == 0
                                       ? QRect(origin, QSize(kCameraTile.width(), firstRows))
                                       : QRect(origin + QPoint(0, firstRows),
                                               QSize(kCameraTile.width(), kCameraTile.height() - firstRows));
                // Where a tile reaches past the picture, its edge samples are repeated.
                halves[t][half] = encoded(picture, area, false, tileCoding);
            });
        }
    }
    for (int i = 0; i < kThumbnails; ++i) {
        jobs.push_back([&, i] {
            const QImage shown =
                picture.scaled(kCameraThumbnails[i].stated, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            // The thumbnail is scaled to the size it states, then coded at the larger of the two
            // rectangles' extents given for it, with black in the part beyond the stated picture.
            thumbnails[i] =
                encoded(shown, QRect(QPoint(), kCameraThumbnails[i].coded), true, thumbnailCoding);
        });
    }
    inParallel(jobs);

    heiffixture::File file;
    // Indices used by several items are taken once here; the tiles, the grid and the thumbnails
    // then refer to the same colr property.
    const int colour = propertyIndex(file, nclxOf(tileCoding));
    const int deep = propertyIndex(file, pixiProperty(3, 10));
    const int tileExtent = propertyIndex(file, heiffixture::ispeProperty(kCameraTile));
    addItem(file, 1, "grid", {propertyIndex(file, heiffixture::ispeProperty(kCameraSize)), colour, deep},
            heiffixture::gridDescriptor(2, 2, kCameraSize));
    // The grid's descriptor is a few bytes of structure, stored in the idat box inside meta
    // instead of among the coded data.
    file.items.last().inIdat = true;
    // The grid takes its tiles in the order this reference lists them, so they must be appended
    // row by row, as t counts.
    heiffixture::Reference tiles{"dimg", 1, {}};
    for (int t = 0; t < kTiles; ++t) {
        // Level 5: a tile has more samples than level 4.1 allows a picture.
        const heiffixture::CodedPicture tile = stacked({halves[t][0], halves[t][1]}, 150);
        if (tile.data.isEmpty())
            return QByteArray();
        // The ids are fixed by hand: 1 the grid, 2 to 5 the tiles, from 6 the thumbnails, 8 the
        // JPEG thumbnail, 9 Exif, 10 XMP. More than two entries in kCameraThumbnails would collide
        // with 8.
        const uint32_t id = uint32_t(2 + t);
        addItem(
            file, id, "hvc1",
            {propertyIndex(file, heiffixture::hvcCProperty(tile.configuration)), tileExtent, colour, deep},
            tile.data, true);
        tiles.to.append(id);
    }
    file.references.append(tiles);
    const int shallow = propertyIndex(file, pixiProperty(3, 8));
    for (int i = 0; i < kThumbnails; ++i) {
        if (thumbnails[i].data.isEmpty())
            return QByteArray();
        const uint32_t id = uint32_t(6 + i);
        // ispe gives the stated size, not the coded one, so a reader has to leave out the black
        // padding.
        addItem(file, id, "hvc1",
                {propertyIndex(file, heiffixture::hvcCProperty(thumbnails[i].configuration)),
                 propertyIndex(file, heiffixture::ispeProperty(kCameraThumbnails[i].stated)), colour,
                 shallow},
                thumbnails[i].data);
        file.references.append({"thmb", id, {1}});
    }
    const QImage small =
        picture.scaled(kCameraJpegThumbnail, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    addItem(file, 8, "jpeg", {propertyIndex(file, heiffixture::ispeProperty(kCameraJpegThumbnail))},
            jpegOf(small, 85));
    file.references.append({"thmb", 8, {1}});
    QByteArray exif;
    // The Exif item begins with the distance from the end of this field to the TIFF header; here
    // the header follows at once.
    putU32(exif, 0);
    addItem(file, 9, "Exif", {}, exif + exifTiff(cameraExif()));
    file.references.append({"cdsc", 9, {1}});
    addItem(file, 10, "mime", {}, xmpPacket());
    file.contentTypes.append({10, "application/rdf+xml"});
    file.references.append({"cdsc", 10, {1}});

    QByteArray data = heiffixture::heicFile(file);
    // Replaces the major brand, the minor version and two compatible brands after the ftyp header.
    // The new text has the same 16 bytes as the old, so the offsets to item data stay right.
    data.replace(8, 16, QByteArray("heix\0\0\0\0mif1heix", 16));
    return data;
}

// Opaque in an ellipse filling most of the picture, falling to transparent towards its
// corners.
QImage ellipseMask(QSize size)
{
    QImage mask(size, QImage::Format_Grayscale8);
    for (int y = 0; y < size.height(); ++y) {
        uchar *row = mask.scanLine(y);
        // Pixel centres are mapped to -1 to 1 on both axes, which makes the shape symmetrical and
        // turns the ellipse into a circle for the distance r.
        const double dy = (y + 0.5) / size.height() * 2 - 1;
        for (int x = 0; x < size.width(); ++x) {
            const double dx = (x + 0.5) / size.width() * 2 - 1;
            const double r = std::sqrt(dx * dx + dy * dy);
            // Up to r = 0.8 the value is 255 and from 1.25 on it is 0. Between them it falls in a
            // straight line: r = 1 gives 0.25 / 0.45 * 255, rounded to 142. The clamp holds both
            // ends.
            row[x] = uchar(std::clamp(std::lround((1.25 - r) / 0.45 * 255), 0L, 255L));
        }
    }
    return mask;
}

QByteArray makeOverlayHeif()
{
    const QImage first = photo("building.jpg", kOverlayPicture);
    const QImage second = photo("butterfly.jpg", kOverlayPicture);
    const QImage mask = ellipseMask(kOverlayPicture);
    const Coding coding;
    Coding alphaCoding;
    alphaCoding.sampling = Sampling::Monochrome;
    heiffixture::CodedPicture pictures[3];
    const QRect whole(QPoint(), kOverlayPicture);
    // The three encodes write to separate elements of pictures, so they may run at the same time.
    inParallel({[&] { pictures[0] = encoded(first, whole, false, coding); },
                [&] { pictures[1] = encoded(second, whole, false, coding); },
                [&] { pictures[2] = encoded(mask, whole, false, alphaCoding); }});
    for (const heiffixture::CodedPicture &picture : pictures) {
        if (picture.data.isEmpty())
            return QByteArray();
    }

    QByteArray descriptor;
    descriptor.append(char(0)).append(char(0)); // version, 16-bit fields
    // The descriptor's order is fixed: fill colour, canvas size, then one pair of offsets for each
    // input in the order of the dimg reference.
    for (uint16_t channel : kOverlayFill)
        putU16(descriptor, channel);
    putU16(descriptor, uint32_t(kOverlayCanvas.width()));
    putU16(descriptor, uint32_t(kOverlayCanvas.height()));
    // The first picture lies at the canvas origin, the second at kOverlayOffset over it.
    for (QPoint offset : {QPoint(), kOverlayOffset}) {
        putU16(descriptor, uint32_t(offset.x()));
        putU16(descriptor, uint32_t(offset.y()));
    }
    heiffixture::File file;
    const int extent = propertyIndex(file, heiffixture::ispeProperty(kOverlayPicture));
    const int colour = propertyIndex(file, nclxOf(coding));
    addItem(file, 1, "iovl", {propertyIndex(file, heiffixture::ispeProperty(kOverlayCanvas)), colour},
            descriptor);
    file.items.last().inIdat = true;
    for (int i = 0; i < 2; ++i)
        addItem(file, uint32_t(2 + i), "hvc1",
                {propertyIndex(file, heiffixture::hvcCProperty(pictures[i].configuration)), extent, colour},
                pictures[i].data, true);
    // The mask has an alpha property in place of a colour description.
    addItem(file, 4, "hvc1",
            {propertyIndex(file, heiffixture::hvcCProperty(pictures[2].configuration)), extent,
             propertyIndex(file, heiffixture::alphaProperty())},
            pictures[2].data, true);
    // The auxl reference goes from the mask to item 3, so the second picture alone is translucent.
    file.references = {{"dimg", 1, {2, 3}}, {"auxl", 4, {3}}};
    return heiffixture::heicFile(file);
}

// An avifenc file of the picture, 4:2:0, without loop restoration and with superblocks of
// 64 x 64 (as av1fixture's rewriting needs them); empty on failure.
QByteArray avifencFile(const QImage &picture)
{
    // The directory and the file in it go when dir leaves scope, so the bytes are read before the
    // return. A non-empty string from encodeAvif is taken as failure.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("still.avif"));
    if (!dir.isValid() || !testutil::encodeAvif(picture, path,
                                                {QStringLiteral("-y"), QStringLiteral("420"),
                                                 QStringLiteral("-a"), QStringLiteral("enable-restoration=0"),
                                                 QStringLiteral("-a"), QStringLiteral("sb-size=64")})
                               .isEmpty())
        return QByteArray();
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The colr box that avifenc wrote in its ipco, whole; empty when there is none.
QByteArray avifencColour(const QByteArray &avif)
{
    const int at = int(avif.indexOf("colr"));
    // Covers both a name not found (-1) and one too near the start to have a size field before it.
    if (at < 4)
        return QByteArray();
    // The big-endian size stands in the four bytes before the type and counts the whole box,
    // header included, so mid starts there. The search takes the first colr in the file.
    const int size = int(uint8_t(avif[at - 4])) << 24 | int(uint8_t(avif[at - 3])) << 16 |
                     int(uint8_t(avif[at - 2])) << 8 | int(uint8_t(avif[at - 1]));
    return avif.mid(at - 4, size);
}

// The parts of separately coded stills that layeredAvif joins: one coded picture for each entry of
// kLayerSizes, in that order, and a single configuration and colour box.
struct LayeredStills
{
    QList<QByteArray> data;
    QByteArray configuration; // the largest's av1C body
    QByteArray colour;
};

const LayeredStills &layeredStills()
{
    // Coded once and shared by the layer selections, because avifenc runs for each size. One
    // failure leaves the whole set empty for the rest of the process.
    static const LayeredStills stills = [] {
        LayeredStills made;
        for (QSize size : kLayerSizes) {
            const QByteArray avif = avifencFile(photo("building.jpg", size));
            const heiffixture::CodedPicture picture = heiffixture::codedAv1Picture(avif);
            if (picture.data.isEmpty())
                return LayeredStills();
            made.data.append(picture.data);
            // Overwritten on each pass, so what remains is the last size's; kLayerSizes must
            // therefore end with the largest.
            made.configuration = picture.configuration;
            made.colour = avifencColour(avif);
        }
        return made;
    }();
    return stills;
}

QByteArray makeLeftCropped(CroppedFormat format)
{
    Coding coding;
    coding.sampling = format == CroppedFormat::Monochrome ? Sampling::Monochrome : Sampling::Yuv420;
    // Monochrome at 8 bits, or 4:2:0 at 12 bits; the pixi properties below must state the same
    // depths.
    coding.bits = format == CroppedFormat::Monochrome ? 8 : 12;
    const QImage picture = photo("building.jpg", kCroppedCoded);
    QImage source = picture;
    // The greyscale format makes planesOf take the samples as they stand instead of computing
    // luma.
    if (format == CroppedFormat::Monochrome)
        source = picture.convertToFormat(QImage::Format_Grayscale8);
    const heiffixture::CodedPicture coded = encoded(source, QRect(QPoint(), kCroppedCoded), false, coding);
    if (coded.data.isEmpty())
        return QByteArray();
    // The aperture's centre at (29 - 1) / 2, the picture's at (64 - 1) / 2: (29 - 64) / 2
    // from it.
    const int clap[8] = {kCroppedAperture.width(),
                         1,
                         kCroppedAperture.height(),
                         1,
                         kCroppedAperture.width() - kCroppedCoded.width(),
                         2,
                         0,
                         1};
    heiffixture::File file;
    QList<int> properties{propertyIndex(file, heiffixture::hvcCProperty(coded.configuration)),
                          propertyIndex(file, heiffixture::ispeProperty(kCroppedCoded))};
    if (format == CroppedFormat::Monochrome) {
        properties.append(propertyIndex(file, pixiProperty(1, 8)));
    } else {
        properties.append(propertyIndex(file, nclxOf(coding)));
        properties.append(propertyIndex(file, pixiProperty(3, 12)));
    }
    // The crop changes the picture, so it is listed after the properties that describe it, as HEIF
    // requires.
    properties.append(propertyIndex(file, clapFractions(clap)));
    addItem(file, 1, "hvc1", properties, coded.data);
    return heiffixture::heicFile(file);
}

// The closing zero belongs to a TIFF ASCII value and is included in its count.
QByteArray tiffAscii(const QByteArray &text)
{
    return text + QByteArray(1, '\0');
}

// Numerator first, then denominator: eight bytes, too long for an entry's value field, so ifdAt
// stores them after the table.
QByteArray tiffRational(const uint32_t (&value)[2])
{
    QByteArray out;
    putU32(out, value[0]);
    putU32(out, value[1]);
    return out;
}

struct TiffEntry
{
    uint16_t tag;
    uint16_t type; // 2 ASCII, 3 SHORT, 4 LONG, 5 RATIONAL
    // Counts values of the given type, not bytes: a single RATIONAL has a count of 1 and eight
    // bytes of value.
    uint32_t count;
    QByteArray value; // big-endian
};

// An IFD that starts at offset at of the TIFF structure, its values longer than four bytes
// after it, and no next IFD.
QByteArray ifdAt(const QList<TiffEntry> &entries, uint32_t at)
{
    QByteArray table;
    QByteArray values;
    putU16(table, uint32_t(entries.size()));
    // Where the long values begin: after the entry count, 12 bytes for each entry and the link to
    // the next IFD. Five entries at offset 8 give 8 + 2 + 60 + 4 = 74. Offsets count from the TIFF
    // header, so at must be the place where the result is really put.
    const uint32_t valuesAt = at + 2 + 12 * uint32_t(entries.size()) + 4;
    for (const TiffEntry &entry : entries) {
        putU16(table, entry.tag);
        putU16(table, entry.type);
        putU32(table, entry.count);
        // Short values stand in the entry itself, to the left with zeros after them: an
        // orientation of 6 is 00 06 00 00.
        if (entry.value.size() <= 4) {
            table += entry.value + QByteArray(4 - int(entry.value.size()), '\0');
        } else {
            putU32(table, valuesAt + uint32_t(values.size()));
            values += entry.value;
            // Values must begin at even offsets, so one of odd length gets a byte of padding,
            // which its count leaves out.
            if (values.size() % 2)
                values.append('\0');
        }
    }
    putU32(table, 0);
    return table + values;
}

QByteArray makePhoneHeic()
{
    const QImage picture = photo("building.jpg", kPhoneSize);
    const Coding coding;
    constexpr int kTiles = 4;
    heiffixture::CodedPicture tiles[kTiles];
    heiffixture::CodedPicture thumbnail;
    std::vector<std::function<void()>> jobs;
    for (int t = 0; t < kTiles; ++t) {
        // Captures t by value; each job fills its own element of tiles.
        jobs.push_back([&, t] {
            const QPoint origin(t % 2 * kPhoneTile.width(), t / 2 * kPhoneTile.height());
            tiles[t] = encoded(picture, QRect(origin, kPhoneTile), false, coding);
        });
    }
    jobs.push_back([&] {
        const QImage shown = picture.scaled(kPhoneThumbnail, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        thumbnail = encoded(shown, QRect(QPoint(), kPhoneThumbnail), false, coding);
    });
    inParallel(jobs);

    heiffixture::File file;
    // The container states its colour with an ICC profile for Display P3 in place of an nclx
    // description, which the coded pictures still carry from coding.
    const int colour = propertyIndex(
        file, heiffixture::plainBox("colr", "prof" + QColorSpace(QColorSpace::DisplayP3).iccProfile()));
    const int pixi = propertyIndex(file, pixiProperty(3, 8));
    const int tileExtent = propertyIndex(file, heiffixture::ispeProperty(kPhoneTile));
    addItem(file, 1, "grid", {propertyIndex(file, heiffixture::ispeProperty(kPhoneSize)), colour, pixi},
            heiffixture::gridDescriptor(2, 2, kPhoneSize));
    file.items.last().inIdat = true;
    // Grid 1 takes tiles 2 to 5 in row order; 6 is the thumbnail and 7 the Exif data.
    heiffixture::Reference inputs{"dimg", 1, {}};
    for (int t = 0; t < kTiles; ++t) {
        if (tiles[t].data.isEmpty())
            return QByteArray();
        addItem(file, uint32_t(2 + t), "hvc1",
                {propertyIndex(file, heiffixture::hvcCProperty(tiles[t].configuration)), tileExtent, colour,
                 pixi},
                tiles[t].data, true);
        inputs.to.append(uint32_t(2 + t));
    }
    file.references.append(inputs);
    if (thumbnail.data.isEmpty())
        return QByteArray();
    addItem(file, 6, "hvc1",
            {propertyIndex(file, heiffixture::hvcCProperty(thumbnail.configuration)),
             propertyIndex(file, heiffixture::ispeProperty(kPhoneThumbnail)), colour, pixi},
            thumbnail.data);
    file.references.append({"thmb", 6, {1}});
    QByteArray exif;
    // Here the six bytes of the Exif marker stand between this field and the TIFF header, unlike
    // in the camera file, so the offset is 6.
    putU32(exif, 6);
    addItem(file, 7, "Exif", {}, exif + QByteArray("Exif\0\0", 6) + exifTiff(phoneExif()));
    file.references.append({"cdsc", 7, {1}});
    return heiffixture::heicFile(file);
}

QByteArray makePhoneAvif()
{
    const QByteArray avif = avifencFile(photo("building.jpg", kPhoneSize));
    const heiffixture::CodedPicture picture = heiffixture::codedAv1Picture(avif);
    const QByteArray colour = avifencColour(avif);
    // A missing colour box counts as failure as well, since the file would otherwise carry an
    // empty property.
    if (picture.data.isEmpty() || colour.isEmpty())
        return QByteArray();
    heiffixture::File file;
    // The coded data and configuration come from avifenc's file as they are; the items, the pixi
    // depths and the Exif data are added here.
    addItem(file, 1, "av01",
            {propertyIndex(file, heiffixture::av1CProperty(picture.configuration)),
             propertyIndex(file, heiffixture::ispeProperty(kPhoneSize)), propertyIndex(file, colour),
             propertyIndex(file, pixiProperty(3, 8))},
            picture.data);
    QByteArray exif;
    putU32(exif, 0);
    addItem(file, 2, "Exif", {}, exif + exifTiff(phoneExif()));
    file.references.append({"cdsc", 2, {1}});
    return av1fixture::avifFile(file);
}

QByteArray makePhoneJpeg()
{
    const QByteArray jpeg = jpegOf(photo("building.jpg", kPhoneSize), 90);
    const QByteArray payload = QByteArray("Exif\0\0", 6) + exifTiff(phoneExif());
    QByteArray segment("\xff\xe1", 2);
    // The length includes its own two bytes but not the marker before it.
    putU16(segment, uint32_t(payload.size() + 2));
    // After the start of image and the JFIF segment.
    const int at = jpeg.startsWith("\xff\xd8\xff\xe0") ? 4 + (uint8_t(jpeg[4]) << 8 | uint8_t(jpeg[5])) : 2;
    // A JFIF segment, if there is one, stays first. Its stated length leaves out the marker, so
    // for a length of 16 the Exif segment goes in at 4 + 16 = 20; without JFIF it goes in at 2.
    return jpeg.left(at) + segment + payload + jpeg.mid(at);
}

uint32_t readU32(const QByteArray &data, qint64 at)
{
    // Too little data reads as 0, which boxesIn then refuses as a box size below 8.
    if (at < 0 || at + 4 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData()) + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Reads a big-endian number of size bytes and moves at past it. Bytes beyond the end count as zero
// but still move at, and a size of 0 gives 0 without moving, which suits the optional fields of
// iloc.
uint64_t readSized(const QByteArray &data, qint64 &at, int size)
{
    uint64_t value = 0;
    for (int i = 0; i < size; ++i, ++at)
        value = value << 8 | (at < data.size() ? uint8_t(data[at]) : 0);
    return value;
}

// The boxes of body: their types and bodies.
QList<QPair<QByteArray, QByteArray>> boxesIn(const QByteArray &body)
{
    QList<QPair<QByteArray, QByteArray>> boxes;
    for (qint64 at = 0; at + 8 <= body.size();) {
        const uint32_t size = readU32(body, at);
        // A size that does not fit discards the boxes found so far too, so callers get the full
        // list or nothing. The special sizes 0 (to the end) and 1 (64-bit size) fall under this
        // rule as well. Fewer than 8 bytes left over at the end are ignored.
        if (size < 8 || size > body.size() - at)
            return {};
        boxes.append({body.mid(at + 4, 4), body.mid(at + 8, size - 8)});
        at += size;
    }
    return boxes;
}

} // namespace

const QByteArray &cameraHif()
{
    // Made on the first call, by one thread even if several ask together, and kept until the
    // process ends, so the reference stays valid. A failed build is kept as an empty file.
    static const QByteArray file = makeCameraHif();
    return file;
}

const QByteArray &overlayHeif()
{
    static const QByteArray file = makeOverlayHeif();
    return file;
}

QByteArray layeredAvif(LayerSelection selection)
{
    const LayeredStills &stills = layeredStills();
    // The stills become the spatial layers of one picture, in the order of kLayerSizes.
    const QByteArray data = av1fixture::spatialLayers(
        stills.data, QList<uint32_t>(std::begin(kLayerOperatingPoints), std::end(kLayerOperatingPoints)));
    if (data.isEmpty() || stills.colour.isEmpty())
        return QByteArray();
    heiffixture::File file;
    // The size stated is that of the first layer, while the av1C configuration is that of the last
    // one.
    QList<int> properties{propertyIndex(file, heiffixture::av1CProperty(stills.configuration)),
                          propertyIndex(file, heiffixture::ispeProperty(kLayerSizes[0])),
                          propertyIndex(file, stills.colour), propertyIndex(file, pixiProperty(3, 8))};
    // The two tests leave out one property each: LayerSelector omits a1op, OperatingPoint omits
    // lsel, and another selection gets both. a1op chooses operating point 2, lsel chooses layer 0.
    if (selection != LayerSelection::LayerSelector)
        properties.append(propertyIndex(file, heiffixture::plainBox("a1op", QByteArray(1, char(2)))));
    if (selection != LayerSelection::OperatingPoint)
        properties.append(propertyIndex(file, heiffixture::plainBox("lsel", QByteArray(2, '\0'))));
    addItem(file, 1, "av01", properties, data);
    return av1fixture::avifFile(file);
}

// Not kept between calls, so each call codes the picture anew.
QByteArray leftCroppedHeif(CroppedFormat format)
{
    return makeLeftCropped(format);
}

QByteArray exifTiff(const ExifFields &fields)
{
    QByteArray orientation;
    putU16(orientation, uint32_t(fields.orientation));
    QByteArray iso;
    putU16(iso, uint32_t(fields.iso));
    const QByteArray dateTime = tiffAscii(fields.dateTime);
    // In ascending order of tag, as TIFF wants. The pointer to the Exif IFD must also stay last,
    // because it is filled in through first.last().
    QList<TiffEntry> first{
        {0x010f, 2, uint32_t(fields.make.size() + 1), tiffAscii(fields.make)},
        {0x0110, 2, uint32_t(fields.model.size() + 1), tiffAscii(fields.model)},
        {0x0112, 3, 1, orientation},
        {0x0132, 2, uint32_t(dateTime.size()), dateTime},
        {0x8769, 4, 1, QByteArray(4, '\0')}, // the Exif IFD's offset, set below
    };
    const QList<TiffEntry> exif{
        {0x829a, 5, 1, tiffRational(fields.exposure)},
        {0x829d, 5, 1, tiffRational(fields.fNumber)},
        {0x8827, 3, 1, iso},
        {0x9003, 2, uint32_t(dateTime.size()), dateTime},
        {0x920a, 5, 1, tiffRational(fields.focalLength)},
    };
    // The first IFD is measured with a placeholder of four zero bytes. The real offset also takes
    // four bytes inside its entry, so filling it in does not change the length just measured.
    const uint32_t exifAt = 8 + uint32_t(ifdAt(first, 8).size());
    first.last().value.clear();
    putU32(first.last().value, exifAt);
    // MM marks big-endian order, which putU16 and putU32 write. The first IFD follows the eight
    // header bytes.
    QByteArray tiff("MM\0\x2a", 4);
    putU32(tiff, 8);
    // The IFDs must be placed exactly as computed, the first at 8 and the Exif one directly after
    // its values, because the offsets in them are fixed.
    return tiff + ifdAt(first, 8) + ifdAt(exif, exifAt);
}

// The phone's values are the defaults that ExifFields gives its members.
ExifFields phoneExif()
{
    return ExifFields();
}

// Fields not set here keep their defaults, among them the orientation, the date and the
// denominator of fNumber. The exposure is 1/250 and the focal length 500/10 = 50.
ExifFields cameraExif()
{
    ExifFields fields;
    fields.make = "Canon";
    fields.model = "Canon EOS R5";
    fields.exposure[0] = 1;
    fields.exposure[1] = 250;
    fields.fNumber[0] = 56;
    fields.iso = 400;
    fields.focalLength[0] = 500;
    fields.focalLength[1] = 10;
    return fields;
}

const QByteArray &phoneHeic()
{
    static const QByteArray file = makePhoneHeic();
    return file;
}

const QByteArray &phoneAvif()
{
    static const QByteArray file = makePhoneAvif();
    return file;
}

const QByteArray &phoneJpeg()
{
    static const QByteArray file = makePhoneJpeg();
    return file;
}

QImage libheifReference(const QByteArray &data)
{
    return heiffixture::libheifDecoded(data);
}

// What libheif shows of thumbnail index, cut down to the size the file states.
QImage libheifThumbnailReference(const QByteArray &data, int index)
{
    QSize stated;
    const QImage whole = heiffixture::libheifDecoded(data, index, &stated);
    // The decoded picture may include coded padding, which the crop removes. The bound keeps the
    // rectangle inside the picture, as QImage::copy would otherwise fill the part outside with
    // blank pixels.
    return whole.isNull() ? QImage() : whole.copy(QRect(QPoint(), stated.boundedTo(whole.size())));
}

// Decodes with libavif to 8-bit RGB, or RGBA when the file has an alpha plane. A failed read or
// conversion leaves the result null, and the decoder and image are destroyed in either case.
QImage libavifReference(const QByteArray &data)
{
    QImage result;
    avifDecoder *decoder = avifDecoderCreate();
    avifImage *image = avifImageCreateEmpty();
    if (avifDecoderReadMemory(decoder, image, reinterpret_cast<const uint8_t *>(data.constData()),
                              size_t(data.size())) == AVIF_RESULT_OK) {
        const bool alpha = image->alphaPlane != nullptr;
        avifRGBImage rgb;
        avifRGBImageSetDefaults(&rgb, image);
        // Set after the defaults, which take the image's own depth; deeper pictures are thus
        // reduced to 8 bits by libavif.
        rgb.depth = 8;
        rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
        avifRGBImageAllocatePixels(&rgb);
        if (avifImageYUVToRGB(image, &rgb) == AVIF_RESULT_OK) {
            result = QImage(int(rgb.width), int(rgb.height),
                            alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
            // Copied row by row because the strides can differ: QImage pads RGB888 rows to a
            // multiple of four bytes, while libavif has its own rowBytes.
            for (int y = 0; y < result.height(); ++y)
                std::memcpy(result.scanLine(y), rgb.pixels + size_t(y) * rgb.rowBytes,
                            size_t(result.width()) * (alpha ? 4 : 3));
        }
        avifRGBImageFreePixels(&rgb);
    }
    avifImageDestroy(image);
    avifDecoderDestroy(decoder);
    return result;
}

QByteArray ItemRecord::property(const char *type) const
{
    // properties holds whole boxes, so the type is at bytes 4 to 7 and the body starts at 8. The
    // first match wins, and a property with an empty body looks the same as a missing one. type
    // must have four characters.
    for (const QByteArray &box : properties) {
        if (box.mid(4, 4) == QByteArray(type, 4))
            return box.mid(8);
    }
    return QByteArray();
}

// The pointer leads into items, so it holds while that list is neither changed nor destroyed. An
// unknown id gives null.
const ItemRecord *Contents::item(uint32_t id) const
{
    for (const ItemRecord &record : items) {
        if (record.id == id)
            return &record;
    }
    return nullptr;
}

// The targets keep the order of the file, which for dimg is the order of tiles or layers. Several
// references of the same type from one item are joined.
QList<uint32_t> Contents::referenced(const char *type, uint32_t from) const
{
    QList<uint32_t> ids;
    for (const heiffixture::Reference &reference : references) {
        if (reference.type == QByteArray(type, 4) && reference.from == from)
            ids += reference.to;
    }
    return ids;
}

// The reverse of referenced: the items that point to the given one, such as the thumbnails of a
// picture.
QList<uint32_t> Contents::referencing(const char *type, uint32_t to) const
{
    QList<uint32_t> ids;
    for (const heiffixture::Reference &reference : references) {
        if (reference.type == QByteArray(type, 4) && reference.to.contains(to))
            ids.append(reference.from);
    }
    return ids;
}

Contents contentsOf(const QByteArray &file)
{
    Contents contents;
    contents.brands = childBody(file, "ftyp");
    // meta is a full box, so version and flags are skipped along with the header. Without it the
    // result holds the brands alone.
    const QByteArray meta = childBody(file, "meta", 12);
    if (meta.isEmpty())
        return contents;
    QByteArray idat;
    QList<QByteArray> ipco;
    struct Location
    {
        uint32_t id = 0;
        int method = 0;
        QList<QPair<uint64_t, uint64_t>> extents;
    };
    QList<Location> locations;
    QList<QPair<uint32_t, QList<int>>> associations;
    // The children of meta are first gathered as they come and joined by item id after the loop,
    // so their order in the file does not matter.
    for (const auto &[type, body] : boxesIn(meta)) {
        const int version = body.isEmpty() ? 0 : uint8_t(body[0]);
        // Skips version and flags. idat has neither, so its branch takes the body whole.
        qint64 at = 4;
        if (type == "pitm") {
            contents.primary = uint32_t(readSized(body, at, version == 0 ? 2 : 4));
        } else if (type == "iinf") {
            // The entry count after the version takes 2 bytes, or 4 in later versions, which makes
            // 6 or 8 to skip. Its value is not needed, as boxesIn walks the entries by their own
            // sizes.
            for (const auto &[infeType, infe] : boxesIn(body.mid(version == 0 ? 6 : 8))) {
                // Twelve bytes are the least an entry with a type can have: 4 of version and
                // flags, 2 of id, 2 of protection index and 4 of type.
                if (infeType != "infe" || infe.size() < 12)
                    continue;
                const int infeVersion = uint8_t(infe[0]);
                qint64 p = 4;
                ItemRecord record;
                // The lowest flag bit marks an item that is not to be shown by itself.
                record.hidden = (uint8_t(infe[3]) & 1) != 0;
                record.id = uint32_t(readSized(infe, p, infeVersion >= 3 ? 4 : 2));
                p += 2; // protection index
                record.type = infe.mid(p, 4);
                p += 4;
                const qint64 nameEnd = infe.indexOf('\0', p);
                // A mime item has two texts ending in zero: its name, then its content type. If
                // the second zero is missing, the rest of the box is taken.
                if (record.type == "mime" && nameEnd >= 0) {
                    const qint64 typeEnd = infe.indexOf('\0', nameEnd + 1);
                    record.contentType = infe.mid(nameEnd + 1, typeEnd < 0 ? -1 : typeEnd - nameEnd - 1);
                }
                contents.items.append(record);
            }
        } else if (type == "iref") {
            // Version 0 stores 16-bit ids, the later one 32-bit ids, for source and targets alike;
            // the count between them is 16 bits in both.
            const int idBytes = version == 0 ? 2 : 4;
            for (const auto &[referenceType, reference] : boxesIn(body.mid(4))) {
                qint64 p = 0;
                heiffixture::Reference record;
                record.type = referenceType;
                record.from = uint32_t(readSized(reference, p, idBytes));
                const int count = int(readSized(reference, p, 2));
                for (int i = 0; i < count; ++i)
                    record.to.append(uint32_t(readSized(reference, p, idBytes)));
                contents.references.append(record);
            }
        } else if (type == "iloc") {
            // Four sizes of four bits each, in bytes: offset, length, base offset and index.
            // 0x4400 means offsets and lengths of 4 bytes, with no base and no index. In version 0
            // the last four bits are reserved, so they are not read as a size.
            const int sizes = int(readSized(body, at, 2));
            const int offsetSize = sizes >> 12;
            const int lengthSize = sizes >> 8 & 15;
            const int baseSize = sizes >> 4 & 15;
            const int indexSize = version >= 1 ? sizes & 15 : 0;
            const int count = int(readSized(body, at, version < 2 ? 2 : 4));
            for (int i = 0; i < count; ++i) {
                Location location;
                location.id = uint32_t(readSized(body, at, version < 2 ? 2 : 4));
                // Version 0 has no such field, so the method stays 0, counting from the start of
                // the file.
                if (version >= 1)
                    location.method = int(readSized(body, at, 2) & 15);
                at += 2; // data reference index
                const uint64_t base = readSized(body, at, baseSize);
                const int extents = int(readSized(body, at, 2));
                for (int e = 0; e < extents; ++e) {
                    // Read for its effect on at; the index itself is not used.
                    readSized(body, at, indexSize);
                    const uint64_t offset = readSized(body, at, offsetSize);
                    // The base is added here, so later code works with complete offsets.
                    location.extents.append({base + offset, readSized(body, at, lengthSize)});
                }
                locations.append(location);
            }
        } else if (type == "iprp") {
            for (const auto &[child, childBox] : boxesIn(body)) {
                if (child == "ipco") {
                    const QList<QPair<QByteArray, QByteArray>> properties = boxesIn(childBox);
                    // The boxes are put together again with their headers, since
                    // ItemRecord::property looks for the type in them. Their order is kept,
                    // because ipma names them by position.
                    for (const auto &[propertyType, propertyBody] : properties)
                        ipco.append(heiffixture::plainBox(propertyType.constData(), propertyBody));
                } else if (child == "ipma") {
                    const int ipmaVersion = uint8_t(childBox[0]);
                    // The flag widens an association from one byte to two. The top bit says
                    // whether the property is essential and is masked off: 0x81 means property 1.
                    const bool wide = (uint8_t(childBox[3]) & 1) != 0;
                    qint64 p = 4;
                    const uint32_t entries = uint32_t(readSized(childBox, p, 4));
                    for (uint32_t e = 0; e < entries; ++e) {
                        const uint32_t id = uint32_t(readSized(childBox, p, ipmaVersion < 1 ? 2 : 4));
                        const int count = int(readSized(childBox, p, 1));
                        QList<int> indices;
                        for (int i = 0; i < count; ++i)
                            indices.append(
                                int(readSized(childBox, p, wide ? 2 : 1) & (wide ? 0x7fff : 0x7f)));
                        associations.append({id, indices});
                    }
                }
            }
        } else if (type == "idat") {
            idat = body;
        }
    }
    for (ItemRecord &record : contents.items) {
        for (const auto &[id, indices] : associations) {
            if (id != record.id)
                continue;
            for (int index : indices) {
                // Positions count from 1; 0 stands for no property. Numbers beyond the list are
                // passed over.
                if (index >= 1 && index <= ipco.size())
                    record.properties.append(ipco[index - 1]);
            }
        }
        for (const Location &location : locations) {
            if (location.id != record.id)
                continue;
            // Method 1 counts from the start of idat's body, and the other methods are read here
            // as counting from the start of the file.
            const QByteArray &source = location.method == 1 ? idat : file;
            // The extents are joined in their order, giving the item's data in one piece. mid
            // limits them to the source, so an extent past the end adds fewer bytes or none.
            for (const auto &[offset, length] : location.extents)
                record.data += source.mid(qsizetype(offset), qsizetype(length));
        }
    }
    // Says that a primary item is named and that items were found, not that their data or
    // properties are complete.
    contents.valid = contents.primary != 0 && !contents.items.isEmpty();
    return contents;
}

} // namespace realworld
