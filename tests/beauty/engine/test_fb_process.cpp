// The beauty pass: the copy, the merge and the dispatch of the features, seen
// through call-recording stand-ins for the preparation and the four features, and
// with the engine's own features where the result must be an exact copy.

#include "enginecorefixtures.h"
#include "fb_locate.h"
#include "fb_process.h"
#include "fb_soften.h"
#include "scriptedfacekit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using corefixture::Engine;
using corefixture::RegionDouble;
using corefixture::stateOf;
using corefixture::YuyvPicture;

namespace {

// One call to a stand-in. probe: the luma at the probe pixel of dst when called.
struct Call
{
    std::string feature;
    fb_worker *worker = nullptr;
    const void *src = nullptr; // data pointer of the source argument
    const void *dst = nullptr;
    // Filled in by the preparation only; the four features leave it null.
    const void *user = nullptr;
    // Copied from the worker's fields at the time of the call. What a slot holds depends on the
    // feature, and unused slots stay 0.
    int levels[4] = {};
    // Stays at -1 when no probe pixel is set, a value that no luma byte can have.
    int probe = -1;
};

struct Recorder
{
    std::vector<Call> calls;
    uint8_t *probe = nullptr; // each feature call stamps +1 here after reading it
    int status = 0;           // what the four features return
};
Recorder *g_rec = nullptr;

// Reads the pixel first and then raises it, so each feature leaves a trace for the next one: from
// 128 on, three features read 128, 129 and 130. It has to run before the call is pushed, since the
// vector stores a copy.
void stamp(Call &c)
{
    if (g_rec->probe) {
        c.probe = *g_rec->probe;
        ++*g_rec->probe;
    }
}

// Reports success without building a mask or filling the output descriptor, so these tests see
// which preparations are asked for, not their result.
int recPrepare(fb_worker *w, void *user, const fb_image_desc *image, fb_image_desc *)
{
    Call c;
    c.feature = "prepare";
    c.worker = w;
    c.user = user;
    // The makeup pass prepares without an image. The null src recorded for it lets the tests tell
    // its calls from those that prepare a face for retouching.
    c.src = image ? image->data : nullptr;
    g_rec->calls.push_back(c);
    return 0;
}

int recDeblemish(fb_worker *w, const fb_image_desc *src, const fb_image_desc *dst, void *, void *)
{
    Call c;
    c.feature = "blemish";
    c.worker = w;
    c.src = src->data;
    c.dst = dst->data;
    stamp(c);
    g_rec->calls.push_back(c);
    // The four features share one status, so a test sets it once and looks for it in passStatus.
    return g_rec->status;
}

int recDepouch(fb_worker *w, const fb_image *src, fb_image *dst, void *, int)
{
    Call c;
    c.feature = "eyeCircles";
    c.worker = w;
    c.src = src->data;
    c.dst = dst->data;
    // The strength is not an argument: it is in the worker when the feature is called, and reading
    // the field shows the value the feature would work with.
    c.levels[0] = w->eyeCircleStrength;
    stamp(c);
    g_rec->calls.push_back(c);
    return g_rec->status;
}

int recShine(fb_worker *w, const fb_image *src, fb_image *dst)
{
    Call c;
    c.feature = "shine";
    c.worker = w;
    c.src = src->data;
    c.dst = dst->data;
    c.levels[0] = w->shineStrength;
    c.levels[1] = w->shineStrength2;
    stamp(c);
    g_rec->calls.push_back(c);
    return g_rec->status;
}

int recSoften(fb_worker *w, const fb_image_desc *src, const fb_image_desc *dst)
{
    Call c;
    c.feature = "soften";
    c.worker = w;
    c.src = src->data;
    c.dst = dst->data;
    // Softening and whitening come through this one call. The part that is off shows as level 0,
    // so a test has to look at the levels and not just at the call.
    c.levels[0] = w->softenLevel;
    c.levels[1] = w->whitenLevel;
    c.levels[2] = w->softenMode;
    stamp(c);
    g_rec->calls.push_back(c);
    return g_rec->status;
}

// Filled by position: preparation, blemish, eye circles, shine, soften. The five functions have
// five different signatures, so swapping two entries does not compile.
const fb_pass_features kRecording = {recPrepare, recDeblemish, recDepouch, recShine, recSoften};

// Installs the recording stand-ins (with the scripted kit and the region double)
// for one test.
class Recording
{
public:
    Recording()
    {
        g_rec = &rec;
        fb_pass_set_features(&kRecording);
    }
    ~Recording()
    {
        fb_pass_set_features(nullptr);
        g_rec = nullptr;
    }
    // The destructor of a copy would take out the table and clear g_rec while the first object is
    // still in use.
    Recording(const Recording &) = delete;
    Recording &operator=(const Recording &) = delete;

