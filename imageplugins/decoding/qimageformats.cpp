/*
 * Translates between the decoders' pixel layouts and QImage's formats by searching one table in
 * either direction, so a pair added there serves both functions.
 */
#include "qimageformats.h"

#include <array>
#include <utility>

namespace {

// No layout and no QImage format appears twice, so a format that has a layout comes back unchanged
// from a trip through both functions.
constexpr std::array<std::pair<PixelFormat, QImage::Format>, 11> formats{{
    {PixelFormat::Rgb888, QImage::Format_RGB888},
    {PixelFormat::Rgba8888, QImage::Format_RGBA8888},
    {PixelFormat::Rgba8888Premultiplied, QImage::Format_RGBA8888_Premultiplied},
    {PixelFormat::Rgb32, QImage::Format_RGB32},
    {PixelFormat::Argb32Premultiplied, QImage::Format_ARGB32_Premultiplied},
    {PixelFormat::Argb32, QImage::Format_ARGB32},
    {PixelFormat::Grayscale8, QImage::Format_Grayscale8},
    {PixelFormat::Grayscale16, QImage::Format_Grayscale16},
    {PixelFormat::Rgbx64, QImage::Format_RGBX64},
    {PixelFormat::Rgba64, QImage::Format_RGBA64},
    {PixelFormat::Rgba64Premultiplied, QImage::Format_RGBA64_Premultiplied},
}};

} // namespace

QImage::Format qImageFormatOf(PixelFormat format)
{
    for (const auto &[pixels, image] : formats) {
        if (pixels == format)
            return image;
    }
    return QImage::Format_Invalid;
}

PixelFormat pixelFormatOf(QImage::Format format)
{
    for (const auto &[pixels, image] : formats) {
        if (image == format)
            return pixels;
    }
    // The enumerators start at 1, so isPixelFormat() tells this result from a layout.
    return PixelFormat(0);
}
