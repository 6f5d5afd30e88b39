// The face kit's finer search of large pictures against dlib's own search of the same
// finer copy. On a mid-grey 6000 x 4000 picture the face of tests/data/messi5.jpg,
// 100, 120 or 150 px wide (the kit's box), turned by -9 to +9 degrees in 3 degree steps,
// as it is and mirrored (14 placements), centred on the picture (and so on a border of
// the finer search's row bands), is looked for by the kit (mode 2) and by dlib's
// frontal_face_detector called once on the copy the finer search reads (the picture
// reduced to 2200 px a side, doubled), keeping what scores as the kit keeps. The kit
// should find every face dlib finds. Then the face-free sample photos stretched to
// 6000 x 4000, as they are and mirrored: faces either finds there are false.
// The counts are the counters; the times only say how long the searches took.
//   bench_facekit_finer --benchmark_counters_tabular=true

#include "fk_detect.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/image_transforms.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const cv::Size kPicture(6000, 4000);
// The kit's longest side of the finer search and its lowest score kept.
constexpr int kFineSide = 2200;
constexpr double kMinScore = 0.3;

using Box = std::array<double, 4>; // left, top, right, bottom in picture pixels

cv::Mat greySample(const char *name)
{
    const QImage image = QImage(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/") + QLatin1String(name))
                             .convertToFormat(QImage::Format_Grayscale8);
    if (image.isNull()) {
        std::fprintf(stderr, "cannot read %s\n", name);
        std::exit(1);
    }
    return cv::Mat(image.height(), image.width(), CV_8U, const_cast<uchar *>(image.constBits()),
                   size_t(image.bytesPerLine()))
        .clone();
}

// The kit's boxes for a grey picture (YUYV with neutral chroma).
std::vector<Box> kitFaces(const cv::Mat &grey)
{
    std::vector<uint8_t> bytes(size_t(grey.cols) * 2 * size_t(grey.rows), 128);
    for (int y = 0; y < grey.rows; ++y) {
        const uint8_t *row = grey.ptr<uint8_t>(y);
        uint8_t *out = bytes.data() + size_t(y) * grey.cols * 2;
        for (int x = 0; x < grey.cols; ++x)
            out[2 * x] = row[x];
    }
    IQOffscreenImage record{};
    record.format = IQ_OFFSCREEN_YUYV;
    record.width = grey.cols;
    record.height = grey.rows;
    record.plane[0] = bytes.data();
    record.pitch[0] = 2 * grey.cols;
    std::vector<Box> boxes;
    fk_detector *detector = nullptr;
    if (fk_detect_create(nullptr, &detector, 2, 32, 32) != FK_OK)
        return boxes;
    int32_t rects[FK_MAX_FACES][4];
    int32_t codes[FK_MAX_FACES];
    fk_detect_result result{rects, 0, codes};
    if (fk_detect_faces(nullptr, detector, &record, 1, &result, nullptr, 0, 0, 0) == FK_OK) {
        for (int i = 0; i < result.count; ++i)
            boxes.push_back(
                {double(rects[i][0]), double(rects[i][1]), double(rects[i][2]), double(rects[i][3])});
    }
    fk_detect_destroy(nullptr, detector);
    return boxes;
}

// dlib's boxes, grown about their centres by the kit's 1.35, on the picture reduced to
// kFineSide a side and doubled.
std::vector<Box> dlibFineFaces(const cv::Mat &grey)
{
    static dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
    const double scale = std::min(1.0, double(kFineSide) / std::max(grey.cols, grey.rows));
    cv::Mat fine;
    cv::resize(grey, fine, cv::Size(int(std::lround(grey.cols * scale)), int(std::lround(grey.rows * scale))),
               0, 0, cv::INTER_AREA);
    dlib::array2d<unsigned char> pixels(fine.rows, fine.cols);
    for (int y = 0; y < fine.rows; ++y)
        std::copy(fine.ptr<uint8_t>(y), fine.ptr<uint8_t>(y) + fine.cols, &pixels[y][0]);
    dlib::array2d<unsigned char> doubled;
    dlib::pyramid_up(pixels, doubled, dlib::pyramid_down<2>());
    std::vector<dlib::rect_detection> detections;
    detector(doubled, detections, 0.0);
    const double sx = double(grey.cols) / fine.cols / 2, sy = double(grey.rows) / fine.rows / 2;
    std::vector<Box> boxes;
    for (const auto &d : detections) {
        if (d.detection_confidence < kMinScore)
            continue;
        const double cx = (d.rect.left() + d.rect.right() + 1) / 2.0 * sx;
        const double cy = (d.rect.top() + d.rect.bottom() + 1) / 2.0 * sy;
        const double hw = d.rect.width() * sx * 1.35 / 2, hh = d.rect.height() * sy * 1.35 / 2;
        boxes.push_back({cx - hw, cy - hh, cx + hw, cy + hh});
    }
    return boxes;
}

struct Sample
{
    cv::Mat crop;   // the face with room around it to turn
    cv::Rect2d box; // the kit's box in the crop
};

// The portrait's face, cut out around the kit's box of it at three times its size.
const Sample &sample()
{
    static const Sample s = [] {
        const cv::Mat photo = greySample("messi5.jpg");
        cv::Mat big;
        cv::resize(photo, big, cv::Size(), 3, 3, cv::INTER_CUBIC);
        const std::vector<Box> boxes = kitFaces(big);
        if (boxes.size() != 1) {
            std::fprintf(stderr, "expected one face in messi5.jpg, found %zu\n", boxes.size());
            std::exit(1);
        }
        const Box &b = boxes.front();
        const cv::Rect2d box(b[0] / 3, b[1] / 3, (b[2] - b[0]) / 3, (b[3] - b[1]) / 3);
        const double margin = box.width * 0.6;
        const cv::Rect around = cv::Rect(int(box.x - margin), int(box.y - margin),
                                         int(box.width + 2 * margin), int(box.height + 2 * margin)) &
                                cv::Rect(0, 0, photo.cols, photo.rows);
        return Sample{photo(around).clone(),
                      cv::Rect2d(box.x - around.x, box.y - around.y, box.width, box.height)};
    }();
    return s;
}

// The face faceWidth px wide, mirrored or not, turned counter-clockwise by degrees about
// its centre, at the centre of a mid-grey picture.
cv::Mat placed(double faceWidth, double degrees, bool mirrored)
{
    const Sample &s = sample();
    const double scale = faceWidth / s.box.width;
    cv::Mat scaled;
    cv::resize(s.crop, scaled, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
    cv::Point2d centre((s.box.x + s.box.width / 2) * scale, (s.box.y + s.box.height / 2) * scale);
    if (mirrored) {
        cv::flip(scaled, scaled, 1);
        centre.x = scaled.cols - centre.x;
    }
    cv::Mat m = cv::getRotationMatrix2D(centre, degrees, 1.0);
    m.at<double>(0, 2) += kPicture.width / 2.0 - centre.x;
    m.at<double>(1, 2) += kPicture.height / 2.0 - centre.y;
    cv::Mat out(kPicture, CV_8U, cv::Scalar::all(128));
    cv::warpAffine(scaled, out, m, kPicture, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    return out;
}

// A box of about the face's width centred within a third of it of the picture's centre.
bool isTheFace(const Box &b, double faceWidth)
{
    const double cx = (b[0] + b[2]) / 2, cy = (b[1] + b[3]) / 2, w = b[2] - b[0];
    return std::abs(cx - kPicture.width / 2.0) < faceWidth / 3 &&
           std::abs(cy - kPicture.height / 2.0) < faceWidth / 3 && w > faceWidth / 2 && w < faceWidth * 2;
}

struct Tally
{
    bool face = false;
    int others = 0;
};

Tally tally(const std::vector<Box> &boxes, double faceWidth)
{
    Tally t;
    for (const Box &b : boxes) {
        if (!t.face && isTheFace(b, faceWidth))
            t.face = true;
        else
            ++t.others;
    }
    return t;
}

void BM_FinerSearchAgainstDlib(benchmark::State &state)
{
    const double width = double(state.range(0));
    int kit = 0, reference = 0, kitOnly = 0, referenceOnly = 0, kitOthers = 0, referenceOthers = 0;
    std::string rows;
    for (auto _ : state) {
        for (const bool mirrored : {false, true}) {
            for (int degrees = -9; degrees <= 9; degrees += 3) {
                const cv::Mat picture = placed(width, degrees, mirrored);
                const Tally k = tally(kitFaces(picture), width);
                const Tally d = tally(dlibFineFaces(picture), width);
                kit += k.face;
                reference += d.face;
                kitOnly += k.face && !d.face;
                referenceOnly += d.face && !k.face;
                kitOthers += k.others;
                referenceOthers += d.others;
                char row[96];
                std::snprintf(row, sizeof row, "  %3.0f px %+3d deg%s: kit %s, dlib %s\n", width, degrees,
                              mirrored ? " mirrored" : "         ", k.face ? "found" : "-    ",
                              d.face ? "found" : "-");
                rows += row;
            }
        }
    }
    std::fputs(rows.c_str(), stdout);
    state.counters["placements"] = 14;
    state.counters["kit_found"] = kit;
    state.counters["dlib_found"] = reference;
    state.counters["kit_only"] = kitOnly;
    state.counters["dlib_only"] = referenceOnly;
    state.counters["kit_other_boxes"] = kitOthers;
    state.counters["dlib_other_boxes"] = referenceOthers;
}
BENCHMARK(BM_FinerSearchAgainstDlib)
    ->Arg(100)
    ->Arg(120)
    ->Arg(150)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Faces found on the face-free sample photos stretched to 6000 x 4000: all are false.
void BM_FaceFreeAt6000(benchmark::State &state)
{
    int kit = 0, reference = 0;
    for (auto _ : state) {
        for (const char *name : {"fruits.jpg", "butterfly.jpg", "building.jpg", "smarties.png"}) {
            cv::Mat picture;
            cv::resize(greySample(name), picture, kPicture, 0, 0, cv::INTER_CUBIC);
            for (const bool mirrored : {false, true}) {
                if (mirrored)
                    cv::flip(picture, picture, 1);
                const int k = int(kitFaces(picture).size()), d = int(dlibFineFaces(picture).size());
                if (k || d)
                    std::printf("  %s%s: kit %d, dlib %d\n", name, mirrored ? " mirrored" : "", k, d);
                kit += k;
                reference += d;
            }
        }
    }
    state.counters["pictures"] = 8;
    state.counters["kit_false_faces"] = kit;
    state.counters["dlib_false_faces"] = reference;
}
BENCHMARK(BM_FaceFreeAt6000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
