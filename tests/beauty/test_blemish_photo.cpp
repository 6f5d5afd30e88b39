// Blemish detection and removal on a real face: messi5.jpg upscaled eight times,
// the outline from the real kit, dark spots injected on the cheeks and forehead.
// The face mask is either the outline's hull lifted over the forehead or the
// face-region mask of the per-face preparation.

#include "facekitfixtures.h"
#include "fb_blemish_detect.h"
#include "fb_deblemish.h"
#include "fb_engine.h"
#include "fb_locate.h"
#include "fb_mask.h"
#include "fb_prepare.h"

#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace kitfixture;

struct BlemishScene
{
    explicit BlemishScene(const cv::Mat &bgr) : image(bgr) {}
    Yuyv image;
    fk_outline outline{};
    fb_rect face{};
    cv::Point2d up;
    std::vector<Spot> spots;
};

// The upscaled photo with its fitted outline and the injected spots.
std::unique_ptr<BlemishScene> makeBlemishScene()
{
    const cv::Mat small = photo("messi5.jpg");
    const Yuyv smallImage(small);
    const Detection found = detect(smallImage.record(), 2);
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.rects.size(), 1u);
    if (found.status != 0 || found.rects.size() != 1)
        return nullptr;
    const Fit fitted = fit(smallImage.record(), found.rects[0], 1);
    EXPECT_EQ(fitted.status, 0);
    if (fitted.status != 0)
        return nullptr;

    constexpr int k = 8;
    cv::Mat big;
    cv::resize(small, big, cv::Size(), k, k, cv::INTER_CUBIC);
    auto made = std::make_unique<BlemishScene>(big);
    BlemishScene &scene = *made;
    Yuyv &image = scene.image;
    fk_outline &outline = scene.outline;
    outline = fitted.outline;
    for (fk_point &p : outline.points)
        p = fk_point{p.x * k + k / 2, p.y * k + k / 2};
    const auto &r = found.rects[0];
    scene.face = fb_rect{r[0] * k, r[1] * k, r[2] * k, r[3] * k};

    // Spots: two on each cheek, three on the forehead above the brows.
    const cv::Point2d brow1 = mean(outline, 19, 28), brow2 = mean(outline, 29, 38);
    const cv::Point2d eye1 = mean(outline, 39, 50), eye2 = mean(outline, 51, 62);
    const cv::Point2d up = ((brow1 - eye1) + (brow2 - eye2)) / 2.0;
    scene.up = up;
    scene.spots = {
        {at(outline, 3) + 0.45 * (at(outline, 67) - at(outline, 3)), 4.0},
        {at(outline, 15) + 0.45 * (at(outline, 70) - at(outline, 15)), 3.0},
        {at(outline, 5) + 0.45 * (at(outline, 75) - at(outline, 5)), 3.5},
        {at(outline, 13) + 0.45 * (at(outline, 81) - at(outline, 13)), 5.0},
        {brow1 + 1.0 * up, 4.0},
        {brow2 + 1.0 * up, 3.0},
        {(brow1 + brow2) / 2.0 + 1.3 * up, 4.5},
    };
    uint8_t *luma = image.record()->plane[0];
    const int pitch = image.record()->pitch[0];
    for (const Spot &s : scene.spots) {
        const int reach = int(s.radius) + 2;
        for (int y = int(s.c.y) - reach; y <= int(s.c.y) + reach; ++y)
            for (int x = int(s.c.x) - reach; x <= int(s.c.x) + reach; ++x) {
                const double cover = std::clamp(s.radius + 0.5 - std::hypot(x - s.c.x, y - s.c.y), 0.0, 1.0);
                uint8_t &v = luma[size_t(y) * pitch + 2 * x];
                v = uint8_t(std::max(0, v - int(std::lround(35 * cover))));
            }
    }

    return made;
}

fb_image recordOf(Yuyv &image)
{
    fb_image record{};
    record.width = image.width();
    record.height = image.height();
    record.format = FB_FMT_YUYV;
    record.pitch[0] = image.record()->pitch[0];
    record.data = image.record()->plane[0];
    return record;
}

