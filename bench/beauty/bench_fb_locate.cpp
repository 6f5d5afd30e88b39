// Outline location and per-face preparation with the real face kit and face-region
// library on a 24 MP YUYV upscale of tests/data/messi5.jpg: one face, and eight
// copies of the face side by side. Targets: one face at most 120 ms, eight at most
// 500 ms.

#include "fb_locate.h"
#include "fb_prepare.h"
#include "fk_detect.h"
#include "fk_outline.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <opencv2/imgproc.hpp>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Times fk_outline_locate followed by fb_prepare_face for each face the engine holds. Both
// pictures start from the same photo, upscaled, packed as YUYV and given a face set by the kit's
// detector, and each is built once, on first use, before the timed loop. A failure in building
// shows up as an empty face set, which run turns into a skipped benchmark. After the loop run also
// checks that the last masks are not blank.
constexpr int kWidth = 6192;
constexpr int kHeight = 3864;

// record.plane[0] points into bytes. Returning a Picture by value keeps that pointer valid because
// moving a vector keeps its buffer; a copy's record would still point at the original's bytes.
struct Picture
{
    std::vector<uint8_t> bytes;
    IQOffscreenImage record{};
    fk_face_set faces{};
};

// BGR to YUYV with BT.601 limited-range coefficients (chroma of each pixel pair
// from its left pixel).
void toYuyv(const cv::Mat &bgr, Picture &out)
{
    // The width must be even: each even x also writes the second chroma byte at 2x + 3, which
    // belongs to the pixel on its right.
    out.bytes.assign(size_t(bgr.cols) * 2 * size_t(bgr.rows), 128);
    for (int y = 0; y < bgr.rows; ++y) {
        const cv::Vec3b *row = bgr.ptr<cv::Vec3b>(y);
        uint8_t *dst = out.bytes.data() + size_t(y) * 2 * bgr.cols;
        for (int x = 0; x < bgr.cols; ++x) {
            const int b = row[x][0], g = row[x][1], r = row[x][2];
            // White gives (220 * 255 + 128) / 256 + 16 = 235 and black gives 16, the limits of the
            // range.
            dst[2 * x] = uint8_t((66 * r + 129 * g + 25 * b + 128) / 256 + 16);
            if (x % 2 == 0) {
                // Pure blue gives (112 * 255 + 128) / 256 + 128 = 240, the upper limit; any grey
                // gives 128, as the weights add up to zero.
                dst[2 * x + 1] = uint8_t((-38 * r - 74 * g + 112 * b + 128) / 256 + 128);
                dst[2 * x + 3] = uint8_t((112 * r - 94 * g - 18 * b + 128) / 256 + 128);
            }
        }
    }
    out.record.format = IQ_OFFSCREEN_YUYV;
    out.record.width = bgr.cols;
    out.record.height = bgr.rows;
    out.record.plane[0] = out.bytes.data();
    out.record.pitch[0] = 2 * bgr.cols;
}

cv::Mat readPhoto()
{
    const QImage image =
        QImage(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/messi5.jpg")).convertToFormat(QImage::Format_RGB888);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read messi5.jpg\n");
        std::exit(1);
    }
    // Wraps the QImage's memory without copying, with its own row length because QImage pads rows.
    // The conversion below writes to a new matrix, so the result outlives the image.
    cv::Mat rgb(image.height(), image.width(), CV_8UC3, const_cast<uchar *>(image.constBits()),
                size_t(image.bytesPerLine()));
    cv::Mat bgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

// Faces the kit's detector finds (upright), as a face set.
fk_face_set detect(const IQOffscreenImage &record)
{
    // Starts with a count of zero, so each failure path returns an empty set.
    fk_face_set set{};
    fk_detector *detector = nullptr;
    if (fk_detect_create(nullptr, &detector, 2, 32, 32) != FK_OK)
        return set;
    int32_t r[FK_MAX_FACES][4];
    int32_t codes[FK_MAX_FACES];
    // The result record points at the local arrays, so the rectangles are copied into the set
    // before they go out of scope.
    fk_detect_result result{r, 0, codes};
    IQOffscreenImage copy = record;
    if (fk_detect_faces(nullptr, detector, &copy, 1, &result, nullptr, 0, 0, 0) == FK_OK) {
        set.count = result.count;
        for (int i = 0; i < result.count; ++i)
            for (int k = 0; k < 4; ++k)
                set.rects[i][k] = r[i][k];
    }
    // Reached whether or not the detection succeeded, so the detector is released either way.
    fk_detect_destroy(nullptr, detector);
    return set;
}

const Picture &oneFace()
{
    static const Picture p = [] {
        Picture out;
        cv::Mat big;
        // Stretched to exactly the target size, without keeping the photo's proportions.
        cv::resize(readPhoto(), big, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_CUBIC);
        toYuyv(big, out);
        out.faces = detect(out.record);
        return out;
    }();
    return p;
}

