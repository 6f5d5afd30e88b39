#include "heifdecoding.h"

#include "decodebudget.h"
#include "heifboxreader.h"
#include "heifhevcdecoder.h"
#include "picturegeometry.h"
#include "pictureshrink.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

struct HandleDeleter
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};
struct OptionsDeleter
{
    void operator()(heif_decoding_options *options) const { heif_decoding_options_free(options); }
};

bool isHevcBrand(const uint8_t *data, int size)
{
    const heif_brand2 brand = heif_read_main_brand(data, size);
    for (const char *hevc : {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs"}) {
        if (brand == heif_fourcc_to_brand(hevc))
            return true;
    }
    // Generic image brands: an HEVC brand among the compatible ones.
    if (brand == heif_fourcc_to_brand("mif1") || brand == heif_fourcc_to_brand("msf1"))
        return heif_has_compatible_brand(data, size, "heic") == 1 ||
               heif_has_compatible_brand(data, size, "heix") == 1;
    return false;
}

// The longest side libheif may decode or compose; larger files are refused.
constexpr int maxImageSide = 16384;

// How far beyond the delivered image's longer side libheif may compose or decode an image:
// a clean aperture crops a few pixels, a grid's tiles overhang its canvas by less than a tile.
constexpr int sideMargin = 512;

// The luma samples of the canvases libheif may compose for an image that shows shown (far
// more than a grid's overhang and an overlay's), and the longest side it may compose or
// decode.
qint64 canvasesFor(QSize shown)
{
    return std::max(decodedPerDelivered * qint64(shown.width()) * qint64(shown.height()), decodedFloor);
}

int sideLimitFor(QSize shown)
{
    return std::min(std::max(shown.width(), shown.height()) + sideMargin, maxImageSide);
}

// Whether a picture of size a has the aspect of one of size b, to within the two pixels a
// side of a scaled-down copy may lose to rounding (heif-enc rounds thumbnails to even sides).
bool hasAspectOf(QSize a, QSize b)
{
    const qint64 skew = qint64(a.width()) * b.height() - qint64(a.height()) * b.width();
    return std::abs(skew) <= 2 * qint64(std::max(b.width(), b.height()));
}

// A picture shrunk to an eighth or less along both sides: each delivered pixel averages at
// least the 8 x 8 samples between two block edges that libde265's loop filters smooth, so
// decoding without them moves it by a few levels at most.
constexpr int unfilteredShrink = 8;

bool loopFiltersUnseen(QSize shown, QSize scaled)
{
    return !scaled.isEmpty() && qint64(scaled.width()) * unfilteredShrink <= shown.width() &&
           qint64(scaled.height()) * unfilteredShrink <= shown.height();
}

// The 8-bit R, G and B planes of a decoded image and their size; false when the image has
// other planes.
bool colourPlanesOf(const heif_image *planar, PictureGeometry::Channels *channels, QSize *decoded)
{
    if (heif_image_get_colorspace(planar) != heif_colorspace_RGB ||
        heif_image_get_chroma_format(planar) != heif_chroma_444 ||
        heif_image_has_channel(planar, heif_channel_Alpha))
        return false;
    const heif_channel names[3] = {heif_channel_R, heif_channel_G, heif_channel_B};
    const QSize size(heif_image_get_width(planar, heif_channel_R),
                     heif_image_get_height(planar, heif_channel_R));
    if (size.isEmpty())
        return false;
    for (int c = 0; c < 3; ++c) {
        int stride = 0;
        channels->data[c] = heif_image_get_plane_readonly(planar, names[c], &stride);
        channels->stride[c] = stride;
        if (!channels->data[c] || heif_image_get_bits_per_pixel_range(planar, names[c]) != 8 ||
            heif_image_get_width(planar, names[c]) != size.width() ||
            heif_image_get_height(planar, names[c]) != size.height() || stride < size.width())
            return false;
    }
    channels->step = 1;
    channels->count = 3;
    *decoded = size;
    return true;
}

// A thumbnail is decoded instead of the primary image only when it has at most this share of
// the primary image's area: a read of it saves at least three quarters of the decoding.
// Encoders store thumbnails of a few hundred pixels a side, cameras of a few megapixels.
constexpr qint64 thumbnailShare = 4; // one in

qint64 areaOf(QSize size)
{
    return qint64(size.width()) * qint64(size.height());
}

QString libheifSays(const heif_error &error)
{
    return error.message && *error.message ? QString::fromUtf8(error.message)
                                           : QStringLiteral("libheif could not decode the image");
}

} // namespace

