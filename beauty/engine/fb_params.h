#pragma once

// The per-face parameter record of the beauty engine, shared byte by byte with the
// face kit (its feature lock and template loader): 1432 bytes, little-endian,
// packed. Every feature begins with an enable array of 32 bytes indexed by face
// number; face i's state is byte i of the array in record i (never byte i of
// record 0). Levels are int32, colours R | G << 8 | B << 16, templates 8-byte
// pointers to data the kit owns. Bytes not named are reserved and zero.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum
{
    FB_MAX_FACES = 32,
    FB_PARAMS_SIZE = 1432
};

// Feature states held in the enable bytes.
enum
{
    FB_STATE_ON = 1,
    FB_STATE_OFF = 2,
    FB_STATE_LOCKED = 3,     // the face has no usable outline (the kit's lock)
    FB_STATE_UNAVAILABLE = 4 // set by a location before the faces' own bytes, or by the lock
};

#pragma pack(push, 1)
typedef struct fb_face_params
{
    uint8_t blemish[32];     // 0: blemish removal, no values
    uint8_t eyeArea[32];     // 32: eye-area smoothing (kit)
    int32_t eyeAreaLevel;    // 64
    uint8_t eyeCircles[32];  // 68: eye-circle removal
    int32_t eyeCirclesLevel; // 100
    uint8_t mouthArea[32];   // 104: mouth-area smoothing (kit)
    int32_t mouthAreaLevel;  // 136
    uint8_t shine[32];       // 140: shine removal
    int32_t shineLevel;      // 172
    int32_t shineLevel2;     // 176
    uint8_t soften[32];      // 180: skin softening
    int32_t softenLevel;     // 212
    uint8_t whiten[32];      // 216: skin whitening
    int32_t whitenLevel;     // 248
    int32_t whitenLevel2;    // 252
    uint8_t skinTint[32];    // 256: skin tint (kit)
    int32_t skinTintColor;   // 288
    int32_t skinTintLevel;   // 292
    uint8_t skinFilter[32];  // 296: skin filter (kit)
    int32_t skinFilterLevel; // 328
    uint8_t skinTone2[32];   // 332: second skin tone (kit)
    int32_t skinTone2Level;  // 364
    uint8_t slot368[32];     // 368: no feature
    int32_t slot368Level;    // 400
    uint8_t reserved404[68];
    uint8_t eyeColor[32];   // 472: eye colour (makeup)
    int32_t eyeColorLevel;  // 504
    int32_t eyeColorColor;  // 508
    void *eyeColorTemplate; // 512
    uint8_t lens[32];       // 520: contact lens (makeup)
    int32_t lensLevel;      // 552
    uint8_t reserved556[4];
    void *lensTemplate; // 560
    uint8_t reserved568[96];
    uint8_t eyeShadow[32];       // 664: eye shadow (makeup)
    int32_t eyeShadowLevels[4];  // 696
    int32_t eyeShadowLevelCount; // 712
    int32_t eyeShadowColors[4];  // 716
    int32_t eyeShadowColorCount; // 732
    void *eyeShadowTemplate;     // 736
    int32_t eyeShadowLevels2[4]; // 744
    uint8_t reserved760[8];
    void *eyeShadowTemplate2; // 768
    int32_t eyeShadowValue;   // 776
    uint8_t reserved780[4];
    void *eyeShadowTemplate3; // 784
    uint8_t eyeline[32];      // 792: eyeliner (makeup)
    int32_t eyelineLevel;     // 824
    int32_t eyelineColor;     // 828
    void *eyelineTemplate;    // 832
    uint8_t eyeline2[32];     // 840: second eyeliner template
    void *eyeline2Template;   // 872
    uint8_t eyelash[32];      // 880: eyelash (makeup)
    int32_t eyelashLevel;     // 912
    int32_t eyelashColor;     // 916
    void *eyelashTemplate;    // 920
    uint8_t eyelash2[32];     // 928: second eyelash template
    void *eyelash2Template;   // 960
    uint8_t reserved968[48];
    uint8_t blush[32];       // 1016: blush (makeup)
    int32_t blushLevels[4];  // 1048
    int32_t blushLevelCount; // 1064
    int32_t blushColors[4];  // 1068
    int32_t blushColorCount; // 1084
    void *blushTemplate;     // 1088
    uint8_t lipstick[32];    // 1096: lipstick (makeup)
    int32_t lipstickLevel;   // 1128
    int32_t lipstickValue;   // 1132
    int32_t lipstickColor;   // 1136
    uint8_t reserved1140[4];
    void *lipstickTemplate; // 1144
    uint8_t reserved1152[96];
    uint8_t enhance5[32];  // 1248: face enhancement type 5 (kit)
    int32_t enhance5Level; // 1280
    uint8_t enhance2[32];  // 1284: type 2
    int32_t enhance2Level; // 1316
    uint8_t enhance3[32];  // 1320: type 3
    int32_t enhance3Level; // 1352
    uint8_t enhance4[32];  // 1356: type 4
    int32_t enhance4Level; // 1388
    uint8_t enhance1[32];  // 1392: type 1
    int32_t enhance1Level; // 1424
    uint8_t reserved1428[4];
} fb_face_params;
#pragma pack(pop)

