#include "heifiohandler.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QVariant>

#include <libheif/heif.h>

#include <cstring>
#include <memory>

namespace {

struct ContextDeleter
{
    void operator()(heif_context *context) const { heif_context_free(context); }
};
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

} // namespace

class HeifIOHandler::Private
{
public:
    // Reads and parses the file once; false when it is not a readable HEIF file.
    bool load(QIODevice *device);

    QByteArray buffer; // libheif reads from it without copying
    std::unique_ptr<heif_context, ContextDeleter> context;
    std::unique_ptr<heif_image_handle, HandleDeleter> handle;
    bool loaded = false;
    bool failed = false;
    QSize size{-1, -1};
    bool hasAlpha = false;
    bool premultiplied = false;
    QSize scaledSize{-1, -1};
};

bool HeifIOHandler::Private::load(QIODevice *device)
{
    if (loaded || failed)
        return loaded;
    failed = true;
    if (!device)
        return false;
    buffer = device->readAll();
    if (buffer.isEmpty())
        return false;
    context.reset(heif_context_alloc());
    if (!context)
        return false;
    const heif_error readError = heif_context_read_from_memory_without_copy(context.get(), buffer.constData(),
                                                                            size_t(buffer.size()), nullptr);
    if (readError.code != heif_error_Ok)
        return false;
    heif_image_handle *primary = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok || !primary)
        return false;
    handle.reset(primary);
    size = QSize(heif_image_handle_get_width(primary), heif_image_handle_get_height(primary));
    if (size.width() <= 0 || size.height() <= 0) {
        size = QSize(-1, -1);
        return false;
    }
    hasAlpha = heif_image_handle_has_alpha_channel(primary) != 0;
    premultiplied = hasAlpha && heif_image_handle_is_premultiplied_alpha(primary) != 0;
    failed = false;
    loaded = true;
    return true;
}

HeifIOHandler::HeifIOHandler() : d(std::make_unique<Private>()) {}

HeifIOHandler::~HeifIOHandler() = default;

bool HeifIOHandler::canRead() const
{
    if (!canRead(device()))
        return false;
    setFormat("heif");
    return true;
}

bool HeifIOHandler::canRead(QIODevice *device)
{
    if (!device)
        return false;
    const QByteArray head = device->peek(256);
    if (head.size() < 12)
        return false;
    const auto *data = reinterpret_cast<const uint8_t *>(head.constData());
    if (heif_check_filetype(data, int(head.size())) == heif_filetype_no)
        return false;
    return isHevcBrand(data, int(head.size()));
}

bool HeifIOHandler::read(QImage *image)
{
    if (!image || !d->load(device()))
        return false;

    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    if (!options)
        return false;
    options->convert_hdr_to_8bit = 1;

    heif_image *decodedRaw = nullptr;
    const heif_error error = heif_decode_image(
        d->handle.get(), &decodedRaw, heif_colorspace_RGB,
        d->hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    std::unique_ptr<heif_image, ImageDeleter> decoded(decodedRaw);
    if (error.code != heif_error_Ok || !decoded)
        return false;

    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int channels = d->hasAlpha ? 4 : 3;
    if (!plane || width <= 0 || height <= 0 || stride < width * channels ||
        heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved) != 8)
        return false;

    const QImage::Format format = !d->hasAlpha       ? QImage::Format_RGB888
                                  : d->premultiplied ? QImage::Format_RGBA8888_Premultiplied
                                                     : QImage::Format_RGBA8888;
    QImage result(width, height, format);
    if (result.isNull())
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(result.scanLine(y), plane + size_t(y) * size_t(stride), size_t(width) * size_t(channels));

    if (d->scaledSize.isValid() && d->scaledSize != result.size()) {
        result = result.scaled(d->scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (result.isNull())
            return false;
    }
    *image = result;
    return true;
}

QVariant HeifIOHandler::option(ImageOption option) const
{
    switch (option) {
    case Size:
        d->load(device());
        return d->size;
    case ScaledSize:
        return d->scaledSize;
    case ImageFormat:
        if (!d->load(device()))
            return QImage::Format_Invalid;
        return !d->hasAlpha       ? QImage::Format_RGB888
               : d->premultiplied ? QImage::Format_RGBA8888_Premultiplied
                                  : QImage::Format_RGBA8888;
    default:
        return QVariant();
    }
}

void HeifIOHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        d->scaledSize = value.toSize();
}

bool HeifIOHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize || option == ImageFormat;
}
