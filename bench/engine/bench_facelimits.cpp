// What the face tools' detection finds when the face network is missing (the face kit):
// the smallest face as a share of the picture's longer side, and how far a face may be
// turned or tilted. The face is messi5.jpg's, cut out around the kit's own box, scaled,
// turned about its centre and pasted at the centre of a mid-grey picture. The figures
// are the counters; the times only say how long a search took.
//   bench_facelimits --benchmark_counters_tabular=true
#include "iqbaseenginecontroller.h"
#include "iqbgrdata.h"
#include "iqface.h"

#include <QImage>

#include <benchmark/benchmark.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

class KitController : public IQBaseEngineController
{
public:
    // No face network: the kit's detector runs.
    QString modelPath(const QString &) override { return QString(); }
    QByteArray loadModel(const QString &, bool) override { return QByteArray(); }
};

// The kit's boxes (image pixels) for a picture.
std::vector<QRect> detect(const cv::Mat &bgr)
{
    auto buffer = IQBGRData::create(bgr.cols, bgr.rows);
    bgr.copyTo(cv::Mat(bgr.rows, bgr.cols, CV_8UC3, buffer->data, size_t(buffer->stride)));
    KitController controller;
    controller.setData(buffer.get(), QImage());
    controller.detectFaces();
    std::vector<QRect> boxes;
    for (const auto &face : controller.faces())
        boxes.push_back(face->box);
    return boxes;
}

struct Sample
{
    cv::Mat crop;   // the face with room around it to turn
    cv::Rect2d box; // the kit's box in the crop
};

const Sample &sample()
{
    static const Sample s = [] {
        const QImage image = QImage(QStringLiteral(GLOSSMERE_SAMPLE_PHOTOS "/messi5.jpg"))
                                 .convertToFormat(QImage::Format_BGR888);
        if (image.isNull()) {
            std::fprintf(stderr, "cannot read messi5.jpg\n");
            std::exit(1);
        }
        const cv::Mat photo = cv::Mat(image.height(), image.width(), CV_8UC3,
                                      const_cast<uchar *>(image.constBits()), size_t(image.bytesPerLine()))
                                  .clone();
        // Found at three times its size, where the kit sees it best.
        cv::Mat big;
        cv::resize(photo, big, cv::Size(), 3, 3, cv::INTER_CUBIC);
        const std::vector<QRect> boxes = detect(big);
        if (boxes.size() != 1) {
            std::fprintf(stderr, "expected one face in messi5.jpg, found %zu\n", boxes.size());
            std::exit(1);
        }
        const QRect b = boxes.front();
        const cv::Rect2d box(b.x() / 3.0, b.y() / 3.0, b.width() / 3.0, b.height() / 3.0);
        const double margin = box.width * 0.6;
        const cv::Rect around = cv::Rect(int(box.x - margin), int(box.y - margin),
                                         int(box.width + 2 * margin), int(box.height + 2 * margin)) &
                                cv::Rect(0, 0, photo.cols, photo.rows);
        return Sample{photo(around).clone(),
                      cv::Rect2d(box.x - around.x, box.y - around.y, box.width, box.height)};
    }();
    return s;
}

// A picture of size holding the face scaled to faceWidth pixels (the kit's box at full
// size) and turned by degrees (counter-clockwise) about the box's centre.
cv::Mat picture(cv::Size size, double faceWidth, double degrees)
{
    const Sample &s = sample();
    const double scale = faceWidth / s.box.width;
    cv::Mat scaled;
    cv::resize(s.crop, scaled, cv::Size(), scale, scale, scale < 1 ? cv::INTER_AREA : cv::INTER_CUBIC);
    const cv::Point2d centre((s.box.x + s.box.width / 2) * scale, (s.box.y + s.box.height / 2) * scale);
    cv::Mat m = cv::getRotationMatrix2D(centre, degrees, 1.0);
    // The face's centre at the picture's centre.
    m.at<double>(0, 2) += size.width / 2.0 - centre.x;
    m.at<double>(1, 2) += size.height / 2.0 - centre.y;
    cv::Mat out(size, CV_8UC3, cv::Scalar::all(128));
    cv::warpAffine(scaled, out, m, size, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    return out;
}

bool found(cv::Size size, double faceWidth, double degrees = 0)
{
    return !detect(picture(size, faceWidth, degrees)).empty();
}

// The smallest face width found, where every width up to 12 % larger is found too.
void BM_SmallestFace(benchmark::State &state)
{
    const cv::Size size(int(state.range(0)), int(state.range(1)));
    const int longer = std::max(size.width, size.height);
    int smallest = 0;
    for (auto _ : state) {
        int lo = 4;          // not found
        int hi = longer / 4; // found
        if (!found(size, hi)) {
            state.SkipWithError("a face of a quarter of the picture is not found");
            return;
        }
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            (found(size, mid) ? hi : lo) = mid;
        }
        // Above a gap the search may have stopped in: walk up until a run holds.
        const int run = std::max(3, hi / 8);
        for (int w = hi, held = 0; held < run && w < longer / 4; ++w) {
            if (found(size, w)) {
                ++held;
            } else {
                held = 0;
                hi = w + 1;
            }
        }
        smallest = hi;
    }
    state.counters["smallest_face_px"] = smallest;
    state.counters["share_of_longer_side_pct"] = 100.0 * smallest / longer;
}
BENCHMARK(BM_SmallestFace)
    ->Args({1200, 800})
    ->Args({3000, 2000})
    ->Args({6000, 4000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A face of a fifth of the longer side, turned by quarter turns and tilted by whole
// degrees each way until it is lost.
void BM_TurnedFace(benchmark::State &state)
{
    const cv::Size size(1200, 800);
    const double face = 240;
    for (auto _ : state) {
        for (const int turn : {0, 90, 180, 270})
            state.counters["found_at_" + std::to_string(turn) + "_deg"] = found(size, face, turn) ? 1 : 0;
        for (const int sign : {1, -1}) {
            int tilt = 0;
            while (tilt < 90 && found(size, face, sign * (tilt + 1)))
                ++tilt;
            state.counters[sign > 0 ? "tilt_ccw_deg" : "tilt_cw_deg"] = tilt;
        }
    }
}
BENCHMARK(BM_TurnedFace)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
