/*
 * Runs the whole retouching pass in place on the destination. After the copy and the merge of the
 * caller's records, the faces go through beauty, then makeup, then enhancement, each as a complete
 * loop, so the smoothing of one face cannot alter makeup already drawn on another. The features
 * work one after the other on the same pixels, so the order of the calls shapes the result. One
 * progress counter runs through the three loops, and a non-zero callback value leaves the pass at
 * once, with the edits made so far kept in the destination.
 */
#include "fb_process.h"

#include "fb_deblemish.h"
#include "fb_depouch.h"
#include "fb_prepare.h"
#include "fb_shine.h"
#include "fb_soften.h"
#include "fk_makeup.h"

#include <algorithm>
#include <atomic>

namespace {

const fb_pass_features kEngineFeatures = {fb_prepare_face, fb_deblemish, fb_depouch, fb_shine_remove,
                                          fb_soften_whiten};
// Holds the table's address, not a copy, so an installed table must outlive the passes that use
// it.
std::atomic<const fb_pass_features *> g_features{&kEngineFeatures};

// One plane of a layout: rows and bytes per row for a width × height image.
struct PlaneShape
{
    int rows;
    int rowBytes;
};

// The planes of a supported offscreen format; 0 planes for any other.
int planeShapes(uint32_t format, int w, int h, PlaneShape out[3])
{
    // Halves round up: a 5 × 5 image has two chroma planes of 3 rows and 3 bytes in 0x601, and one
    // second plane of 3 rows and 6 bytes in 0x801.
    const int halfW = (w + 1) / 2, halfH = (h + 1) / 2;
    switch (format) {
    case 0x501:
    case 0x506:
        out[0] = {h, 2 * w};
        return 1;
    case 0x601:
        out[0] = {h, w};
        out[1] = out[2] = {halfH, halfW};
        return 3;
    case 0x603:
        out[0] = {h, w};
        out[1] = out[2] = {h, halfW};
        return 3;
    case 0x604:
        out[0] = out[1] = out[2] = {h, w};
        return 3;
    case 0x801:
    case 0x802:
        out[0] = {h, w};
        out[1] = {halfH, 2 * halfW};
        return 2;
    case 0x803:
        out[0] = {h, w};
        out[1] = {h, 2 * halfW};
        return 2;
    default:
        return 0;
    }
}

bool samePlanes(const IQOffscreenImage *a, const IQOffscreenImage *b)
{
    // Compares the four plane pointers only; the pitches play no part.
    return a == b || std::equal(a->plane, a->plane + 4, b->plane);
}

// The percentage of one call: advances by 4 per feature slot, never beyond 100.
class Progress
{
public:
    Progress(fb_progress_fn fn, void *user) : m_fn(fn), m_user(user) {}
    // The callback's value; non-zero ends the pass.
    int step()
    {
        if (!m_fn)
            return 0;
        // Steps count whether or not the feature is on. One face going through all three stages
        // takes 1 + 9 + 7 + 5 = 22 steps and ends at 88; with more faces the value stays at 100
        // from the 25th step on.
        m_percent = std::min(100, m_percent + 4);
        return m_fn(m_percent, 0, m_user);
    }

private:
    fb_progress_fn m_fn;
    void *m_user;
    int m_percent = 0;
};

bool isOn(const fb_face_params &r, int offset, int face)
{
    // A feature's enable bytes are indexed by face even though r is already that face's own
    // record, so face 2 is read from byte 2 of record 2. The cast only serves the accessor's
    // signature; nothing is written.
    return fb_params_enable(const_cast<fb_face_params *>(&r), offset)[face] == FB_STATE_ON;
}

// A point counts only when both coordinates are non-zero, so an all-zero outline is treated as
// absent even if its count is positive.
bool hasPlacedPoint(const fk_outline &o)
{
    const int n = std::min<int>(o.count, FK_OUTLINE_POINTS);
    for (int k = 0; k < n; ++k)
        if (o.points[k].x != 0 && o.points[k].y != 0)
            return true;
    return false;
}

// The pass's two images in the record types the features take; the last three members describe the
// same destination pixels.
struct PassImages
{
    fb_image_desc srcDesc;
    fb_image_desc dstDesc;
    fb_image dstImage;
    IQOffscreenImage kitDst;
};

// A status is written only when its feature runs; the others keep the not-run value set by
// fb_process. A failing feature does not end the pass, only the progress callback does.
int beautyFace(fb_engine *e, int i, PassImages &im, Progress &progress, const fb_pass_features &f)
{
    fb_worker *w = e->workers[i];
    fb_face_status &st = e->passStatus[i];
    const fb_face_params &r = e->states[i];
    fk_makeup *makeup = e->makeup[i];
    fb_worker_set_mode(w, e->mode);
    fb_image_desc unused{};
    // The mask is requested with the source picture, so with separate planes the edits made to
    // earlier faces do not enter it.
    st.prepare = w ? f.prepare(w, makeup, &im.srcDesc, &unused) : FB_ERR_NULL;

    int stop;
    if ((stop = progress.step()))
        return stop;
    if (isOn(r, 0, i))
        st.blemish = f.deblemish(w, &im.dstDesc, &im.dstDesc, nullptr, nullptr);
    if ((stop = progress.step()))
        return stop;
    if (isOn(r, 68, i)) {
        fb_depouch_set_strength(w, r.eyeCirclesLevel);
        st.eyeCircles = f.depouch(w, &im.dstImage, &im.dstImage, nullptr, 0);
    }
    if ((stop = progress.step()))
        return stop;
    if (isOn(r, 32, i)) {
        if (w)
            w->eyeAreaLevel = r.eyeAreaLevel;
        fk_eye_area_smooth(makeup, &im.kitDst, r.eyeAreaLevel);
    }
    if ((stop = progress.step()))
        return stop;
    if (isOn(r, 104, i)) {
        if (w)
            w->mouthAreaLevel = r.mouthAreaLevel;
        fk_mouth_area_smooth(makeup, &im.kitDst, r.mouthAreaLevel);
    }
    if ((stop = progress.step()))
        return stop;
    if (isOn(r, 140, i)) {
        fb_shine_set_strength(w, r.shineLevel);
        fb_shine_set_strength2(w, r.shineLevel2);
        st.shine = f.shine(w, &im.dstImage, &im.dstImage);
    }
    if ((stop = progress.step()))
        return stop;
    const bool soften = isOn(r, 180, i), whiten = isOn(r, 216, i);
    if (soften || whiten) {
        // Both effects share one call, so the one that is off is given level 0 instead of keeping
        // a level from an earlier pass. Either bit of 0x300 in the engine flags selects mode 0.
        fb_soften_set_mode(w, (e->flags & 0x300u) ? 0 : FB_SOFTEN_MODE);
        fb_soften_set_level(w, soften ? r.softenLevel : 0);
        fb_whiten_set_level(w, whiten ? r.whitenLevel : 0);
        st.softenWhiten = f.softenWhiten(w, &im.dstDesc, &im.dstDesc);
    }
    if ((stop = progress.step()))
        return stop;
    if (isOn(r, 256, i)) {
        if (w) {
            w->skinTintAmount = r.skinTintLevel;
            w->skinTintColor = r.skinTintColor;
        }
        fk_skin_tint(makeup, &im.kitDst, r.skinTintLevel);
    }
    if ((stop = progress.step()))
        return stop;
    if (isOn(r, 296, i)) {
        if (w)
            w->skinFilterLevel = r.skinFilterLevel;
        fk_skin_filter(makeup, &im.kitDst, r.skinFilterLevel);
    }
    if ((stop = progress.step()))
        return stop;
    if (isOn(r, 332, i)) {
        if (w)
            w->skinTone2Amount = r.skinTone2Level;
        fk_skin_tone2(makeup, &im.kitDst, r.skinTone2Level);
    }
    return 0;
}

int makeupFace(fb_engine *e, int i, PassImages &im, Progress &progress, const fb_pass_features &f)
{
    const fk_outline &o = e->outlines[i];
    fk_makeup *m = e->makeup[i];
    const fb_face_params &r = e->states[i];
    fk_makeup_set_mode(m, e->mode);
    fk_makeup_set_outline(m, o.points, o.count);
    fk_makeup_set_face_info(m, e->faceInfo + size_t(i) * FB_FACE_INFO_BYTES);
    fk_makeup_load_model(m, e->outlineModel, e->outlineModelSize);
    // The mask on the worker, fetched with a null image (built from the located
    // picture only when the beauty pass left none).
    fb_image_desc mask{};
    if (e->workers[i] && f.prepare(e->workers[i], nullptr, nullptr, &mask) == FB_OK && mask.data) {
        const fk_mask_desc desc{17, mask.width, mask.height, mask.data, mask.pitch[0]};
        fk_makeup_set_face_mask(m, &desc);
    }
    struct Slot
    {
        int offset;
        int (*run)(fk_makeup *, IQOffscreenImage *, int32_t);
        int32_t level;
    };
    // Array order is drawing order, each entry working on the pixels the previous ones left: eye
    // shadow before eyeline, eyeline before eyelashes.
    const Slot slots[] = {
        {472, fk_makeup_eye_color, r.eyeColorLevel},  {520, fk_makeup_lens, r.lensLevel},
        {664, fk_makeup_eye_shadow, r.eyeShadowLevels[0]}, {792, fk_makeup_eyeline, r.eyelineLevel},
        {880, fk_makeup_eyelash, r.eyelashLevel},     {1016, fk_makeup_blush, r.blushLevels[0]},
        {1096, fk_makeup_lipstick, r.lipstickLevel},
    };
    for (const Slot &s : slots) {
        if (const int stop = progress.step())
            return stop;
        if (isOn(r, s.offset, i))
            s.run(m, &im.kitDst, s.level);
    }
    return 0;
}

int enhanceFace(fb_engine *e, int i, PassImages &im, Progress &progress)
{
    const fb_face_params &r = e->states[i];
    struct Slot
    {
        int offset;
        int type;
        int32_t level;
    };
    // The types run in the order 5, 3, 4, 2, 1. Type 1 gets 35 percent of its level with the
    // fraction dropped: 50 becomes 17.
    const Slot slots[] = {
        {1248, 5, r.enhance5Level}, {1320, 3, r.enhance3Level},          {1356, 4, r.enhance4Level},
        {1284, 2, r.enhance2Level}, {1392, 1, r.enhance1Level * 35 / 100},
    };
    for (const Slot &s : slots) {
        if (const int stop = progress.step())
            return stop;
        if (isOn(r, s.offset, i))
            fk_face_enhance(e->makeup[i], &im.kitDst, s.type, s.level);
    }
    return 0;
}

} // namespace