class HeifDecoding::Private
{
public:
    // An item's rotation, mirroring and crop, applied as its picture is delivered; unknown
    // when its properties could not be followed, and then left to libheif.
    struct Transformations
    {
        bool known = false;
        std::vector<PictureGeometry::Property> properties;
    };
    // A thumbnail of the primary image that a scaled read may decode instead. It is turned,
    // mirrored and cropped as its own properties say, as the primary image is, so its size is
    // as shown; only thumbnails of the primary image's aspect and alpha, and of at most
    // thumbnailShare of its area, are kept.
    struct Thumbnail
    {
        heif_item_id id = 0;
        QSize size;
        qint64 pictureBytes = 0; // of the coded pictures decoded to deliver it
        bool monochrome = false;
        Transformations transformations;
    };

    Private(HeifDecoding &owner, const QByteArray &file) : q(owner), buffer(file) {}

    bool parse();
    // Decodes the loaded file's image: for a scaled read the smallest thumbnail at least as
    // large as the scaled size both ways when there is one and it decodes, else the primary
    // image; then brings it towards the scaled size. Everything it decodes draws on one budget.
    bool decode(QSize scaled, const PixelBuffer::Allocator &allocator, DecodedPicture *out);

    HeifDecoding &q;
    const QByteArray &buffer; // libheif reads from it without copying
    bool loaded = false;
    bool failed = false;
    bool monochrome = false; // the primary image's pictures coded without chroma
    // What the decoder may spend on the image's pictures: the bytes of the coded pictures its
    // item graph names.
    qint64 pictureBudget = 0;
    std::vector<Thumbnail> thumbnails;
    Transformations transformations; // the primary image's

private:
    // Parses the buffer with the decoder's context into primary; false when libheif cannot.
    bool open();
    void findThumbnails(HeifBoxReader &boxes);
    const Thumbnail *thumbnailCovering(QSize scaled) const;
    // Decodes the thumbnail, or the primary image for none, at its own size, or shrunk to
    // scaled where the shrink averages.
    // Each decoding libheif makes of it draws on the picture's bytes afresh.
    bool decodePicture(const Thumbnail *thumbnail, heif_decoding_options *options, QSize scaled,
                       const PixelBuffer::Allocator &allocator, PixelBuffer *picture);

    // The file parsed by the context whose decodes draw on the read's budgets; the handle
    // goes before it.
    std::unique_ptr<HeifHevcDecoder> decoder;
    std::unique_ptr<heif_image_handle, HandleDeleter> primary;
};

HeifDecoding::HeifDecoding(const QByteArray &file) : d(std::make_unique<Private>(*this, file)) {}

HeifDecoding::~HeifDecoding() = default;

bool HeifDecoding::canRead(const QByteArray &head)
{
    if (head.size() < 12)
        return false;
    const auto *data = reinterpret_cast<const uint8_t *>(head.constData());
    if (heif_check_filetype(data, int(head.size())) == heif_filetype_no)
        return false;
    return isHevcBrand(data, int(head.size()));
}

bool HeifDecoding::load()
{
    if (d->loaded || d->failed)
        return d->loaded;
    d->failed = true;
    try {
        if (d->parse()) {
            d->failed = false;
            d->loaded = true;
            return true;
        }
    } catch (...) {
        refuse(QStringLiteral("Reading the file ran out of memory"));
    }
    m_properties.size = QSize(-1, -1);
    return refuse(QStringLiteral("The file is not a readable HEIF image"));
}

bool HeifDecoding::read(QSize scaled, const PixelBuffer::Allocator &allocator, DecodedPicture *out)
{
    try {
        return out && load() && d->decode(scaled, allocator, out);
    } catch (...) {
        return refuse(QStringLiteral("Decoding the image ran out of memory"));
    }
}

