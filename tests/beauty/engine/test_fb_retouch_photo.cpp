// Eye-circle and shine removal on a real face: tests/data/messi5.jpg upscaled, with
// the face kit's detector and outline fitting and the face-region library.

#include "fb_depouch.h"
#include "fb_engine.h"
#include "fb_locate.h"
#include "fb_prepare.h"
#include "fb_shine.h"
#include "fk_backend.h"
#include "fk_detect.h"
#include "testutil.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace {

// Checks two in-place retouch filters on a decoded photo for effect, reach and repeatability. The
// photo is decoded and packed once, then copied into each fixture, whose setup passes the first
// detected face through outline location and face preparation. That leaves one worker holding the
// outlines and face mask both tests depend on. Each test derives the rectangles a filter may
// touch, sets its strength and runs it twenty times on restored pixels. The first run is compared
// with the source, later ones with the first run's hash.
constexpr int kUpscale = 4;

// The photo as packed YUYV (BT.601 limited range), its records and a copy helper.
struct Photo
{
    // Owns the pixels; offscreen.plane[0] and image.data point into it, so anything that
    // reallocates it must set both again.
    std::vector<uint8_t> bytes;
    IQOffscreenImage offscreen{};
    fb_image image{};
    int width = 0, height = 0;

    // A memberwise copy would leave both records pointing at the other photo's buffer, so a filter
    // run on the copy would write into the source. Assignment is deleted for the same reason.
    Photo(const Photo &other)
        : bytes(other.bytes), offscreen(other.offscreen), image(other.image), width(other.width),
          height(other.height)
    {
        offscreen.plane[0] = bytes.data();
        image.data = bytes.data();
    }
    Photo &operator=(const Photo &) = delete;
    static const Photo &source()
    {
        static const Photo photo;
        return photo;
    }

private:
    Photo()
    {
        QImage q(testutil::dataPath(QStringLiteral("messi5.jpg")));
        EXPECT_FALSE(q.isNull());
        // A failed load leaves bytes empty, which SetUp turns into a fatal failure before anything
        // uses the records.
        if (q.isNull())
            return;
        q = q.scaled(q.width() * kUpscale, q.height() * kUpscale, Qt::IgnoreAspectRatio,
                     Qt::SmoothTransformation)
                .convertToFormat(QImage::Format_RGB888);
        // Two pixels share one chroma pair, so the width must be even. A factor of 4 already
        // ensures this; the mask matters if kUpscale becomes odd.
        width = q.width() & ~1;
        height = q.height();
        bytes.resize(size_t(2) * width * height);
        for (int y = 0; y < height; ++y) {
            // Rows are fetched one at a time because QImage may pad them, while the packed buffer
            // has no padding.
            const uchar *s = q.constScanLine(y);
            uint8_t *d = bytes.data() + size_t(y) * 2 * width;
            for (int x = 0; x < width; x += 2) {
                int cb = 0, cr = 0;
                for (int k = 0; k < 2; ++k) {
                    const int r = s[3 * (x + k)], g = s[3 * (x + k) + 1], b = s[3 * (x + k) + 2];
                    // White gives 16 + ((220 × 255 + 128) >> 8) = 235 and black gives 16.
                    d[2 * (x + k)] =
                        uint8_t(std::clamp(16 + ((66 * r + 129 * g + 25 * b + 128) >> 8), 0, 255));
                    cb += 128 + ((-38 * r - 74 * g + 112 * b + 128) >> 8);
                    cr += 128 + ((112 * r - 94 * g - 18 * b + 128) >> 8);
                }
                // Chroma is the mean of the two pixels, stored after each luma byte: Y0 Cb Y1 Cr.
                d[2 * x + 1] = uint8_t(std::clamp(cb / 2, 0, 255));
                d[2 * x + 3] = uint8_t(std::clamp(cr / 2, 0, 255));
            }
        }
        offscreen.format = 0x501;
        offscreen.width = width;
        offscreen.height = height;
        offscreen.plane[0] = bytes.data();
        offscreen.pitch[0] = 2 * width;
        image.width = width;
        image.height = height;
        image.format = FB_FMT_YUYV;
        image.pitch[0] = 2 * width;
        image.data = bytes.data();
    }
};

size_t hashOf(const std::vector<uint8_t> &v)
{
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char *>(v.data()), v.size()));
}

// The first byte changed outside the rectangles, as "x, y", or "".
std::string changedOutside(const std::vector<uint8_t> &a, const std::vector<uint8_t> &b, int width,
                           const std::vector<fb_rect> &rects)
{
    // Both buffers must have the same size. With width 100, byte 205 is row 1, offset 5, so pixel
    // 2. Right and bottom edges are exclusive.
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        const int y = int(i / size_t(2 * width)), x = int(i % size_t(2 * width)) / 2;
        bool inside = false;
        for (const fb_rect &r : rects)
            inside = inside || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
        if (!inside)
            return std::to_string(x) + ", " + std::to_string(y);
    }
    return {};
}

