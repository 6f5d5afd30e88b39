/*
 * Checks how fb_face_regions_build passes an image, face rectangles, roll angles, outlines and a
 * mask to the face region library. RegionDouble records the library calls and can be told to fail
 * a create, so the tests compare what arrived with what was passed in. Further tests cover refused
 * sizes and formats, status codes and the release of temporary copies when an allocation fails.
 * YuyvPicture supplies the image, MaskBlock owns the mask and outlineOf makes recognisable points.
 */
#include "enginecorefixtures.h"
#include "fb_regions.h"
#include "fra.h"

#include <gtest/gtest.h>

#include <cstring>

using corefixture::CountingAllocator;
using corefixture::RegionDouble;
using corefixture::YuyvPicture;

namespace {

// Owns a mask for the length of a test. The constructor uses EXPECT because a fatal ASSERT cannot
// be used in a constructor, so a failed allocation is reported but the test runs on.
struct MaskBlock
{
    fb_mask mask{};
    MaskBlock(int w, int h) { EXPECT_EQ(fb_mask_alloc(nullptr, &mask, w, h), 0); }
    ~MaskBlock() { fb_mask_free(nullptr, &mask); }
};

// Fills all points whatever the count, so a test can tell whether the count is respected. With y
// the negative of x, swapped coordinates show up.
fk_outline outlineOf(int count, int base)
{
    fk_outline o;
    std::memset(&o, 0, sizeof(o));
    for (int k = 0; k < FK_OUTLINE_POINTS; ++k)
        o.points[k] = {base + k, -(base + k)};
    o.count = count;
    return o;
}

} // namespace

TEST(FbFaceRegions, HandsTheImageFacesAndMaskToTheLibrary)
{
    RegionDouble regions;
    YuyvPicture picture(1000, 800);
    MaskBlock block(250, 200);
    // Values that the call has to overwrite: the checks at the end expect the rectangle to be
    // reset to the whole mask.
    block.mask.left = block.mask.top = 7;
    const fb_rect face{400, 300, 600, 500};
    const int32_t roll = 30;
    const fk_outline outline = outlineOf(95, 10);
    uint8_t faceInfo[3072] = {};
    ASSERT_EQ(fb_face_regions_build(nullptr, nullptr, picture.image(), &face, 1, &roll, &outline, 4, 4,
                                    &block.mask, faceInfo, 0x100000),
              0);
    // Fatal, because the next line indexes the first recorded call.
    ASSERT_EQ(regions.calls().size(), 1u);
    const corefixture::BuildCall &call = regions.calls()[0];
    EXPECT_EQ(call.format, 33);
    EXPECT_EQ(call.width, 1000);
    EXPECT_EQ(call.height, 800);
    EXPECT_EQ(call.plane0, picture.data());
    // 1000 pixels of 2 bytes each.
    EXPECT_EQ(call.pitch0, 2000);
    EXPECT_EQ(call.maskData, block.mask.data);
    EXPECT_EQ(call.maskWidth, 250);
    EXPECT_EQ(call.maskHeight, 200);
    EXPECT_EQ(call.maskPitch, block.mask.pitch);
    EXPECT_EQ(call.placement, (std::array<int32_t, 4>{0, 0, 0, 0}));
    ASSERT_EQ(call.rects.size(), 1u);
    EXPECT_EQ(call.rects[0], (std::array<int32_t, 4>{400, 300, 600, 500}));
    ASSERT_TRUE(call.hasRolls);
    EXPECT_EQ(call.rolls[0], 30);
    ASSERT_TRUE(call.hasOutlines);
    ASSERT_EQ(call.outlinePoints[0].size(), 95u);
    // The last of the 95 points: base 10 plus index 94 gives 104, and y is its negative.
    EXPECT_EQ(call.outlinePoints[0][94].x, 104);
    EXPECT_EQ(call.outlinePoints[0][94].y, -104);
    EXPECT_EQ(regions.creates(), 1);
    EXPECT_EQ(regions.destroys(), 1);

    EXPECT_EQ(block.mask.left, 0);
    EXPECT_EQ(block.mask.top, 0);
    EXPECT_EQ(block.mask.right, 250);
    EXPECT_EQ(block.mask.bottom, 200);
    // The face was drawn at scale 4: its centre is marked, the corners are not.
    EXPECT_EQ(block.mask.data[100 * block.mask.pitch + 125], 255);
    EXPECT_EQ(block.mask.data[0], 0);
}

// A mask may be slightly short of the exact quarter size, but both directions have to come out at
// the same scale.
TEST(FbFaceRegions, MaskSizesAtOneRatio)
{
    RegionDouble regions;
    YuyvPicture picture(1000, 800);
    const fb_rect face{400, 300, 600, 500};
    struct Case
    {
        int width, height, status;
    };
    // In whole numbers 1000 / 250 and 800 / 199 are both 4, while 800 / 150 is 5.
    for (const Case &c : {Case{250, 199, 0}, Case{250, 150, FRA_E_MASK_SIZE}}) {
        MaskBlock block(c.width, c.height);
        // The 77 and the right edge of 3 are markers that show whether a refused call wrote to the
        // samples or the rectangle.
        fb_mask_fill(&block.mask, 77);
        block.mask.right = 3;
        EXPECT_EQ(fb_face_regions_build(nullptr, nullptr, picture.image(), &face, 1, nullptr, nullptr, 4, 4,
                                        &block.mask, nullptr, 0x100000),
                  c.status)
            << c.width << " x " << c.height;
        if (c.status != 0) {
            EXPECT_EQ(block.mask.data[0], 77) << "a refused mask is untouched";
            EXPECT_EQ(block.mask.right, 3) << "and keeps its rectangle";
        } else {
            EXPECT_EQ(block.mask.bottom, 199);
        }
    }
}

