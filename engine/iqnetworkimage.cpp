/*
 * Carries images through a network: interleaved B, G, R pixels become planar R, G, B floats, the
 * network runs, and its output becomes bytes again. A runner picks a size with workingSize, fills
 * the input with makeBlob or makeStretchedBlob, calls forward, which first checks the inferred
 * layer sizes, and gets the picture back through blobToBgr or keptToSource. The scale and offset
 * on the way out are the caller's to match with those on the way in. Nothing is kept between
 * calls, and the parallel loops split by rows, so each chunk writes only rows of its own.
 */
#include "iqnetworkimage.h"

#include "iqparallel.h"

#include <opencv2/dnn/shape_utils.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cstring>
#include <limits>

namespace iqnet {

namespace {

// Smallest number of rows handed to a worker at once in the loops below.
constexpr int kRowGrain = 16;

// The source is read as B, G, R while the planes are passed as r, g, b, so the channel swap
// happens here. With scale 1/127.5 and offset -1, bytes 0 and 255 become -1 and 1.
template <typename T>
void fillRow(const T *src, int count, float scale, float offset, float *r, float *g, float *b)
{
    for (int x = 0; x < count; ++x, src += 3) {
        b[x] = float(src[0]) * scale + offset;
        g[x] = float(src[1]) * scale + offset;
        r[x] = float(src[2]) * scale + offset;
    }
}

// saturate_cast rounds to the nearest integer and then clamps: 254.6 gives 255, -3 gives 0 and 300
// gives 255.
inline uchar toByte(float v, float scale, float offset)
{
    return cv::saturate_cast<uchar>(v * scale + offset);
}

void zero(float *p, int count)
{
    if (count > 0)
        std::memset(p, 0, size_t(count) * sizeof(float));
}

} // namespace

// The view neither copies nor owns the pixels, so the buffer must outlive it, and writing through
// the view writes the caller's memory despite the const parameter.
cv::Mat bgrView(const uchar *data, int width, int height, int stride)
{
    return cv::Mat(height, width, CV_8UC3, const_cast<uchar *>(data), size_t(stride));
}

// Mat::create allocates anew when size or type differ, so a moved data pointer means the result
// never reached the caller's buffer.
void checkWrittenInPlace(const cv::Mat &view, const uchar *data)
{
    if (view.data != data)
        CV_Error(cv::Error::StsUnmatchedSizes, "The network output does not have the image's size");
}

cv::Size workingSize(cv::Size size, int64_t limit)
{
    // The product is taken in 64 bits because 50000 x 50000 no longer fits an int. Halving happens
    // once, so the result can still exceed limit: with a limit of 1,000,000, 4000 x 3000 becomes
    // 2000 x 1500.
    if (int64_t(size.width) * int64_t(size.height) <= limit)
        return size;
    return cv::Size(size.width / 2, size.height / 2);
}

cv::Mat makeBlob(const cv::Mat &image, float scale, float offset, cv::Size blobSize, cv::Point at,
                 Border border)
{
    CV_Assert(image.type() == CV_8UC3 || image.type() == CV_32FC3);
    const cv::Rect inside(at, image.size());
    CV_Assert(blobSize.width >= 0 && blobSize.height >= 0);
    // The image must lie wholly inside the blob; the border widths computed below then cannot be
    // negative.
    CV_Assert((inside & cv::Rect(cv::Point(), blobSize)) == inside);
    const bool replicate = border == Border::Replicate;
    // Replicating needs at least one pixel to repeat, and the row clamp below needs a last row of
    // 0 or more.
    CV_Assert(!replicate || !image.empty());
    const int dims[4] = {1, 3, blobSize.height, blobSize.width};
    // The blob's memory starts uninitialised, so every row has to be written in full, border
    // included.
    cv::Mat blob(4, dims, CV_32F);
    if (blob.empty())
        return blob;
    float *planes[3] = {blob.ptr<float>(0, 0), blob.ptr<float>(0, 1), blob.ptr<float>(0, 2)};
    const int width = blobSize.width;
    const int right = inside.x + inside.width;
    const bool bytes = image.depth() == CV_8U;
    parallelRanges(blobSize.height, kRowGrain, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            const size_t row = size_t(y) * size_t(width);
            float *r = planes[0] + row;
            float *g = planes[1] + row;
            float *b = planes[2] + row;
            const bool outside = y < inside.y || y >= inside.y + inside.height || inside.width == 0;
            if (outside && !replicate) {
                zero(r, width);
                zero(g, width);
                zero(b, width);
                continue;
            }
            // Rows above the image repeat its first row and rows below its last: with the image at
            // y 2 and 4 rows high, blob row 0 reads row 0 and blob row 7 reads row 3. For a zero
            // border the clamp changes nothing, as outside rows were handled above.
            const int sy = std::clamp(y - inside.y, 0, image.rows - 1);
            if (bytes)
                fillRow(image.ptr<uchar>(sy), inside.width, scale, offset, r + inside.x, g + inside.x,
                        b + inside.x);
            else
                fillRow(image.ptr<float>(sy), inside.width, scale, offset, r + inside.x, g + inside.x,
                        b + inside.x);
            // The sides are filled after the pixels because replication copies the edge values
            // just written, which are already mapped.
            for (float *p : {r, g, b}) {
                if (replicate) {
                    std::fill(p, p + inside.x, p[inside.x]);
                    std::fill(p + right, p + width, p[right - 1]);
                } else {
                    zero(p, inside.x);
                    zero(p + right, width - right);
                }
            }
        }
    });
    return blob;
}

