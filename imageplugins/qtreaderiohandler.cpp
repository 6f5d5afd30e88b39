#include "qtreaderiohandler.h"

#include "qtreaderdecoding.h"

#include <QIODevice>

#include <array>
#include <utility>

namespace {

using Codec = ImageDecoding::Codec;

template <Codec codec> bool startsLike(const QByteArray &head)
{
    return QtReaderDecoding::startsLike(codec, head);
}

bool (*contentTestOf(Codec codec))(const QByteArray &)
{
    switch (codec) {
    case Codec::Jpeg:
        return &startsLike<Codec::Jpeg>;
    case Codec::Png:
        return &startsLike<Codec::Png>;
    case Codec::Tiff:
        return &startsLike<Codec::Tiff>;
    case Codec::Webp:
        return &startsLike<Codec::Webp>;
    default:
        return &startsLike<Codec::Bmp>;
    }
}

constexpr std::array<std::pair<const char *, Codec>, 7> names{{{"jpg", Codec::Jpeg},
                                                               {"jpeg", Codec::Jpeg},
                                                               {"png", Codec::Png},
                                                               {"tif", Codec::Tiff},
                                                               {"tiff", Codec::Tiff},
                                                               {"webp", Codec::Webp},
                                                               {"bmp", Codec::Bmp}}};

} // namespace

QtReaderIOHandler::QtReaderIOHandler(ImageDecoding::Codec codec)
    : WorkerImageHandler(codec, QtReaderDecoding::formatName(codec), contentTestOf(codec), Judging::ContentOnly)
{}

bool QtReaderIOHandler::codecOf(const QByteArray &format, QIODevice *device, ImageDecoding::Codec *codec)
{
    if (!format.isEmpty() && !device) {
        for (const auto &[name, named] : names) {
            if (format == name) {
                *codec = named;
                return true;
            }
        }
        return false;
    }
    if (device && device->isReadable()) {
        const QByteArray head = device->peek(16);
        for (const Codec candidate : {Codec::Jpeg, Codec::Png, Codec::Tiff, Codec::Webp, Codec::Bmp}) {
            if (QtReaderDecoding::startsLike(candidate, head)) {
                *codec = candidate;
                return true;
            }
        }
    }
    return !format.isEmpty() && codecOf(format, nullptr, codec);
}