    // The feature calls without the preparations.
    std::vector<Call> features() const
    {
        // Built anew and returned by value, so a result stays valid when the test clears
        // rec.calls.
        std::vector<Call> out;
        for (const Call &c : rec.calls)
            if (c.feature != "prepare")
                out.push_back(c);
        return out;
    }
    // Public so that tests can set the probe and the status or clear the calls. g_rec points at
    // this member, so it must stay in place while the table is installed.
    Recorder rec;
};

// Rectangles are left, top, right, bottom, and a face without a roll gets 0. The set's arrays have
// a fixed size, which the caller must not exceed.
fk_face_set faces(std::vector<std::array<int32_t, 4>> rects, std::vector<int32_t> rolls = {})
{
    fk_face_set set{};
    set.count = int32_t(rects.size());
    for (size_t i = 0; i < rects.size(); ++i) {
        std::memcpy(set.rects[i], rects[i].data(), sizeof(set.rects[i]));
        set.rolls[i] = i < rolls.size() ? rolls[i] : 0;
    }
    return set;
}

// The starting point of the tests: fb_process retouches the faces found here, so the location has
// to come first. The checks are EXPECT because ASSERT cannot be used in a function that returns a
// value.
Engine locatedEngine(YuyvPicture &picture, const fk_face_set &set)
{
    fb_engine *e = nullptr;
    EXPECT_EQ(fb_create(nullptr, nullptr, &e), 0);
    EXPECT_EQ(fk_outline_locate(e, picture.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000), 0);
    return Engine(e);
}

// count cleared records; on(records, face, offset) switches a feature on.
std::vector<fb_face_params> records(int count)
{
    // A cleared record switches nothing: an enable byte of 0 leaves the engine's state as it is,
    // which ExcludedFaceKeepsItsStatesAndIsSkipped relies on for the shine of face 0.
    std::vector<fb_face_params> r(static_cast<size_t>(count));
    std::memset(r.data(), 0, sizeof(fb_face_params) * r.size());
    return r;
}
// The face index is used twice, for the record and for the byte inside the slot. A slot has a byte
// for each face, but only the byte of the record's own face counts.
void on(std::vector<fb_face_params> &r, int face, int offset)
{
    fb_set_enable(fb_params_enable(&r[size_t(face)], offset), FB_STATE_ON, face);
}
// Off has to be written out, since a cleared byte would keep a state that is on.
void off(std::vector<fb_face_params> &r, int face, int offset)
{
    fb_set_enable(fb_params_enable(&r[size_t(face)], offset), FB_STATE_OFF, face);
}
// A picture with a pattern, so that a copy that misses bytes shows.
void pattern(YuyvPicture &p, int w, int h)
{
    // The second term keeps rows apart. With 640 bytes a row, i * 7 alone grows by 8,960 over two
    // rows, which is 35 * 256, so every second row would be the same and a copy from the wrong row
    // could go unnoticed.
    for (size_t i = 0; i < size_t(2) * w * h; ++i)
        p.data()[i] = uint8_t(i * 7 + i / 613);
}

} // namespace

