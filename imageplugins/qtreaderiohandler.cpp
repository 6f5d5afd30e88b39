#include "qtreaderiohandler.h"

#include "qtimagepluginfiles.h"
#include "qtreaderdecoding.h"

#include <QIODevice>
#include <QImageIOPlugin>
#include <QPluginLoader>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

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
    case Codec::Bmp:
        return &startsLike<Codec::Bmp>;
    default:
        return &startsLike<Codec::Other>;
    }
}

constexpr std::array<std::pair<const char *, Codec>, 7> names{{{"jpg", Codec::Jpeg},
                                                               {"jpeg", Codec::Jpeg},
                                                               {"png", Codec::Png},
                                                               {"tif", Codec::Tiff},
                                                               {"tiff", Codec::Tiff},
                                                               {"webp", Codec::Webp},
                                                               {"bmp", Codec::Bmp}}};

// Qt's image plug-ins in the folders it looks in, but for those of the five formats and the
// program's own: loaded apart from Qt's list of plug-ins, whose lock is held while a plug-in is
// asked about a device.
const std::vector<QImageIOPlugin *> &otherQtPlugins()
{
    static const std::vector<QImageIOPlugin *> plugins = [] {
        std::vector<QImageIOPlugin *> found;
        for (const qtimagepluginfiles::PluginFile &file : qtimagepluginfiles::found()) {
            const bool ours = std::any_of(names.begin(), names.end(), [&](const auto &named) {
                return file.keys.contains(QLatin1String(named.first));
            });
            if (ours)
                continue;
            if (auto *plugin = qobject_cast<QImageIOPlugin *>(QPluginLoader(file.path).instance()))
                found.push_back(plugin);
        }
        return found;
    }();
    return plugins;
}

// Whether one of Qt's other readers takes the device's contents for its format, as Qt finds
// the format of a file named for another: its plug-ins' look at the header, and the built-in
// readers' signatures (PPM, XPM, XBM).
bool knownToQt(QIODevice *device, const QByteArray &head)
{
    if (head.size() >= 2 && head[0] == 'P' && head[1] >= '1' && head[1] <= '6')
        return true;
    if (head.contains("/* XPM") || (head.startsWith("#define") && head.contains("_width")))
        return true;
    const qint64 position = device->pos();
    bool known = false;
    for (QImageIOPlugin *plugin : otherQtPlugins()) {
        known = (plugin->capabilities(device, QByteArray()) & QImageIOPlugin::CanRead) != 0;
        device->seek(position);
        if (known)
            break;
    }
    return known;
}

} // namespace

QtReaderIOHandler::QtReaderIOHandler(ImageDecoding::Codec codec)
    : WorkerImageHandler(codec, QtReaderDecoding::formatName(codec), contentTestOf(codec),
                         Judging::ContentOnly)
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
    if (!device || !device->isReadable())
        return false;
    // As much of the file as the content tests of HEIF, AVIF and RAW files look at.
    const QByteArray head = device->peek(256);
    if (QtReaderDecoding::namedCodecOf(head, codec))
        return true;
    // A HEIF, AVIF or camera RAW file is left to its own plug-in, and one no reader of Qt's
    // knows is no image.
    if (!QtReaderDecoding::startsLike(Codec::Other, head) || device->isSequential() ||
        !knownToQt(device, head))
        return false;
    *codec = Codec::Other;
    return true;
}
