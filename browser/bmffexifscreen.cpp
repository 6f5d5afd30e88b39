#include "bmffexifscreen.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

namespace {

using Limits = BmffExifScreen::Limits;

constexpr uint32_t fourCc(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 |
           uint32_t(uint8_t(code[2])) << 8 | uint8_t(code[3]);
}

uint32_t bigEndian(const QByteArray &bytes, qint64 at, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i)
        value = value << 8 | uint8_t(bytes[int(at) + i]);
    return value;
}

// Exiv2's "unknown" item id, which it never stores a location for.
constexpr uint32_t unknownId = 0xffff;

// The walk of Exiv2 0.27.6's BmffImage::boxHandler over one file, with what it would cost.
// Each step returns false to refuse the file.
class Walk
{
public:
    explicit Walk(QFile &file) : m_file(file), m_size(file.size()) {}

    bool run() { return children(0, m_size, 0, -1); }

private:
    // Boxes from at to end at this level, at most count of them (all for -1); each must
    // fit, and an iinf box's count must be met, or Exiv2 throws.
    bool children(qint64 at, qint64 end, int level, qint64 count)
    {
        while (at < end && count != 0) {
            if (!box(at, end, level, &at))
                return false;
            if (count > 0)
                --count;
        }
        return count <= 0;
    }

    // Through a window of the file: the walk reads many small pieces close to each other.
    bool read(qint64 at, qint64 bytes, QByteArray *out)
    {
        const qint64 windowEnd = m_windowAt + qint64(m_window.size());
        if (at < m_windowAt || at + bytes > windowEnd) {
            if (!m_file.seek(at))
                return false;
            m_windowAt = at;
            m_window = m_file.read(std::max(bytes, windowBytes));
            if (qint64(m_window.size()) < bytes)
                return false;
        }
        *out = m_window.mid(int(at - m_windowAt), int(bytes));
        return true;
    }

    static bool charge(qint64 &used, qint64 bytes, qint64 limit)
    {
        used += bytes;
        return used <= limit;
    }

    bool box(qint64 at, qint64 end, int level, qint64 *next)
    {
        QByteArray header;
        if (end - at < 8 || !read(at, 8, &header))
            return false;
        qint64 headerSize = 8;
        quint64 size = bigEndian(header, 0, 4);
        const uint32_t type = bigEndian(header, 4, 4);
        if (size == 1) {
            QByteArray large;
            if (end - at < 16 || !read(at + 8, 8, &large))
                return false;
            size = quint64(bigEndian(large, 0, 4)) << 32 | bigEndian(large, 4, 4);
            headerSize = 16;
        }
        if (size < quint64(headerSize) || size > quint64(end - at))
            return false;
        if (++m_boxes > Limits::boxes || level >= Limits::levels)
            return false;
        const qint64 body = at + headerSize;
        const qint64 bodySize = qint64(size) - headerSize;
        *next = at + qint64(size);
        // The picture data, which Exiv2 skips.
        if (type == fourCc("mdat"))
            return true;
        if (!charge(m_buffered, bodySize, Limits::bufferedBytes))
            return false;
        const bool full = type == fourCc("meta") || type == fourCc("iinf") || type == fourCc("iloc") ||
                          type == fourCc("THMB") || type == fourCc("PRVW");
        if (full && bodySize < 4)
            return false;

        switch (type) {
        case fourCc("moov"):
        case fourCc("iprp"):
        case fourCc("ipco"):
            return children(body, *next, level + 1, -1);
        case fourCc("meta"):
            return children(body + 4, *next, level + 1, -1) && metaEnd();
        case fourCc("iinf"): {
            // A 16-bit count whatever the version.
            QByteArray count;
            return bodySize >= 6 && read(body + 4, 2, &count) &&
                   children(body + 6, *next, level + 1, bigEndian(count, 0, 2));
        }
        case fourCc("infe"):
            return itemInfo(body, bodySize);
        case fourCc("iloc"):
            return itemLocations(body, bodySize, qint64(size));
        case fourCc("uuid"):
            return uuid(body, bodySize, qint64(size), level);
        case fourCc("CMT1"):
        case fourCc("CMT2"):
        case fourCc("CMT3"):
        case fourCc("CMT4"):
            // Exiv2 takes the box's size less eight bytes from the body's start.
            return size <= 8 || charge(m_tiff, qint64(size) - 8, Limits::tiffBytes);
        case fourCc("Exif"):
            return charge(m_tiff, bodySize, Limits::tiffBytes);
        case fourCc("xml "):
            return charge(m_xmp, bodySize, Limits::xmpBytes);
        default:
            return true;
        }
    }