TEST(FbProcess, EveryStateOffCopiesTheSourceExactly)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    const int w = 320, h = 240;
    YuyvPicture src(w, h), dst(w, h);
    pattern(src, w, h);
    // Kept apart because the last call writes into src itself, and comparing src with itself would
    // prove nothing.
    const std::vector<uint8_t> original(src.data(), src.data() + 2 * w * h);
    Engine e = locatedEngine(src, faces({{40, 40, 140, 160}, {180, 60, 280, 180}}));

    // The engine's own features: every state stays off (2 after the location), and
    // records that turn every slot off keep it so.
    std::vector<fb_face_params> r = records(2);
    for (int face = 0; face < 2; ++face)
        for (int offset : fb_params_enable_offsets)
            off(r, face, offset);
    for (const fb_face_params *params : {static_cast<const fb_face_params *>(nullptr),
                                         static_cast<const fb_face_params *>(r.data())}) {
        // Cleared for each round, so that the second cannot succeed on bytes the first one left.
        std::memset(dst.data(), 0, size_t(2) * w * h);
        ASSERT_EQ(fb_process(e.get(), src.offscreen(), params, nullptr, nullptr, dst.offscreen(), nullptr,
                             nullptr),
                  0);
        EXPECT_EQ(std::memcmp(dst.data(), original.data(), original.size()), 0);
    }
    // In place.
    ASSERT_EQ(fb_process(e.get(), src.offscreen(), r.data(), nullptr, nullptr, src.offscreen(), nullptr,
                         nullptr),
              0);
    EXPECT_EQ(std::memcmp(src.data(), original.data(), original.size()), 0);
    for (int face = 0; face < 2; ++face) {
        // The preparation's status is 0 although no feature was on, while the features are marked
        // as not run.
        EXPECT_EQ(e->passStatus[face].prepare, 0) << face;
        EXPECT_EQ(e->passStatus[face].blemish, FB_FEATURE_NOT_RUN) << face;
        EXPECT_EQ(e->passStatus[face].softenWhiten, FB_FEATURE_NOT_RUN) << face;
    }
}

TEST(FbProcess, KitFeaturesMakeupAndEnhancementsChangeNoPixel)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    const int w = 320, h = 240;
    YuyvPicture src(w, h), dst(w, h);
    pattern(src, w, h);
    Engine e = locatedEngine(src, faces({{40, 40, 200, 200}}));
    std::vector<fb_face_params> r = records(1);
    for (int offset : {32, 104, 256, 296, 332, 472, 520, 664, 792, 840, 880, 928, 1016, 1096, 1248, 1284, 1320,
                       1356, 1392})
        on(r, 0, offset);
    ASSERT_EQ(fb_process(e.get(), src.offscreen(), r.data(), nullptr, nullptr, dst.offscreen(), nullptr, nullptr),
              0);
    // An unchanged picture would also result from records that were never merged, so the states
    // are checked as well.
    EXPECT_EQ(stateOf(*e, 0, 1016), FB_STATE_ON) << "the slots were on";
    EXPECT_EQ(stateOf(*e, 0, 32), FB_STATE_ON);
    EXPECT_EQ(std::memcmp(dst.data(), src.data(), size_t(2) * w * h), 0);
}