namespace {

// Source pixel and weight of the second tap for each destination position, as
// cv::resize places them for INTER_LINEAR.
struct Tap
{
    int first;
    int second;
    float weight;
};

// Pixel centres are aligned: shrinking 4 to 2 samples at 0.5 and 2.5, giving taps 0 and 1, then 2
// and 3, each with weight 0.5. Enlarging 2 to 4 puts the first sample at -0.25 and the last at
// 1.25, which the two clamps turn into pure edge pixels.
std::vector<Tap> linearTaps(int source, int destination)
{
    // The step is the inverse of the inverse ratio, as in cv::resize; dividing directly could
    // round differently.
    const double scale = 1.0 / (double(destination) / double(source));
    std::vector<Tap> taps(static_cast<size_t>(destination));
    for (int d = 0; d < destination; ++d) {
        float f = float((d + 0.5) * scale - 0.5);
        int s = cvFloor(f);
        f -= float(s);
        if (s < 0) {
            s = 0;
            f = 0;
        }
        if (s >= source - 1) {
            s = source - 1;
            f = 0;
        }
        taps[size_t(d)] = {s, std::min(s + 1, source - 1), f};
    }
    return taps;
}

} // namespace

cv::Mat makeStretchedBlob(const cv::Mat &bgr, float scale, float offset, cv::Size blobSize)
{
    CV_Assert(bgr.type() == CV_8UC3 && !bgr.empty());
    // At equal size no interpolation is needed, so the plain copy gives the values directly.
    if (bgr.size() == blobSize)
        return makeBlob(bgr, scale, offset, blobSize);
    const int dims[4] = {1, 3, blobSize.height, blobSize.width};
    cv::Mat blob(4, dims, CV_32F);
    if (blob.empty())
        return blob;
    const std::vector<Tap> xs = linearTaps(bgr.cols, blobSize.width);
    const std::vector<Tap> ys = linearTaps(bgr.rows, blobSize.height);
    float *planes[3] = {blob.ptr<float>(0, 0), blob.ptr<float>(0, 1), blob.ptr<float>(0, 2)};
    parallelRanges(blobSize.height, kRowGrain, [&](int begin, int end) {
        // Each chunk has its own row buffers, so workers share only the read-only taps and the
        // image.
        std::vector<float> upper(size_t(blobSize.width) * 3);
        std::vector<float> lower(size_t(blobSize.width) * 3);
        // One row of horizontally interpolated, mapped values, B, G, R interleaved.
        auto horizontal = [&](int y, std::vector<float> &out) {
            const uchar *row = bgr.ptr<uchar>(y);
            for (int x = 0; x < blobSize.width; ++x) {
                const Tap &t = xs[size_t(x)];
                const uchar *a = row + size_t(t.first) * 3;
                const uchar *b = row + size_t(t.second) * 3;
                for (int c = 0; c < 3; ++c) {
                    // Mapping before interpolating keeps the order of operations of a resize on
                    // the mapped float image.
                    const float va = float(a[c]) * scale + offset;
                    const float vb = float(b[c]) * scale + offset;
                    out[size_t(x) * 3 + size_t(c)] = va * (1.f - t.weight) + vb * t.weight;
                }
            }
        };
        for (int y = begin; y < end; ++y) {
            const Tap &t = ys[size_t(y)];
            horizontal(t.first, upper);
            horizontal(t.second, lower);
            const size_t row = size_t(y) * size_t(blobSize.width);
            for (int x = 0; x < blobSize.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    const size_t i = size_t(x) * 3 + size_t(c);
                    // Channel 0 is B and belongs in plane 2, hence 2 - c.
                    planes[2 - c][row + size_t(x)] = upper[i] * (1.f - t.weight) + lower[i] * t.weight;
                }
        }
    });
    return blob;
}

