#include "enginecorefixtures.h"
#include "fb_locate.h"
#include "fb_prepare.h"
#include "fk_makeup.h"
#include "scriptedfacekit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>

using corefixture::CountingAllocator;
using corefixture::Engine;
using corefixture::RegionDouble;
using corefixture::stateOf;
using corefixture::YuyvPicture;

namespace {

Engine makeEngine(void *mem = nullptr)
{
    fb_engine *e = nullptr;
    // A failure is only recorded here, because the fatal ASSERT macros of GoogleTest need a
    // function that returns void.
    EXPECT_EQ(fb_create(mem, nullptr, &e), 0);
    return Engine(e);
}

// count faces of 60 × 60 on a grid of 8 columns, all at roll.
fk_face_set faceSet(int count, int roll = 0)
{
    fk_face_set set;
    std::memset(&set, 0, sizeof(set));
    set.count = count;
    for (int i = 0; i < FK_MAX_FACES && i < count; ++i) {
        // The 75-pixel step leaves gaps of 15 between faces. Even 32 of them fit the 640 × 480
        // pictures used below: the last column ends at 10 + 7 × 75 + 60 = 595 and the fourth row
        // at 295.
        const int x = 10 + (i % 8) * 75, y = 10 + (i / 8) * 75;
        set.rects[i][0] = x;
        set.rects[i][1] = y;
        set.rects[i][2] = x + 60;
        set.rects[i][3] = y + 60;
        set.rolls[i] = roll;
    }
    return set;
}

} // namespace

TEST(FkOutlineLocate, RollAnglesToOrientationCodes)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    struct Case
    {
        int roll, code;
    };
    // Only whole multiples of 30 from 0 to 330 have a code, in threes around the quarter turns:
    // 330, 0 and 30 give 1, 60 to 120 give 2, 150 to 210 give 4, and 240 to 300 give 3. Angles are
    // not wrapped, so -30 and 360 give 0.
    const Case cases[] = {{-30, 0}, {0, 1},   {29, 0},  {30, 1},  {45, 0},  {60, 2},
                          {89, 0},  {90, 2},  {120, 2}, {150, 4}, {180, 4}, {210, 4},
                          {240, 3}, {270, 3}, {300, 3}, {330, 1}, {359, 0}, {360, 0}};
    const int n = int(sizeof(cases) / sizeof(cases[0]));
    fk_face_set set = faceSet(n);
    for (int i = 0; i < n; ++i)
        set.rolls[i] = cases[i].roll;
    Engine e = makeEngine();
    ASSERT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000), 0);
    int recognised = 0;
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(fb_orientation_from_roll(cases[i].roll), cases[i].code) << "roll " << cases[i].roll;
        EXPECT_EQ(e->orientations[i], cases[i].code) << "roll " << cases[i].roll;
        // Code 0 means no usable orientation: the face is not fitted, its outline stays empty and
        // its bit in noOutline is set.
        EXPECT_EQ(e->outlines[i].count, cases[i].code ? 95 : 0) << "roll " << cases[i].roll;
        EXPECT_EQ((e->noOutline >> i) & 1u, cases[i].code ? 0u : 1u) << "roll " << cases[i].roll;
        recognised += cases[i].code != 0;
    }
    EXPECT_EQ(kit->fits(), recognised);
    const auto calls = kit->fitCalls();
    ASSERT_EQ(int(calls.size()), recognised);
    // The first case, roll -30, has no code and is skipped, so the first fit belongs to face 1 and
    // carries its rectangle.
    EXPECT_EQ(calls[0].second, 1); // roll 0
    EXPECT_EQ(calls[0].first,
              (std::array<int32_t, 4>{set.rects[1][0], set.rects[1][1], set.rects[1][2], set.rects[1][3]}));
}

