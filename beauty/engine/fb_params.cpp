/*
 * Resets the per-face state records and merges a caller's records into the engine's. A feature is
 * identified by the byte offset of its 32-entry enable array, and that number drives the reset,
 * the merge and the choice of fields to copy. After a reset every feature is unavailable and a
 * merge changes nothing; an outline location has to switch entries to off before a caller can turn
 * them on.
 */
#include "fb_params.h"

#include "fb_engine.h"

#include <cstring>

// Byte offsets into the packed record, which must agree with its layout and with the case labels
// in copyValues. The gaps show the values behind each array: from 32 to 68 are 36 bytes, 32 enable
// bytes and one 4-byte level; from 140 to 180 there is room for two.
const int fb_params_enable_offsets[FB_PARAMS_FEATURES] = {
    0,   32,  68,  104, 140, 180,  216,  256,  296,  332,  368,  472,  520,
    664, 792, 840, 880, 928, 1016, 1096, 1248, 1284, 1320, 1356, 1392,
};

namespace {

// Values an outline location writes into every state record.
void writeResetValues(fb_face_params &r)
{
    // Expects a zeroed record: fields not set here, such as the templates, keep their zero or
    // null.
    r.eyeAreaLevel = 50;
    r.eyeCirclesLevel = 75;
    r.mouthAreaLevel = 50;
    r.shineLevel = 50;
    r.shineLevel2 = 45;
    r.softenLevel = 50;
    r.whitenLevel = 30;
    r.whitenLevel2 = 30;
    r.skinTintColor = 0xEAC599;
    r.skinTintLevel = 50;
    r.skinFilterLevel = 50;
    r.skinTone2Level = 50;
    r.slot368Level = 50;
    r.eyeColorLevel = 50;
    r.eyeColorColor = 0x808080;
    r.lensLevel = 50;
    for (int k = 0; k < 4; ++k)
        r.eyeShadowLevels[k] = 50;
    r.eyeShadowLevelCount = 1;
    // Only the first colour is set, matching the count of 1; the others stay zero although all
    // four levels have a value.
    r.eyeShadowColors[0] = 0x45423E;
    r.eyeShadowColorCount = 1;
    r.eyeShadowValue = 0;
    r.eyelineLevel = 50;
    r.eyelineColor = 0x1E2229;
    r.eyelashLevel = 50;
    r.eyelashColor = 0x30394A;
    for (int k = 0; k < 4; ++k)
        r.blushLevels[k] = 50;
    r.blushLevelCount = 1;
    r.blushColors[0] = 0x5D3BFE;
    r.blushColorCount = 1;
    r.lipstickLevel = 50;
    r.lipstickValue = 0;
    r.lipstickColor = 0x6278DF;
    r.enhance5Level = 50;
    r.enhance2Level = 50;
    r.enhance3Level = 50;
    r.enhance4Level = 50;
    r.enhance1Level = 30;
}

// The record is packed: its fields are assigned by value, never bound by reference.
inline int32_t unlessNegative(int32_t current, int32_t given)
{
    // A negative value stands for "not given", while 0 is a real value: with 50 stored, -1 keeps
    // 50 and 0 stores 0. A colour with its top bit set is negative too and is not taken over.
    return given >= 0 ? given : current;
}
inline void *unlessNull(void *current, void *given)
{
    // Null keeps the stored template, so a merge cannot remove one that goes through here.
    return given ? given : current;
}

// Copies the values of the feature whose enable array is at offset.
void copyValues(int offset, fb_face_params &s, const fb_face_params &c)
{
    switch (offset) {
    case 32:
        s.eyeAreaLevel = unlessNegative(s.eyeAreaLevel, c.eyeAreaLevel);
        break;
    case 68:
        s.eyeCirclesLevel = unlessNegative(s.eyeCirclesLevel, c.eyeCirclesLevel);
        break;
    case 104:
        s.mouthAreaLevel = unlessNegative(s.mouthAreaLevel, c.mouthAreaLevel);
        break;
    case 140:
        s.shineLevel = unlessNegative(s.shineLevel, c.shineLevel);
        s.shineLevel2 = unlessNegative(s.shineLevel2, c.shineLevel2);
        break;
    case 180:
        s.softenLevel = unlessNegative(s.softenLevel, c.softenLevel);
        break;
    case 216:
        s.whitenLevel = unlessNegative(s.whitenLevel, c.whitenLevel);
        s.whitenLevel2 = unlessNegative(s.whitenLevel2, c.whitenLevel2);
        break;
    case 256:
        s.skinTintColor = unlessNegative(s.skinTintColor, c.skinTintColor);
        s.skinTintLevel = unlessNegative(s.skinTintLevel, c.skinTintLevel);
        break;
    case 296:
        s.skinFilterLevel = unlessNegative(s.skinFilterLevel, c.skinFilterLevel);
        break;
    case 332:
        s.skinTone2Level = unlessNegative(s.skinTone2Level, c.skinTone2Level);
        break;
    case 368:
        s.slot368Level = unlessNegative(s.slot368Level, c.slot368Level);
        break;
    case 472:
        s.eyeColorLevel = unlessNegative(s.eyeColorLevel, c.eyeColorLevel);
        s.eyeColorColor = unlessNegative(s.eyeColorColor, c.eyeColorColor);
        // Assigned as it is, unlike the eyeline and eyelash templates: a null from the caller
        // replaces the stored one.
        s.eyeColorTemplate = c.eyeColorTemplate;
        break;
    case 520:
        s.lensLevel = unlessNegative(s.lensLevel, c.lensLevel);
        s.lensTemplate = c.lensTemplate;
        break;
    case 664: {
        // Levels, colours and their counts are taken over as a whole, negative entries included,
        // so the caller has to fill them all in. Only the second levels and the single value below
        // keep what is stored when negative.
        std::memcpy(s.eyeShadowLevels, c.eyeShadowLevels, sizeof(s.eyeShadowLevels));
        s.eyeShadowLevelCount = c.eyeShadowLevelCount;
        std::memcpy(s.eyeShadowColors, c.eyeShadowColors, sizeof(s.eyeShadowColors));
        s.eyeShadowColorCount = c.eyeShadowColorCount;
        s.eyeShadowTemplate = c.eyeShadowTemplate;
        // The caller's count becomes a loop bound, so it is limited first: 7 copies four entries
        // and -1 none.
        const int n = c.eyeShadowColorCount < 0 ? 0 : (c.eyeShadowColorCount > 4 ? 4 : c.eyeShadowColorCount);
        for (int k = 0; k < n; ++k)
            s.eyeShadowLevels2[k] = unlessNegative(s.eyeShadowLevels2[k], c.eyeShadowLevels2[k]);
        s.eyeShadowTemplate2 = c.eyeShadowTemplate2;
        s.eyeShadowValue = unlessNegative(s.eyeShadowValue, c.eyeShadowValue);
        s.eyeShadowTemplate3 = c.eyeShadowTemplate3;
        break;
    }
    case 792:
        s.eyelineLevel = unlessNegative(s.eyelineLevel, c.eyelineLevel);
        s.eyelineColor = unlessNegative(s.eyelineColor, c.eyelineColor);
        s.eyelineTemplate = unlessNull(s.eyelineTemplate, c.eyelineTemplate);
        break;
    case 840:
        s.eyeline2Template = unlessNull(s.eyeline2Template, c.eyeline2Template);
        break;
    case 880:
        s.eyelashLevel = unlessNegative(s.eyelashLevel, c.eyelashLevel);
        s.eyelashColor = unlessNegative(s.eyelashColor, c.eyelashColor);
        s.eyelashTemplate = unlessNull(s.eyelashTemplate, c.eyelashTemplate);
        break;
    case 928:
        s.eyelash2Template = unlessNull(s.eyelash2Template, c.eyelash2Template);
        break;
    case 1016:
        // As with the eye shadow, the whole group is replaced, with no check for negative entries.
        std::memcpy(s.blushLevels, c.blushLevels, sizeof(s.blushLevels));
        s.blushLevelCount = c.blushLevelCount;
        std::memcpy(s.blushColors, c.blushColors, sizeof(s.blushColors));
        s.blushColorCount = c.blushColorCount;
        s.blushTemplate = c.blushTemplate;
        break;
    case 1096:
        s.lipstickLevel = unlessNegative(s.lipstickLevel, c.lipstickLevel);
        s.lipstickValue = unlessNegative(s.lipstickValue, c.lipstickValue);
        s.lipstickColor = unlessNegative(s.lipstickColor, c.lipstickColor);
        s.lipstickTemplate = c.lipstickTemplate;
        break;
    case 1248:
        s.enhance5Level = unlessNegative(s.enhance5Level, c.enhance5Level);
        break;
    case 1284:
        s.enhance2Level = unlessNegative(s.enhance2Level, c.enhance2Level);
        break;
    case 1320:
        s.enhance3Level = unlessNegative(s.enhance3Level, c.enhance3Level);
        break;
    case 1356:
        s.enhance4Level = unlessNegative(s.enhance4Level, c.enhance4Level);
        break;
    case 1392:
        s.enhance1Level = unlessNegative(s.enhance1Level, c.enhance1Level);
        break;
    default: // blemish removal has no values
        break;
    }
}

} // namespace

