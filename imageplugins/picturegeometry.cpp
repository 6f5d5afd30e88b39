#include "picturegeometry.h"

#include "pictureshrink.h"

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

PictureGeometry PictureGeometry::following(QSize decoded, const std::vector<Property> &properties)
{
    PictureGeometry g(decoded);
    for (const Property &property : properties) {
        if (!g.isValid())
            break;
        const QByteArray &body = property.second;
        const int w = g.m_size.width();
        const int h = g.m_size.height();
        // Delivered (x, y) taken from the picture so far at (p x + q y + r, s x + t y + u).
        const auto substitute = [&g](int p, int q, int r, int s, int t, int u) {
            const PictureGeometry o = g;
            g.m_a = o.m_a * p + o.m_b * s;
            g.m_b = o.m_a * q + o.m_b * t;
            g.m_c = o.m_a * r + o.m_b * u + o.m_c;
            g.m_d = o.m_d * p + o.m_e * s;
            g.m_e = o.m_d * q + o.m_e * t;
            g.m_f = o.m_d * r + o.m_e * u + o.m_f;
        };
        if (property.first == irotType) {
            if (body.isEmpty())
                return PictureGeometry();
            switch (uint8_t(body[0]) & 3) {
            case 1: // (x, y) from (w - 1 - y, x)
                substitute(0, -1, w - 1, 1, 0, 0);
                g.m_size.transpose();
                break;
            case 2:
                substitute(-1, 0, w - 1, 0, -1, h - 1);
                break;
            case 3: // (x, y) from (y, h - 1 - x)
                substitute(0, 1, 0, -1, 0, h - 1);
                g.m_size.transpose();
                break;
            default:
                break;
            }
        } else if (property.first == imirType) {
            if (body.isEmpty())
                return PictureGeometry();
            if (uint8_t(body[0]) & 1)
                substitute(-1, 0, w - 1, 0, 1, 0);
            else
                substitute(1, 0, 0, 0, -1, h - 1);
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
            substitute(1, 0, int(x0), 0, 1, int(y0));
            g.m_size = QSize(int(x1 - x0 + 1), int(y1 - y0 + 1));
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

QImage PictureGeometry::delivered(const Channels &channels, int threads) const
{
    if (!isValid())
        return QImage();
    QImage picture(m_size, QImage::Format_RGB888);
    if (picture.isNull())
        return picture;
    const int width = m_size.width();
    const qsizetype step = channels.step;
    // The address of decoded pixel (x, y) in channel c, and how far the next delivered pixel
    // along a row lies from it.
    const auto at = [&](int c, QPoint p) {
        return channels.data[c] + qsizetype(p.y()) * channels.stride[c] + qsizetype(p.x()) * step;
    };
    qsizetype along[3];
    for (int c = 0; c < 3; ++c)
        along[c] = qsizetype(m_a) * step + qsizetype(m_d) * channels.stride[c];
    const auto span = [&](int y, int first, int end) {
        const uint8_t *r = at(0, sourceOf(QPoint(first, y)));
        const uint8_t *g = at(1, sourceOf(QPoint(first, y)));
        const uint8_t *b = at(2, sourceOf(QPoint(first, y)));
        uchar *out = picture.scanLine(y) + 3 * first;
        // The pointers step on only while a pixel is left, so that they never leave the picture.
        for (int x = first;;) {
            out[0] = *r;
            out[1] = *g;
            out[2] = *b;
            if (++x >= end)
                break;
            out += 3;
            r += along[0];
            g += along[1];
            b += along[2];
        }
    };
    const bool forwardPlanes = m_a == 1 && step == 1;
    const auto rows = [&](int first, int end) {
        if (!transposes()) {
            for (int y = first; y < end; ++y) {
                if (forwardPlanes) {
                    const QPoint p = sourceOf(QPoint(0, y));
                    libyuv::MergeRGBPlane(at(0, p), 0, at(1, p), 0, at(2, p), 0, picture.scanLine(y), 0,
                                          width, 1);
                } else {
                    span(y, 0, width);
                }
            }
            return;
        }
        for (int top = first; top < end; top += tileSide) {
            const int bottom = std::min(top + tileSide, end);
            for (int left = 0; left < width; left += tileSide) {
                const int right = std::min(left + tileSide, width);
                for (int y = top; y < bottom; ++y)
                    span(y, left, right);
            }
        }
    };
    const bool large = qint64(width) * m_size.height() >= threadedPixels;
    forRowBands(m_size.height(), large ? threads : 1, rows);
    return picture;
}

QImage PictureGeometry::shrunk(const Channels &channels, QSize size, int threads) const
{
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    if (!isValid() || size.isEmpty() || !shrinksByAveraging(m_size, size))
        return QImage();
    const bool planes = channels.step == 1;
    const bool samples = channels.step == 3 && channels.data[1] == channels.data[0] + 1 &&
                         channels.data[2] == channels.data[0] + 2;
    if (!planes && !samples)
        return QImage();
    // The rectangle is shrunk as it lies in the decoded picture, then turned.
    const QRect source = sourceRect();
    const QSize target = transposes() ? size.transposed() : size;
    QImage across(target.width(), source.height(), QImage::Format_RGB32);
    if (across.isNull())
        return QImage();
    const int bands = (source.height() + shrinkBandRows - 1) / shrinkBandRows;
    std::atomic<bool> failed{false};
    const auto work = [&](int firstBand, int endBand) {
        QImage band(source.width(), std::min(shrinkBandRows, source.height()), QImage::Format_RGB32);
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
            // libyuv's ARGB is QImage's 32-bit layout on little-endian machines, its RAW bytes
            // in the order R, G, B.
            if (planes)
                libyuv::MergeARGBPlane(at(0), int(channels.stride[0]), at(1), int(channels.stride[1]), at(2),
                                       int(channels.stride[2]), nullptr, 0, band.bits(),
                                       int(band.bytesPerLine()), source.width(), rows);
            else if (libyuv::RAWToARGB(at(0), int(channels.stride[0]), band.bits(), int(band.bytesPerLine()),
                                       source.width(), rows) != 0) {
                failed = true;
                return;
            }
            const QImage part =
                QImage(band.constBits(), band.width(), rows, band.bytesPerLine(), QImage::Format_RGB32)
                    .scaled(target.width(), rows, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (part.isNull()) {
                failed = true;
                return;
            }
            for (int r = 0; r < rows; ++r)
                std::memcpy(across.scanLine(top + r), part.constScanLine(r), size_t(target.width()) * 4);
        }
    };
    const bool large = qint64(source.width()) * source.height() >= threadedPixels;
    forRowBands(bands, large ? threads : 1, work);
    if (failed)
        return QImage();
    const QImage small = across.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (small.isNull())
        return QImage();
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
        pixels.stride[c] = small.bytesPerLine();
    }
    pixels.step = 4;
    return turn.delivered(pixels, 1);
#else
    Q_UNUSED(channels);
    Q_UNUSED(size);
    Q_UNUSED(threads);
    return QImage();
#endif
}