// The face region of a smaller upscale pasted eight times side by side into the
// large picture.
const Picture &eightFaces()
{
    static const Picture p = [] {
        Picture out;
        const cv::Mat photo = readPhoto();
        cv::Mat big, small;
        cv::resize(photo, big, cv::Size(kWidth, kHeight), 0, 0, cv::INTER_CUBIC);
        cv::resize(photo, small, cv::Size(kWidth / 2, kHeight / 2), 0, 0, cv::INTER_CUBIC);
        // Detection runs on the half-size picture, and the crop is pasted from that same picture
        // unscaled, so the face's width and height carry over unchanged.
        Picture probe;
        toYuyv(small, probe);
        const fk_face_set found = detect(probe.record);
        // Leaves the face count at zero, which makes run skip the benchmark.
        if (found.count < 1)
            return out;
        const int32_t *r = found.rects[0];
        const int w = r[2] - r[0], h = r[3] - r[1];
        const int mx = w / 4, my = h / 4;
        // A quarter of the face's size is added on each side, then cut off at the picture's
        // border.
        const cv::Rect crop =
            cv::Rect(r[0] - mx, r[1] - my, w + 2 * mx, h + 2 * my) & cv::Rect(0, 0, small.cols, small.rows);
        const int pitch = kWidth / 8;
        out.faces.count = 8;
        for (int i = 0; i < 8; ++i) {
            // Centres the crop in its 774-pixel column. A 600-pixel crop in column 2 starts at
            // 1548 + 87 = 1635.
            const int x = i * pitch + (pitch - crop.width) / 2, y = 400;
            const cv::Rect target(x, y, crop.width, crop.height);
            const cv::Rect inside = target & cv::Rect(0, 0, big.cols, big.rows);
            small(crop)(cv::Rect(0, 0, inside.width, inside.height)).copyTo(big(inside));
            // The face's offset within the crop plus the place of the paste: with a 100-pixel
            // margin, the face in that crop starts at 1735.
            out.faces.rects[i][0] = r[0] - crop.x + x;
            out.faces.rects[i][1] = r[1] - crop.y + y;
            out.faces.rects[i][2] = out.faces.rects[i][0] + w;
            out.faces.rects[i][3] = out.faces.rects[i][1] + h;
        }
        // Converted only after all the pastes, since the record describes the YUYV bytes and not
        // the matrix.
        toYuyv(big, out);
        return out;
    }();
    return p;
}

void run(benchmark::State &state, const Picture &picture)
{
    // Without a face or the landmark model there is nothing to fit; the model is loaded here,
    // before timing starts.
    if (picture.faces.count < 1 || fk_landmark_model_load() != FK_MODEL_READY) {
        state.SkipWithError("no face or no landmark model (libdlib-data)");
        return;
    }
    fb_engine *engine = nullptr;
    if (fb_create(nullptr, nullptr, &engine) != 0) {
        state.SkipWithError("no engine");
        return;
    }
    for (auto _ : state) {
        if (fk_outline_locate(engine, &picture.record, &picture.faces, nullptr, nullptr, nullptr, 0x100000) !=
            0)
            state.SkipWithError("a fit failed");
        // The faces are prepared one after another on this thread, within the timed part, so the
        // eight-face figure includes eight preparations.
        for (int i = 0; i < engine->faceCount; ++i) {
            fb_image_desc mask;
            const int status = fb_prepare_face(engine->workers[i], engine->makeup[i], nullptr, &mask);
            if (status != 0) {
                state.SkipWithError("preparation failed");
                break;
            }
            benchmark::DoNotOptimize(mask.data);
        }
    }
    // The masks of the last round must mark something, or nothing was measured.
    long marked = 0;
    for (int i = 0; i < engine->faceCount; ++i) {
        const fb_mask &m = engine->workers[i]->faceMask;
        // A worker without mask data is passed over and adds nothing to the count.
        for (int y = 0; m.data && y < m.height; ++y)
            for (int x = 0; x < m.width; ++x)
                marked += m.data[ptrdiff_t(y) * m.pitch + x] != 0;
    }
    if (marked == 0)
        state.SkipWithError("the face masks are empty");
    state.counters["faces"] = engine->faceCount;
    state.counters["marked"] = double(marked);
    fb_destroy(engine);
}

void BM_LocateAndPrepareOneFace(benchmark::State &state)
{
    run(state, oneFace());
}
// Reports wall time, so time spent outside the calling thread counts as well.
BENCHMARK(BM_LocateAndPrepareOneFace)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LocateAndPrepareEightFaces(benchmark::State &state)
{
    run(state, eightFaces());
}
BENCHMARK(BM_LocateAndPrepareEightFaces)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