TEST(FbProcess, FeaturesRunInOrderInPlaceFaceAfterFace)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    Recording recording;
    const int w = 320, h = 240;
    YuyvPicture src(w, h), dst(w, h);
    // The faces overlap in x 120 to 160.
    Engine e = locatedEngine(src, faces({{20, 40, 160, 200}, {120, 40, 260, 200}}));
    // Pixel (140, 100) lies in both faces. A pixel takes two bytes with the luma first, so the
    // offset is 100 * 640 + 280 = 64,280.
    recording.rec.probe = dst.data() + 100 * 2 * w + 2 * 140;

    std::vector<fb_face_params> r = records(2);
    // As the recorded calls show, offset 0 is the blemish slot, 140 shine and 180 softening; the
    // tests below use 68 for the eye circles and 216 for whitening.
    on(r, 0, 0);
    on(r, 0, 140);
    r[0].shineLevel = 33;
    r[0].shineLevel2 = 44;
    r[0].softenLevel = 99; // softening stays off for face 0: its level is never used
    on(r, 1, 180);
    r[1].softenLevel = 61;
    // Face 1's byte in record 0 and face 0's byte in record 1 are never read.
    fb_params_enable(&r[0], 68)[1] = FB_STATE_ON;
    fb_params_enable(&r[1], 68)[0] = FB_STATE_ON;

    ASSERT_EQ(fb_process(e.get(), src.offscreen(), r.data(), nullptr, nullptr, dst.offscreen(), nullptr, nullptr),
              0);
    const std::vector<Call> &all = recording.rec.calls;
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all[0].feature, "prepare");
    EXPECT_EQ(all[0].worker, e->workers[0]);
    // The preparation gets its own face's makeup entry as the user pointer.
    EXPECT_EQ(all[0].user, static_cast<void *>(e->makeup[0]));
    EXPECT_EQ(all[0].src, src.data()) << "the face is prepared on the source";

    const std::vector<Call> calls = recording.features();
    // Blemish and shine for face 0, softening for face 1. An eye circles call would mean that a
    // byte meant for the other face had been read.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].feature, "blemish");
    EXPECT_EQ(calls[0].worker, e->workers[0]);
    EXPECT_EQ(calls[1].feature, "shine");
    EXPECT_EQ(calls[1].worker, e->workers[0]);
    EXPECT_EQ(calls[1].levels[0], 33);
    EXPECT_EQ(calls[1].levels[1], 44);
    EXPECT_EQ(calls[2].feature, "soften");
    EXPECT_EQ(calls[2].worker, e->workers[1]);
    EXPECT_EQ(calls[2].levels[0], 61);
    EXPECT_EQ(calls[2].levels[1], 0) << "whitening off: level 0";
    EXPECT_EQ(calls[2].levels[2], FB_SOFTEN_MODE);
    for (const Call &c : calls) {
        EXPECT_EQ(c.src, dst.data()) << c.feature << " works in place on dst";
        EXPECT_EQ(c.dst, dst.data()) << c.feature;
    }
    // The copy of src (128) and then each feature's result through dst: face 1's
    // softening sees what face 0's features left.
    EXPECT_EQ(calls[0].probe, 128);
    EXPECT_EQ(calls[1].probe, 129);
    EXPECT_EQ(calls[2].probe, 130);
    // The prepare of face 1 comes after face 0's features.
    int prepares = 0;
    // The makeup pass's preparations have a null src and are passed over. The first call belongs
    // to face 0, so a match has i of at least 1 and all[i - 1] exists.
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].feature == "prepare" && all[i].worker == e->workers[1] && all[i].src) {
            ++prepares;
            EXPECT_EQ(all[i - 1].feature, "shine");
        }
    EXPECT_EQ(prepares, 1);
}

TEST(FbProcess, LevelsOfEyeCirclesAndWhiteningReachTheWorker)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    Recording recording;
    YuyvPicture src(320, 240);
    Engine e = locatedEngine(src, faces({{40, 40, 200, 200}}));
    std::vector<fb_face_params> r = records(1);
    on(r, 0, 68);
    r[0].eyeCirclesLevel = 37;
    on(r, 0, 216);
    r[0].whitenLevel = 22;
    // Only whitening is on, so this 90 must not reach the worker even though both levels travel in
    // the same call.
    r[0].softenLevel = 90;
    ASSERT_EQ(fb_process(e.get(), src.offscreen(), r.data(), nullptr, nullptr, src.offscreen(), nullptr, nullptr),
              0);
    std::vector<Call> calls = recording.features();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].feature, "eyeCircles");
    EXPECT_EQ(calls[0].levels[0], 37);
    EXPECT_EQ(calls[1].feature, "soften");
    EXPECT_EQ(calls[1].levels[0], 0) << "softening off";
    EXPECT_EQ(calls[1].levels[1], 22);

    // A level of -1 keeps the engine's value: the location's reset value 75.
    recording.rec.calls.clear();
    const fk_face_set set = faces({{40, 40, 200, 200}});
    // Locating again resets states and levels: the whitening that was on makes no call below, and
    // the 37 from the first pass is gone.
    ASSERT_EQ(fk_outline_locate(e.get(), src.offscreen(), &set, nullptr, nullptr, nullptr, 0x100000), 0);
    r = records(1);
    on(r, 0, 68);
    r[0].eyeCirclesLevel = -1;
    ASSERT_EQ(fb_process(e.get(), src.offscreen(), r.data(), nullptr, nullptr, src.offscreen(), nullptr, nullptr),
              0);
    calls = recording.features();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].levels[0], 75);

    // The feature statuses are kept, not returned.
    recording.rec.status = -1234;
    ASSERT_EQ(fb_process(e.get(), src.offscreen(), r.data(), nullptr, nullptr, src.offscreen(), nullptr, nullptr),
              0);
    EXPECT_EQ(e->passStatus[0].eyeCircles, -1234);
    EXPECT_EQ(e->passStatus[0].shine, FB_FEATURE_NOT_RUN);
}