// Spots found (at least minHits) and no candidate on the features.
void checkMap(const BlemishScene &scene, const fb_blemish_map &map, int minHits)
{
    const fk_outline &outline = scene.outline;
    const std::vector<Spot> &spots = scene.spots;
    // Image point to work pixel.
    const double toWork = 65536.0 / map.ratio;
    auto work = [&](const cv::Point2d &p) {
        return cv::Point2d((p.x - map.search.left) * toWork, (p.y - map.search.top) * toWork);
    };
    auto candidatesNear = [&](const cv::Point2d &p, double reach) {
        const cv::Point2d w = work(p);
        int n = 0;
        for (int y = std::max(0, int(w.y - reach)); y <= std::min(map.height - 1, int(w.y + reach)); ++y)
            for (int x = std::max(0, int(w.x - reach)); x <= std::min(map.width - 1, int(w.x + reach)); ++x)
                n += map.map[size_t(y) * map.map_pitch + x] == 100 && std::hypot(x - w.x, y - w.y) <= reach;
        return n;
    };
    int hits = 0;
    std::string missed;
    for (size_t i = 0; i < spots.size(); ++i) {
        const bool hit = candidatesNear(spots[i].c, spots[i].radius * toWork + 2) > 0;
        hits += hit;
        if (!hit)
            missed += " " + std::to_string(i);
    }
    EXPECT_GE(hits, minHits) << hits << " of " << spots.size() << ", missed:" << missed;

    // No candidate inside the eyes, brows, lips or nose. The rim of the nose points'
    // hull is the wings' shadow on the cheek, which the exclusions leave open (this
    // photo has a dark fold there): the nose is taken 4 work pixels inside its hull.
    cv::Mat features = cv::Mat::zeros(map.height, map.width, CV_8U);
    auto fillHull = [&](cv::Mat &plane, int first, int last) {
        std::vector<cv::Point> polygon, shape;
        for (int i = first; i <= last; ++i)
            polygon.emplace_back(work(at(outline, i)));
        cv::convexHull(polygon, shape);
        cv::fillConvexPoly(plane, shape, cv::Scalar(255));
    };
    for (auto range : {std::make_pair(19, 28), std::make_pair(29, 38), std::make_pair(39, 50),
                       std::make_pair(51, 62), std::make_pair(75, 86)})
        fillHull(features, range.first, range.second);
    cv::Mat nose = cv::Mat::zeros(map.height, map.width, CV_8U);
    fillHull(nose, 63, 74);
    cv::erode(nose, nose, cv::getStructuringElement(cv::MORPH_RECT, cv::Size(9, 9)));
    features |= nose;
    int inside = 0;
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x)
            inside += features.at<uint8_t>(y, x) && map.map[size_t(y) * map.map_pitch + x] == 100;
    EXPECT_EQ(inside, 0);
}

TEST(BlemishPhoto, FindsInjectedSpotsAndNoneOnTheFeatures)
{
    requireLandmarkModel();
    const std::unique_ptr<BlemishScene> made = makeBlemishScene();
    ASSERT_NE(made, nullptr);
    BlemishScene &scene = *made;
    const Yuyv &image = scene.image;
    const fk_outline &outline = scene.outline;
    const cv::Point2d up = scene.up;

    // Face mask at the preparation's scale: the contour and the lifted brows.
    int scale = 2;
    while ((image.width() / scale) * (image.height() / scale) > 32768)
        scale *= 2;
    cv::Mat mask = cv::Mat::zeros(image.height() / scale, image.width() / scale, CV_8U);
    std::vector<cv::Point> hull, outlinePoints;
    for (int i = 0; i <= 18; ++i)
        outlinePoints.emplace_back(at(outline, i) / scale);
    for (int i = 19; i <= 38; ++i)
        outlinePoints.emplace_back((at(outline, i) + 2.0 * up) / scale);
    cv::convexHull(outlinePoints, hull);
    cv::fillConvexPoly(mask, hull, cv::Scalar(255));
    const fb_mask faceMask{mask.data, int32_t(mask.step), mask.cols, mask.rows, 0, 0, mask.cols, mask.rows};

    fk_point points[16];
    ASSERT_EQ(fb_blemish_points_from_outline(&outline, points), 0);
    const fb_blemish_points entry{points, 16};
    const fb_image record = recordOf(scene.image);
    fb_blemish_map map{};
    ASSERT_EQ(fb_blemish_detect(nullptr, &record, &faceMask, &scene.face, &entry, 1, &map), 0);
    ASSERT_GT(map.ratio, 65536);

    // Six of the seven on the first run: kept as the bar.
    checkMap(scene, map, 6);
    fb_blemish_map_free(nullptr, &map);
}

