/*
 * Provides the 8-bit picture filters that the effects are built from, together with a few drawing
 * helpers. Several point filters turn their amount into a 256-entry table and map the picture
 * through it; others compute pixels row by row on OpenCV's threads. The colour filters usually
 * begin by checking the type and sizing dst, which leaves a buffer that already fits in place, so
 * a filter working on its own source must read what it needs before overwriting it. Noise and
 * frosted glass run serially, because the order of their random draws decides the pattern.
 */
#include "iqcvutils.h"

#include "fx_rand.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

namespace {

// Rows in parallel on OpenCV's threads; every row is independent.
template <typename F> void forEachRow(int rows, const F &body)
{
    // The body runs on several threads at once, so it may write only to its own row or to a slot
    // reserved for that row.
    cv::parallel_for_(cv::Range(0, rows), [&](const cv::Range &range) {
        for (int y = range.start; y < range.end; ++y)
            body(y);
    });
}

// Rejects anything but three-channel bytes. create does nothing when dst already has this size and
// type, which is what keeps an in-place call on its buffer; a newly allocated dst holds undefined
// pixels until the filter writes them.
void prepare(const cv::Mat &src, cv::Mat &dst)
{
    CV_Assert(src.type() == CV_8UC3);
    dst.create(src.size(), src.type());
}

// Compares the whole underlying buffers, not the visible pixels, so two separate regions of one
// picture count as shared. That costs at most an extra scratch image.
bool sharesMemory(const cv::Mat &a, const cv::Mat &b)
{
    return a.data && b.data && a.datastart < b.dataend && b.datastart < a.dataend;
}

// The values are copied, so the table does not depend on the caller's array. With its single
// channel, cv::LUT applies it to all channels of the picture alike.
cv::Mat byteTable(const std::array<uchar, 256> &values)
{
    cv::Mat table(1, 256, CV_8U);
    std::memcpy(table.data, values.data(), values.size());
    return table;
}

uchar clampByte(int v)
{
    return uchar(std::clamp(v, 0, 255));
}

// Counts of every byte of all channels.
std::array<uint64_t, 256> byteHistogram(const cv::Mat &src)
{
    std::array<uint64_t, 256> total{};
    std::mutex lock;
    const int bytes = src.cols * src.channels();
    cv::parallel_for_(cv::Range(0, src.rows), [&](const cv::Range &range) {
        // Counting into a local array means the lock is taken once per range instead of once per
        // byte. The counts are integers, so the order in which ranges are merged does not matter.
        std::array<uint64_t, 256> local{};
        for (int y = range.start; y < range.end; ++y) {
            const uchar *p = src.ptr(y);
            for (int i = 0; i < bytes; ++i)
                ++local[p[i]];
        }
        std::lock_guard<std::mutex> guard(lock);
        for (int j = 0; j < 256; ++j)
            total[j] += local[j];
    });
    return total;
}

// Shared by adjustHighlight and adjustShadow.
void adjustTone(const cv::Mat &src, cv::Mat &dst, int amount, bool highlight)
{
    // Works in two passes: the first finds the mean weight of the picture, the second changes
    // pixels by how their weight compares with that mean. The first must be complete before dst is
    // written, since dst may be src.
    prepare(src, dst);
    if (src.empty())
        return;
    const int rows = src.rows;
    const int cols = src.cols;

    // Squared brightness for highlights, squared darkness for shadows, so pixels far from the
    // chosen end count little: brightness 0.5 weighs 0.25 either way. Pixels are stored as BGR,
    // hence red at index 2.
    auto weight = [highlight](const uchar *p) {
        const float gray = (0.299f * p[2] + 0.587f * p[1] + 0.114f * p[0]) / 255.0f;
        const float v = highlight ? gray : 1.0f - gray;
        return v * v;
    };

    // Mean weight, summed per row so the result does not depend on the thread count.
    std::vector<double> rowSums(static_cast<size_t>(rows), 0.0);
    forEachRow(rows, [&](int y) {
        const uchar *p = src.ptr(y);
        double sum = 0.0;
        for (int x = 0; x < cols; ++x, p += 3)
            sum += weight(p);
        rowSums[size_t(y)] = sum;
    });
    double total = 0.0;
    for (double s : rowSums)
        total += s;
    const double t = total / (double(rows) * double(cols));

    // Amount 30 gives bright 0.075 and mid 1.3. For shadows the curve then raises 128 / 255 to the
    // power 1 / 1.3 and divides by 0.925, so 128 becomes 162; negative amounts darken. The amount
    // must stay above -100 to keep mid positive and below 400 to keep 1 - bright positive.
    const float bright = amount / 100.0f * 0.25f;
    const float mid = 1.0f + 4.0f * bright;

    // Truncates instead of rounding. A NaN fails both comparisons and becomes 0.
    auto toByte = [](double v) { return v > 1.0 ? uchar(255) : v > 0.0 ? uchar(255.0 * v) : uchar(0); };
    auto curve = [highlight, &toByte](int x, float midrate, float brightrate) {
        const float base = x / 255.0f;
        const float exponent = 1.0f / midrate;
        const double power = highlight ? fastPow(base, exponent) : double(std::pow(base, exponent));
        return toByte(power * (1.0f / (1.0f - brightrate)));
    };

    // Pixels at or above the mean all get the full change: one table for them.
    std::array<uchar, 256> full{};
    for (int x = 0; x < 256; ++x)
        full[size_t(x)] = curve(x, mid, bright);

    forEachRow(rows, [&](int y) {
        const uchar *s = src.ptr(y);
        uchar *d = dst.ptr(y);
        for (int x = 0; x < cols; ++x, s += 3, d += 3) {
            const float thresh = weight(s);
            // When the mean is 0 this test holds for all pixels, so the divisions by t below are
            // not reached with 0.
            if (double(thresh) >= t) {
                d[0] = full[s[0]];
                d[1] = full[s[1]];
                d[2] = full[s[2]];
            } else {
                // The change fades in proportion to the weight and meets the full table at the
                // mean. At half the mean, amount 30 gives midrate 1.15 and brightrate 0.0375.
                const float midrate = float((mid - 1.0f) / t * thresh + 1.0);
                const float brightrate = float(thresh / t * bright);
                const uchar b = s[0], g = s[1], r = s[2];
                d[0] = curve(b, midrate, brightrate);
                d[1] = curve(g, midrate, brightrate);
                d[2] = curve(r, midrate, brightrate);
            }
        }
    });
}

// The equalisation table of equalizeJoint / equalizeJointInt.
void equalizeWith(const cv::Mat &src, cv::Mat &dst, bool rounded)
{
    prepare(src, dst);
    if (src.empty())
        return;
    const std::array<uint64_t, 256> hist = byteHistogram(src);
    // The three channels share one histogram and one table, so the count is three per pixel and
    // equal channel values stay equal: greys remain grey.
    const double count = double(src.rows) * double(src.cols) * 3.0;
    std::array<uchar, 256> table{};
    float cdf = 0.0f;
    uint64_t cumulative = 0;
    for (int j = 0; j < 256; ++j) {
        // Half the bytes counted gives 128 here, as 127.5 + 0.5, but 127 in the truncating branch.
        // This branch also adds up in float, so its table can carry small rounding differences
        // that the integer sum avoids.
        if (rounded) {
            cdf += float(double(hist[size_t(j)]) / count);
            table[size_t(j)] = cv::saturate_cast<uchar>(std::rint(cdf * 255.0f + 0.5f));
        } else {
            cumulative += hist[size_t(j)];
            table[size_t(j)] = uchar(std::min(255.0, double(cumulative) / count * 255.0));
        }
    }
    cv::LUT(src, byteTable(table), dst);
}

// Positions first - anchor .. first - anchor + count - 1 mapped into [0, len) by reflection.
std::vector<int> reflectedIndices(int len, int anchor, int count)
{
    // Mirrors without repeating the edge pixel: for length 5, positions -2 and -1 map to 2 and 1,
    // and position 5 maps to 3. Positions more than a length outside are reflected repeatedly,
    // which the tall column window needs in wide, low pictures.
    std::vector<int> index(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        index[size_t(i)] = cv::borderInterpolate(i - anchor, len, cv::BORDER_REFLECT_101);
    return index;
}

// Multiplies img by lomo's vignette: a mask of 1 on the disk of radius cols / 3 around the
// centre and 0.3f elsewhere, box-blurred (cols / 3 wide, cols tall, centred anchor, borders
// reflected 101) as cv::blur does it. cv::blur sums a float image in double; with two mask
// values those sums are exact, so each window's mean follows exactly from the number of disk
// pixels in it, which is counted here in integers, in parallel and without float planes.
void applyVignette(cv::Mat &img)
{
    const int rows = img.rows;
    const int cols = img.cols;
    // lomo has checked for at least 3 columns, so kw is 1 or more and the division by n below is
    // defined.
    const int kw = cols / 3;
    const int kh = cols;
    cv::Mat disk = cv::Mat::zeros(rows, cols, CV_8U);
    // The unsmoothed line type keeps the mask at exactly 0 and 1, which the integer counting
    // relies on.
    cv::circle(disk, cv::Point(cols / 2, rows / 2), cols / 3, cv::Scalar(1), -1, cv::LINE_8);

    // Disk pixels in each row's window.
    const std::vector<int> colIndex = reflectedIndices(cols, kw / 2, cols + kw - 1);
    cv::Mat rowCount(rows, cols, CV_16U); // kw < 65536 for any width below 196608
    forEachRow(rows, [&](int y) {
        const uchar *d = disk.ptr(y);
        auto *out = rowCount.ptr<uint16_t>(y);
        if (cv::countNonZero(disk.row(y)) == 0) {
            std::fill(out, out + cols, uint16_t(0));
            return;
        }
        // The window of column x starts at entry x and holds kw entries, so its count is the
        // difference of two prefix sums whatever the width. With 9 columns kw is 3, and column 0
        // covers positions -1, 0 and 1, read from columns 1, 0 and 1.
        std::vector<int> prefix(colIndex.size() + 1, 0);
        for (size_t i = 0; i < colIndex.size(); ++i)
            prefix[i + 1] = prefix[i] + d[colIndex[i]];
        for (int x = 0; x < cols; ++x)
            out[x] = uint16_t(prefix[size_t(x + kw)] - prefix[size_t(x)]);
    });

    // Column windows over those counts, in blocks of columns; each block runs down the rows.
    const std::vector<int> rowIndex = reflectedIndices(rows, kh / 2, rows + kh - 1);
    const double n = double(kw) * double(kh);
    const double scale = 1.0 / n;
    const double low = double(0.3f);
    constexpr int block = 64;
    const int blocks = (cols + block - 1) / block;
    cv::parallel_for_(cv::Range(0, blocks), [&](const cv::Range &range) {
        // A sum can reach kw * kh, about 12.9 billion at the largest width lomo accepts, so 32
        // bits would overflow. Blocks write separate columns of img and only read rowCount, which
        // is complete by now.
        std::vector<int64_t> sum(block);
        for (int b = range.start; b < range.end; ++b) {
            const int x0 = b * block;
            const int width = std::min(block, cols - x0);
            std::fill(sum.begin(), sum.end(), 0);
            auto add = [&](int row, int sign) {
                const uint16_t *c = rowCount.ptr<uint16_t>(row) + x0;
                for (int i = 0; i < width; ++i)
                    sum[size_t(i)] += sign * c[i];
            };
            // Fills the window of row 0. For later rows the loop adds the entry that comes in at
            // the bottom and removes the one that leaves at the top, so the cost per row does not
            // grow with the window height.
            for (int k = 0; k < kh; ++k)
                add(rowIndex[size_t(k)], 1);
            for (int y = 0; y < rows; ++y) {
                if (y > 0) {
                    add(rowIndex[size_t(y + kh - 1)], 1);
                    add(rowIndex[size_t(y - 1)], -1);
                }
                uchar *d = img.ptr(y) + size_t(x0) * 3;
                for (int i = 0; i < width; ++i, d += 3) {
                    const double inDisk = double(sum[size_t(i)]);
                    // The mean of the mask in the window: 1 when it lies wholly in the disk, about
                    // 0.3 when wholly outside and about 0.65 when half of it is inside.
                    const float m = float((inDisk + (n - inDisk) * low) * scale);
                    d[0] = cv::saturate_cast<uchar>(float(d[0]) * m);
                    d[1] = cv::saturate_cast<uchar>(float(d[1]) * m);
                    d[2] = cv::saturate_cast<uchar>(float(d[2]) * m);
                }
            }
        }
    });
}

// The weights add up to 1024, so the shift by 10 brings white back to exactly 255 and no clamp is
// needed. Pure red gives 78030 >> 10, which is 76. The value is complete before the first write,
// so d may equal s.
void greyRow(uchar *d, const uchar *s, int cols)
{
    for (int x = 0; x < cols; ++x, s += 3, d += 3) {
        const uchar v = uchar((306 * s[2] + 601 * s[1] + 117 * s[0]) >> 10);
        d[0] = d[1] = d[2] = v;
    }
}

} // namespace

// Positive amounts blend towards white, negative ones scale towards black, so contrast shrinks
// instead of values piling up at the ends. At 50 the value 100 becomes 177; at -50 it becomes 50.
void adjustBrightness(const cv::Mat &src, cv::Mat &dst, int amount)
{
    prepare(src, dst);
    const float c = std::clamp(amount / 100.0f, -1.0f, 1.0f);
    std::array<uchar, 256> table{};
    for (int x = 0; x < 256; ++x) {
        const float v = c >= 0.0f ? x * (1.0f - c) + 255.0f * c : x * (1.0f + c);
        table[size_t(x)] = clampByte(int(v));
    }
    cv::LUT(src, byteTable(table), dst);
}

// Stretches or squeezes values around 127, which stays fixed except at 100. Amount 50 doubles
// distances: 150 becomes 173, and 40 falls to -47 and is clamped to 0. Amount -50 halves them, so
// 150 becomes 138.
void adjustContrast(const cv::Mat &src, cv::Mat &dst, int amount)
{
    prepare(src, dst);
    const float c = std::clamp(amount / 100.0f, -1.0f, 1.0f);
    std::array<uchar, 256> table{};
    for (int x = 0; x < 256; ++x) {
        int v;
        // The stretch would divide by zero here; its limit is a hard threshold.
        if (c == 1.0f)
            v = x >= 128 ? 255 : 0;
        else if (c < 0.0f)
            v = int((x - 127) * (1.0f + c) + 127.0f);
        else
            v = int((x - 127) / (1.0f - c) + 127.0f);
        table[size_t(x)] = clampByte(v);
    }
    cv::LUT(src, byteTable(table), dst);
}

void adjustSaturation(const cv::Mat &src, cv::Mat &dst, int amount)
{
    prepare(src, dst);
    const float inc = amount / 100.0f;
    const bool raise = inc >= 0.0f;

    // The change depends on the pixel's max and min only; large images look it up.
    struct Coefficients
    {
        float grey, k;
    };
    // Needs mx above mn, which keeps sat and both divisors above 0. When raising, a is sat once
    // sat + inc reaches 1, so a is not 0 even for inc 1. Channels 200 and 100 at amount 25 have
    // grey 150 and sat 0.476, so k is 1/3 and they become 216 and 83.
    auto coefficients = [inc, raise](int mx, int mn) {
        const float delta = (mx - mn) / 255.0f;
        const float value = (mx + mn) / 255.0f;
        const float light = value / 2.0f;
        const float sat = light < 0.5f ? delta / value : delta / (2.0f - value);
        const float grey = 255.0f * light;
        if (!raise)
            return Coefficients{grey, 1.0f + inc};
        const float a = sat + inc >= 1.0f ? sat : 1.0f - inc;
        return Coefficients{grey, 1.0f / a - 1.0f};
    };
    std::vector<Coefficients> table;
    // There are at most 65536 pairs of max and min, so a table pays only for more pixels than
    // that. Entries with equal max and min stay unfilled; the pixel loop handles greys before it
    // looks anything up.
    if (src.total() > 65536) {
        table.resize(256 * 256);
        for (int mx = 1; mx < 256; ++mx)
            for (int mn = 0; mn < mx; ++mn)
                table[size_t(mx * 256 + mn)] = coefficients(mx, mn);
    }

    const int cols = src.cols;
    forEachRow(src.rows, [&](int y) {
        const uchar *s = src.ptr(y);
        uchar *d = dst.ptr(y);
        for (int x = 0; x < cols; ++x, s += 3, d += 3) {
            const int b = s[0], g = s[1], r = s[2];
            const int mx = std::max({b, g, r});
            const int mn = std::min({b, g, r});
            if (mx == mn) { // grey stays exactly
                d[0] = uchar(b);
                d[1] = uchar(g);
                d[2] = uchar(r);
                continue;
            }
            const Coefficients c = table.empty() ? coefficients(mx, mn) : table[size_t(mx * 256 + mn)];
            if (raise) {
                d[0] = clampByte(int(b + (b - c.grey) * c.k));
                d[1] = clampByte(int(g + (g - c.grey) * c.k));
                d[2] = clampByte(int(r + (r - c.grey) * c.k));
            } else {
                d[0] = clampByte(int(c.grey + (b - c.grey) * c.k));
                d[1] = clampByte(int(c.grey + (g - c.grey) * c.k));
                d[2] = clampByte(int(c.grey + (r - c.grey) * c.k));
            }
        }
    });
}

void adjustHighlight(const cv::Mat &src, cv::Mat &dst, int amount)
{
    adjustTone(src, dst, amount, true);
}

void adjustShadow(const cv::Mat &src, cv::Mat &dst, int amount)
{
    adjustTone(src, dst, amount, false);
}

// Approximates a power through the top 32 bits of a double, which grow roughly with its logarithm:
// scaling their distance from a constant near the top word of 1.0 (1072693248) by b multiplies
// that logarithm by b. The low word is dropped, so results are rough even for b = 1. adjustTone
// passes bases from 0 to 1. For base 0 and an exponent above 1 the word turns negative and so does
// the result, which toByte maps to 0.
double fastPow(double a, double b)
{
    uint64_t bits;
    std::memcpy(&bits, &a, sizeof bits);
    const auto high = int32_t(uint32_t(bits >> 32));
    const double v = (double(high) - 1072632447.0) * b + 1072632447.0;
    // Out of range only for absurd exponents; saturate rather than overflow.
    int32_t word;
    if (v < 2147483647.0 && v > -2147483648.0)
        word = int32_t(v); // truncates toward zero
    else
        word = v > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
    const uint64_t out = uint64_t(uint32_t(word)) << 32;
    double result;
    std::memcpy(&result, &out, sizeof result);
    return result;
}

void sharpen(const cv::Mat &src, cv::Mat &dst, int amount, int mode)
{
    prepare(src, dst);
    if (src.empty())
        return;
    const cv::Mat kernel = mode == 1 ? (cv::Mat_<int>(3, 3) << -1, -1, -1, -1, 8, -1, -1, -1, -1)
                                     : (cv::Mat_<int>(3, 3) << 0, -1, 0, -1, 4, -1, 0, -1, 0);
    cv::Mat lap;
    // Depth -1 keeps the response in bytes, so negative values become 0 and only pixels brighter
    // than their neighbours change. With the four-neighbour kernel and amount 30, a 120 among 100s
    // responds with 80 and rises to 144, while an 80 among 100s stays.
    cv::filter2D(src, lap, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_DEFAULT);
    cv::addWeighted(src, 1.0, lap, 0.01 * amount, 0.0, dst);
}

void claheLab(const cv::Mat &src, cv::Mat &dst, double clipLimit, cv::Size tiles)
{
    prepare(src, dst);
    if (src.empty())
        return;
    cv::Mat lab;
    cv::cvtColor(src, lab, cv::COLOR_BGR2Lab);
    std::vector<cv::Mat> planes;
    // Only lightness is equalised; the a and b planes go back unchanged, so contrast rises without
    // a deliberate shift of colour.
    cv::split(lab, planes);
    cv::Ptr<cv::CLAHE> clahe = cv::createCLAHE(clipLimit, tiles);
    clahe->setClipLimit(clipLimit);
    cv::Mat lightness;
    clahe->apply(planes[0], lightness);
    lightness.copyTo(planes[0]);
    cv::merge(planes, lab);
    cv::cvtColor(lab, dst, cv::COLOR_Lab2BGR);
}

void equalizeJoint(const cv::Mat &src, cv::Mat &dst)
{
    equalizeWith(src, dst, true);
}

void equalizeJointInt(const cv::Mat &src, cv::Mat &dst)
{
    equalizeWith(src, dst, false);
}

void toGrey(const cv::Mat &src, cv::Mat &dst)
{
    prepare(src, dst);
    forEachRow(src.rows, [&](int y) { greyRow(dst.ptr(y), src.ptr(y), src.cols); });
}

int toGreyBuffer(uchar *data, int width, int height, int stride)
{
    for (int y = 0; y < height; ++y) {
        // The offset is multiplied in size_t, so a large buffer does not overflow an int.
        uchar *row = data + size_t(y) * size_t(stride);
        greyRow(row, row, width);
    }
    return 1;
}

void sepia(const cv::Mat &src, cv::Mat &dst)
{
    prepare(src, dst);
    auto toByte = [](double sum) {
        const float v = float(sum);
        return v < 0.0f ? uchar(0) : v > 255.0f ? uchar(255) : uchar(v);
    };
    const int cols = src.cols;
    forEachRow(src.rows, [&](int y) {
        const uchar *s = src.ptr(y);
        uchar *d = dst.ptr(y);
        for (int x = 0; x < cols; ++x, s += 3, d += 3) {
            // All three inputs are copied first, because each output mixes all of them and d may
            // be s. White becomes blue 238, with green and red clamped to 255.
            const double b = s[0], g = s[1], r = s[2];
            d[0] = toByte(0.272 * r + 0.534 * g + 0.131 * b);
            d[1] = toByte(0.349 * r + 0.686 * g + 0.168 * b);
            d[2] = toByte(0.393 * r + 0.769 * g + 0.189 * b);
        }
    });
}

void addNoise(const cv::Mat &src, cv::Mat &dst, int amount)
{
    CV_Assert(src.type() == CV_8UC3);
    if (dst.size() != src.size() || dst.type() != src.type())
        src.copyTo(dst);
    // The limit of 50 keeps the offsets within int8_t, and leaving at 0 avoids a remainder by zero
    // below. Amount 25 gives offsets from -25 to 24.
    const int d = std::clamp(amount, 0, 50);
    if (d == 0)
        return;
    // rand() % (2 d) - d for every value rand() can return (0 to 32767).
    std::vector<int8_t> noise(32768);
    for (int r = 0; r < 32768; ++r)
        noise[size_t(r)] = int8_t(r % (2 * d) - d);
    // Serial: the pattern is the calling thread's rand sequence in memory order.
    const int bytes = dst.cols * dst.channels();
    for (int y = 0; y < dst.rows; ++y) {
        uchar *p = dst.ptr(y);
        for (int i = 0; i < bytes; ++i)
            p[i] = clampByte(p[i] + noise[size_t(fx_rand())]);
    }
}

void shiftTemperature(const cv::Mat &src, cv::Mat &dst, int amount)
{
    prepare(src, dst);
    // Halving truncates towards zero, so amounts of -1 and 1 change nothing. Amount -20 gives h =
    // -10: blue rises by 10 while green and red fall by 10, a cooler picture. The table has three
    // channels because blue moves against the other two.
    const int h = amount / 2;
    cv::Mat table(1, 256, CV_8UC3);
    for (int x = 0; x < 256; ++x) {
        auto &entry = table.at<cv::Vec3b>(0, x);
        entry[0] = clampByte(x - h);
        entry[1] = clampByte(x + h);
        entry[2] = clampByte(x + h);
    }
    cv::LUT(src, table, dst);
}

void gammaScale(const cv::Mat &src, cv::Mat &dst, int constant, float gamma)
{
    CV_Assert(constant > 0);
    CV_Assert(gamma > 0);
    // dst must already have the size of src when this is called; prepare does not get the chance
    // to resize it.
    CV_Assert(src.size == dst.size);
    prepare(src, dst);
    std::array<uchar, 256> table{};
    // The constant multiplies the curve after the power. With constant 1 and gamma 0.5 the value
    // 64 becomes 128; larger constants brighten further and saturate at 255.
    for (int x = 0; x < 256; ++x)
        table[size_t(x)] =
            cv::saturate_cast<uchar>(std::rint(std::pow(x / 255.0f, gamma) * constant * 255.0f));
    cv::LUT(src, byteTable(table), dst);
}

void localExponentCorrection(const cv::Mat &src, cv::Mat &dst)
{
    prepare(src, dst);
    if (src.empty())
        return;
    const int cols = src.cols;
    cv::Mat mask(src.size(), CV_32F);
    forEachRow(src.rows, [&](int y) {
        const uchar *s = src.ptr(y);
        float *m = mask.ptr<float>(y);
        // An inverted brightness from blue and green, with green counted twice and red left out.
        // It is high where the picture is dark.
        for (int x = 0; x < cols; ++x, s += 3)
            m[x] = 255.0f - float(int((s[0] + 2.0f * s[1]) / 3.0f));
    });
    cv::GaussianBlur(mask, mask, cv::Size(41, 41), 4.0);
    forEachRow(src.rows, [&](int y) {
        const uchar *s = src.ptr(y);
        const float *m = mask.ptr<float>(y);
        uchar *d = dst.ptr(y);
        for (int x = 0; x < cols; ++x) {
            // The blurred mask sets a gamma per pixel: below 1 in dark surroundings, which lifts
            // them, and up to 2 in bright ones, which lowers them. In a flat grey of 64 the mask
            // is 191, the exponent about 0.71 and the result 95.
            const float exponent = std::pow(2.0f, (128.0f - m[x]) / 128.0f);
            for (int c = 0; c < 3; ++c)
                d[3 * x + c] = clampByte(int(255.0f * std::pow(s[3 * x + c] / 255.0f, exponent)));
        }
    });
}

void separateGaussianFilter(const cv::Mat &src, cv::Mat &dst, int ksize, double sigma)
{
    if (src.channels() != 1 && src.channels() != 3)
        cv::error(cv::Error::StsAssert, "src.channels()==1 || src.channels() == 3", CV_Func, __FILE__,
                  __LINE__);
    CV_Assert(src.depth() == CV_8U);
    CV_Assert(sigma > 0);
    // Even sizes widen to the next odd one, so 4 gives 5 taps; size 0 or 1 leaves a single tap
    // that copies the picture.
    const int pad = std::max(0, ksize / 2);
    const int taps = 2 * pad + 1;
    std::vector<float> kernel(static_cast<size_t>(taps));
    double sum = 0.0;
    for (int k = -pad; k <= pad; ++k) {
        const double w = std::exp(-double(k) * k / (2.0 * sigma * sigma));
        kernel[size_t(k + pad)] = float(w);
        sum += w;
    }
    // Normalised to a sum of 1, so flat areas keep their level away from the borders.
    for (float &w : kernel)
        w = float(w / sum);

    const int channels = src.channels();
    cv::Mat padded;
    // Outside counts as black, so results darken towards the edges. The isolated flag keeps this
    // true for a region of a larger picture, whose real neighbours would otherwise be read.
    cv::copyMakeBorder(src, padded, pad, pad, pad, pad, cv::BORDER_CONSTANT | cv::BORDER_ISOLATED,
                       cv::Scalar::all(0));
    padded.convertTo(padded, CV_32F);
    const int rows = src.rows;
    const int width = src.cols * channels;

    // Horizontal pass over every padded row, then vertical into the result.
    cv::Mat horizontal(padded.rows, src.cols, CV_MAKETYPE(CV_32F, channels));
    // The rows of padding are filtered too, because the vertical pass reads up to 2 * pad rows
    // below its own index. Floats are kept between the passes, so rounding to bytes happens once.
    // src is no longer read after the padding, which lets dst be src.
    forEachRow(padded.rows, [&](int y) {
        const float *in = padded.ptr<float>(y);
        float *out = horizontal.ptr<float>(y);
        for (int i = 0; i < width; ++i) {
            float acc = 0.0f;
            for (int k = 0; k < taps; ++k)
                acc += kernel[size_t(k)] * in[i + k * channels];
            out[i] = acc;
        }
    });
    dst.create(src.size(), src.type());
    forEachRow(rows, [&](int y) {
        uchar *out = dst.ptr(y);
        for (int i = 0; i < width; ++i) {
            float acc = 0.0f;
            for (int k = 0; k < taps; ++k)
                acc += kernel[size_t(k)] * horizontal.ptr<float>(y + k)[i];
            out[i] = cv::saturate_cast<uchar>(acc);
        }
    });
}

void multiScaleDetailBoost(const cv::Mat &src, cv::Mat &dst, int size)
{
    prepare(src, dst);
    cv::Mat b1, b2, b3;
    // Three blurs of growing width split the picture into fine, medium and coarse detail. Size 5
    // uses 5, 9 and 19 taps. All three are finished before dst is written.
    separateGaussianFilter(src, b1, size, 1.0);
    separateGaussianFilter(src, b2, 2 * size - 1, 2.0);
    separateGaussianFilter(src, b3, 4 * size - 1, 4.0);
    const int width = src.cols * 3;
    forEachRow(src.rows, [&](int y) {
        const uchar *s = src.ptr(y);
        const uchar *p1 = b1.ptr(y);
        const uchar *p2 = b2.ptr(y);
        const uchar *p3 = b3.ptr(y);
        uchar *d = dst.ptr(y);
        for (int i = 0; i < width; ++i) {
            const int d1 = s[i] - p1[i];
            const int d2 = p1[i] - p2[i];
            const int d3 = p2[i] - p3[i];
            // Fine detail darker than its surroundings is boosted three times as much as brighter
            // detail. With blurs 100, 96 and 92, a source of 110 becomes 118 and one of 90 becomes
            // 78.
            const double w1 = d1 > 0 ? 0.5 : 1.5;
            d[i] = cv::saturate_cast<uchar>(std::rint(s[i] + w1 * d1 + 0.5 * d2 + 0.25 * d3));
        }
    });
}

void lomo(const cv::Mat &src, cv::Mat &dst)
{
    prepare(src, dst);
    // The vignette's box kernel is cols / 3 wide.
    CV_Assert(src.cols >= 3 && src.cols < 196608 && src.rows >= 1);
    // S-curve on red only; blue and green pass.
    cv::Mat curve(1, 256, CV_8UC3);
    for (int i = 0; i < 256; ++i) {
        // A logistic curve centred on 128, which stays put: red 64 drops to 19 and 192 rises to
        // 237.
        const double e = std::pow(2.718281828459045, (i / 256.0 - 0.5) / -0.1);
        curve.at<cv::Vec3b>(0, i) =
            cv::Vec3b(uchar(i), uchar(i), cv::saturate_cast<uchar>(std::rint(256.0 / (1.0 + e))));
    }
    cv::LUT(src, curve, dst);

    applyVignette(dst);
}

void softLight(const cv::Mat &src, cv::Mat &dst, double alpha, double beta)
{
    prepare(src, dst);
    if (src.empty())
        return;
    // The blend needs the source after the blur has been written.
    cv::Mat scratch;
    cv::Mat &blurred = sharesMemory(src, dst) ? scratch : dst;
    cv::GaussianBlur(src, blurred, cv::Size(11, 11), 3.0, 3.0, cv::BORDER_DEFAULT);
    blurred.convertTo(blurred, -1, alpha, beta);
    const int width = src.cols * 3;
    forEachRow(src.rows, [&](int y) {
        const uchar *s = src.ptr(y);
        const uchar *b = blurred.ptr(y);
        uchar *d = dst.ptr(y);
        for (int i = 0; i < width; ++i) {
            const int sv = s[i], bv = b[i];
            // A screen blend, which cannot exceed 255 or fall below the source, so no clamp is
            // needed: 200 with 200 gives 400 - 156 = 244.
            d[i] = uchar(sv + bv - (sv * bv) / 255);
        }
    });
}

void darkLight(const cv::Mat &src, cv::Mat &dst)
{
    if (src.cols == 0 || src.rows == 0)
        cv::error(cv::Error::StsAssert, "src.cols!=0 && src.rows!=0", CV_Func, __FILE__, __LINE__);
    prepare(src, dst);
    std::array<uchar, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[size_t(i)] = uchar((i * i) / 255);
    cv::LUT(src, byteTable(table), dst);
}

void frostedGlass(const cv::Mat &src, cv::Mat &dst, int range)
{
    CV_Assert(range >= 0);
    prepare(src, dst);
    if (range == 0 || src.empty()) {
        src.copyTo(dst);
        return;
    }
    cv::Mat padded;
    // The copy keeps source pixels readable while dst is overwritten, and its extra rows and
    // columns cover the furthest offset. If src is a region of a larger picture, copyMakeBorder
    // fills them from the real neighbours where there are any, and replicates only beyond those.
    cv::copyMakeBorder(src, padded, 0, range, 0, range, cv::BORDER_REPLICATE);
    cv::RNG rng; // the default state: the same pattern at every call
    for (int i = 0; i < src.rows; ++i) {
        uchar *d = dst.ptr(i);
        for (int j = 0; j < src.cols; ++j, d += 3) {
            // The upper bound is excluded, so range 5 draws 0 to 4 and range 1 copies the picture.
            // One draw moves both down and right, so pixels are picked along a diagonal.
            const int r = rng.uniform(0, range);
            const uchar *p = padded.ptr(i + r) + size_t(j + r) * 3;
            d[0] = p[0];
            d[1] = p[1];
            d[2] = p[2];
        }
    }
}

void frostedGlassRect(const cv::Mat &src, cv::Mat &dst, cv::Rect rect, int range)
{
    prepare(src, dst);
    rect &= cv::Rect(0, 0, src.cols, src.rows);
    if (rect.empty())
        return;
    // A view into dst that already has the right size and type, so frostedGlass writes straight
    // into dst. Pixels outside the rectangle keep what dst held before.
    cv::Mat target = dst(rect);
    frostedGlass(src(rect), target, range);
}

void comicStrip(const cv::Mat &src, cv::Mat &dst)
{
    if (src.channels() != 3)
        cv::error(cv::Error::StsAssert, "src.channels() == 3", "comicStrip", __FILE__, __LINE__);
    prepare(src, dst);
    const int cols = src.cols;
    forEachRow(src.rows, [&](int y) {
        const uchar *s = src.ptr(y);
        uchar *d = dst.ptr(y);
        for (int x = 0; x < cols; ++x, s += 3, d += 3) {
            const int b = s[0], g = s[1], r = s[2];
            const int p = std::abs(2 * g - b + r) * r;
            const int q = std::abs(2 * b - g + r) * r;
            // Both products are capped at 255 after the division by 256. For blue 50, green 100
            // and red 200, pa is 255 and qb 156, so grey is 189; green and red get 10 more, which
            // gives a yellowish tint.
            const unsigned pa = unsigned(std::min(p >> 8, 255));
            const unsigned qb = q > 65535 ? 255u : unsigned(q >> 8);
            const unsigned grey = (pa + 2 * qb) / 3;
            d[0] = uchar(grey);
            d[1] = d[2] = uchar(std::min(grey + 10, 255u));
        }
    });
}

void drawRoundedRect(cv::Mat &img, cv::Point topLeft, cv::Size size, cv::Scalar colour, int lineType,
                     int arcStep, float radiusRatio)
{
    const int x = topLeft.x;
    const int y = topLeft.y;
    const int w = size.width;
    const int h = size.height;
    // Within half the smaller side the outline stays convex.
    const int r = std::clamp(int(h * radiusRatio), 0, std::max(0, std::min(w, h) / 2));
    const int step = std::max(1, arcStep);

    std::vector<cv::Point> polygon;
    std::vector<cv::Point> arc;
    auto addArc = [&](cv::Point centre, int rotation) {
        cv::ellipse2Poly(centre, cv::Size(r, r), rotation, 0, 90, step, arc);
        polygon.insert(polygon.end(), arc.begin(), arc.end());
    };
    // The corners are added clockwise from the top left, with the ends of the straight sides
    // between them. fillConvexPoly needs the points in outline order, so the calls cannot be
    // rearranged.
    addArc(cv::Point(x + r, y + r), 180);
    polygon.emplace_back(x + r, y);
    polygon.emplace_back(x + w - r, y);
    addArc(cv::Point(x + w - r, y + r), 270);
    polygon.emplace_back(x + w, y + r);
    polygon.emplace_back(x + w, y + h - r);
    addArc(cv::Point(x + w - r, y + h - r), 0);
    polygon.emplace_back(x + w - r, y + h);
    polygon.emplace_back(x + r, y + h);
    addArc(cv::Point(x + r, y + h - r), 90);
    polygon.emplace_back(x, y + h - r);
    polygon.emplace_back(x, y + r);
    cv::fillConvexPoly(img, polygon, colour, lineType, 0);
}

void pixelate(const cv::Mat &src, cv::Mat &dst, int size)
{
    CV_Assert(size >= 3);
    prepare(src, dst);
    // Size 3 is the smallest that gives s = 1; with 0 the loops would not advance. Cells are 2 * s
    // wide, so sizes 5 and 6 both give 4. Only whole cells are drawn: with s = 2, rows 8 and 9 of
    // 10 keep what dst held.
    const int s = (size - 1) / 2;
    for (int cy = s; cy + s < src.rows; cy += 2 * s) {
        for (int cx = s; cx + s < src.cols; cx += 2 * s) {
            const cv::Vec3b colour = src.at<cv::Vec3b>(cy, cx);
            for (int y = cy - s; y < cy + s; ++y) {
                auto *row = dst.ptr<cv::Vec3b>(y);
                std::fill(row + cx - s, row + cx + s, colour);
            }
        }
    }
}

void pasteRect(const cv::Mat &src, cv::Mat &result, const cv::Rect &rect)
{
    result.create(std::max(0, rect.height), std::max(0, rect.width), src.type());
    // Parts of the rectangle outside src stay 0. result is cleared before src is read, so the two
    // must not share a buffer.
    result.setTo(cv::Scalar::all(0));
    const cv::Rect inside = rect & cv::Rect(0, 0, src.cols, src.rows);
    if (inside.empty())
        return;
    // Shifts the visible part to its place within the rectangle: with rect.x = -10 the picture
    // starts at column 10 of the result.
    cv::Mat target = result(cv::Rect(inside.x - rect.x, inside.y - rect.y, inside.width, inside.height));
    src(inside).copyTo(target);
}

void drawHistogram(const cv::Mat &src, cv::Mat &canvas)
{
    CV_Assert(src.type() == CV_8UC1);
    const int channels[] = {0};
    const int bins = 256;
    const float range[] = {0.0f, 256.0f};
    const float *ranges[] = {range};
    cv::Mat hist;
    cv::calcHist(&src, 1, channels, cv::Mat(), hist, 1, &bins, ranges);
    // The fullest bin reaches the full canvas height and the emptiest gets 0, so heights are
    // relative to that spread. The canvas must be allocated by the caller, as its size sets the
    // scale.
    cv::normalize(hist, hist, 0, canvas.rows, cv::NORM_MINMAX, CV_32F);
    canvas.setTo(cv::Scalar::all(255));
    // Rounded to whole pixels, so the bars fill the canvas exactly only when its width is a
    // multiple of 256: at 300 columns they are 1 wide and end at column 255.
    const int barWidth = int(std::rint(canvas.cols / 256.0));
    for (int i = 0; i < bins; ++i) {
        const int height = int(std::rint(hist.at<float>(i)));
        cv::rectangle(canvas, cv::Rect(i * barWidth, canvas.rows - height, barWidth, height),
                      cv::Scalar::all(0), cv::FILLED);
    }
}