bool HeifDecoding::Private::open()
{
    primary.reset();
    // The budget is set for each picture decoded.
    decoder = std::make_unique<HeifHevcDecoder>(0);
    if (!decoder->context())
        return q.refuse(QStringLiteral("No HEVC decoder is free"));
    heif_context_set_maximum_image_size_limit(decoder->context(), maxImageSide);
    heif_context_set_max_decoding_threads(decoder->context(), HeifHevcDecoder::threadCount());
    const heif_error read = heif_context_read_from_memory_without_copy(decoder->context(), buffer.constData(),
                                                                       size_t(buffer.size()), nullptr);
    if (read.code != heif_error_Ok)
        return q.refuse(libheifSays(read));
    heif_image_handle *handle = nullptr;
    const heif_error found = heif_context_get_primary_image_handle(decoder->context(), &handle);
    if (found.code != heif_error_Ok || !handle)
        return q.refuse(libheifSays(found));
    primary.reset(handle);
    return true;
}

bool HeifDecoding::Private::parse()
{
    if (buffer.isEmpty())
        return q.refuse(QStringLiteral("The file is empty"));
    // What the meta box states is judged before libheif parses it: how many items and
    // references, the item locations (libheif reads the data of metadata items while it
    // parses the file), the canvases, crops and turns.
    HeifBoxReader boxes(buffer);
    if (!boxes.isSound())
        return q.refuse(QString::fromLatin1(boxes.reason()));
    if (!open())
        return false;
    heif_item_id primaryId = 0;
    if (heif_context_get_primary_image_ID(decoder->context(), &primaryId).code != heif_error_Ok ||
        primaryId != boxes.primary())
        return q.refuse(QStringLiteral("The file's primary image is not the one libheif reads"));
    const QSize stated(heif_image_handle_get_width(primary.get()),
                       heif_image_handle_get_height(primary.get()));
    if (stated.width() <= 0 || stated.height() <= 0)
        return q.refuse(QStringLiteral("The image has no size"));
    // The canvases libheif composes stay within a small multiple of what the image shows;
    // the coded pictures may take what the item graph names, charged by the decoder.
    const qint64 canvases = boxes.primaryCanvasArea();
    if (canvases < 0 || canvases > canvasesFor(stated))
        return q.refuse(QStringLiteral("The image's canvases or crops cost more than the image shows"));
    pictureBudget = boxes.pictureBytes(primaryId);
    if (pictureBudget < 0)
        return q.refuse(QStringLiteral("The image's coded pictures cannot be read"));
    Properties &properties = q.m_properties;
    properties.size = stated;
    properties.hasAlpha = heif_image_handle_has_alpha_channel(primary.get()) != 0;
    properties.premultiplied =
        properties.hasAlpha && heif_image_handle_is_premultiplied_alpha(primary.get()) != 0;
    monochrome = boxes.isMonochrome(primaryId);
    properties.deep = boxes.chromaFormat(primaryId) == 3 ||
                      heif_image_handle_get_luma_bits_per_pixel(primary.get()) > 8 ||
                      heif_image_handle_get_chroma_bits_per_pixel(primary.get()) > 8;
    transformations.known =
        boxes.propertiesOf(primaryId, PictureGeometry::propertyTypes(), &transformations.properties);
    findThumbnails(boxes);
    return true;
}

void HeifDecoding::Private::findThumbnails(HeifBoxReader &boxes)
{
    const int count = heif_image_handle_get_number_of_thumbnails(primary.get());
    if (count <= 0)
        return;
    const Properties &properties = q.m_properties;
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    const int listed = heif_image_handle_get_list_of_thumbnail_IDs(primary.get(), ids.data(), count);
    ids.resize(size_t(std::clamp(listed, 0, count)));
    for (const heif_item_id id : ids) {
        heif_image_handle *found = nullptr;
        if (heif_image_handle_get_thumbnail(primary.get(), id, &found).code != heif_error_Ok || !found)
            continue;
        const std::unique_ptr<heif_image_handle, HandleDeleter> thumbnail(found);
        const QSize shown(heif_image_handle_get_width(found), heif_image_handle_get_height(found));
        const bool alpha = heif_image_handle_has_alpha_channel(found) != 0;
        // Another aspect would be a turned or cropped picture, another alpha another format.
        if (shown.isEmpty() || !hasAspectOf(shown, properties.size) || alpha != properties.hasAlpha ||
            (alpha && (heif_image_handle_is_premultiplied_alpha(found) != 0) != properties.premultiplied) ||
            thumbnailShare * areaOf(shown) > areaOf(properties.size))
            continue;
        const qint64 canvases = boxes.canvasArea(id);
        const qint64 bytes = canvases < 0 || canvases > canvasesFor(shown) ? -1 : boxes.pictureBytes(id);
        if (bytes < 0)
            continue;
        Thumbnail kept{id, shown, bytes, boxes.isMonochrome(id), {}};
        kept.transformations.known =
            boxes.propertiesOf(id, PictureGeometry::propertyTypes(), &kept.transformations.properties);
        thumbnails.push_back(std::move(kept));
    }
}