// The face mask as blemish removal takes it: outline location and the per-face
// preparation through the face-region library, cut to its marked bounds.
TEST(BlemishPhoto, FindsInjectedSpotsWithThePreparedFaceMask)
{
    requireLandmarkModel();
    const std::unique_ptr<BlemishScene> made = makeBlemishScene();
    ASSERT_NE(made, nullptr);
    BlemishScene &scene = *made;
    fk_face_set faces{};
    faces.count = 1;
    faces.rects[0][0] = scene.face.left;
    faces.rects[0][1] = scene.face.top;
    faces.rects[0][2] = scene.face.right;
    faces.rects[0][3] = scene.face.bottom;
    fb_engine *engine = nullptr;
    ASSERT_EQ(fb_create(nullptr, nullptr, &engine), 0);
    const std::unique_ptr<fb_engine, int (*)(fb_engine *)> holder(engine, fb_destroy);
    ASSERT_EQ(fk_outline_locate(engine, scene.image.record(), &faces, nullptr, nullptr, nullptr, 0x100000),
              0);
    ASSERT_EQ(engine->faceCount, 1);
    fb_worker *worker = engine->workers[0];
    fb_image_desc desc;
    fb_image_to_planes(&desc, scene.image.record());
    ASSERT_EQ(fb_prepare_face(worker, engine->makeup[0], &desc, nullptr), 0);
    fb_mask mask = worker->faceMask;
    ASSERT_NE(mask.data, nullptr);
    fb_rect bounds;
    fb_plane_trim_bounds(&bounds, &mask, 0);
    ASSERT_LT(bounds.left, bounds.right);
    mask.left = bounds.left;
    mask.top = bounds.top;
    mask.right = bounds.right;
    mask.bottom = bounds.bottom;

    fk_point points[16];
    ASSERT_EQ(fb_blemish_points_from_outline(&scene.outline, points), 0);
    const fb_blemish_points entry{points, 16};
    const fb_image record = recordOf(scene.image);
    fb_blemish_map map{};
    ASSERT_EQ(fb_blemish_detect(nullptr, &record, &mask, &scene.face, &entry, 1, &map), 0);
    // Five of the seven on the first run, kept as the bar: the spot above the first
    // brow is missed as with the hull, and so is the lower one on the second cheek.
    checkMap(scene, map, 5);
    fb_blemish_map_free(nullptr, &map);
}

using EngineHolder = std::unique_ptr<fb_engine, int (*)(fb_engine *)>;

// Outline location with the real kit on the image and the per-face preparation,
// which builds the face-region mask; null after a failure.
EngineHolder locateAndPrepare(Yuyv &image, const fb_rect &face)
{
    fk_face_set faces{};
    faces.count = 1;
    faces.rects[0][0] = face.left;
    faces.rects[0][1] = face.top;
    faces.rects[0][2] = face.right;
    faces.rects[0][3] = face.bottom;
    fb_engine *engine = nullptr;
    EXPECT_EQ(fb_create(nullptr, nullptr, &engine), 0);
    EngineHolder holder(engine, fb_destroy);
    if (!engine)
        return holder;
    const int located =
        fk_outline_locate(engine, image.record(), &faces, nullptr, nullptr, nullptr, FB_LOCATE_REGIONS);
    EXPECT_EQ(located, 0);
    EXPECT_EQ(engine->faceCount, 1);
    if (located != 0 || engine->faceCount != 1)
        return EngineHolder(nullptr, fb_destroy);
    fb_image_desc desc;
    fb_image_to_planes(&desc, image.record());
    const int prepared = fb_prepare_face(engine->workers[0], engine->makeup[0], &desc, nullptr);
    EXPECT_EQ(prepared, 0);
    EXPECT_NE(engine->workers[0]->faceMask.data, nullptr);
    if (prepared != 0 || !engine->workers[0]->faceMask.data)
        return EngineHolder(nullptr, fb_destroy);
    return holder;
}

// Mean luma of the ring 3 to 7 pixels beyond the spot's edge minus the mean inside
// it, over the part of both inside the image.
double spotContrast(const Yuyv &image, const Spot &s)
{
    const uint8_t *luma = image.record()->plane[0];
    const int pitch = image.record()->pitch[0];
    const int reach = int(s.radius) + 8;
    double inside = 0, ring = 0;
    int nInside = 0, nRing = 0;
    for (int y = std::max(0, int(s.c.y) - reach); y <= std::min(image.height() - 1, int(s.c.y) + reach); ++y)
        for (int x = std::max(0, int(s.c.x) - reach); x <= std::min(image.width() - 1, int(s.c.x) + reach);
             ++x) {
            const double d = std::hypot(x - s.c.x, y - s.c.y);
            const int v = luma[size_t(y) * pitch + 2 * x];
            if (d <= s.radius - 0.5) {
                inside += v;
                ++nInside;
            } else if (d >= s.radius + 3 && d <= s.radius + 7) {
                ring += v;
                ++nRing;
            }
        }
    return nInside && nRing ? ring / nRing - inside / nInside : 0.0;
}