class RetouchPhoto : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(fk_landmark_model_load(), FK_MODEL_READY)
            << "the landmark model is needed: install libdlib-data (scripts/install-deps.sh)";
        ASSERT_FALSE(photo.bytes.empty());
        fk_detector *detector = nullptr;
        ASSERT_EQ(fk_detect_create(nullptr, &detector, 2, 32, 32), 0);
        int32_t rects[FK_MAX_FACES][4];
        int32_t codes[FK_MAX_FACES];
        fk_detect_result found{rects, 0, codes};
        const int status = fk_detect_faces(nullptr, detector, &photo.offscreen, 1, &found, nullptr, 0, 0, 0);
        // Destroyed before the status is asserted, since a fatal assertion returns from SetUp and
        // would leak the detector.
        fk_detect_destroy(nullptr, detector);
        ASSERT_EQ(status, 0);
        ASSERT_GE(found.count, 1);
        fk_face_set faces{};
        faces.count = 1;
        std::memcpy(faces.rects[0], rects[0], sizeof(rects[0]));
        ASSERT_EQ(fb_create(nullptr, nullptr, &engine), 0);
        ASSERT_EQ(
            fk_outline_locate(engine, &photo.offscreen, &faces, nullptr, nullptr, nullptr, FB_LOCATE_REGIONS),
            0);
        worker = engine->workers[0];
        ASSERT_NE(worker, nullptr);
        ASSERT_TRUE(worker->outlines);
        // The eye test indexes these points up to 57, so the count is checked first.
        ASSERT_EQ(worker->outlines[0].count, 95);
        fb_image_desc desc{};
        // Relies on fb_image beginning with the layout of fb_image_desc. The code is set
        // afterwards because the copy would overwrite it.
        std::memcpy(&desc, &photo.image, sizeof(desc));
        desc.code = 2;
        ASSERT_EQ(fb_prepare_face(worker, nullptr, &desc, nullptr), 0);
        ASSERT_TRUE(worker->faceMask.data);
    }
    bool hasFaceRegion()
    {
        fb_rect box{};
        fb_plane_trim_bounds(&box, &worker->faceMask, 0);
        return box.left < box.right && box.top < box.bottom;
    }
    // Also runs after a fatal failure in SetUp, when engine can still be null. The worker is
    // borrowed from the engine and not released separately.
    void TearDown() override { fb_destroy(engine); }

    Photo photo{Photo::source()};
    fb_engine *engine = nullptr;
    fb_worker *worker = nullptr;
};

} // namespace

TEST_F(RetouchPhoto, EyeCircleRemovalChangesOnlyTheEyeRectanglesAndRepeats)
{
    const fk_point *p = worker->outlines[0].points;
    std::vector<fb_rect> rects;
    // Each eye is described by two points six apart: 39 and 45, then 51 and 57.
    for (const int first : {39, 51}) {
        fb_eye_geometry g;
        fb_depouch_eye_geometry(&g, p[first].x, p[first].y, p[first + 6].x, p[first + 6].y);
        fb_rect r;
        fb_depouch_eye_rect(&r, g.points, photo.width, photo.height, int(g.width) / 16);
        EXPECT_GT(r.right - r.left, 16);
        // Below the eye, not above it.
        EXPECT_GT(g.points[3], p[first].y);
        rects.push_back(r);
    }
    fb_depouch_set_strength(worker, 100);
    size_t hash = 0;
    Photo out(photo);
    for (int run = 0; run < 20; ++run) {
        // The filter writes over its input, so without this restore each run would start from the
        // previous result and the hashes could not be compared.
        std::memcpy(out.bytes.data(), photo.bytes.data(), photo.bytes.size());
        ASSERT_EQ(fb_depouch(worker, &out.image, &out.image, nullptr, 0), FB_OK);
        if (run == 0) {
            // A filter that did nothing would pass the rectangle and hash checks, so a change is
            // required too.
            EXPECT_NE(out.bytes, photo.bytes);
            EXPECT_EQ(changedOutside(out.bytes, photo.bytes, photo.width, rects), "");
            hash = hashOf(out.bytes);
        } else {
            ASSERT_EQ(hashOf(out.bytes), hash) << "run " << run;
        }
    }
}

TEST_F(RetouchPhoto, ShineRemovalChangesOnlyTheFaceBoxAndRepeats)
{
    ASSERT_TRUE(hasFaceRegion()) << "the face-region library drew no region for the face";
    fb_rect box{};
    fb_plane_trim_bounds(&box, &worker->faceMask, 0);
    const int s = worker->maskScale;
    // Converts mask samples to pixels, allowing one extra sample on the left. At scale 2, columns
    // 10 to 50 become pixels 18 to 100; the clamp keeps a box at column 0 from going negative.
    const fb_rect faceBox{std::max(0, box.left - 1) * s, box.top * s, box.right * s, box.bottom * s};
    fb_shine_set_strength(worker, 100);
    fb_shine_set_strength2(worker, 45);
    size_t hash = 0;
    Photo out(photo);
    for (int run = 0; run < 20; ++run) {
        std::memcpy(out.bytes.data(), photo.bytes.data(), photo.bytes.size());
        ASSERT_EQ(fb_shine_remove(worker, &out.image, &out.image), FB_OK);
        if (run == 0) {
            EXPECT_NE(out.bytes, photo.bytes) << "no highlight corrected on the face";
            EXPECT_EQ(changedOutside(out.bytes, photo.bytes, photo.width, {faceBox}), "");
            hash = hashOf(out.bytes);
        } else {
            ASSERT_EQ(hashOf(out.bytes), hash) << "run " << run;
        }
    }
}
