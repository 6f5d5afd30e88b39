/*
 * Checks how per-face parameter records are reset and how a caller's records are merged into the
 * ones an engine keeps. The merge tests start from an engine whose records have been reset, set
 * chosen enable bytes by hand, and run fb_params_load with zero-filled caller records in which
 * just the fields under test are set. Face v is governed by byte v of the enable arrays in record
 * v, on the engine's side and the caller's. A reset marks every feature unavailable, so a test
 * that expects a change first puts the engine's byte into a state that accepts one.
 */
#include "enginecorefixtures.h"
#include "fb_engine.h"
#include "fb_params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using corefixture::Engine;

namespace {

// The check inside is EXPECT because gtest's fatal ASSERT returns without a value and compiles
// only in void functions.
Engine makeResetEngine()
{
    fb_engine *e = nullptr;
    EXPECT_EQ(fb_create(nullptr, nullptr, &e), 0);
    // Every record is reset, not just the first, because later tests also read those of faces 1
    // and 2.
    for (fb_face_params &r : e->states)
        fb_params_reset(&r);
    return Engine(e);
}

// An enable byte of 0 changes nothing in a merge, so this record asks for nothing until a test
// sets a byte. Its levels are 0, which is not negative and would be copied once the feature is
// switched on.
fb_face_params zeroRecord()
{
    fb_face_params r;
    std::memset(&r, 0, sizeof(r));
    return r;
}

} // namespace

TEST(FbParams, ResetValuesAndEveryEnableByteUnavailable)
{
    fb_face_params r;
    // The non-zero fill makes a field that the reset skips keep 0x5A and fail below, instead of
    // passing by chance on zeroed memory.
    std::memset(&r, 0x5A, sizeof(r));
    fb_params_reset(&r);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&r);
    for (int offset : fb_params_enable_offsets)
        for (int i = 0; i < 32; ++i)
            ASSERT_EQ(bytes[offset + i], FB_STATE_UNAVAILABLE) << "enable array at " << offset;
    // These defaults are what remains when a caller's level is refused, so later tests repeat some
    // of them, such as 75 for eye circles and 50 for soften.
    EXPECT_EQ(r.eyeAreaLevel, 50);
    EXPECT_EQ(r.eyeCirclesLevel, 75);
    EXPECT_EQ(r.mouthAreaLevel, 50);
    EXPECT_EQ(r.shineLevel, 50);
    EXPECT_EQ(r.shineLevel2, 45);
    EXPECT_EQ(r.softenLevel, 50);
    EXPECT_EQ(r.whitenLevel, 30);
    EXPECT_EQ(r.whitenLevel2, 30);
    EXPECT_EQ(r.skinTintColor, 0xEAC599);
    EXPECT_EQ(r.skinTintLevel, 50);
    EXPECT_EQ(r.slot368Level, 50);
    EXPECT_EQ(r.eyeShadowColors[0], 0x45423E);
    EXPECT_EQ(r.eyeShadowColors[1], 0);
    EXPECT_EQ(r.blushColors[0], 0x5D3BFE);
    EXPECT_EQ(r.lipstickColor, 0x6278DF);
    EXPECT_EQ(r.enhance1Level, 30);
    EXPECT_EQ(r.enhance4Level, 50);
    EXPECT_EQ(r.eyeShadowTemplate, nullptr);
    // Reserved bytes stay zero.
    for (int i = 404; i < 472; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    // Both reserved ranges are absolute byte offsets with an exclusive end. Inserting or resizing
    // a field ahead of them moves the ranges, and these bounds must follow.
    for (int i = 1152; i < 1248; ++i)
        ASSERT_EQ(bytes[i], 0) << i;
}

TEST(FbParams, SetEnable)
{
    // One byte longer than an enable array: the last byte must keep its 9, which shows that
    // nothing is written past index 31.
    uint8_t enable[33];
    std::memset(enable, 9, sizeof(enable));
    // Index -1 fills the whole array. An index such as 5 writes that byte alone, so its neighbour
    // 4 must still hold 2 afterwards.
    fb_set_enable(enable, 2, -1);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(enable[i], 2);
    EXPECT_EQ(enable[32], 9) << "byte past the array";
    fb_set_enable(enable, 1, 5);
    EXPECT_EQ(enable[5], 1);
    EXPECT_EQ(enable[4], 2);
    fb_set_enable(enable, 1, 32); // out of range: ignored
    EXPECT_EQ(enable[32], 9);
}