const HeifDecoding::Private::Thumbnail *HeifDecoding::Private::thumbnailCovering(QSize scaled) const
{
    const Thumbnail *smallest = nullptr;
    if (scaled.isEmpty())
        return smallest;
    for (const Thumbnail &thumbnail : thumbnails) {
        if (thumbnail.size.width() >= scaled.width() && thumbnail.size.height() >= scaled.height() &&
            (!smallest || areaOf(thumbnail.size) < areaOf(smallest->size)))
            smallest = &thumbnail;
    }
    return smallest;
}

bool HeifDecoding::Private::decodePicture(const Thumbnail *thumbnail, heif_decoding_options *options,
                                          QSize scaled, const PixelBuffer::Allocator &allocator,
                                          PixelBuffer *picture)
{
    const Properties &properties = q.m_properties;
    const bool hasAlpha = properties.hasAlpha;
    const QSize shown = thumbnail ? thumbnail->size : properties.size;
    std::unique_ptr<heif_image_handle, HandleDeleter> thumbnailHandle;
    heif_image_handle *handle = primary.get();
    if (thumbnail) {
        heif_image_handle *found = nullptr;
        if (heif_image_handle_get_thumbnail(primary.get(), thumbnail->id, &found).code != heif_error_Ok ||
            !found)
            return q.refuse(QStringLiteral("The thumbnail cannot be found"));
        thumbnailHandle.reset(found);
        handle = found;
    }
    // libheif refuses any image, grid or overlay canvas with a longer side before it
    // allocates it.
    heif_context_set_maximum_image_size_limit(decoder->context(), sideLimitFor(shown));
    const qint64 budget = thumbnail ? thumbnail->pictureBytes : pictureBudget;
    decoder->setBudget(budget);
    // A coded picture larger than its item states (a camera's thumbnail) is cropped to it.
    const QSize stated(heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle));

    // The rotation, mirroring and crop are applied as the picture is delivered rather than by
    // libheif to each plane of the whole picture in turn. libheif decodes an alpha picture
    // with the transformations of its own item whatever it is asked, so an image with alpha
    // is left to libheif, as is one whose properties could not be followed.
    const Transformations &own = thumbnail ? thumbnail->transformations : transformations;
    const bool turnedHere = own.known && !hasAlpha;
    options->ignore_transformations = turnedHere ? 1 : 0;
    const auto geometryOf = [&](QSize decoded) {
        return turnedHere ? PictureGeometry::following(decoded, stated, own.properties) : PictureGeometry(decoded);
    };
    const bool averaged = scaled.isValid() && shrinksByAveraging(shown, scaled);
    decoder->setLoopFilters(!(scaled.isValid() && loopFiltersUnseen(shown, scaled)));
    const int threads = HeifHevcDecoder::threadCount();
    // A picture at the size a scaled read shrinks by averaging is shrunk straight from the
    // decoded samples; one that is shrunk later is delivered to memory of this process.
    const auto delivered = [&](const PictureGeometry &geometry, const PictureGeometry::Channels &channels) {
        PixelBuffer result;
        if (averaged)
            result = geometry.shrunk(channels, scaled, threads, allocator);
        return result.isNull()
                   ? geometry.delivered(channels, threads, averaged ? PixelBuffer::heap() : allocator)
                   : std::move(result);
    };
    const auto outOfMemory = [&] {
        return q.refuse(QStringLiteral("Delivering the image ran out of memory"));
    };

    // An 8-bit colour image without alpha is asked for as libheif composes it, R, G and B
    // planes, and interleaved here. A monochrome picture goes another way to those planes
    // than to interleaved samples, so it is asked for interleaved from the start; one whose
    // hvcC does not tell it is decoded again, on what is left of the same budgets.
    const bool coloured =
        !(thumbnail ? thumbnail->monochrome : monochrome) && !decoder->deliveredMonochrome();
    if (!hasAlpha && coloured && heif_image_handle_get_luma_bits_per_pixel(handle) == 8 &&
        heif_image_handle_get_chroma_bits_per_pixel(handle) == 8) {
        heif_image *planesRaw = nullptr;
        const heif_error error =
            heif_decode_image(handle, &planesRaw, heif_colorspace_RGB, heif_chroma_444, options);
        const std::unique_ptr<heif_image, ImageDeleter> planes(planesRaw);
        if (error.code != heif_error_Ok || !planes)
            return q.refuse(libheifSays(error));
        if (!decoder->deliveredMonochrome()) {
            PictureGeometry::Channels channels;
            QSize decoded;
            if (!colourPlanesOf(planes.get(), &channels, &decoded))
                return q.refuse(QStringLiteral("libheif delivered planes of another layout"));
            // A picture of another size than the one reported is not the file's image.
            const PictureGeometry geometry = geometryOf(decoded);
            if (!geometry.isValid() || geometry.size() != shown)
                return q.refuse(QStringLiteral("The decoded picture is not of the size the file states"));
            *picture = delivered(geometry, channels);
            return !picture->isNull() || outOfMemory();
        }
    }

    heif_image *decodedRaw = nullptr;
    decoder->setBudget(budget);
    const heif_error error =
        heif_decode_image(handle, &decodedRaw, heif_colorspace_RGB,
                          hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options);
    std::unique_ptr<heif_image, ImageDeleter> decoded(decodedRaw);
    if (error.code != heif_error_Ok || !decoded)
        return q.refuse(libheifSays(error));

    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(decoded.get(), heif_channel_interleaved, &stride);
    const int channels = hasAlpha ? 4 : 3;
    const PictureGeometry geometry = geometryOf(QSize(width, height));
    if (!plane || !geometry.isValid() || geometry.size() != shown || stride < width * channels ||
        heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved) != 8)
        return q.refuse(QStringLiteral("The decoded picture is not of the size the file states"));
    const PixelFormat format = properties.format();
    // The picture as libheif delivered it, its memory released with libheif's image.
    heif_image *pixels = decoded.release();
    PixelBuffer whole = PixelBuffer::adopted(QSize(width, height), format, stride,
                                             {plane, [pixels] { heif_image_release(pixels); }});
    if (whole.isNull())
        return outOfMemory();
    if (geometry.size() == whole.size() && geometry.isIdentity() && averaged) {
        // Shrunk from libheif's pixels, without a copy.
        *picture = std::move(whole);
        return true;
    }
    *picture = channels == 3
                   ? delivered(geometry, PictureGeometry::channelsOf(whole))
                   : geometry.transformed(whole, threads, averaged ? PixelBuffer::heap() : allocator);
    return !picture->isNull() || outOfMemory();
}