TEST(FbFaceRegions, FacesWithoutPointsGoWithoutPoints)
{
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    MaskBlock block(160, 120);
    const fb_rect faces[3] = {{10, 10, 100, 100}, {200, 10, 300, 100}, {400, 10, 500, 100}};
    // The middle outline has coordinates in its array but a count of 0, so the library must get a
    // null point list for it and not those coordinates.
    const fk_outline outlines[3] = {outlineOf(95, 0), outlineOf(0, 50), outlineOf(16, 100)};
    ASSERT_EQ(fb_face_regions_build(nullptr, nullptr, picture.image(), faces, 3, nullptr, outlines, 4, 4,
                                    &block.mask, nullptr, 0x100000),
              0);
    const corefixture::BuildCall &call = regions.calls().at(0);
    // A null roll array is passed on as absent, not as a list of zero angles.
    EXPECT_FALSE(call.hasRolls);
    EXPECT_EQ(call.outlineCounts, (std::vector<int32_t>{95, 0, 16}));
    EXPECT_EQ(call.outlinePointsNull, (std::vector<bool>{false, true, false}));
    // 16 points arrive, as the count says, although the source array is filled to its end.
    EXPECT_EQ(call.outlinePoints[2].size(), 16u);
    EXPECT_EQ(call.outlinePoints[2][0].x, 100);
}

TEST(FbFaceRegions, FormatsAndLibraryStatuses)
{
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    MaskBlock block(160, 120);
    const fb_rect face{10, 10, 100, 100};
    for (uint32_t format : {uint32_t(FB_FMT_YVYU_REV), uint32_t(FB_FMT_I444)}) {
        // Works on a copy of the record, so the picture keeps its valid format for the calls after
        // the loop.
        fb_image image = *picture.image();
        image.format = format;
        if (format == FB_FMT_I444) {
            // Gives the planar case usable pointers and pitches, all over the same memory, so that
            // the format alone is the reason for the refusal.
            image.plane[0] = image.plane[1] = image.plane[2] = picture.data();
            image.pitch[0] = image.pitch[1] = 640;
            image.pitch_hi[0] = image.pitch_hi[1] = 640;
        }
        EXPECT_EQ(fb_face_regions_build(nullptr, nullptr, &image, &face, 1, nullptr, nullptr, 4, 4,
                                        &block.mask, nullptr, 0x100000),
                  FB_ERR_FORMAT)
            << std::hex << format;
    }
    EXPECT_TRUE(regions.calls().empty());

    // The face pointer is valid here; the count of 0 alone brings the status.
    EXPECT_EQ(fb_face_regions_build(nullptr, nullptr, picture.image(), &face, 0, nullptr, nullptr, 4, 4,
                                    &block.mask, nullptr, 0x100000),
              FRA_E_NO_FACES);
    regions.setCreateStatus(FRA_E_NOMEM);
    EXPECT_EQ(fb_face_regions_build(nullptr, nullptr, picture.image(), &face, 1, nullptr, nullptr, 4, 4,
                                    &block.mask, nullptr, 0x100000),
              FRA_E_NOMEM);
    // Creates and destroys must balance even though the last create was told to fail.
    EXPECT_EQ(regions.creates(), regions.destroys());
}

// Every allocation of the bridge fails once in turn: -201 and nothing left behind.
TEST(FbFaceRegions, EveryCopyIsFreedOnEachAllocationFailure)
{
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    MaskBlock block(160, 120);
    const fb_rect faces[3] = {{10, 10, 100, 100}, {200, 10, 300, 100}, {400, 10, 500, 100}};
    const int32_t rolls[3] = {0, 0, 0};
    const fk_outline outlines[3] = {outlineOf(95, 0), outlineOf(0, 50), outlineOf(95, 100)};

    // Counts what the call allocates through the handle; the mask came from the null allocator and
    // stays out of the count.
    CountingAllocator counting;
    ASSERT_EQ(fb_face_regions_build(counting.handle(), nullptr, picture.image(), faces, 3, rolls, outlines, 4,
                                    4, &block.mask, nullptr, 0x100000),
              0);
    // A successful run measures how many allocations there are to fail. Three faces need two point
    // copies, since the outline with a count of 0 has nothing to copy.
    const int allocations = counting.allocations();
    EXPECT_EQ(allocations, 5) << "rectangles, angles, the outline list and two point copies";
    EXPECT_EQ(counting.live(), 0);
    for (int n = 1; n <= allocations; ++n) {
        counting.failAfter(n);
        EXPECT_EQ(fb_face_regions_build(counting.handle(), nullptr, picture.image(), faces, 3, rolls,
                                        outlines, 4, 4, &block.mask, nullptr, 0x100000),
                  FB_ERR_MEMORY)
            << "allocation " << n;
        EXPECT_TRUE(counting.failed());
        EXPECT_EQ(counting.live(), 0) << "allocation " << n;
    }
    EXPECT_EQ(counting.foreignReleases(), 0);
    // The one recorded call comes from the successful run before the loop.
    EXPECT_EQ(regions.calls().size(), 1u) << "no failed copy reaches the library";
}
