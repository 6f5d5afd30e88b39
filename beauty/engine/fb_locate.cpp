/*
 * Takes a list of face rectangles and roll angles on one picture and fills the engine's per-face
 * slots, all indexed by face number. The order is fixed: key-point blocks are laid out, rectangles
 * and angles copied, state records reset, outlines fitted or taken over, key points derived, then
 * workers and makeup contexts fed. The noOutline bit mask ties the stages together: a face whose
 * bit is set stays in the list, but loses its key points and hands its worker an empty outline.
 */
#include "fb_locate.h"

#include "fk_makeup.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Outline points of the 24-point key-point layout, group by group; a pair is a
// midpoint.
struct KeySource
{
    int a;
    int b; // -1: the point a itself
};
// These counts must follow the rows of kKeySources, because the groups are cut from one block in
// this order. Group 6 starts at 2 + 3 + 3 + 4 + 4 + 2 = 18, the first outer-lip point.
constexpr int kGroupCounts[8] = {2, 3, 3, 4, 4, 2, 4, 2};
constexpr KeySource kKeySources[FB_KEYPOINT_LAYOUT_POINTS] = {
    {3, -1},  {15, -1},                     // face sides
    {19, -1}, {21, 26}, {24, -1},           // first eyebrow
    {29, -1}, {32, 37}, {34, -1},           // second eyebrow
    {39, -1}, {42, -1}, {45, -1}, {48, -1}, // first eye
    {51, -1}, {54, -1}, {57, -1}, {60, -1}, // second eye
    {67, -1}, {70, -1},                     // nose
    {75, -1}, {78, -1}, {81, -1}, {84, -1}, // outer lips
    {89, -1}, {93, -1},                     // inner lips
};

// Releases the record's block and gives it a zeroed one laid out in groups.
bool layoutKeypoints(void *mem, fb_keypoints &k)
{
    // groups[0].points is the start of the whole block, so this one call releases all eight
    // groups; the other group pointers only point into it.
    fb_mem_free(mem, k.groups[0].points);
    std::memset(&k, 0, sizeof(k));
    fk_point *block =
        static_cast<fk_point *>(fb_mem_calloc(mem, FB_KEYPOINT_LAYOUT_POINTS * int(sizeof(fk_point))));
    // On failure the record is already zeroed, so a later clear finds no stale pointer.
    if (!block)
        return false;
    int at = 0;
    for (int g = 0; g < 8; ++g) {
        k.groups[g].points = block + at;
        k.groups[g].count = kGroupCounts[g];
        at += kGroupCounts[g];
    }
    return true;
}

void clearKeypoints(void *mem, fb_keypoints &k)
{
    fb_mem_free(mem, k.groups[0].points);
    std::memset(&k, 0, sizeof(k));
}

} // namespace

int fb_orientation_from_roll(int roll)
{
    // Angles are matched exactly and not normalised: 45, 360 and -30 all end in the default case.
    switch (roll) {
    case 0:
    case 30:
    case 330:
        return FK_ORIENT_UPRIGHT;
    case 60:
    case 90:
    case 120:
        return FK_ORIENT_90;
    case 150:
    case 180:
    case 210:
        return FK_ORIENT_180;
    case 240:
    case 270:
    case 300:
        return FK_ORIENT_270;
    default:
        return FK_ORIENT_NONE;
    }
}

void fb_keypoints_from_outline(fb_keypoints *keypoints, const fk_outline *outline)
{
    if (!keypoints || !outline || !keypoints->groups[0].points)
        return;
    // Writes all groups as one flat array, which works only because layoutKeypoints places them
    // back to back from groups[0].
    fk_point *out = keypoints->groups[0].points;
    for (int i = 0; i < FB_KEYPOINT_LAYOUT_POINTS; ++i) {
        const KeySource &src = kKeySources[i];
        const fk_point &a = outline->points[src.a];
        if (src.b < 0) {
            out[i] = a;
        } else {
            const fk_point &b = outline->points[src.b];
            // Summed in 64 bits: caller-given points may lie anywhere in the int32 range.
            out[i] = {int32_t((int64_t(a.x) + b.x) / 2), int32_t((int64_t(a.y) + b.y) / 2)};
        }
    }
}

