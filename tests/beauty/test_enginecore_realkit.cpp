// Outline location and the per-face preparation with the real face kit and the real
// face-region library on a photograph.

#include "facekitfixtures.h"
#include "fb_locate.h"
#include "fb_prepare.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct EngineDeleter
{
    void operator()(fb_engine *e) const { fb_destroy(e); }
};

} // namespace

TEST(EngineCoreRealKit, LocatesAndPreparesTheFaceOfAPhoto)
{
    kitfixture::requireLandmarkModel();
    kitfixture::ColourYuyv picture(kitfixture::photo("messi5.jpg"));
    const kitfixture::Detection found = kitfixture::detect(&picture.record, 2);
    ASSERT_EQ(found.status, 0);
    ASSERT_EQ(found.rects.size(), 1u);
    ASSERT_EQ(found.codes[0], 1);

    fk_face_set set{};
    set.count = 1;
    for (int k = 0; k < 4; ++k)
        set.rects[0][k] = found.rects[0][k];
    fb_engine *raw = nullptr;
    ASSERT_EQ(fb_create(nullptr, nullptr, &raw), 0);
    std::unique_ptr<fb_engine, EngineDeleter> engine(raw);
    ASSERT_EQ(fk_outline_locate(raw, &picture.record, &set, nullptr, nullptr, nullptr, 0x100000), 0);
    ASSERT_EQ(raw->noOutline, 0u);
    ASSERT_EQ(raw->outlines[0].count, 95);
    EXPECT_EQ(raw->states[0].blemish[0], FB_STATE_OFF);

    const std::array<int32_t, 4> rect = found.rects[0];
    const fb_keypoints &k = raw->keypoints[0];
    for (int g = 0; g < 8; ++g)
        for (int i = 0; i < k.groups[g].count; ++i) {
            const fk_point p = k.groups[g].points[i];
            EXPECT_TRUE(p.x >= rect[0] && p.x < rect[2] && p.y >= rect[1] && p.y < rect[3])
                << "group " << g << " point " << i << " at " << p.x << ", " << p.y;
        }

    fb_image_desc mask{};
    ASSERT_EQ(fb_prepare_face(raw->workers[0], raw->makeup[0], nullptr, &mask), 0);
    EXPECT_EQ(raw->workers[0]->maskScale, 4);
    ASSERT_EQ(mask.width, 137);
    ASSERT_EQ(mask.height, 85);
    const int s = 4;
    const auto at = [&](int x, int y) { return int(mask.data[y * mask.pitch[0] + x]); };

    // The face's middle (between eyes and mouth) is marked; the picture's corners are not.
    const fk_outline &o = raw->outlines[0];
    const fk_point nose = o.points[67];
    EXPECT_GT(at(nose.x / s, nose.y / s), 128);
    EXPECT_EQ(at(0, 0), 0);
    EXPECT_EQ(at(mask.width - 1, 0), 0);
    EXPECT_EQ(at(0, mask.height - 1), 0);

    // Below the chin the mask fades: well under the chin line it is lower than at
    // the nose.
    const fk_point chin = o.points[9];
    const int below = std::min(chin.y / s + 6, mask.height - 1);
    EXPECT_LT(at(chin.x / s, below), at(nose.x / s, nose.y / s));

    // A second preparation is free and returns the same plane.
    fb_image_desc again{};
    EXPECT_EQ(fb_prepare_face(raw->workers[0], nullptr, nullptr, &again), 0);
    EXPECT_EQ(again.data, mask.data);
}