cv::Size blobImageSize(const cv::Mat &blob)
{
    // Continuity matters because blobToBgr reaches all planes by offsets from one pointer. A batch
    // larger than one passes, and only its first image is read.
    if (blob.dims != 4 || blob.size[0] < 1 || blob.size[1] != 3 || blob.type() != CV_32F ||
        !blob.isContinuous())
        CV_Error(cv::Error::StsUnmatchedSizes, "The network output is not a 1 x 3 x H x W float blob");
    return cv::Size(blob.size[3], blob.size[2]);
}

void blobToBgr(const cv::Mat &blob, float scale, float offset, const cv::Rect &rect, cv::Mat &dst)
{
    const cv::Size size = blobImageSize(blob);
    if (rect.width < 0 || rect.height < 0)
        CV_Error(cv::Error::StsBadSize, "The network output is smaller than its border");
    dst.create(rect.height, rect.width, CV_8UC3);
    // For a blob 100 wide and a rect from x -5 of width 110, inside spans 0 to 100, left becomes 5
    // and right 105, leaving 5 black pixels on each side.
    const cv::Rect inside = rect & cv::Rect(cv::Point(), size);
    const size_t plane = size_t(size.width) * size_t(size.height);
    const float *r = blob.ptr<float>();
    const float *g = r + plane;
    const float *b = g + plane;
    parallelRanges(rect.height, kRowGrain, [&](int begin, int end) {
        for (int y = begin; y < end; ++y) {
            uchar *d = dst.ptr<uchar>(y);
            const int by = rect.y + y;
            if (inside.empty() || by < inside.y || by >= inside.y + inside.height) {
                std::memset(d, 0, size_t(rect.width) * 3);
                continue;
            }
            const int left = inside.x - rect.x;
            const int right = left + inside.width;
            std::memset(d, 0, size_t(left) * 3);
            std::memset(d + size_t(right) * 3, 0, size_t(rect.width - right) * 3);
            const size_t at = size_t(by) * size_t(size.width) + size_t(inside.x);
            const float *rr = r + at;
            const float *gg = g + at;
            const float *bb = b + at;
            uchar *p = d + size_t(left) * 3;
            for (int x = 0; x < inside.width; ++x, p += 3) {
                p[0] = toByte(bb[x], scale, offset);
                p[1] = toByte(gg[x], scale, offset);
                p[2] = toByte(rr[x], scale, offset);
            }
        }
    });
}

