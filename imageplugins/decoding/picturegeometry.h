#pragma once

#include "pixelbuffer.h"

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <utility>
#include <vector>

// Where each pixel of a delivered picture lies in a decoded one: a rectangle of the decoded
// picture, turned by a multiple of 90 degrees and mirrored. It is what libheif 1.15 makes of
// a decoded item with the item's irot, imir and clap properties, which it applies one after
// another to every plane of the whole picture; here the delivered picture is written from the
// decoded planes in one pass, which turns, mirrors and crops as it interleaves.
class PictureGeometry
{
public:
    // One of an item's properties: its type and the bytes after its box header.
    using Property = std::pair<uint32_t, QByteArray>;
    // The types libheif applies while decoding: irot, imir and clap.
    static const std::vector<uint32_t> &propertyTypes();

    // Invalid.
    PictureGeometry() = default;
    // The whole decoded picture as it is.
    explicit PictureGeometry(QSize decoded);

    // The geometry libheif 1.15 gives a decoded picture of size decoded with these properties,
    // applied in their order: irot turns counter-clockwise by (its first byte & 3) quarter
    // turns; imir reverses the columns when its first byte is odd, the rows otherwise; clap
    // crops to its clean aperture, rounded as libheif rounds it and clamped to the picture.
    // Invalid where libheif refuses the picture (an empty aperture, a property it cannot read)
    // and where its 32-bit arithmetic of the aperture would overflow, which leaves its result
    // undefined (an honest aperture is stated in whole or half pixels of a picture of at most
    // 65536 pixels a side and stays far from it).
    static PictureGeometry following(QSize decoded, const std::vector<Property> &properties);
    // The same for a picture decoded larger than the stated size its item gives it: its top
    // left corner of that size, then the properties. A stated size larger than the decoded
    // picture along a side is not followed.
    static PictureGeometry following(QSize decoded, QSize stated, const std::vector<Property> &properties);

    // This geometry followed by a crop to rect of its delivered picture (clamped to it), a
    // turn counter-clockwise by quarter turns, or a mirror reversing the columns (axis 1) or
    // the rows (axis 0); invalid for an empty crop.
    PictureGeometry cropped(QRect rect) const;
    PictureGeometry turned(int quarterTurns) const;
    PictureGeometry mirrored(int axis) const;

    bool isValid() const { return !m_size.isEmpty(); }
    bool isIdentity() const;
    // The delivered picture's size, and the rectangle of the decoded picture it shows.
    QSize size() const { return m_size; }
    QRect sourceRect() const;
    // Whether the delivered rows are columns of the decoded picture.
    bool transposes() const { return m_a == 0; }
    QPoint sourceOf(QPoint delivered) const;

    // The samples of channel c of 8-bit pixel (x, y) of the decoded picture lie at
    // data[c] + y * stride[c] + x * step: three planes (step 1), or interleaved (step 3 or 4);
    // count channels, three (red, green, blue) or four.
    struct Channels
    {
        const uint8_t *data[4] = {};
        qsizetype stride[4] = {};
        int step = 1;
        int count = 3;
    };
    // The channels of an interleaved picture, one for each of its bytes a pixel.
    static Channels channelsOf(const PixelBuffer &picture);

    // The delivered picture, channel c written to byte c of each pixel: RGB888 for three
    // channels, format (of four bytes a pixel) for four. Written on up to threads threads when
    // it is large; null when memory runs out.
    PixelBuffer delivered(const Channels &channels, int threads, const PixelBuffer::Allocator &allocator,
                          PixelFormat format = PixelFormat::Rgb888) const;
    // picture (of the decoded size) delivered in its own format.
    PixelBuffer transformed(const PixelBuffer &picture, int threads, const PixelBuffer::Allocator &allocator) const;

    // The delivered picture brought to size (an RGB888 picture) as shrunkPicture brings it
    // from the delivered picture, within a level or two for a turned one: the rectangle is
    // shrunk a band of decoded rows at a time, straight from planes (step 1) or RGB samples
    // (step 3), and the small picture turned. Only for a shrink Qt does by averaging
    // (shrinksByAveraging); null otherwise, or when memory runs out.
    PixelBuffer shrunk(const Channels &channels, QSize size, int threads, const PixelBuffer::Allocator &allocator) const;

private:
    PictureGeometry substituted(int p, int q, int r, int s, int t, int u, QSize size) const;

    // Delivered pixel (x, y) is decoded pixel (a x + b y + c, d x + e y + f).
    QSize m_size;
    int m_a = 1;
    int m_b = 0;
    int m_c = 0;
    int m_d = 0;
    int m_e = 1;
    int m_f = 0;
};