// Bounding box of the pixels whose bytes differ (left > right when none do).
fb_rect changedBounds(const uint8_t *a, const uint8_t *b, int width, int height, int pitch)
{
    fb_rect box{width, height, -1, -1};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * pitch + 2 * x;
            if (a[i] != b[i] || a[i + 1] != b[i + 1]) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
        }
    return box;
}

bool within(const fb_rect &inner, const fb_rect &outer)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string str(const fb_rect &r)
{
    return std::to_string(r.left) + ", " + std::to_string(r.top) + " - " + std::to_string(r.right) + ", " +
           std::to_string(r.bottom);
}

// Largest luma or chroma change inside the hulls of the eyes, brows and lips.
int featureChange(const uint8_t *a, const uint8_t *b, int width, int height, int pitch,
                  const fb_face_outline &outline)
{
    cv::Mat features = cv::Mat::zeros(height, width, CV_8U);
    for (auto range : {std::make_pair(19, 28), std::make_pair(29, 38), std::make_pair(39, 50),
                       std::make_pair(51, 62), std::make_pair(75, 86)}) {
        std::vector<cv::Point> polygon, shape;
        for (int i = range.first; i <= range.second; ++i)
            polygon.emplace_back(outline.points[i].x, outline.points[i].y);
        cv::convexHull(polygon, shape);
        cv::fillConvexPoly(features, shape, cv::Scalar(255));
    }
    int most = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (features.at<uint8_t>(y, x)) {
                const size_t i = size_t(y) * pitch + 2 * x;
                most = std::max({most, std::abs(a[i] - b[i]), std::abs(a[i + 1] - b[i + 1])});
            }
    return most;
}

TEST(BlemishPhoto, RemovalHealsTheSpotsInsideTheSearchRectangleOnly)
{
    requireLandmarkModel();
    const std::unique_ptr<BlemishScene> made = makeBlemishScene();
    ASSERT_NE(made, nullptr);
    BlemishScene &scene = *made;
    Yuyv &image = scene.image;
    const EngineHolder engine = locateAndPrepare(image, scene.face);
    ASSERT_NE(engine, nullptr);
    fb_worker *worker = engine->workers[0];
    ASSERT_TRUE(worker->outlines);
    ASSERT_EQ(worker->outlines[0].count, 95);

    const int width = image.width(), height = image.height(), pitch = image.record()->pitch[0];
    uint8_t *pixels = image.record()->plane[0];
    const size_t bytes = size_t(pitch) * height;
    const std::vector<uint8_t> spotted(pixels, pixels + bytes);
    fb_image_desc desc;
    fb_image_to_planes(&desc, image.record());

    // Into a separate destination: the source stays as it was.
    std::vector<uint8_t> separate(bytes, 0x5a);
    fb_image_desc separateDesc = desc;
    separateDesc.data = separate.data();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(fb_deblemish(worker, &desc, &separateDesc, nullptr, nullptr), 0);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(std::memcmp(pixels, spotted.data(), bytes), 0) << "the source changed";

    // In place, twice: both equal the separate destination.
    for (int run = 0; run < 2; ++run) {
        std::memcpy(pixels, spotted.data(), bytes);
        ASSERT_EQ(fb_deblemish(worker, &desc, &desc, nullptr, nullptr), 0);
        ASSERT_EQ(std::memcmp(pixels, separate.data(), bytes), 0) << "run " << run;
    }

    fb_rect search;
    fb_blemish_search_rect(&worker->rects[0], width, height, worker->maskScale, &search);
    const fb_rect changed = changedBounds(pixels, spotted.data(), width, height, pitch);
    ASSERT_LT(changed.left, changed.right) << "nothing healed";
    EXPECT_TRUE(within(changed, search)) << "changed " << str(changed) << ", search " << str(search);
    EXPECT_LE(featureChange(pixels, spotted.data(), width, height, pitch, worker->outlines[0]), 2);

    Yuyv spottedImage(cv::Mat(height, width, CV_8UC3, cv::Scalar(0)));
    std::memcpy(spottedImage.record()->plane[0], spotted.data(), bytes);
    std::vector<double> before, after;
    std::string figures;
    for (const Spot &s : scene.spots) {
        before.push_back(spotContrast(spottedImage, s));
        after.push_back(std::abs(spotContrast(image, s)));
        figures += " " + std::to_string(int(std::lround(before.back()))) + "->" +
                   std::to_string(int(std::lround(after.back())));
    }
    // First run: median 36 -> 4; five spots healed, four of them to 4 levels or less.
    // The one above the second brow keeps its lower half, which lies in the brow's
    // exclusion; the two that detection misses keep theirs.
    EXPECT_LE(median(after), 0.25 * median(before)) << "spot contrast" << figures;
    int healed = 0;
    for (size_t i = 0; i < before.size(); ++i)
        healed += after[i] <= 0.25 * before[i];
    EXPECT_GE(healed, 4) << "spot contrast" << figures;
    std::printf("spot contrast%s; changed %s in search %s; %.0f ms\n", figures.c_str(), str(changed).c_str(),
                str(search).c_str(), ms);
}

