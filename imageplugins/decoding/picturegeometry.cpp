#include "picturegeometry.h"

#include "pictureshrink.h"
#include "smoothscale.h"

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <thread>

namespace {

constexpr uint32_t fourcc(const char (&text)[5])
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

constexpr uint32_t irotType = fourcc("irot");
constexpr uint32_t imirType = fourcc("imir");
constexpr uint32_t clapType = fourcc("clap");

// libheif's Fraction, held in 64 bits: every step fails where libheif's 32-bit result would
// overflow or divide by zero. libheif halves both terms until each is within 0x10000
// (MAX_FRACTION_VALUE), truncating towards zero.
struct Fraction
{
    int64_t n = 0;
    int64_t d = 1;
};

constexpr int64_t maxFractionTerm = 0x10000;

bool fits(int64_t value)
{
    return value >= INT32_MIN && value <= INT32_MAX;
}

bool fraction(int64_t n, int64_t d, Fraction *out)
{
    if (!fits(n) || !fits(d))
        return false;
    while (d > maxFractionTerm || d < -maxFractionTerm) {
        n /= 2;
        d /= 2;
    }
    while (n > maxFractionTerm || n < -maxFractionTerm) {
        n /= 2;
        d /= 2;
    }
    *out = {n, d};
    return true;
}

bool sum(const Fraction &a, const Fraction &b, int sign, Fraction *out)
{
    if (a.d == b.d)
        return fraction(a.n + sign * b.n, a.d, out);
    const int64_t left = a.n * b.d;
    const int64_t right = b.n * a.d;
    const int64_t d = a.d * b.d;
    return fits(left) && fits(right) && fits(d) && fraction(left + sign * right, d, out);
}

bool plusInteger(const Fraction &a, int64_t v, Fraction *out)
{
    const int64_t scaled = v * a.d;
    return fits(scaled) && fraction(a.n + scaled, a.d, out);
}

bool halved(const Fraction &a, Fraction *out)
{
    return fraction(a.n, a.d * 2, out);
}

bool roundedDown(const Fraction &a, int64_t *out)
{
    if (a.d == 0)
        return false;
    *out = a.n / a.d;
    return true;
}

bool rounded(const Fraction &a, int64_t *out)
{
    if (a.d == 0 || !fits(a.n + a.d / 2))
        return false;
    *out = (a.n + a.d / 2) / a.d;
    return true;
}

uint32_t bigEndian(const QByteArray &bytes, int at)
{
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

// The inclusive columns [*first, *last] (or rows) of a picture side long that a clean
// aperture of this extent and offset keeps, as libheif's left_rounded and right_rounded
// (for columns, which round the first down) or top_rounded and bottom_rounded (for rows,
// which round it to nearest) compute them.
bool apertureSpan(const Fraction &extent, const Fraction &offset, int64_t side, bool columns, int64_t *first,
                  int64_t *last)
{
    Fraction middle;
    Fraction centre;
    Fraction less;
    Fraction halfLess;
    Fraction start;
    if (!fraction(side - 1, 2, &middle) || !sum(offset, middle, 1, &centre) ||
        !plusInteger(extent, -1, &less) || !halved(less, &halfLess) || !sum(centre, halfLess, -1, &start))
        return false;
    if (!(columns ? roundedDown(start, first) : rounded(start, first)))
        return false;
    Fraction end;
    return plusInteger(less, *first, &end) && rounded(end, last);
}

// Pixels from which a picture is worth threads of its own.
constexpr qint64 threadedPixels = qint64(1) << 20;

// Runs work(first, end) over bands of rows [0, rows), on up to threads threads.
template <typename Work> void forRowBands(int rows, int threads, const Work &work)
{
    const int bands = std::max(1, std::min(threads, rows));
    const auto band = [&](int i) {
        work(int(qint64(rows) * i / bands), int(qint64(rows) * (i + 1) / bands));
    };
    std::vector<std::thread> helpers;
    int started = 1;
    try {
        helpers.reserve(size_t(bands - 1));
        for (; started < bands; ++started)
            helpers.emplace_back(band, started);
    } catch (...) {
        // The bands no thread took are run here.
    }
    for (int i = started; i < bands; ++i)
        band(i);
    band(0);
    for (std::thread &helper : helpers)
        helper.join();
}

// Delivered pixels written at a time when the rows are decoded columns: a square whose
// decoded rows, for three planes, stay within the first-level cache.
constexpr int tileSide = 64;

// Rows of the decoded rectangle a scaled read converts to 32 bits at a time, as
// shrunkPicture does (pictureshrink.cpp), so that the two give the same pixels.
constexpr int shrinkBandRows = 64;

} // namespace

const std::vector<uint32_t> &PictureGeometry::propertyTypes()
{
    static const std::vector<uint32_t> types{irotType, imirType, clapType};
    return types;
}

PictureGeometry::PictureGeometry(QSize decoded) : m_size(decoded.isEmpty() ? QSize() : decoded) {}

PictureGeometry PictureGeometry::substituted(int p, int q, int r, int s, int t, int u, QSize size) const
{
    // Delivered (x, y) taken from the picture so far at (p x + q y + r, s x + t y + u).
    PictureGeometry g = *this;
    g.m_a = m_a * p + m_b * s;
    g.m_b = m_a * q + m_b * t;
    g.m_c = m_a * r + m_b * u + m_c;
    g.m_d = m_d * p + m_e * s;
    g.m_e = m_d * q + m_e * t;
    g.m_f = m_d * r + m_e * u + m_f;
    g.m_size = size;
    return g;
}

PictureGeometry PictureGeometry::turned(int quarterTurns) const
{
    if (!isValid())
        return *this;
    const int w = m_size.width();
    const int h = m_size.height();
    switch (quarterTurns & 3) {
    case 1: // (x, y) from (w - 1 - y, x)
        return substituted(0, -1, w - 1, 1, 0, 0, m_size.transposed());
    case 2:
        return substituted(-1, 0, w - 1, 0, -1, h - 1, m_size);
    case 3: // (x, y) from (y, h - 1 - x)
        return substituted(0, 1, 0, -1, 0, h - 1, m_size.transposed());
    default:
        return *this;
    }
}

PictureGeometry PictureGeometry::mirrored(int axis) const
{
    if (!isValid())
        return *this;
    if (axis & 1)
        return substituted(-1, 0, m_size.width() - 1, 0, 1, 0, m_size);
    return substituted(1, 0, 0, 0, -1, m_size.height() - 1, m_size);
}

PictureGeometry PictureGeometry::cropped(QRect rect) const
{
    const QRect kept = rect & QRect(QPoint(0, 0), m_size);
    if (!isValid() || kept.isEmpty())
        return PictureGeometry();
    return substituted(1, 0, kept.x(), 0, 1, kept.y(), kept.size());
}

PictureGeometry PictureGeometry::following(QSize decoded, const std::vector<Property> &properties)
{
    return following(decoded, decoded, properties);
}

PictureGeometry PictureGeometry::following(QSize decoded, QSize stated, const std::vector<Property> &properties)
{
    PictureGeometry g(decoded);
    if (!stated.isEmpty() && stated != decoded && stated.width() <= decoded.width() &&
        stated.height() <= decoded.height())
        g = g.cropped(QRect(QPoint(0, 0), stated));
    for (const Property &property : properties) {
        if (!g.isValid())
            break;
        const QByteArray &body = property.second;
        const int w = g.m_size.width();
        const int h = g.m_size.height();
        if (property.first == irotType) {
            if (body.isEmpty())
                return PictureGeometry();
            g = g.turned(uint8_t(body[0]) & 3);
        } else if (property.first == imirType) {
            if (body.isEmpty())
                return PictureGeometry();
            g = g.mirrored(uint8_t(body[0]) & 1);
        } else if (property.first == clapType) {
            if (body.size() < 32)
                return PictureGeometry();
            uint32_t v[8];
            for (int i = 0; i < 8; ++i)
                v[i] = bigEndian(body, 4 * i);
            // libheif refuses sizes and denominators above INT32_MAX; the offsets are signed.
            for (const int i : {0, 1, 2, 3, 5, 7}) {
                if (v[i] > uint32_t(INT32_MAX))
                    return PictureGeometry();
            }
            Fraction width;
            Fraction height;
            Fraction left;
            Fraction top;
            if (!fraction(v[0], v[1], &width) || !fraction(v[2], v[3], &height) ||
                !fraction(int32_t(v[4]), v[5], &left) || !fraction(int32_t(v[6]), v[7], &top) ||
                width.d == 0 || height.d == 0 || left.d == 0 || top.d == 0)
                return PictureGeometry();
            int64_t x0 = 0;
            int64_t x1 = 0;
            int64_t y0 = 0;
            int64_t y1 = 0;
            if (!apertureSpan(width, left, w, true, &x0, &x1) ||
                !apertureSpan(height, top, h, false, &y0, &y1))
                return PictureGeometry();
            x0 = std::max<int64_t>(x0, 0);
            y0 = std::max<int64_t>(y0, 0);
            x1 = std::min<int64_t>(x1, w - 1);
            y1 = std::min<int64_t>(y1, h - 1);
            if (x0 > x1 || y0 > y1)
                return PictureGeometry();
            g = g.cropped(QRect(QPoint(int(x0), int(y0)), QPoint(int(x1), int(y1))));
        }
    }
    // Every corner within the decoded picture, so that no pass reads outside it.
    if (g.isValid()) {
        const QRect inside(QPoint(0, 0), decoded);
        const QRect source = g.sourceRect();
        if (!inside.contains(source))
            return PictureGeometry();
    }
    return g;
}

bool PictureGeometry::isIdentity() const
{
    return m_a == 1 && m_b == 0 && m_c == 0 && m_d == 0 && m_e == 1 && m_f == 0;
}

QPoint PictureGeometry::sourceOf(QPoint delivered) const
{
    return QPoint(m_a * delivered.x() + m_b * delivered.y() + m_c,
                  m_d * delivered.x() + m_e * delivered.y() + m_f);
}

QRect PictureGeometry::sourceRect() const
{
    if (!isValid())
        return QRect();
    const QPoint first = sourceOf(QPoint(0, 0));
    const QPoint last = sourceOf(QPoint(m_size.width() - 1, m_size.height() - 1));
    return QRect(QPoint(std::min(first.x(), last.x()), std::min(first.y(), last.y())),
                 QPoint(std::max(first.x(), last.x()), std::max(first.y(), last.y())));
}

PictureGeometry::Channels PictureGeometry::channelsOf(const PixelBuffer &picture)
{
    Channels channels;
    channels.count = bytesPerPixel(picture.format());
    channels.step = channels.count;
    for (int c = 0; c < channels.count; ++c) {
        channels.data[c] = picture.constBits() + c;
        channels.stride[c] = picture.stride();
    }
    return channels;
}

namespace {

// Writes the delivered rows [first, end) of picture from channels, count of them (3 or 4).
template <int count>
void deliverRows(const PictureGeometry &g, const PictureGeometry::Channels &channels, PixelBuffer &picture,
                 int first, int end)
{
    const int width = g.size().width();
    const qsizetype step = channels.step;
    // The address of decoded pixel p in channel c, and how far the next delivered pixel along
    // a row lies from it.
    const auto at = [&](int c, QPoint p) {
        return channels.data[c] + qsizetype(p.y()) * channels.stride[c] + qsizetype(p.x()) * step;
    };
    const QPoint origin = g.sourceOf(QPoint(0, 0));
    const QPoint right = g.sourceOf(QPoint(1, 0)) - origin;
    qsizetype along[count];
    for (int c = 0; c < count; ++c)
        along[c] = qsizetype(right.x()) * step + qsizetype(right.y()) * channels.stride[c];
    const auto span = [&](int y, int from, int to) {
        const uint8_t *in[count];
        for (int c = 0; c < count; ++c)
            in[c] = at(c, g.sourceOf(QPoint(from, y)));
        uint8_t *out = picture.scanLine(y) + count * from;
        // The pointers step on only while a pixel is left, so that they never leave the picture.
        for (int x = from;;) {
            for (int c = 0; c < count; ++c)
                out[c] = *in[c];
            if (++x >= to)
                break;
            out += count;
            for (int c = 0; c < count; ++c)
                in[c] += along[c];
        }
    };
    const bool forwardPlanes = count == 3 && right == QPoint(1, 0) && step == 1;
    if (!g.transposes()) {
        for (int y = first; y < end; ++y) {
            if (forwardPlanes) {
                const QPoint p = g.sourceOf(QPoint(0, y));
                libyuv::MergeRGBPlane(at(0, p), 0, at(1, p), 0, at(2, p), 0, picture.scanLine(y), 0, width, 1);
            } else if (right == QPoint(1, 0) && step == count && channels.data[0] + (count - 1) ==
                                                                     channels.data[count - 1]) {
                // Rows kept as they lie: a copy.
                std::memcpy(picture.scanLine(y), at(0, g.sourceOf(QPoint(0, y))), size_t(width) * count);
            } else {
                span(y, 0, width);
            }
        }
        return;
    }
    for (int top = first; top < end; top += tileSide) {
        const int bottom = std::min(top + tileSide, end);
        for (int left = 0; left < width; left += tileSide) {
            const int last = std::min(left + tileSide, width);
            for (int y = top; y < bottom; ++y)
                span(y, left, last);
        }
    }
}

} // namespace

PixelBuffer PictureGeometry::delivered(const Channels &channels, int threads, const PixelBuffer::Allocator &allocator,
                                       PixelFormat format) const
{
    if (!isValid() || (channels.count != 3 && channels.count != 4) ||
        bytesPerPixel(channels.count == 3 ? PixelFormat::Rgb888 : format) != channels.count)
        return PixelBuffer();
    PixelBuffer picture(m_size, channels.count == 3 ? PixelFormat::Rgb888 : format, allocator);
    if (picture.isNull())
        return picture;
    const auto rows = [&](int first, int end) {
        if (channels.count == 3)
            deliverRows<3>(*this, channels, picture, first, end);
        else
            deliverRows<4>(*this, channels, picture, first, end);
    };
    const bool large = qint64(m_size.width()) * m_size.height() >= threadedPixels;
    forRowBands(m_size.height(), large ? threads : 1, rows);
    return picture;
}

PixelBuffer PictureGeometry::transformed(const PixelBuffer &picture, int threads,
                                         const PixelBuffer::Allocator &allocator) const
{
    if (picture.isNull() || !QRect(QPoint(0, 0), picture.size()).contains(sourceRect()))
        return PixelBuffer();
    const Channels channels = channelsOf(picture);
    return delivered(channels, threads, allocator, picture.format());
}

PixelBuffer PictureGeometry::shrunk(const Channels &channels, QSize size, int threads,
                                    const PixelBuffer::Allocator &allocator) const
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (!isValid() || size.isEmpty() || !shrinksByAveraging(m_size, size) || channels.count != 3)
        return PixelBuffer();
    const bool planes = channels.step == 1;
    const bool samples = channels.step == 3 && channels.data[1] == channels.data[0] + 1 &&
                         channels.data[2] == channels.data[0] + 2;
    if (!planes && !samples)
        return PixelBuffer();
    // The rectangle is shrunk as it lies in the decoded picture, then turned.
    const QRect source = sourceRect();
    const QSize target = transposes() ? size.transposed() : size;
    PixelBuffer across(QSize(target.width(), source.height()), PixelFormat::Rgb32);
    if (across.isNull())
        return PixelBuffer();
    const int bands = (source.height() + shrinkBandRows - 1) / shrinkBandRows;
    std::atomic<bool> failed{false};
    const auto work = [&](int firstBand, int endBand) {
        PixelBuffer band(QSize(source.width(), std::min(shrinkBandRows, source.height())), PixelFormat::Rgb32);
        if (band.isNull()) {
            failed = true;
            return;
        }
        for (int i = firstBand; i < endBand; ++i) {
            const int top = i * shrinkBandRows;
            const int rows = std::min(shrinkBandRows, source.height() - top);
            const int y = source.top() + top;
            const auto at = [&](int c) {
                return channels.data[c] + qsizetype(y) * channels.stride[c] +
                       qsizetype(source.left()) * channels.step;
            };
            // libyuv's ARGB is the 32-bit layout B, G, R, A in memory on little-endian
            // machines, its RAW bytes in the order R, G, B.
            if (planes)
                libyuv::MergeARGBPlane(at(0), int(channels.stride[0]), at(1), int(channels.stride[1]), at(2),
                                       int(channels.stride[2]), nullptr, 0, band.bits(), int(band.stride()),
                                       source.width(), rows);
            else if (libyuv::RAWToARGB(at(0), int(channels.stride[0]), band.bits(), int(band.stride()),
                                       source.width(), rows) != 0) {
                failed = true;
                return;
            }
            if (!smoothScale32(band.constBits(), band.width(), rows, band.stride(), across.scanLine(top),
                               target.width(), rows, across.stride(), SmoothScaleAlpha::Opaque)) {
                failed = true;
                return;
            }
        }
    };
    const bool large = qint64(source.width()) * source.height() >= threadedPixels;
    forRowBands(bands, large ? threads : 1, work);
    if (failed)
        return PixelBuffer();
    PixelBuffer small(target, PixelFormat::Rgb32);
    if (small.isNull() || !smoothScale32(across.constBits(), across.width(), across.height(), across.stride(),
                                         small.bits(), target.width(), target.height(), small.stride(), SmoothScaleAlpha::Opaque))
        return PixelBuffer();
    // The small picture turned as the rectangle is: the same linear part, offsets for its size.
    PictureGeometry turn = *this;
    turn.m_size = size;
    turn.m_c = 0;
    turn.m_f = 0;
    const QRect placed = turn.sourceRect();
    turn.m_c = -placed.left();
    turn.m_f = -placed.top();
    Channels pixels;
    for (int c = 0; c < 3; ++c) {
        // B, G, R, X in memory.
        pixels.data[c] = small.constBits() + (2 - c);
        pixels.stride[c] = small.stride();
    }
    pixels.step = 4;
    return turn.delivered(pixels, 1, allocator);
#else
    Q_UNUSED(channels);
    Q_UNUSED(size);
    Q_UNUSED(threads);
    Q_UNUSED(allocator);
    return PixelBuffer();
#endif
}
