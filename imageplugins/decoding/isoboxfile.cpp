/*
 * Reads big-endian numbers and box headers from bytes it points into without copying, so they must
 * outlive the object.
 */
#include "isoboxfile.h"

IsoBoxFile::IsoBoxFile(const QByteArray &file)
    : m_data(reinterpret_cast<const uint8_t *>(file.constData())), m_size(size_t(file.size()))
{
}

bool IsoBoxFile::number(size_t &at, size_t end, int bytes, uint64_t *value) const
{
    // Subtracting once at <= end is known can't wrap, as at + bytes could.
    if (bytes < 0 || bytes > 8 || end > m_size || at > end || end - at < size_t(bytes))
        return false;
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | m_data[at + size_t(i)];
    at += size_t(bytes);
    *value = v;
    return true;
}

bool IsoBoxFile::readBox(size_t at, size_t end, Box *box) const
{
    const size_t start = at;
    uint64_t size = 0;
    uint64_t type = 0;
    if (!number(at, end, 4, &size) || !number(at, end, 4, &type))
        return false;
    if (size == 1 && !number(at, end, 8, &size))
        return false;
    if (size == 0)
        size = end - start;
    // The size counts the header: after a plain 8-byte header, 7 is refused and 8 gives an empty
    // body.
    if (size < at - start || size > end - start)
        return false;
    box->type = uint32_t(type);
    box->body = at;
    box->end = start + size_t(size);
    return true;
}