TEST(FkOutlineLocate, KeepsAtMost32Faces)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    Engine e = makeEngine();
    fk_face_set set = faceSet(32);
    // Only 32 rectangles are filled in; the count alone is raised, so the call has to cut it
    // before it reads any face.
    set.count = 33;
    ASSERT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000), 0);
    EXPECT_EQ(e->faceCount, 32);
    EXPECT_EQ(e->locatedCount, 32);
    EXPECT_EQ(kit->fits(), 32);
    for (int i = 0; i < 32; ++i) {
        ASSERT_NE(e->workers[i], nullptr) << i;
        EXPECT_NE(e->makeup[i], nullptr) << i;
        // Each face gets a worker of its own, which sees a list of just that one face.
        EXPECT_EQ(e->workers[i]->faceCount, 1);
        EXPECT_EQ(e->workers[i]->rects[0].left, set.rects[i][0]);
        EXPECT_EQ(stateOf(*e, i, 180), FB_STATE_OFF) << i;
    }

    set.count = -3;
    ASSERT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000), 0);
    EXPECT_EQ(e->faceCount, 0);
    // A negative count is taken as no faces and still succeeds. The fit counter runs over the
    // whole test, so an unchanged 32 means that nothing new was fitted.
    EXPECT_EQ(kit->fits(), 32);
    EXPECT_NE(e->workers[0], nullptr) << "workers of earlier calls stay";
}

TEST(FkOutlineLocate, FaceWithoutOrientationIsLocked)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    Engine e = makeEngine();
    fk_face_set set = faceSet(2);
    // 45 has no orientation code, so face 0 goes without an outline while face 1 is fitted as
    // usual.
    set.rolls[0] = 45;
    ASSERT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000), 0);
    EXPECT_EQ(kit->fits(), 1);
    // Features at these offsets are locked for a face without an outline. Those in the next list
    // do not depend on it and start as merely off.
    for (int offset : {0, 32, 68, 104, 368, 472, 1096, 1392})
        EXPECT_EQ(stateOf(*e, 0, offset), FB_STATE_LOCKED) << offset;
    for (int offset : {140, 180, 216, 256, 296, 332})
        EXPECT_EQ(stateOf(*e, 0, offset), FB_STATE_OFF) << offset;
    for (int offset : {0, 68, 140, 180, 216})
        EXPECT_EQ(stateOf(*e, 1, offset), FB_STATE_OFF) << offset;
    // A state record has one entry per face in each feature array, but record v uses only entry v.
    // The other entries, and whole records past the located faces, read as unavailable.
    EXPECT_EQ(e->states[0].blemish[1], FB_STATE_UNAVAILABLE) << "other faces' bytes";
    EXPECT_EQ(e->states[0].blemish[5], FB_STATE_UNAVAILABLE);
    EXPECT_EQ(e->states[7].soften[7], FB_STATE_UNAVAILABLE) << "records of faces not located";

    fk_point points[FK_OUTLINE_POINTS];
    // The fill pattern makes any write to points visible; the count and the rectangle are still
    // delivered for a face without an outline.
    std::memset(points, 0x7F, sizeof(points));
    int32_t count = -1;
    fb_rect rect{};
    fb_get_outline(e.get(), 0, points, &count, &rect);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(points[0].x, 0x7F7F7F7F) << "no points copied";
    EXPECT_EQ(rect.right, set.rects[0][2]);
    fb_get_outline(e.get(), 1, points, &count, nullptr);
    EXPECT_EQ(count, 95);
    EXPECT_EQ(points[9].x, e->outlines[1].points[9].x);

    // A face index out of range or a null engine leaves the outputs alone, so count must keep its
    // 5.
    count = 5;
    fb_get_outline(e.get(), 32, points, &count, nullptr);
    fb_get_outline(e.get(), -1, points, &count, nullptr);
    fb_get_outline(nullptr, 0, points, &count, nullptr);
    EXPECT_EQ(count, 5);
}