    // An item's id, and its type and name as one NUL-terminated text, which Exiv2 searches.
    bool itemInfo(qint64 body, qint64 bodySize)
    {
        QByteArray info;
        if (bodySize < 8 || !read(body, bodySize, &info))
            return false;
        const int text = info.indexOf('\0', 8);
        if (text < 0)
            return false;
        const QByteArray name = info.mid(8, text - 8);
        const uint32_t id = bigEndian(info, 4, 2);
        if (name.contains("Exif"))
            m_exifId = id;
        else if (name.contains("mime"))
            m_xmpId = id;
        return true;
    }

    // Exiv2 reads entries of 32-bit offsets and lengths that all take the same bytes, and
    // takes an entry's offset and length from where they lie for one extent.
    bool itemLocations(qint64 body, qint64 bodySize, qint64 boxSize)
    {
        QByteArray data;
        if (bodySize < 6 || !read(body, 6, &data))
            return false;
        const int version = uint8_t(data[0]);
        const int sizes = uint8_t(data[4]);
        const int countBytes = version < 2 ? 2 : 4;
        qint64 at = 6;
        if (bodySize - at < countBytes || !read(body, at + countBytes, &data))
            return false;
        const qint64 count = bigEndian(data, at, countBytes);
        at += countBytes;
        if (count == 0 || count >= boxSize / 14 || sizes != 0x44 || (boxSize - 16) % count != 0)
            return true;
        m_entries += count;
        if (m_entries > Limits::locations || !read(body, bodySize, &data))
            return false;
        const qint64 step = (boxSize - 16) / count;
        const int idBytes = version > 2 ? 4 : 2;
        for (qint64 i = 0; i < count; ++i) {
            const qint64 entry = at + i * step;
            if (bodySize - entry < idBytes || bodySize - entry < step)
                return false;
            const uint32_t id = bigEndian(data, entry, idBytes);
            const uint32_t offset = step == 14 || step == 16 ? bigEndian(data, entry + step - 8, 4)
                                    : step == 18             ? bigEndian(data, entry + 4, 4)
                                                             : 0;
            const uint32_t length = bigEndian(data, entry + step - 4, 4);
            if (offset != 0 && length != 0 && id != unknownId)
                m_locations[id] = {offset, length};
        }
        return true;
    }

    bool uuid(qint64 body, qint64 bodySize, qint64 boxSize, int level)
    {
        QByteArray id;
        if (bodySize < 16 || !read(body, 16, &id))
            return false;
        static const QByteArray canon("\x85\xc0\xb6\x87\x82\x0f\x11\xe0\x81\x11\xf4\xce\x46\x2b\x6a\x48", 16);
        static const QByteArray canonPreview(
            "\xea\xf4\x2b\x5e\x1c\x98\x4b\x88\xb9\xfb\xb7\xdc\x40\x6e\x4d\x16", 16);
        static const QByteArray xmp("\xbe\x7a\xcf\xcb\x97\xa9\x42\xe8\x9c\x71\x99\x94\x91\xe3\xaf\xac", 16);
        if (id == canon)
            return children(body + 16, body + bodySize, level + 1, -1);
        if (id == canonPreview)
            return bodySize >= 24 && children(body + 24, body + bodySize, level + 1, -1);
        // Exiv2 hands on the box's whole size from the body's 17th byte.
        if (id == xmp)
            return charge(m_xmp, boxSize, Limits::xmpBytes);
        return true;
    }

    // The Exif and XMP items of the item ids named so far, with the locations of this meta
    // box, go to their parsers; Exiv2 throws on one that lies outside the file.
    bool metaEnd()
    {
        const auto parsed = [&](uint32_t id, qint64 &used, qint64 limit) {
            const auto found = m_locations.find(id);
            if (found == m_locations.end())
                return true;
            const qint64 offset = found->second.first;
            const qint64 length = found->second.second;
            return offset <= m_size && length <= m_size - offset && charge(used, length, limit);
        };
        if (!parsed(m_exifId, m_tiff, Limits::tiffBytes) || !parsed(m_xmpId, m_xmp, Limits::xmpBytes))
            return false;
        m_locations.clear();
        return true;
    }

    static constexpr qint64 windowBytes = 64 * 1024;

    QFile &m_file;
    QByteArray m_window;
    qint64 m_windowAt = 0;
    const qint64 m_size;
    int m_boxes = 0;
    qint64 m_entries = 0;
    qint64 m_buffered = 0;
    qint64 m_tiff = 0;
    qint64 m_xmp = 0;
    // Exiv2 keeps the ids from one meta box to the next, and the locations until the end of
    // a meta box.
    uint32_t m_exifId = unknownId;
    uint32_t m_xmpId = unknownId;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> m_locations;
};

} // namespace

bool BmffExifScreen::admits(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return true;
    // Exiv2 takes a file for its BMFF reader by an ftyp box first (but no QuickTime movie)
    // or a JPEG XL signature box.
    const QByteArray head = file.read(12);
    if (head.size() < 12)
        return true;
    const QByteArray type = head.mid(4, 4);
    if (!(type == "ftyp" && head.mid(8, 4) != "qt  ") && type != "JXL ")
        return true;
    return Walk(file).run();
}
