#include "imagedecoding.h"

#include "avifdecoding.h"
#include "heifdecoding.h"

PixelFormat ImageDecoding::Properties::format() const
{
    return !hasAlpha       ? PixelFormat::Rgb888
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
    }
    return nullptr;
}

ImageDecoding::~ImageDecoding() = default;

bool ImageDecoding::refuse(const QString &why)
{
    if (m_reason.isEmpty())
        m_reason = why;
    return false;
}

void ImageDecoding::forgetReason()
{
    m_reason.clear();
}