TEST(FkOutlineLocate, EveryCallFitsAgainAndResetsStates)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    YuyvPicture picture(640, 480), other(640, 480);
    Engine e = makeEngine();
    const fk_face_set set = faceSet(2);
    ASSERT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000), 0);
    fb_worker *first = e->workers[0];
    // Preparing the face gives the worker results from the first picture, which the second locate
    // has to discard.
    ASSERT_EQ(fb_prepare_face(first, nullptr, nullptr, nullptr), 0);

    fb_face_params callers[2];
    std::memset(callers, 0, sizeof(callers));
    for (int v = 0; v < 2; ++v) {
        // Levels of 80 and 10 differ from the defaults of 50 and 75 checked below, so a missing
        // reset would show up.
        callers[v].shine[v] = FB_STATE_ON;
        callers[v].shineLevel = 80;
        callers[v].eyeCircles[v] = FB_STATE_ON;
        callers[v].eyeCirclesLevel = 10;
    }
    fb_params_load(e.get(), callers, 2, nullptr);
    ASSERT_EQ(e->states[1].shineLevel, 80);

    ASSERT_EQ(fk_outline_locate(e.get(), other.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000), 0);
    // Two faces in two calls make four fits: the same rectangles do not spare the second call its
    // fitting.
    EXPECT_EQ(kit->fits(), 4);
    for (int v = 0; v < 2; ++v) {
        EXPECT_EQ(stateOf(*e, v, 140), FB_STATE_OFF);
        EXPECT_EQ(e->states[v].shineLevel, 50);
        EXPECT_EQ(e->states[v].eyeCirclesLevel, 75);
    }
    EXPECT_EQ(e->workers[0], first) << "workers are kept";
    EXPECT_EQ(first->faceMask.data, nullptr) << "but their masks are rebuilt";
    EXPECT_EQ(first->image.data, other.data()) << "on the new picture";
    ASSERT_EQ(fb_prepare_face(first, nullptr, nullptr, nullptr), 0);
    // One region call for each fb_prepare_face. The second must read the new picture, which shows
    // that nothing from the first was reused.
    EXPECT_EQ(regions.calls().size(), 2u);
    EXPECT_EQ(regions.calls().back().plane0, other.data());
}