// The face cut off by the image's bottom edge: through the mouth, just below the
// lower cheek spots and a few rows above the chin. The picture's bytes end at the
// cut, so any access past the image shows under the address sanitizer. The kit fits
// each cut face anew, so which spots are found differs from cut to cut.
TEST(BlemishPhoto, RemovalOnAFaceCutOffByTheBottomEdge)
{
    requireLandmarkModel();
    const std::unique_ptr<BlemishScene> made = makeBlemishScene();
    ASSERT_NE(made, nullptr);
    const BlemishScene &scene = *made;
    const int width = scene.image.width(), pitch = scene.image.record()->pitch[0];
    const fk_outline &o = scene.outline;
    const int mouth = (o.points[75].y + o.points[81].y) / 2;
    const int lowSpots =
        int(std::max(scene.spots[2].c.y + scene.spots[2].radius, scene.spots[3].c.y + scene.spots[3].radius));
    // Spots healed to a quarter of their contrast or less, at least: the first run's
    // counts (2, 4 and 5 of the 7).
    const struct
    {
        int cut;
        int healed;
    } cases[] = {{mouth, 2}, {lowSpots + 3, 4}, {o.points[9].y - 12, 5}};
    for (const auto &c : cases) {
        const int cut = c.cut;
        SCOPED_TRACE("cut at row " + std::to_string(cut));
        Yuyv image(cv::Mat(cut, width, CV_8UC3, cv::Scalar(0)));
        uint8_t *pixels = image.record()->plane[0];
        const size_t bytes = size_t(pitch) * cut;
        std::memcpy(pixels, scene.image.record()->plane[0], bytes);
        const std::vector<uint8_t> spotted(pixels, pixels + bytes);
        Yuyv spottedImage(cv::Mat(cut, width, CV_8UC3, cv::Scalar(0)));
        std::memcpy(spottedImage.record()->plane[0], spotted.data(), bytes);
        fb_rect face = scene.face;
        face.bottom = std::min(face.bottom, cut);
        const EngineHolder engine = locateAndPrepare(image, face);
        ASSERT_NE(engine, nullptr);
        fb_worker *worker = engine->workers[0];
        ASSERT_TRUE(worker->outlines);
        fb_image_desc desc;
        fb_image_to_planes(&desc, image.record());
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(fb_deblemish(worker, &desc, &desc, nullptr, nullptr), 0);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

        fb_rect search;
        fb_blemish_search_rect(&worker->rects[0], width, cut, worker->maskScale, &search);
        EXPECT_EQ(search.bottom, cut);
        const fb_rect changed = changedBounds(pixels, spotted.data(), width, cut, pitch);
        ASSERT_LT(changed.left, changed.right) << "nothing healed";
        EXPECT_TRUE(within(changed, search)) << "changed " << str(changed) << ", search " << str(search);
        EXPECT_LE(featureChange(pixels, spotted.data(), width, cut, pitch, worker->outlines[0]), 2);

        int healed = 0;
        std::string figures;
        for (const Spot &s : scene.spots) {
            const double before = spotContrast(spottedImage, s), after = std::abs(spotContrast(image, s));
            figures += " " + std::to_string(int(std::lround(before))) + "->" +
                       std::to_string(int(std::lround(after)));
            healed += before > 0 && after <= 0.25 * before;
            // Nothing made darker or brighter than it was.
            EXPECT_LE(after, std::abs(before) + 2) << "spot contrast" << figures;
        }
        EXPECT_GE(healed, c.healed) << "spot contrast" << figures;
        std::printf("cut %d: changed %s in search %s; spot contrast%s; %.0f ms\n", cut, str(changed).c_str(),
                    str(search).c_str(), figures.c_str(), ms);
    }
}

} // namespace