TEST(FbProcess, FaceWithoutOutlineGetsShineSofteningAndWhiteningOnly)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    Recording recording;
    YuyvPicture src(320, 240);
    // Roll 45: no orientation, no outline.
    Engine e = locatedEngine(src, faces({{40, 40, 200, 200}}, {45}));
    // Confirms that the roll really left the face without an outline; with one, the test would
    // follow another path.
    ASSERT_EQ(e->outlines[0].count, 0);
    std::vector<fb_face_params> r = records(1);
    // Five slots are on but two calls follow: blemish and eye circles are left out for want of an
    // outline, and softening and whitening share a call.
    for (int offset : {0, 68, 140, 180, 216})
        on(r, 0, offset);
    r[0].softenLevel = -1; // negative: the engine's levels
    r[0].whitenLevel = -1;
    ASSERT_EQ(fb_process(e.get(), src.offscreen(), r.data(), nullptr, nullptr, src.offscreen(), nullptr, nullptr),
              0);
    const std::vector<Call> calls = recording.features();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].feature, "shine");
    EXPECT_EQ(calls[1].feature, "soften");
    EXPECT_EQ(calls[1].levels[0], 50) << "the engine's softening level";
    EXPECT_EQ(calls[1].levels[1], 30) << "the engine's whitening level";
    EXPECT_EQ(e->passStatus[0].blemish, FB_FEATURE_NOT_RUN);
    EXPECT_EQ(e->passStatus[0].eyeCircles, FB_FEATURE_NOT_RUN);
}

TEST(FbProcess, ExcludedFaceKeepsItsStatesAndIsSkipped)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    Recording recording;
    YuyvPicture src(320, 240);
    Engine e = locatedEngine(src, faces({{20, 40, 150, 200}, {170, 40, 300, 200}}));
    std::vector<fb_face_params> r = records(2);
    on(r, 0, 140);
    on(r, 1, 140);
    ASSERT_EQ(fb_process(e.get(), src.offscreen(), r.data(), nullptr, nullptr, src.offscreen(), nullptr, nullptr),
              0);
    // One shine call for each face, which shows that both states were on before face 1 is left
    // out.
    ASSERT_EQ(recording.features().size(), 2u);

    // Face 1 left out: its shine stays on although the record turns it off, and it is
    // not retouched; face 0 takes the record.
    recording.rec.calls.clear();
    // The cleared record does not switch off face 0's shine from the first call, so it runs again
    // next to the softening that is turned on here. That makes the two calls expected below.
    r = records(2);
    off(r, 1, 140);
    on(r, 0, 180);
    // One entry for each located face, in the same order; 0 leaves the face out.
    const int32_t include[2] = {1, 0};
    ASSERT_EQ(fb_process(e.get(), src.offscreen(), r.data(), nullptr, include, src.offscreen(), nullptr, nullptr),
              0);
    EXPECT_EQ(stateOf(*e, 1, 140), FB_STATE_ON);
    EXPECT_EQ(stateOf(*e, 0, 180), FB_STATE_ON);
    const std::vector<Call> calls = recording.features();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].feature, "shine");
    EXPECT_EQ(calls[1].feature, "soften");
    for (const Call &c : recording.rec.calls) {
        // The makeup pass fetches masks without an image, for every face.
        if (c.src) {
            EXPECT_EQ(c.worker, e->workers[0]) << c.feature;
        }
    }
    // Searched over the whole list, since the place of the makeup calls among the others is of no
    // interest here.
    bool makeupOfExcluded = false;
    for (const Call &c : recording.rec.calls)
        makeupOfExcluded |= c.feature == "prepare" && !c.src && c.worker == e->workers[1];
    EXPECT_TRUE(makeupOfExcluded) << "the excluded face still takes part in the makeup pass";
}

namespace {

struct ProgressLog
{
    std::vector<int> percents;
    int stopAt = 0; // the call (1 the first) that returns 77
};

// The user pointer is the ProgressLog that the test passes as the last argument of fb_process.
int logProgress(int percent, int reserved, void *user)
{
    auto *log = static_cast<ProgressLog *>(user);
    EXPECT_EQ(reserved, 0);
    // Added before the comparison, so the first call sees a size of 1 and the default stopAt of 0
    // never matches.
    log->percents.push_back(percent);
    return int(log->percents.size()) == log->stopAt ? 77 : 0;
}

} // namespace