// Faces 0 and 8 would share one no-outline bit in groups of four bits per face.
TEST(FkOutlineLocate, NineFacesWithTheFirstFitFailing)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    Engine e = makeEngine();
    const fk_face_set set = faceSet(9);
    kit->setFitter([&](int, const std::array<int32_t, 4> &rect, int orientation, fk_point *points) {
        // Both corners are compared because face 8 starts the second grid row and has the same
        // left edge, 10, as face 0; only the top differs, 85 against 10.
        if (rect[0] == set.rects[0][0] && rect[1] == set.rects[0][1])
            return int(FK_ERR_INTERNAL);
        const auto outline = ScriptedFaceKit::outlineFor(rect, orientation);
        std::copy(outline.begin(), outline.end(), points);
        return int(FK_OK);
    });
    EXPECT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000),
              FK_ERR_INTERNAL)
        << "a failed fit is reported although later faces succeed";
    // One bit per face: only bit 0 is set, and face 8 would have had 1 << 8 = 256.
    EXPECT_EQ(e->noOutline, 1u);
    // After a failed fit the engine's own outline still has a count of 95, so noOutline is what
    // tells whether the points may be used. The worker's copy, checked further down, has a count
    // of 0 instead.
    EXPECT_EQ(e->outlines[0].count, 95);
    EXPECT_EQ(stateOf(*e, 0, 0), FB_STATE_LOCKED);
    EXPECT_EQ(stateOf(*e, 0, 140), FB_STATE_OFF);
    EXPECT_EQ(e->keypoints[0].groups[0].points, nullptr);
    EXPECT_EQ(e->keypoints[0].groups[6].count, 0);

    EXPECT_EQ(stateOf(*e, 8, 0), FB_STATE_OFF) << "face 8 keeps blemish removal";
    EXPECT_EQ(stateOf(*e, 8, 68), FB_STATE_OFF);
    EXPECT_EQ(e->keypoints[8].groups[6].count, 4);
    EXPECT_EQ(e->keypoints[8].groups[6].points[0].x, e->outlines[8].points[75].x);
    EXPECT_NE(e->outlines[8].points[9].y, 0);

    // The failed face goes to its worker and the region step without points.
    ASSERT_EQ(e->workers[0]->outlines[0].count, 0);
    EXPECT_EQ(e->workers[8]->outlines[0].count, 95);
    // Preparing a face without an outline still succeeds, and the region step is told of zero
    // points.
    ASSERT_EQ(fb_prepare_face(e->workers[0], nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(regions.calls().back().outlineCounts, (std::vector<int32_t>{0}));
    ASSERT_EQ(fb_prepare_face(e->workers[8], nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(regions.calls().back().outlineCounts, (std::vector<int32_t>{95}));
}

TEST(FkOutlineLocate, KeyPointsOfTheLayout)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    fk_outline hand;
    std::memset(&hand, 0, sizeof(hand));
    // Each point encodes its own index, so a key point shows at once which outline point it came
    // from. The four overridden points feed the two computed midpoints.
    for (int k = 0; k < FK_OUTLINE_POINTS; ++k)
        hand.points[k] = {1000 + k, 2000 + k};
    hand.points[21] = {-3, 5};
    hand.points[26] = {-4, -2};
    hand.points[32] = {7, -9};
    hand.points[37] = {-2, 0};
    kit->setFitter([&](int, const std::array<int32_t, 4> &, int, fk_point *points) {
        std::copy(hand.points, hand.points + FK_OUTLINE_POINTS, points);
        return int(FK_OK);
    });
    Engine e = makeEngine();
    const fk_face_set set = faceSet(1);
    ASSERT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000), 0);

    const fb_keypoints &k = e->keypoints[0];
    const int counts[8] = {2, 3, 3, 4, 4, 2, 4, 2};
    // The groups lie back to back, 24 points in all, and each starts where the one before it
    // ended. Changing one count therefore shifts all the groups after it.
    const fk_point *next = k.groups[0].points;
    for (int g = 0; g < 8; ++g) {
        EXPECT_EQ(k.groups[g].count, counts[g]) << "group " << g;
        EXPECT_EQ(k.groups[g].points, next) << "groups share one block in order";
        next += counts[g];
    }
    const auto at = [&](int g, int i) { return k.groups[g].points[i]; };
    const auto outline = [&](int i) { return fk_point{1000 + i, 2000 + i}; };
    const auto same = [](fk_point a, fk_point b) { return a.x == b.x && a.y == b.y; };
    EXPECT_TRUE(same(at(0, 0), outline(3)) && same(at(0, 1), outline(15)));
    EXPECT_TRUE(same(at(1, 0), outline(19)) && same(at(1, 2), outline(24)));
    // (-3 - 4) / 2 = -3.5 becomes -3 and (5 - 2) / 2 = 1.5 becomes 1; a right shift would have
    // given -4 for the first. For the second eyebrow 2.5 becomes 2 and -4.5 becomes -4.
    EXPECT_EQ(at(1, 1).x, -3) << "midpoints truncate toward zero";
    EXPECT_EQ(at(1, 1).y, 1);
    EXPECT_EQ(at(2, 1).x, 2);
    EXPECT_EQ(at(2, 1).y, -4);
    EXPECT_TRUE(same(at(3, 0), outline(39)) && same(at(3, 1), outline(42)) && same(at(3, 2), outline(45)) &&
                same(at(3, 3), outline(48)));
    EXPECT_TRUE(same(at(2, 0), outline(29)) && same(at(2, 2), outline(34)));
    EXPECT_TRUE(same(at(4, 0), outline(51)) && same(at(4, 1), outline(54)) && same(at(4, 2), outline(57)) &&
                same(at(4, 3), outline(60)));
    EXPECT_TRUE(same(at(5, 0), outline(67)) && same(at(5, 1), outline(70)));
    EXPECT_TRUE(same(at(6, 0), outline(75)) && same(at(6, 1), outline(78)) && same(at(6, 2), outline(81)) &&
                same(at(6, 3), outline(84)));
    EXPECT_TRUE(same(at(7, 0), outline(89)) && same(at(7, 1), outline(93)));

    // The makeup context got the kit-coded image, the outline and the lip groups.
    fk_makeup_info info{};
    ASSERT_EQ(fk_makeup_info_get(e->makeup[0], &info), 0);
    EXPECT_EQ(info.imageFormat, 0x23);
    EXPECT_EQ(info.outlineCount, 95);
    EXPECT_EQ(info.firstPoint.x, 1000);
    EXPECT_EQ(info.outerLipCount, 4);
    EXPECT_EQ(info.innerLipCount, 2);
    // The makeup option comes from the low part of the locate flags, which is zero in 0x100000.
    EXPECT_EQ(info.option, 0u);
}

