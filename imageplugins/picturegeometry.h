#pragma once

#include <QByteArray>
#include <QImage>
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

    bool isValid() const { return !m_size.isEmpty(); }
    bool isIdentity() const;
    // The delivered picture's size, and the rectangle of the decoded picture it shows.
    QSize size() const { return m_size; }
    QRect sourceRect() const;
    // Whether the delivered rows are columns of the decoded picture.
    bool transposes() const { return m_a == 0; }
    QPoint sourceOf(QPoint delivered) const;

    // The red, green and blue samples of 8-bit pixel (x, y) of the decoded picture lie at
    // data[c] + y * stride[c] + x * step: three planes (step 1) or interleaved (step 3 or 4).
    struct Channels
    {
        const uint8_t *data[3] = {};
        qsizetype stride[3] = {};
        int step = 1;
    };

    // The delivered picture as RGB888, written on up to threads threads when it is large;
    // null when memory runs out.
    QImage delivered(const Channels &channels, int threads) const;

    // The delivered picture brought to size (an RGB888 picture) as shrunkPicture brings it
    // from the delivered picture, within a level or two for a turned one: the rectangle is
    // shrunk a band of decoded rows at a time, straight from planes (step 1) or RGB samples
    // (step 3), and the small picture turned. Only for a shrink Qt does by averaging
    // (shrinksByAveraging); null otherwise, or when memory runs out.
    QImage shrunk(const Channels &channels, QSize size, int threads) const;

private:
    // Delivered pixel (x, y) is decoded pixel (a x + b y + c, d x + e y + f).
    QSize m_size;
    int m_a = 1;
    int m_b = 0;
    int m_c = 0;
    int m_d = 0;
    int m_e = 1;
    int m_f = 0;
};
