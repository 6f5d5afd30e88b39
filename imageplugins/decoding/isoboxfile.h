#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// An ISO base media file (HEIF, AVIF) held in memory, its boxes read in place. The file's
// bytes must outlive the object.
class IsoBoxFile
{
public:
    struct Box
    {
        uint32_t type = 0;
        size_t body = 0; // first byte after the header
        size_t end = 0;
    };

    explicit IsoBoxFile(const QByteArray &file);

    // Big-endian unsigned of 0 to 8 bytes at at, advancing at; false past end or the file's end.
    bool number(size_t &at, size_t end, int bytes, uint64_t *value) const;
    // The box that starts at at and lies within end (a size of 0 reaching to end); false for
    // one that does not fit.
    bool readBox(size_t at, size_t end, Box *box) const;

protected:
    const uint8_t *m_data;
    size_t m_size;
};