// Caller-given outlines are taken as they are, anywhere in the int32 range; a midpoint
// is the exact one, truncated toward zero.
TEST(FkOutlineLocate, MidpointsOfOutlinePointsAtTheRangeEnds)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    constexpr int32_t high = std::numeric_limits<int32_t>::max();
    constexpr int32_t low = std::numeric_limits<int32_t>::min();
    fk_outline given;
    std::memset(&given, 0, sizeof(given));
    for (int k = 0; k < FK_OUTLINE_POINTS; ++k)
        given.points[k] = k % 2 ? fk_point{high, low} : fk_point{low, high};
    given.count = FK_OUTLINE_POINTS;
    // The two midpoints: points 21 and 26 of the first eyebrow, 32 and 37 of the second.
    given.points[21] = {high, low};
    given.points[26] = {high - 1, low};
    given.points[32] = {high, low + 1};
    given.points[37] = {low, low};
    Engine e = makeEngine();
    const fk_face_set set = faceSet(1);
    // The fourth argument supplies finished outlines, one for each face, in place of fitting.
    ASSERT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, &given, nullptr, nullptr, 0x100000), 0);
    EXPECT_EQ(kit->fits(), 0) << "given outlines are not fitted";

    const fb_keypoints &k = e->keypoints[0];
    ASSERT_NE(k.groups[1].points, nullptr);
    // The sum 2^31 - 1 + 2^31 - 2 does not fit in 32 bits, so the midpoint needs wider arithmetic.
    // The exact 2147483646.5 then truncates to this value.
    EXPECT_EQ(k.groups[1].points[1].x, 2147483646); // (2^32 - 3) / 2
    EXPECT_EQ(k.groups[1].points[1].y, low);
    EXPECT_EQ(k.groups[2].points[1].x, 0);           // -1 / 2
    EXPECT_EQ(k.groups[2].points[1].y, -2147483647); // (-2^32 + 1) / 2
    EXPECT_EQ(k.groups[0].points[0].x, given.points[3].x);
}

TEST(FkOutlineLocate, RefusedArgumentsChangeNothing)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    Engine e = makeEngine();
    const fk_face_set set = faceSet(2);
    ASSERT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000), 0);
    // Five faces instead of two, so a refused call that had already begun to store its input would
    // change faceCount.
    const fk_face_set more = faceSet(5);
    EXPECT_EQ(fk_outline_locate(nullptr, picture.offscreen(), &more, nullptr, nullptr, nullptr, 0x100000),
              FB_ERR_NULL);
    EXPECT_EQ(fk_outline_locate(e.get(), nullptr, &more, nullptr, nullptr, nullptr, 0x100000), FB_ERR_NULL);
    EXPECT_EQ(fk_outline_locate(e.get(), picture.offscreen(), nullptr, nullptr, nullptr, nullptr, 0x100000),
              FB_ERR_NULL);
    // An image with no rows is refused with the same code as a null image.
    IQOffscreenImage empty = *picture.offscreen();
    empty.height = 0;
    EXPECT_EQ(fk_outline_locate(e.get(), &empty, &more, nullptr, nullptr, nullptr, 0x100000), FB_ERR_NULL);
    EXPECT_EQ(e->faceCount, 2);
    EXPECT_EQ(kit->fits(), 2);
}

TEST(FkOutlineLocate, StateCopyAndWorkerFlags)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    Engine e = makeEngine();
    const fk_face_set set = faceSet(2);
    fb_face_params copy[2];
    // The fifth argument receives a copy of the fresh states, one record per face, so the array
    // needs room for all the faces passed in.
    ASSERT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, nullptr, copy, nullptr, 0x100000), 0);
    EXPECT_EQ(std::memcmp(copy, e->states, sizeof(copy)), 0);
    EXPECT_EQ(e->workerFlags, 0x100000u);
    EXPECT_EQ(e->workers[0]->flags, 0x100000u);
    EXPECT_EQ(e->workers[0]->regions, nullptr);

    // Tracking changes the worker flags: the workers are made again with their own
    // region handle.
    ASSERT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x110080), 0);
    EXPECT_EQ(e->workerFlags, 0x110000u);
    EXPECT_EQ(e->workers[0]->flags, 0x110000u);
    EXPECT_NE(e->workers[0]->regions, nullptr);
    // One region handle for each of the two new workers; destroying the engine must give both
    // back.
    EXPECT_EQ(regions.creates(), 2);
    fk_makeup_info info{};
    ASSERT_EQ(fk_makeup_info_get(e->makeup[1], &info), 0);
    EXPECT_EQ(info.option, 0x80u);
    e.reset();
    EXPECT_EQ(regions.destroys(), 2);
}