TEST(FbProcess, ProgressRisesAndANonZeroAnswerEndsTheCall)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    Recording recording;
    YuyvPicture src(320, 240);
    Engine e = locatedEngine(src, faces({{20, 40, 150, 200}, {170, 40, 300, 200}}));
    std::vector<fb_face_params> r = records(2);
    for (int face = 0; face < 2; ++face)
        for (int offset : {0, 68, 140, 180})
            on(r, face, offset);

    // A full run first: its number of feature calls is the measure for the stopped runs below.
    ProgressLog full;
    ASSERT_EQ(fb_process(e.get(), src.offscreen(), r.data(), nullptr, nullptr, src.offscreen(), logProgress, &full),
              0);
    ASSERT_GE(full.percents.size(), 2u);
    // This report comes before any work, as the run that stops at call 1 shows with its empty
    // recorder.
    EXPECT_EQ(full.percents[0], 4);
    for (size_t i = 1; i < full.percents.size(); ++i) {
        // Equal neighbours are allowed: progress may stand still but not go back.
        EXPECT_GE(full.percents[i], full.percents[i - 1]);
        EXPECT_LE(full.percents[i], 100);
    }
    const size_t allCalls = recording.features().size();
    // Two faces with four features each.
    EXPECT_EQ(allCalls, 8u);

    // Ending at the first report: nothing runs. Ending later: the features before it
    // ran, none after.
    for (int stopAt : {1, 3}) {
        // Without this, calls from the run before would count for this one.
        recording.rec.calls.clear();
        ProgressLog stop;
        // At this call logProgress answers 77, and fb_process must hand back that same value.
        stop.stopAt = stopAt;
        EXPECT_EQ(fb_process(e.get(), src.offscreen(), r.data(), nullptr, nullptr, src.offscreen(), logProgress,
                             &stop),
                  77);
        EXPECT_EQ(int(stop.percents.size()), stopAt);
        EXPECT_LT(recording.features().size(), allCalls);
        if (stopAt == 1) {
            // Not even a preparation may have been asked for, so the whole list is checked and not
            // just the features.
            EXPECT_TRUE(recording.rec.calls.empty());
        } else {
            EXPECT_FALSE(recording.features().empty());
        }
    }
}

TEST(FbProcess, RefusesMismatchedAndUnsupportedImagesWithDestinationUntouched)
{
    auto kit = ScriptedFaceKit::install();
    RegionDouble regions;
    Recording recording;
    // The last two each differ from src in one dimension only, so a refusal can be traced to width
    // or height alone.
    YuyvPicture src(64, 48), dst(64, 48), small(62, 48), shorter(64, 46);
    Engine e = locatedEngine(src, faces({{8, 8, 40, 40}}));
    // A marker that is checked after each refusal over all 64 * 48 * 2 = 6,144 bytes.
    std::memset(dst.data(), 9, 64 * 48 * 2);

    // Only the descriptor is copied. It still points at dst's pixels, so a write through it would
    // change the marker too.
    IQOffscreenImage otherFormat = *dst.offscreen();
    otherFormat.format = 0x506;
    IQOffscreenImage unsupportedSrc = *src.offscreen(), unsupportedDst = *dst.offscreen();
    // Both sides get the same format, so the comparison between them finds no difference and the
    // case reaches the check for supported formats.
    unsupportedSrc.format = unsupportedDst.format = 0x602;
    struct Case
    {
        const char *what;
        fb_engine *engine;
        const IQOffscreenImage *src;
        IQOffscreenImage *dst;
        int status;
    };
    const Case cases[] = {
        {"null engine", nullptr, src.offscreen(), dst.offscreen(), -2},
        {"null src", e.get(), nullptr, dst.offscreen(), -2},
        {"null dst", e.get(), src.offscreen(), nullptr, -2},
        {"width", e.get(), src.offscreen(), small.offscreen(), -102},
        {"height", e.get(), src.offscreen(), shorter.offscreen(), -102},
        {"format", e.get(), src.offscreen(), &otherFormat, -102},
        {"unsupported", e.get(), &unsupportedSrc, &unsupportedDst, -101},
    };
    std::vector<fb_face_params> r = records(1);
    // Gives the pass something to merge and to run, so that a refusal coming too late would show.
    on(r, 0, 140);
    for (const Case &c : cases) {
        EXPECT_EQ(fb_process(c.engine, c.src, r.data(), nullptr, nullptr, c.dst, nullptr, nullptr), c.status)
            << c.what;
        for (int i = 0; i < 64 * 48 * 2; ++i)
            ASSERT_EQ(dst.data()[i], 9) << c.what << ", byte " << i;
    }
    EXPECT_TRUE(recording.rec.calls.empty());
    // The record asks for shine, yet after seven refusals the state is still off.
    EXPECT_EQ(stateOf(*e, 0, 140), FB_STATE_OFF) << "nothing merged";
}