// Face 1's eye-circle state before the merge × the caller's byte × the caller's
// level; the engine's level is the reset value 75.
TEST(FbParams, MergeTable)
{
    struct Row
    {
        uint8_t prior;
        uint8_t callerByte;
        uint8_t state; // after the merge
        bool copies;   // the caller's level is taken when not negative
    };
    // From a prior state of 1 or 2, a caller byte of 1 gives 1 and brings the level along, while a
    // byte of 2 gives 2 without it. Priors 3 and 4 hold against every byte tried, and bytes 0 and
    // 7 change nothing.
    const Row rows[] = {
        {1, 0, 1, false}, {1, 1, 1, true},  {1, 2, 2, false}, {1, 7, 1, false},
        {2, 0, 2, false}, {2, 1, 1, true},  {2, 2, 2, false}, {2, 7, 2, false},
        {3, 0, 3, false}, {3, 1, 3, false}, {3, 2, 3, false}, {3, 7, 3, false},
        {4, 0, 4, false}, {4, 1, 4, false}, {4, 2, 4, false}, {4, 7, 4, false},
    };
    for (const Row &row : rows)
        for (int level : {-1, 0, 60}) {
            // Each case needs a fresh engine, because a merge writes into the record and its
            // result would become the next case's prior state.
            Engine e = makeResetEngine();
            e->states[1].eyeCircles[1] = row.prior;
            fb_face_params callers[2] = {zeroRecord(), zeroRecord()};
            callers[1].eyeCircles[1] = row.callerByte;
            callers[1].eyeCirclesLevel = level;
            fb_params_load(e.get(), callers, 2, nullptr);
            // For {2, 1, 1, true} a level of 60 gives 60 and 0 gives 0, since zero is a real
            // level, while -1 leaves 75. For {1, 2, 2, false} all three levels leave 75.
            const int expectedLevel = row.copies && level >= 0 ? level : 75;
            EXPECT_EQ(e->states[1].eyeCircles[1], row.state)
                << "prior " << int(row.prior) << ", byte " << int(row.callerByte) << ", level " << level;
            EXPECT_EQ(e->states[1].eyeCirclesLevel, expectedLevel)
                << "prior " << int(row.prior) << ", byte " << int(row.callerByte) << ", level " << level;
        }
}

// A feature switched on in both records takes the caller's values that follow its
// enable array in the record, and no other feature's.
TEST(FbParams, EachFeatureTakesTheValuesAfterItsEnableArray)
{
    using Enable = uint8_t(fb_face_params::*)[32];
    using Value = int32_t fb_face_params::*;
    // Pointers to members let one loop drive each feature: enable picks the array, and values
    // lists the fields that must travel with it.
    struct Row
    {
        const char *name;
        Enable enable;
        std::vector<Value> values;
    };
    using P = fb_face_params;
    const Row rows[] = {
        {"eye area", &P::eyeArea, {&P::eyeAreaLevel}},
        {"eye circles", &P::eyeCircles, {&P::eyeCirclesLevel}},
        {"mouth area", &P::mouthArea, {&P::mouthAreaLevel}},
        {"shine", &P::shine, {&P::shineLevel, &P::shineLevel2}},
        {"soften", &P::soften, {&P::softenLevel}},
        {"whiten", &P::whiten, {&P::whitenLevel, &P::whitenLevel2}},
        {"skin tint", &P::skinTint, {&P::skinTintColor, &P::skinTintLevel}},
        {"skin filter", &P::skinFilter, {&P::skinFilterLevel}},
        {"second skin tone", &P::skinTone2, {&P::skinTone2Level}},
        {"slot 368", &P::slot368, {&P::slot368Level}},
        {"eye colour", &P::eyeColor, {&P::eyeColorLevel, &P::eyeColorColor}},
        {"lens", &P::lens, {&P::lensLevel}},
        {"eyeliner", &P::eyeline, {&P::eyelineLevel, &P::eyelineColor}},
        {"eyelash", &P::eyelash, {&P::eyelashLevel, &P::eyelashColor}},
        {"lipstick", &P::lipstick, {&P::lipstickLevel, &P::lipstickValue, &P::lipstickColor}},
        {"enhancement 5", &P::enhance5, {&P::enhance5Level}},
        {"enhancement 2", &P::enhance2, {&P::enhance2Level}},
        {"enhancement 3", &P::enhance3, {&P::enhance3Level}},
        {"enhancement 4", &P::enhance4, {&P::enhance4Level}},
        {"enhancement 1", &P::enhance1, {&P::enhance1Level}},
    };
    for (const Row &row : rows) {
        Engine e = makeResetEngine();
        // A copy by value taken before the load, so it still holds the defaults after the engine's
        // record has been merged.
        const fb_face_params reset = e->states[0];
        (e->states[0].*row.enable)[0] = FB_STATE_OFF;
        fb_face_params caller = zeroRecord();
        (caller.*row.enable)[0] = FB_STATE_ON;
        // The fields of features that stay off are set to 7 as well, so a value copied for the
        // wrong feature shows up. This relies on 7 differing from the default of each listed
        // field.
        for (const Row &other : rows)
            for (Value v : other.values)
                caller.*v = 7;
        fb_params_load(e.get(), &caller, 1, nullptr);
        EXPECT_EQ((e->states[0].*row.enable)[0], FB_STATE_ON) << row.name;
        // Both loops walk the same array by reference, so comparing addresses finds the row under
        // test. Its fields must be 7 and those of the other rows must equal the saved defaults.
        for (const Row &other : rows)
            for (Value v : other.values)
                EXPECT_EQ(e->states[0].*v, &other == &row ? 7 : reset.*v) << row.name << " on, " << other.name;
    }
}