bool HeifDecoding::Private::decode(QSize scaled, const PixelBuffer::Allocator &allocator, DecodedPicture *out)
{
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    if (!options)
        return q.refuse(QStringLiteral("Decoding the image ran out of memory"));
    options->convert_hdr_to_8bit = 1;
    // A second read parses the file again.
    if (!primary && !open())
        return false;
    const Properties &properties = q.m_properties;
    if (scaled == properties.size)
        scaled = QSize(-1, -1);

    // A thumbnail that fails leaves the primary image to be decoded.
    PixelBuffer picture;
    const Thumbnail *thumbnail = scaled.isValid() ? thumbnailCovering(scaled) : nullptr;
    bool decoded = thumbnail && decodePicture(thumbnail, options.get(), scaled, allocator, &picture);
    if (!decoded) {
        q.forgetReason();
        decoded = decodePicture(nullptr, options.get(), scaled, allocator, &picture);
    }
    // The decoder goes back to the others; the picture keeps libheif's pixels without it.
    primary.reset();
    decoder.reset();
    if (!decoded)
        return false;

    const QSize size = scaled.isValid() ? scaled : properties.size;
    *out = shrunkPicture(std::move(picture), size, properties.format(), allocator);
    return !out->pixels.isNull() || q.refuse(QStringLiteral("Scaling the image ran out of memory"));
}