int fk_outline_locate(fb_engine *engine, const IQOffscreenImage *image, const fk_face_set *faces,
                      const fk_outline *outlines, fb_face_params *paramsOut, fk_face_set *faceSetOut,
                      uint32_t flags)
{
    if (!engine || !faces || !image || image->width < 1 || image->height < 1)
        return FB_ERR_NULL;
    void *mem = engine->mem;

    // Bounded once here because every later loop uses it to index per-face arrays: a count of 40
    // becomes 32.
    const int requested = std::clamp(int(faces->count), 0, int(FB_MAX_FACES));
    fb_image_desc desc;
    fb_image_to_planes(&desc, image);
    IQOffscreenImage kitImage;
    fb_image_recode(&kitImage, image);

    int result = FB_OK;
    bool keypointsReady = true;
    // Every slot is laid out, not just the requested ones, so blocks left from an earlier, longer
    // list are replaced too. The loop ends at the first failed allocation.
    for (int i = 0; i < FB_MAX_FACES && keypointsReady; ++i)
        keypointsReady = layoutKeypoints(mem, engine->keypoints[i]);

    if (!keypointsReady) {
        // Without key points no face can be worked on: leave none located.
        for (int i = 0; i < FB_MAX_FACES; ++i)
            clearKeypoints(mem, engine->keypoints[i]);
        engine->faceCount = 0;
        engine->locatedCount = 0;
        result = FB_ERR_MEMORY;
    } else {
        engine->flags = flags;
        const int count = requested;
        engine->faceCount = count;
        for (int i = 0; i < count; ++i) {
            std::memcpy(&engine->rects[i], faces->rects[i], sizeof(fb_rect));
            engine->rolls[i] = faces->rolls[i];
            engine->orientations[i] = fb_orientation_from_roll(faces->rolls[i]);
        }

        for (fb_face_params &record : engine->states)
            fb_params_reset(&record);
        // Bits are only added below, so the mask must start empty or faces of the previous picture
        // would keep theirs.
        engine->noOutline = 0;

        for (int i = 0; i < count; ++i) {
            fk_outline &o = engine->outlines[i];
            const int code = engine->orientations[i];
            if (code == FK_ORIENT_NONE) {
                // Zeroing also sets the point count to 0, so the makeup context is later given no
                // points for this face.
                std::memset(&o, 0, sizeof(o));
                engine->noOutline |= 1u << i;
                continue;
            }
            int status;
            if (outlines) {
                o = outlines[i];
                // The count is forced to the full number, whatever the given record holds, so that
                // the key-point pass below accepts the outline.
                o.count = FK_OUTLINE_POINTS;
                status = FK_OK;
            } else {
                o.count = FK_OUTLINE_POINTS;
                status =
                    fk_outline_fit(&engine->fitState, image, &engine->rects[i].left, code, 1,
                                   &engine->modelState, &engine->scratch, &o, flags & FB_LOCATE_TRACKING);
            }
            if (status != FK_OK) {
                engine->noOutline |= 1u << i;
                // The loop goes on after a failure, so with several failed fits the status of the
                // last one is kept.
                result = status;
            }
        }

        for (int i = 0; i < count; ++i) {
            // The shift binds before the &, so this tests bit i: a mask of 5 marks faces 0 and 2.
            // An outline whose count is not the full number takes neither branch and keeps the
            // zeroed points of its block.
            if (engine->noOutline >> i & 1u)
                clearKeypoints(mem, engine->keypoints[i]);
            else if (engine->outlines[i].count == FK_OUTLINE_POINTS)
                fb_keypoints_from_outline(&engine->keypoints[i], &engine->outlines[i]);
        }

        engine->locatedCount = count;
        uint32_t workerFlags = flags & FB_WORKER_FLAG_REGIONS;
        if (flags & FB_LOCATE_TRACKING)
            workerFlags |= FB_WORKER_FLAG_TRACKING;
        if (flags & 0x1000u)
            workerFlags |= FB_WORKER_FLAG_ALT_REGIONS;
        // The flags are fixed when a worker is created, so a change discards all workers. With
        // equal flags they are kept and only given the new faces.
        if (workerFlags != engine->workerFlags) {
            engine->workerFlags = workerFlags;
            for (fb_worker *&w : engine->workers) {
                fb_worker_destroy(w);
                // The creation loop below recognises a missing worker by its null slot.
                w = nullptr;
            }
        }

        for (int i = 0; i < count; ++i) {
            fb_worker *&w = engine->workers[i];
            if (!w && fb_worker_create(mem, workerFlags, &w) != FB_OK) {
                result = FB_ERR_MEMORY;
                continue;
            }
            // A face whose fit failed goes on without points, like one without an
            // orientation, so the region library and the chin fade use its rectangle.
            const bool hasOutline = !(engine->noOutline >> i & 1u);
            const fb_face_outline outline{engine->outlines[i].points,
                                          hasOutline ? engine->outlines[i].count : 0};
            // The list describes a single face through pointers into the engine's arrays and to an
            // outline record that lives only for this pass of the loop.
            const fb_face_list list{&engine->rects[i], &engine->rolls[i], &outline, 1, nullptr};
            if (fb_worker_set_faces(w, &desc, &list) != FB_OK)
                result = FB_ERR_MEMORY;
        }
        for (int i = 0; i < count; ++i) {
            fk_makeup *&m = engine->makeup[i];
            if (!m && fk_makeup_create(mem, &m) != FK_OK) {
                // The slot is left null so that the next location tries again; result is not
                // changed by this.
                m = nullptr;
                continue;
            }
            const fb_keypoints &k = engine->keypoints[i];
            fk_makeup_set_image(m, &kitImage);
            fk_makeup_set_option(m, flags & FB_LOCATE_MAKEUP_OPTION);
            fk_makeup_load_model(m, engine->outlineModel, engine->outlineModelSize);
            fk_makeup_set_outline(m, engine->outlines[i].points, engine->outlines[i].count);
            // Groups 6 and 7 are the outer and inner lips. For a face without outline both were
            // zeroed by clearKeypoints.
            fk_makeup_set_mouth_points(m, &k.groups[6], &k.groups[7], 2);
        }

        for (int i = 0; i < count; ++i) {
            fb_face_params &record = engine->states[i];
            // Record i is used only at entry i of each enable array; its other entries stay
            // unavailable from the reset. This has to come before fk_feature_lock, or it would
            // overwrite the locks.
            for (int offset : fb_params_enable_offsets)
                fb_params_enable(&record, offset)[i] = FB_STATE_OFF;
            fk_feature_lock(engine->outlines, fb_kit_no_outline_word(engine, i),
                            reinterpret_cast<uint8_t *>(&record), i);
        }
        // Copied last, so the caller receives the records with their locks in place.
        if (paramsOut)
            std::memcpy(paramsOut, engine->states, sizeof(fb_face_params) * size_t(count));
    }

    if (faceSetOut) {
        std::memset(faceSetOut, 0, sizeof(*faceSetOut));
        // After a failed layout faceCount is 0, so the caller gets an empty set.
        faceSetOut->count = engine->faceCount;
        for (int i = 0; i < engine->faceCount; ++i) {
            std::memcpy(faceSetOut->rects[i], &engine->rects[i], sizeof(fb_rect));
            faceSetOut->rolls[i] = engine->rolls[i];
        }
    }
    return result;
}