void fb_params_reset(fb_face_params *record)
{
    if (!record)
        return;
    std::memset(record, 0, sizeof(*record));
    // Follows the zeroing, which would wipe the enable entries again. All 32 entries of each array
    // are marked, though a record is later used only at its own face's index.
    for (int offset : fb_params_enable_offsets)
        std::memset(fb_params_enable(record, offset), FB_STATE_UNAVAILABLE, 32);
    writeResetValues(*record);
}

void fb_set_enable(uint8_t enable[32], uint8_t value, int face)
{
    if (!enable)
        return;
    // A negative face addresses all 32 entries, and an index of 32 or more is ignored.
    if (face < 0)
        std::memset(enable, value, 32);
    else if (face < 32)
        enable[face] = value;
}

void fb_params_load(fb_engine *engine, const fb_face_params *records, int count, const int32_t *include)
{
    if (!engine || !records)
        return;
    // Only the upper end needs a limit, since a negative count never enters the loop.
    if (count > FB_MAX_FACES)
        count = FB_MAX_FACES;
    for (int v = 0; v < count; ++v) {
        // Without an include list every record is merged.
        if (include && include[v] == 0)
            continue;
        fb_face_params &state = engine->states[v];
        const fb_face_params &caller = records[v];
        for (int offset : fb_params_enable_offsets) {
            uint8_t &s = fb_params_enable(&state, offset)[v];
            // Record v is read at its own entry v, not at entry 0: lipstick for face 3 comes from
            // byte 1096 + 3 = 1099 of records[3].
            const uint8_t c = reinterpret_cast<const uint8_t *>(&caller)[offset + v];
            // Locked and unavailable entries hold against the caller, and a caller's byte other
            // than on or off leaves the state as it was.
            if (s != FB_STATE_LOCKED && s != FB_STATE_UNAVAILABLE && (c == FB_STATE_ON || c == FB_STATE_OFF))
                s = c;
            // Tested after the update, so values arrive in the same call that turns a feature on.
            // When the caller turns it off, the stored values stay for the next time.
            if (s == FB_STATE_ON && c == FB_STATE_ON)
                copyValues(offset, state, caller);
        }
    }
}