void keptToSource(const cv::Mat &blob, float scale, float offset, const cv::Rect &keep, cv::Size srcSize,
                  cv::Mat &dst, int interpolation)
{
    // Writing directly avoids a temporary; otherwise the values are rounded to bytes before they
    // are resized.
    if (keep.size() == srcSize) {
        blobToBgr(blob, scale, offset, keep, dst);
        return;
    }
    cv::Mat kept;
    blobToBgr(blob, scale, offset, keep, kept);
    cv::resize(kept, dst, srcSize, 0, 0, interpolation);
}

void pasteTile(const cv::Mat &netOutput, cv::Mat &result, const std::vector<cv::Rect> &rects)
{
    // Only the first rectangle is used; it is given in netOutput's coordinates.
    CV_Assert(!rects.empty());
    const cv::Rect rect = rects.front();
    result.create(rect.height, rect.width, CV_8UC3);
    result.setTo(cv::Scalar::all(0));
    const cv::Rect inside = rect & cv::Rect(0, 0, netOutput.cols, netOutput.rows);
    if (inside.empty())
        return;
    cv::Mat part = result(inside - rect.tl());
    // Adding to zeros amounts to a copy. cv::add is given no output type, so netOutput must be
    // CV_8UC3 too.
    cv::add(part, netOutput(inside), part);
}

cv::Mat forward(cv::dnn::Net &net, const cv::Mat &blob)
{
    // The check precedes setInput and forward so that an oversized network is refused before it
    // runs.
    checkNetworkSize(net, cv::dnn::shape(blob));
    net.setInput(blob, "", 1.0, cv::Scalar());
    return net.forward();
}

namespace {

// Bytes of a float blob of that shape, saturating; the largest value for a negative side,
// which shape inference gives when a side overflows.
uint64_t floatBytes(const cv::dnn::MatShape &shape)
{
    constexpr uint64_t most = std::numeric_limits<uint64_t>::max();
    uint64_t bytes = sizeof(float);
    for (int side : shape) {
        if (side < 0)
            return most;
        // Zero is tested first to avoid dividing by it, and the division detects overflow before
        // multiplying. A 1 x 3 x 1080 x 1920 shape gives 24,883,200 bytes.
        bytes = side == 0 ? 0 : bytes > most / uint64_t(side) ? most : bytes * uint64_t(side);
    }
    return bytes;
}

} // namespace

void checkNetworkSize(const cv::dnn::Net &net, const cv::dnn::MatShape &input)
{
    std::vector<int> ids;
    std::vector<std::vector<cv::dnn::MatShape>> inputs;
    std::vector<std::vector<cv::dnn::MatShape>> outputs;
    net.getLayersShapes(std::vector<cv::dnn::MatShape>{input}, ids, inputs, outputs);
    const uint64_t inputBytes = floatBytes(input);
    // For that 1080 x 1920 input, 16 times its bytes is about 398 million, below the floor of 512
    // MiB, so the floor applies; the layer bound of 64 times is about 1.59 billion and stands.
    const uint64_t outputBound = std::max(kOutputFactor * inputBytes, kSizeFloor);
    const uint64_t layerBound = std::max(kLayerFactor * inputBytes, kSizeFloor);
    // The default output is the last layer's.
    const size_t last = size_t(std::max_element(ids.begin(), ids.end()) - ids.begin());
    for (size_t i = 0; i < outputs.size() && i < ids.size(); ++i) {
        uint64_t held = 0;
        // Each addend is capped at the room left, so the sum stops at the largest value instead of
        // wrapping to a small one that would pass.
        for (const cv::dnn::MatShape &shape : outputs[i])
            held += std::min(floatBytes(shape), std::numeric_limits<uint64_t>::max() - held);
        if (held > layerBound || (i == last && held > outputBound))
            CV_Error(cv::Error::StsNoMem, "The network needs far more memory than its input");
    }
}

} // namespace iqnet