// Byte offsets of the 25 enable arrays, in table order (the order of the merge).
extern const int fb_params_enable_offsets[25];
enum
{
    FB_PARAMS_FEATURES = 25
};

// The enable array starting at byte offset `offset` of a record.
static inline uint8_t *fb_params_enable(fb_face_params *record, int offset)
{
    return (uint8_t *)record + offset;
}

// Clears the record, fills every enable array with 4 and writes the values an
// outline location resets to (eye area 50, eye circles 75, mouth area 50, shine 50
// and 45, softening 50, whitening 30 and 30, skin tint 0xEAC599 and 50, ...).
void fb_params_reset(fb_face_params *record);

// A negative face fills all 32 bytes with value; a face of 0 to 31 sets its byte;
// any other index is ignored.
void fb_set_enable(uint8_t enable[32], uint8_t value, int face);

#ifdef __cplusplus
}

static_assert(sizeof(void *) == 8, "template fields are 8-byte pointers");
static_assert(sizeof(fb_face_params) == FB_PARAMS_SIZE, "fb_face_params is 1432 bytes");
static_assert(offsetof(fb_face_params, blemish) == 0, "blemish");
static_assert(offsetof(fb_face_params, eyeArea) == 32 && offsetof(fb_face_params, eyeAreaLevel) == 64,
              "eye area");
static_assert(offsetof(fb_face_params, eyeCircles) == 68 && offsetof(fb_face_params, eyeCirclesLevel) == 100,
              "eye circles");
static_assert(offsetof(fb_face_params, mouthArea) == 104 && offsetof(fb_face_params, mouthAreaLevel) == 136,
              "mouth area");
static_assert(offsetof(fb_face_params, shine) == 140 && offsetof(fb_face_params, shineLevel) == 172 &&
                  offsetof(fb_face_params, shineLevel2) == 176,
              "shine");
static_assert(offsetof(fb_face_params, soften) == 180 && offsetof(fb_face_params, softenLevel) == 212,
              "soften");
static_assert(offsetof(fb_face_params, whiten) == 216 && offsetof(fb_face_params, whitenLevel) == 248 &&
                  offsetof(fb_face_params, whitenLevel2) == 252,
              "whiten");
static_assert(offsetof(fb_face_params, skinTint) == 256 && offsetof(fb_face_params, skinTintColor) == 288 &&
                  offsetof(fb_face_params, skinTintLevel) == 292,
              "skin tint");
static_assert(offsetof(fb_face_params, skinFilter) == 296 && offsetof(fb_face_params, skinFilterLevel) == 328,
              "skin filter");
static_assert(offsetof(fb_face_params, skinTone2) == 332 && offsetof(fb_face_params, skinTone2Level) == 364,
              "second skin tone");