TEST(FbParams, NegativeLevelsKeepTheResetValues)
{
    Engine e = makeResetEngine();
    fb_face_params caller = zeroRecord();
    for (uint8_t *enable : {caller.eyeCircles, caller.shine, caller.soften, caller.whiten})
        enable[0] = FB_STATE_ON;
    // Switching on and taking a level are decided separately: the enable byte still becomes 1,
    // while -1 leaves the level alone.
    caller.eyeCirclesLevel = caller.shineLevel = caller.shineLevel2 = -1;
    caller.softenLevel = caller.whitenLevel = caller.whitenLevel2 = -1;
    for (uint8_t *enable :
         {e->states[0].eyeCircles, e->states[0].shine, e->states[0].soften, e->states[0].whiten})
        enable[0] = FB_STATE_OFF;
    fb_params_load(e.get(), &caller, 1, nullptr);
    const fb_face_params &s = e->states[0];
    EXPECT_EQ(s.eyeCircles[0], 1);
    EXPECT_EQ(s.whiten[0], 1);
    EXPECT_EQ(s.eyeCirclesLevel, 75);
    EXPECT_EQ(s.shineLevel, 50);
    EXPECT_EQ(s.shineLevel2, 45);
    EXPECT_EQ(s.softenLevel, 50);
    EXPECT_EQ(s.whitenLevel, 30);
}

TEST(FbParams, FaceOneReadsByteOneOfRecordOne)
{
    Engine e = makeResetEngine();
    e->states[0].soften[0] = FB_STATE_OFF;
    e->states[1].soften[1] = FB_STATE_OFF;
    e->states[0].soften[1] = 9; // never consulted for face 1
    fb_face_params callers[2] = {zeroRecord(), zeroRecord()};
    // Record 0 switches on "face 1" in its own array: that byte is never read.
    callers[0].soften[1] = FB_STATE_ON;
    // Byte 0 of this record is still zero, so the 99 must not reach face 0 either.
    callers[0].softenLevel = 99;
    fb_params_load(e.get(), callers, 2, nullptr);
    EXPECT_EQ(e->states[1].soften[1], FB_STATE_OFF);
    EXPECT_EQ(e->states[1].softenLevel, 50);
    EXPECT_EQ(e->states[0].soften[0], FB_STATE_OFF);
    EXPECT_EQ(e->states[0].softenLevel, 50);

    // The second load works on the engine the first one left, so face 1 is still off when its own
    // record switches it on.
    callers[1].soften[1] = FB_STATE_ON;
    callers[1].softenLevel = 12;
    fb_params_load(e.get(), callers, 2, nullptr);
    EXPECT_EQ(e->states[1].soften[1], FB_STATE_ON);
    EXPECT_EQ(e->states[1].softenLevel, 12);
    EXPECT_EQ(e->states[0].softenLevel, 50);
}