// Out of memory for the key points: no face is left located.
TEST(FkOutlineLocate, OutOfMemoryLeavesNoLocatedFaces)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    CountingAllocator counting;
    Engine e = makeEngine(counting.handle());
    const fk_face_set set = faceSet(3);
    // A first good call leaves key points and counts behind, so the failing calls below have
    // something old to clear.
    ASSERT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000), 0);
    // The failure is placed early, in the middle and late in the call. With only three faces the
    // call still reaches the last of these, so its number of allocations does not simply follow
    // the face count.
    for (int n : {1, 17, 32}) {
        counting.failAfter(n);
        EXPECT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000),
                  FB_ERR_MEMORY)
            << n;
        EXPECT_EQ(e->faceCount, 0);
        EXPECT_EQ(e->locatedCount, 0);
        for (int i = 0; i < FB_MAX_FACES; ++i)
            ASSERT_EQ(e->keypoints[i].groups[0].points, nullptr);
        // Zero switches the failure off. The same engine must then locate all three faces again,
        // so an error must not leave it in a broken state.
        counting.failAfter(0);
        ASSERT_EQ(fk_outline_locate(e.get(), picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000),
                  0);
        EXPECT_EQ(e->faceCount, 3);
    }
    e.reset();
    // Everything was returned, and only to the allocator it came from.
    EXPECT_EQ(counting.live(), 0);
    EXPECT_EQ(counting.foreignReleases(), 0);
}

TEST(FkOutlineLocate, CreateFailuresLeaveNothing)
{
    CountingAllocator counting;
    for (int n = 1; n <= 3; ++n) {
        counting.failAfter(n);
        // A non-null marker that is never dereferenced: it proves that a failed create itself
        // clears the output pointer.
        fb_engine *e = reinterpret_cast<fb_engine *>(&counting);
        EXPECT_EQ(fb_create(counting.handle(), nullptr, &e), FB_ERR_MEMORY) << n;
        // Whichever step of the creation fails, the blocks obtained before it are released again.
        EXPECT_EQ(e, nullptr);
        EXPECT_EQ(counting.live(), 0) << n;
    }
    EXPECT_EQ(fb_create(nullptr, nullptr, nullptr), FB_ERR_NULL);
    EXPECT_EQ(fb_destroy(nullptr), 0);
    fb_worker *w = nullptr;
    counting.failAfter(1);
    EXPECT_EQ(fb_worker_create(counting.handle(), 0x100000, &w), FB_ERR_MEMORY);
    EXPECT_EQ(w, nullptr);
}

TEST(FkOutlineLocate, HundredCyclesLeaveNothingBehind)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    YuyvPicture picture(640, 480);
    CountingAllocator counting;
    fk_face_set set = faceSet(3);
    // The third face has no orientation, so each cycle also covers the path without an outline.
    set.rolls[2] = 45;
    for (int cycle = 0; cycle < 100; ++cycle) {
        fb_engine *e = nullptr;
        ASSERT_EQ(fb_create(counting.handle(), nullptr, &e), 0);
        ASSERT_EQ(fk_outline_locate(e, picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000), 0);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(fb_prepare_face(e->workers[i], e->makeup[i], nullptr, nullptr), 0);
        fb_destroy(e);
        // Checked inside the loop, so that a leak is reported in the cycle where it first occurs.
        ASSERT_EQ(counting.live(), 0) << "cycle " << cycle;
    }
    EXPECT_EQ(counting.foreignReleases(), 0);
}

