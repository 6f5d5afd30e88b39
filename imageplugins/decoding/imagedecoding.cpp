/*
 * Chooses the decoder for a codec and keeps what the decoders share: the pixel format worked out
 * from their properties, and the reason a step failed.
 */
#include "imagedecoding.h"

#include "avifdecoding.h"
#include "heifdecoding.h"
#include "qtreaderdecoding.h"
#include "rawdecoding.h"

PixelFormat ImageDecoding::Properties::format() const
{
    // A layout the reader named wins over the flags; premultiplied counts only with alpha, rgb32
    // only without.
    if (isPixelFormat(int(readerFormat)))
        return readerFormat;
    return !hasAlpha       ? (rgb32 ? PixelFormat::Rgb32 : PixelFormat::Rgb888)
           : premultiplied ? PixelFormat::Rgba8888Premultiplied
                           : PixelFormat::Rgba8888;
}

std::unique_ptr<ImageDecoding> ImageDecoding::create(Codec codec, const QByteArray &file)
{
    switch (codec) {
    case Codec::Heif:
        return std::make_unique<HeifDecoding>(file);
    case Codec::Avif:
        return std::make_unique<AvifDecoding>(file);
    case Codec::Raw:
        return std::make_unique<RawDecoding>(file);
    case Codec::Jpeg:
    case Codec::Png:
    case Codec::Tiff:
    case Codec::Webp:
    case Codec::Bmp:
    case Codec::Other:
        return std::make_unique<QtReaderDecoding>(codec, file);
    }
    return nullptr;
}

ImageDecoding::~ImageDecoding() = default;

bool ImageDecoding::refuse(const QString &why)
{
    // The first reason stays, so a caller refusing in turn doesn't hide it, until forgetReason()
    // clears it.
    if (m_reason.isEmpty())
        m_reason = why;
    return false;
}

void ImageDecoding::forgetReason()
{
    m_reason.clear();
}