int fb_offscreen_copy(const IQOffscreenImage *src, IQOffscreenImage *dst)
{
    if (!src || !dst)
        return FB_ERR_NULL;
    if (src->width != dst->width || src->height != dst->height || src->format != dst->format)
        return FB_ERR_SIZE;
    // Tested before the format, so an in-place pass is accepted even in a format planeShapes has
    // no layout for.
    if (samePlanes(src, dst))
        return FB_OK;
    PlaneShape shapes[3];
    const int planes = planeShapes(src->format, src->width, src->height, shapes);
    if (planes == 0)
        return FB_ERR_FORMAT;
    for (int p = 0; p < planes; ++p)
        fb_copy_rows(dst->plane[p], dst->pitch[p], src->plane[p], src->pitch[p], shapes[p].rowBytes,
                     shapes[p].rows);
    return FB_OK;
}

void fb_pass_set_features(const fb_pass_features *features)
{
    g_features.store(features ? features : &kEngineFeatures);
}

int fb_process(fb_engine *engine, const IQOffscreenImage *src, const fb_face_params *params,
               const void * /*keypoints*/, const int32_t *include, IQOffscreenImage *dst,
               fb_progress_fn progress, void *user)
{
    if (!engine || !src || !dst)
        return FB_ERR_NULL;
    // A failed copy returns before the states, the statuses and the run counter change.
    const int status = fb_offscreen_copy(src, dst);
    if (status != FB_OK)
        return status;
    const int count = engine->faceCount;
    if (params)
        fb_params_load(engine, params, count, include);

    for (fb_face_status &st : engine->passStatus)
        st = fb_face_status{FB_FEATURE_NOT_RUN, FB_FEATURE_NOT_RUN, FB_FEATURE_NOT_RUN, FB_FEATURE_NOT_RUN,
                            FB_FEATURE_NOT_RUN};
    ++engine->passRuns;

    Progress steps(progress, user);
    // Reported before the face count is looked at, so a pass without faces still calls back once,
    // with 4.
    if (const int stop = steps.step())
        return stop;
    if (count <= 0)
        return FB_OK;

    // Loaded once, so the whole pass keeps one table.
    const fb_pass_features &features = *g_features.load();
    PassImages im{};
    fb_image_to_planes(&im.srcDesc, src);
    fb_image_to_planes(&im.dstDesc, dst);
    fb_image_wrap(&im.dstImage, &im.dstDesc);
    fb_image_recode(&im.kitDst, dst);

    auto included = [&](int i) { return !include || include[i] != 0; };
    for (int i = 0; i < count; ++i)
        if (included(i))
            if (const int stop = beautyFace(engine, i, im, steps, features))
                return stop;
    // The include list is not consulted here: a left-out face still gets the makeup that its
    // stored state has switched on.
    for (int i = 0; i < count; ++i) {
        const fk_outline &o = engine->outlines[i];
        if (o.count > 0 && hasPlacedPoint(o) && engine->makeup[i])
            if (const int stop = makeupFace(engine, i, im, steps, features))
                return stop;
    }
    for (int i = 0; i < count; ++i)
        if (included(i) && engine->outlines[i].count > 0 && hasPlacedPoint(engine->outlines[i]))
            if (const int stop = enhanceFace(engine, i, im, steps))
                return stop;
    return FB_OK;
}