TEST(FbEngineDescriptors, OffscreenRecordsToDescriptorsAndKitCodes)
{
    uint8_t planes[4][16];
    IQOffscreenImage image{};
    image.width = 8;
    image.height = 6;
    for (int p = 0; p < 4; ++p) {
        image.plane[p] = planes[p];
        // Pitches of 10 to 13 differ from plane to plane, so a swapped pair is noticed.
        image.pitch[p] = 10 + p;
    }
    struct Case
    {
        uint32_t offscreen;
        uint32_t code;
        uint32_t kit;
        bool packed;
    };
    const Case cases[] = {{0x501, 2, 0x23, true},    {0x506, 1, 0x123, true},  {0x601, 5, 0x423, false},
                          {0x602, 0, 0x602, false},  {0x603, 6, 0x523, false}, {0x604, 10, 0xB23, false},
                          {0x801, 3, 0x223, false},  {0x802, 4, 0x323, false}, {0x803, 9, 0xA23, false},
                          {0x1234, 0, 0x1234, false}};
    for (const Case &c : cases) {
        image.format = c.offscreen;
        fb_image_desc desc;
        // The pattern fill means that fields expected to be zero or null must really be written by
        // the conversion.
        std::memset(&desc, 0xAB, sizeof(desc));
        fb_image_to_planes(&desc, &image);
        EXPECT_EQ(desc.width, 8);
        EXPECT_EQ(desc.height, 6);
        EXPECT_EQ(desc.code, c.code) << std::hex << c.offscreen;
        // An offscreen format without a descriptor code gets the image size but no planes or
        // pitches.
        if (c.code == 0) {
            EXPECT_EQ(desc.pitch[0], 0);
            EXPECT_EQ(desc.plane[0], nullptr);
        } else if (c.packed) {
            // Packed formats hand over their address in data and leave plane[0] null. The planar
            // ones use the plane array, with the pitches of planes 2 and 3 in pitch_hi[0] and
            // pitch_hi[1].
            EXPECT_EQ(desc.data, planes[0]);
            EXPECT_EQ(desc.pitch[0], 10);
            EXPECT_EQ(desc.plane[0], nullptr);
        } else {
            EXPECT_EQ(desc.plane[2], planes[2]);
            EXPECT_EQ(desc.pitch[1], 11);
            EXPECT_EQ(desc.pitch_hi[0], 12);
            EXPECT_EQ(desc.pitch_hi[1], 13);
        }
        IQOffscreenImage kit{};
        fb_image_recode(&kit, &image);
        // A format that has no kit code, such as 0x602 or 0x1234, passes through unchanged, and
        // the planes and pitches are copied in any case.
        EXPECT_EQ(kit.format, c.kit) << std::hex << c.offscreen;
        EXPECT_EQ(kit.plane[3], planes[3]);
        EXPECT_EQ(kit.pitch[3], 13);
    }
}

TEST(FbWorker, KeepsItsOwnCopiesOfTheFace)
{
    YuyvPicture picture(64, 48);
    fb_worker *raw = nullptr;
    ASSERT_EQ(fb_worker_create(nullptr, 0x100000, &raw), 0);
    // Hands the raw worker to a smart pointer with its own destroy function, so it is also
    // released when an assertion ends the test early.
    std::unique_ptr<fb_worker, void (*)(fb_worker *)> w(raw, fb_worker_destroy);
    EXPECT_EQ(w->eyeCircleStrength, 100);
    EXPECT_EQ(w->shineStrength, 50);
    EXPECT_EQ(w->shineStrength2, 50);
    EXPECT_EQ(w->softenLevel, 50);
    EXPECT_EQ(w->whitenLevel, 0);
    EXPECT_EQ(w->softenMode, 259);
    EXPECT_EQ(w->mode, 1);

    fb_rect rects[2] = {{1, 2, 30, 40}, {5, 6, 20, 21}};
    int32_t rolls[2] = {90, 180};
    fk_point points[3] = {{1, 1}, {2, 2}, {3, 3}};
    fb_face_outline outlines[2] = {{points, 3}, {nullptr, 0}};
    int user = 0;
    const fb_face_list list{rects, rolls, outlines, 2, &user};
    ASSERT_EQ(fb_worker_set_faces(w.get(), picture.desc(), &list), 0);
    // The caller's arrays are changed after the call; the old values below show that rectangles,
    // rolls and points were copied, so the caller may reuse its arrays.
    rects[0].left = 99;
    rolls[0] = 7;
    points[2].x = 77;
    EXPECT_EQ(w->faceCount, 2);
    EXPECT_EQ(w->rects[0].left, 1);
    EXPECT_EQ(w->rolls[0], 90);
    EXPECT_EQ(w->outlines[0].count, 3);
    EXPECT_EQ(w->outlines[0].points[2].x, 3);
    EXPECT_EQ(w->outlines[1].points, nullptr);
    // The user pointer and the pixel data are not copied: the worker holds the same addresses, so
    // the picture has to outlive its use by the worker.
    EXPECT_EQ(w->user, &user);
    EXPECT_EQ(w->image.format, uint32_t(FB_FMT_YUYV));
    EXPECT_EQ(w->image.data, picture.data());

    EXPECT_EQ(fb_worker_set_faces(nullptr, picture.desc(), &list), FB_ERR_NULL);
    EXPECT_EQ(fb_worker_set_faces(w.get(), nullptr, &list), FB_ERR_NULL);
    EXPECT_EQ(fb_worker_set_mode(w.get(), 3), 0);
    EXPECT_EQ(w->mode, 3);
    EXPECT_EQ(fb_worker_set_mode(nullptr, 3), FB_ERR_NULL);
}