TEST(FbParams, AllZeroRecordsAndExcludedFacesChangeNothing)
{
    Engine e = makeResetEngine();
    // Each face's own byte is set to off in every enable array, so the zero records meet states
    // that a caller could change.
    for (int v = 0; v < 3; ++v)
        for (int offset : fb_params_enable_offsets)
            fb_params_enable(&e->states[v], offset)[v] = FB_STATE_OFF;
    fb_face_params before[3];
    // Comparing raw bytes catches a change in any field of the three records, including those that
    // no test names.
    std::memcpy(before, e->states, sizeof(before));
    fb_face_params zeros[3] = {zeroRecord(), zeroRecord(), zeroRecord()};
    fb_params_load(e.get(), zeros, 3, nullptr);
    EXPECT_EQ(std::memcmp(before, e->states, sizeof(before)), 0);

    fb_face_params on[3] = {zeroRecord(), zeroRecord(), zeroRecord()};
    for (int v = 0; v < 3; ++v) {
        on[v].shine[v] = FB_STATE_ON;
        on[v].shineLevel = 80;
    }
    // Face 1 is skipped although its record asks for the same change as the others. A null list,
    // as in the other calls, takes every face.
    const int32_t include[3] = {1, 0, 1};
    fb_params_load(e.get(), on, 3, include);
    EXPECT_EQ(e->states[0].shine[0], FB_STATE_ON);
    EXPECT_EQ(e->states[1].shine[1], FB_STATE_OFF);
    EXPECT_EQ(e->states[1].shineLevel, 50);
    EXPECT_EQ(e->states[2].shineLevel, 80);
}

TEST(FbParams, ValueRulesOfTheColourAndTemplateFields)
{
    Engine e = makeResetEngine();
    fb_face_params &s = e->states[0];
    // Only the addresses of these elements matter: they serve as distinct non-null templates.
    int dummy[4];
    s.eyeColor[0] = s.eyeline[0] = s.eyeShadow[0] = s.skinTint[0] = FB_STATE_OFF;
    s.eyeColorTemplate = &dummy[0];
    s.eyelineTemplate = &dummy[1];
    // The 7 marks earlier engine values, so entries left alone can be told from copied ones.
    s.eyeShadowLevels2[0] = s.eyeShadowLevels2[1] = s.eyeShadowLevels2[2] = 7;

    fb_face_params c = zeroRecord();
    c.eyeColor[0] = c.eyeline[0] = c.eyeShadow[0] = c.skinTint[0] = FB_STATE_ON;
    c.eyeColorLevel = -1;
    c.eyeColorColor = 0x010203;
    c.eyeColorTemplate = nullptr; // always copied
    c.eyelineColor = -1;
    c.eyelineTemplate = nullptr; // copied only when set
    c.skinTintColor = 0x123456;
    c.skinTintLevel = -5;
    // With a count of 2, entry 0 takes 11, entry 1 refuses -1 and keeps 7, and entry 2 is not
    // reached, so its 13 is dropped.
    c.eyeShadowColorCount = 2;
    c.eyeShadowLevels2[0] = 11;
    c.eyeShadowLevels2[1] = -1;
    c.eyeShadowLevels2[2] = 13; // beyond the colour count
    c.eyeShadowValue = -3;
    fb_params_load(e.get(), &c, 1, nullptr);

    // Each value is judged on its own: the level of -1 leaves the default 50, while the colour
    // beside it is taken.
    EXPECT_EQ(s.eyeColorLevel, 50);
    EXPECT_EQ(s.eyeColorColor, 0x010203);
    EXPECT_EQ(s.eyeColorTemplate, nullptr);
    EXPECT_EQ(s.eyelineColor, 0x1E2229);
    EXPECT_EQ(s.eyelineTemplate, &dummy[1]);
    EXPECT_EQ(s.skinTintColor, 0x123456);
    EXPECT_EQ(s.skinTintLevel, 50);
    EXPECT_EQ(s.eyeShadowColorCount, 2);
    EXPECT_EQ(s.eyeShadowLevels2[0], 11);
    EXPECT_EQ(s.eyeShadowLevels2[1], 7);
    EXPECT_EQ(s.eyeShadowLevels2[2], 7);
    EXPECT_EQ(s.eyeShadowValue, 0);
    EXPECT_EQ(s.eyeShadowLevelCount, 0) << "the counts and levels of eye shadow are copied as they are";
}
