#pragma once

// A decode of a HEIF file's primary image straight through libheif, as the reference the
// plug-in is measured against.

#include <QByteArray>

#include <libheif/heif.h>

// Decodes the primary image of file with context to interleaved 8-bit RGB; false on
// failure or when the picture is not width pixels wide.
inline bool decodeWithContext(heif_context *context, const QByteArray &file, int width)
{
    heif_image_handle *handle = nullptr;
    heif_image *image = nullptr;
    heif_decoding_options *options = heif_decoding_options_alloc();
    options->convert_hdr_to_8bit = 1;
    const bool ok =
        heif_context_read_from_memory_without_copy(context, file.constData(), size_t(file.size()), nullptr)
                .code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, options).code ==
            heif_error_Ok &&
        heif_image_get_width(image, heif_channel_interleaved) == width;
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_decoding_options_free(options);
    return ok;
}