// Each row's image bytes only, with both pitches: a destination with the smaller
// pitch is not overrun and the bytes between rows are kept.
TEST(FbOffscreenCopy, CopiesRowsOfEveryLayoutWithTheirOwnPitches)
{
    struct Layout
    {
        uint32_t format;
        int planes;
        // rows and row bytes of each plane for a 7 × 5 image
        int rows[3];
        // Halves are rounded up: for 7 x 5 half the width is 4 and half the height 3. Two bytes
        // for each of 7 pixels make 14, and two for each of 4 columns make 8.
        int bytes[3];
    };
    const Layout layouts[] = {
        {0x501, 1, {5}, {14}},
        {0x506, 1, {5}, {14}},
        {0x601, 3, {5, 3, 3}, {7, 4, 4}},
        {0x603, 3, {5, 5, 5}, {7, 4, 4}},
        {0x604, 3, {5, 5, 5}, {7, 7, 7}},
        {0x801, 2, {5, 3}, {7, 8}},
        {0x802, 2, {5, 3}, {7, 8}},
        {0x803, 2, {5, 5}, {7, 8}},
    };
    for (const Layout &l : layouts) {
        std::vector<std::vector<uint8_t>> srcPlanes, dstPlanes;
        IQOffscreenImage src{l.format, 7, 5, {}, {}}, dst{l.format, 7, 5, {}, {}};
        for (int p = 0; p < l.planes; ++p) {
            // src pitch larger than the row, dst pitch exactly the row plus 1.
            src.pitch[p] = l.bytes[p] + 9;
            // A row of 7 bytes thus has pitches of 16 and 8, and copying by the source's pitch
            // would run into the next target row.
            dst.pitch[p] = l.bytes[p] + 1;
            srcPlanes.emplace_back(size_t(src.pitch[p]) * l.rows[p]);
            for (size_t i = 0; i < srcPlanes.back().size(); ++i)
                srcPlanes.back()[i] = uint8_t(1 + i * 3 + p);
            // The last row is exactly its bytes long: ASan catches a copy of pitches.
            dstPlanes.emplace_back(size_t(dst.pitch[p]) * (l.rows[p] - 1) + l.bytes[p], 0xEE);
            // These pointers stay valid when the outer vectors grow, since moving an inner vector
            // keeps its buffer.
            src.plane[p] = srcPlanes.back().data();
            dst.plane[p] = dstPlanes.back().data();
        }
        ASSERT_EQ(fb_offscreen_copy(&src, &dst), 0) << std::hex << l.format;
        for (int p = 0; p < l.planes; ++p)
            for (int y = 0; y < l.rows[p]; ++y) {
                for (int x = 0; x < l.bytes[p]; ++x) {
                    ASSERT_EQ(dstPlanes[p][size_t(y) * dst.pitch[p] + x], srcPlanes[p][size_t(y) * src.pitch[p] + x])
                        << std::hex << l.format << " plane " << p << " row " << y << " byte " << x;
                }
                // The last row has no padding byte in the buffer: five rows of 7 bytes with pitch
                // 8 take 4 * 8 + 7 = 39 bytes, and index 39 would be past the end.
                if (y + 1 < l.rows[p]) {
                    EXPECT_EQ(dstPlanes[p][size_t(y) * dst.pitch[p] + l.bytes[p]], 0xEE) << "padding kept";
                }
            }
    }
}