static_assert(offsetof(fb_face_params, slot368) == 368 && offsetof(fb_face_params, slot368Level) == 400,
              "slot 368");
static_assert(offsetof(fb_face_params, eyeColor) == 472 && offsetof(fb_face_params, eyeColorLevel) == 504 &&
                  offsetof(fb_face_params, eyeColorColor) == 508 &&
                  offsetof(fb_face_params, eyeColorTemplate) == 512,
              "eye colour");
static_assert(offsetof(fb_face_params, lens) == 520 && offsetof(fb_face_params, lensLevel) == 552 &&
                  offsetof(fb_face_params, lensTemplate) == 560,
              "contact lens");
static_assert(offsetof(fb_face_params, eyeShadow) == 664 &&
                  offsetof(fb_face_params, eyeShadowLevels) == 696 &&
                  offsetof(fb_face_params, eyeShadowLevelCount) == 712 &&
                  offsetof(fb_face_params, eyeShadowColors) == 716 &&
                  offsetof(fb_face_params, eyeShadowColorCount) == 732 &&
                  offsetof(fb_face_params, eyeShadowTemplate) == 736 &&
                  offsetof(fb_face_params, eyeShadowLevels2) == 744 &&
                  offsetof(fb_face_params, eyeShadowTemplate2) == 768 &&
                  offsetof(fb_face_params, eyeShadowValue) == 776 &&
                  offsetof(fb_face_params, eyeShadowTemplate3) == 784,
              "eye shadow");
static_assert(offsetof(fb_face_params, eyeline) == 792 && offsetof(fb_face_params, eyelineLevel) == 824 &&
                  offsetof(fb_face_params, eyelineColor) == 828 &&
                  offsetof(fb_face_params, eyelineTemplate) == 832,
              "eyeliner");
static_assert(offsetof(fb_face_params, eyeline2) == 840 && offsetof(fb_face_params, eyeline2Template) == 872,
              "second eyeliner");
static_assert(offsetof(fb_face_params, eyelash) == 880 && offsetof(fb_face_params, eyelashLevel) == 912 &&
                  offsetof(fb_face_params, eyelashColor) == 916 &&
                  offsetof(fb_face_params, eyelashTemplate) == 920,
              "eyelash");
static_assert(offsetof(fb_face_params, eyelash2) == 928 && offsetof(fb_face_params, eyelash2Template) == 960,
              "second eyelash");
static_assert(offsetof(fb_face_params, blush) == 1016 && offsetof(fb_face_params, blushLevels) == 1048 &&
                  offsetof(fb_face_params, blushLevelCount) == 1064 &&
                  offsetof(fb_face_params, blushColors) == 1068 &&
                  offsetof(fb_face_params, blushColorCount) == 1084 &&
                  offsetof(fb_face_params, blushTemplate) == 1088,
              "blush");
static_assert(offsetof(fb_face_params, lipstick) == 1096 && offsetof(fb_face_params, lipstickLevel) == 1128 &&
                  offsetof(fb_face_params, lipstickValue) == 1132 &&
                  offsetof(fb_face_params, lipstickColor) == 1136 &&
                  offsetof(fb_face_params, lipstickTemplate) == 1144,
              "lipstick");
static_assert(offsetof(fb_face_params, enhance5) == 1248 && offsetof(fb_face_params, enhance5Level) == 1280,
              "enhancement 5");
static_assert(offsetof(fb_face_params, enhance2) == 1284 && offsetof(fb_face_params, enhance2Level) == 1316,
              "enhancement 2");
static_assert(offsetof(fb_face_params, enhance3) == 1320 && offsetof(fb_face_params, enhance3Level) == 1352,
              "enhancement 3");
static_assert(offsetof(fb_face_params, enhance4) == 1356 && offsetof(fb_face_params, enhance4Level) == 1388,
              "enhancement 4");
static_assert(offsetof(fb_face_params, enhance1) == 1392 && offsetof(fb_face_params, enhance1Level) == 1424,
              "enhancement 1");
#endif
