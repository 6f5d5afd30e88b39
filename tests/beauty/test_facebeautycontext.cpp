// The face beauty context: the parameter mapping into the engine's records, the
// face set it keeps, its behaviour without faces or without an engine, its lock
// around the engine run, runs from two threads and repeated life cycles.

#include "fb_engine.h"
#include "fb_process.h"
#include "iqfacebeautycontext.h"
#include "scriptedfacekit.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace {

// A packed YUYV picture of skin-like colour with fine luma noise, so that the
// softening has something to change.
class Picture
{
public:
    // The noise depends only on the seed, so two pictures built with the same size and seed are
    // equal. Luma stays within 138 to 162 and can't wrap.
    Picture(int width, int height, unsigned seed = 1)
        : m_bytes(size_t(2) * size_t(width) * size_t(height))
    {
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> noise(-12, 12);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t *p = m_bytes.data() + size_t(y) * 2 * width + 2 * x;
                p[0] = uint8_t(150 + noise(random));
                // In YUYV the second byte of an even pixel is U and that of an odd pixel is V, so
                // U is 110 and V is 155 over the whole picture.
                p[1] = x % 2 ? 155 : 110;
            }
        m_record.format = IQ_OFFSCREEN_YUYV;
        m_record.width = width;
        m_record.height = height;
        m_record.plane[0] = m_bytes.data();
        m_record.pitch[0] = 2 * width;
    }
    // The copied record still points into the other picture's buffer, so the plane is set to this
    // object's own bytes. Without that, writing to the copy would change the original and could
    // outlive its memory. Assignment is deleted, so this is the one place that has to do it.
    Picture(const Picture &other) : m_bytes(other.m_bytes), m_record(other.m_record)
    {
        m_record.plane[0] = m_bytes.data();
    }
    Picture &operator=(const Picture &) = delete;

    IQOffscreenImage *record() { return &m_record; }
    const std::vector<uint8_t> &bytes() const { return m_bytes; }
    void fill(uint8_t value) { std::fill(m_bytes.begin(), m_bytes.end(), value); }

private:
    std::vector<uint8_t> m_bytes;
    IQOffscreenImage m_record{};
};

std::shared_ptr<IQFace> face(const QRect &rect, float roll = 0)
{
    auto f = std::make_shared<IQFace>();
    f->rect = rect;
    f->roll = roll;
    return f;
}

// The Face Clean settings with every feature on at level.
IQFaceParams faceClean(int level)
{
    IQFaceParams p;
    p.blemish = true;
    p.eyeBagLevel = p.softenLevel = p.whitenLevel = p.shineLevel = level;
    p.eyeBagEnable = p.softenEnable = p.whitenEnable = p.shineEnable = 1;
    return p;
}

uint32_t color(int r, int g, int b)
{
    // Red goes in the lowest byte: color(1, 2, 3) is 0x030201.
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}

} // namespace

// Builds the whole expected record as bytes, zero except for the rows, and compares it with the
// mapped record byte by byte. A field at a wrong offset, a stray write and a byte left uncleared
// all fail in the same loop.
TEST(FaceBeautyMapping, EveryRowLandsAtItsOffsetAndNothingElseIsWritten)
{
    // A distinct value in every field.
    IQFaceParams p;
    p.blemish = true;
    // The enable values switch between 1 and 2, so a mapping that reduced them to a plain on/off
    // flag would be caught. Levels count up from 101 and colour components from 1, which tells
    // swapped fields apart.
    p.eyeBagEnable = 1, p.eyeBagLevel = 101;
    p.softenEnable = 2, p.softenLevel = 102;
    p.whitenEnable = 1, p.whitenLevel = 103;
    p.shineEnable = 2, p.shineLevel = 104, p.shineLevel2 = 105;
    p.skinTintEnable = 1, p.skinTintLevel = 106, p.skinTintColor = QColor(1, 2, 3);
    p.skinFilterEnable = 2, p.skinFilterLevel = 107;
    p.skinTone2Enable = 1, p.skinTone2Level = 108;
    p.eyeAreaEnable = 2, p.eyeAreaLevel = 109;
    p.mouthEnable = 1, p.mouthLevel = 110;
    p.enhance1Enable = 2, p.enhance1Level = 111;
    p.enhance2Enable = 1, p.enhance2Level = 112;
    p.enhance4Enable = 2, p.enhance4Level = 113;
    p.enhance5Enable = 1, p.enhance5Level = 114;
    p.enhance3Enable = 2, p.enhance3Level = 115;
    p.blushEnable = 1, p.blushLevel = 116, p.blushColors = {QColor(4, 5, 6), QColor(7, 8, 9), QColor(10, 11, 12)};
    p.lipstickEnable = 2, p.lipstickLevel = 117, p.lipstickValue = 118, p.lipstickColor = QColor(13, 14, 15);
    p.lensEnable = 1, p.lensLevel = 119;
    p.eyeColorEnable = 2, p.eyeColorLevel = 120, p.eyeColor = QColor(16, 17, 18);
    p.eyelashEnable = 1, p.eyelashLevel = 121, p.eyelashColor = QColor(19, 20, 21);
    p.eyelineEnable = 2, p.eyelineLevel = 122, p.eyelineColor = QColor(22, 23, 24);
    p.eyeShadowEnable = 1, p.eyeShadowLevel = 123, p.eyeShadowValue = 124;
    p.eyeShadowColors = {QColor(25, 26, 27), QColor(28, 29, 30), QColor(31, 32, 33), QColor(34, 35, 36),
                         QColor(37, 38, 39)};

    // A face other than 0 shows whether the index is applied. The eye bag enable for face 5
    // belongs in byte 68 + 5 = 73, while its level stays at offset 100 whatever the face.
    const int face = 5;
    struct Row
    {
        int offset;
        bool enable; // a byte at offset + face, else an int32 at offset
        uint32_t value;
    };
    // Some settings land in more than one place. The eyelash enable is expected in bytes 885 and
    // 933 and the eyeline enable in 797 and 845, while the one blush level and the one eye shadow
    // level are repeated for each colour taken.
    const Row rows[] = {
        {0, true, 1},
        {68, true, 1},      {100, false, 101},
        {180, true, 2},     {212, false, 102},
        {216, true, 1},     {248, false, 103},
        {140, true, 2},     {172, false, 104},  {176, false, 105},
        {256, true, 1},     {292, false, 106},  {288, false, color(1, 2, 3)},
        {296, true, 2},     {328, false, 107},
        {332, true, 1},     {364, false, 108},
        {32, true, 2},      {64, false, 109},
        {104, true, 1},     {136, false, 110},
        {1392, true, 2},    {1424, false, 111},
        {1284, true, 1},    {1316, false, 112},
        {1356, true, 2},    {1388, false, 113},
        {1248, true, 1},    {1280, false, 114},
        {1320, true, 2},    {1352, false, 115},
        // Blush: three colours, so three levels and both counts 3.
        {1016, true, 1},
        {1068, false, color(4, 5, 6)}, {1072, false, color(7, 8, 9)}, {1076, false, color(10, 11, 12)},
        {1064, false, 3},   {1084, false, 3},
        {1048, false, 116}, {1052, false, 116}, {1056, false, 116},
        {1096, true, 2},    {1128, false, 117}, {1132, false, 118}, {1136, false, color(13, 14, 15)},
        {520, true, 1},     {552, false, 119},
        {472, true, 2},     {504, false, 120},  {508, false, color(16, 17, 18)},
        {880, true, 1},     {928, true, 1},     {912, false, 121},  {916, false, color(19, 20, 21)},
        {792, true, 2},     {840, true, 2},     {824, false, 122},  {828, false, color(22, 23, 24)},
        // Eye shadow: five colours, of which the first four are taken.
        {664, true, 1},
        {716, false, color(25, 26, 27)}, {720, false, color(28, 29, 30)}, {724, false, color(31, 32, 33)},
        {728, false, color(34, 35, 36)},
        {712, false, 4},    {732, false, 4},
        {696, false, 123},  {700, false, 123},  {704, false, 123},  {708, false, 123},
        {776, false, 124},
    };
    std::vector<uint8_t> expected(FB_PARAMS_SIZE, 0);
    for (const Row &row : rows) {
        // An enable fills a single byte and leaves its neighbours, which belong to other faces, at
        // 0. Other values take four bytes in the machine's own byte order, as the record's int32
        // fields do.
        if (row.enable)
            expected[size_t(row.offset + face)] = uint8_t(row.value);
        else
            std::memcpy(&expected[size_t(row.offset)], &row.value, 4);
    }

    fb_face_params record;
    std::memset(&record, 0xA5, sizeof(record)); // cleared by the mapping
    fillEngineParams(p, face, &record);
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&record);
    for (int i = 0; i < FB_PARAMS_SIZE; ++i)
        ASSERT_EQ(int(bytes[i]), int(expected[size_t(i)])) << "byte " << i;

    // Blemish off maps to 2; an empty colour list gives counts 0 and no levels.
    p.blemish = false;
    p.blushColors.clear();
    // The record still holds the first mapping, with 116 in blushLevels[0]. Reading 0 there
    // afterwards shows that the second call cleared it.
    fillEngineParams(p, 0, &record);
    EXPECT_EQ(record.blemish[0], 2);
    EXPECT_EQ(record.blushLevelCount, 0);
    EXPECT_EQ(record.blushColorCount, 0);
    EXPECT_EQ(record.blushLevels[0], 0);
}

TEST(FaceBeautyContext, KeepsTheFirst32FacesWithTruncatedRolls)
{
    std::vector<std::shared_ptr<IQFace>> faces;
    // Lays 40 faces out in rows of eight, 75 pixels apart, eight more than the context keeps.
    // Width 60 and height 61 differ so that swapped sides would show: face 1 starts at 85, 10 and
    // ends at 145, 71.
    for (int i = 0; i < 40; ++i)
        faces.push_back(face(QRect(10 + (i % 8) * 75, 10 + (i / 8) * 75, 60, 61), i == 1 ? 89.9f : i == 5 ? -2.5f : 0.0f));
    IQFaceBeautyContext context(faces);
    EXPECT_TRUE(context.hasEngine());
    EXPECT_EQ(context.faceCount(), 32);
    int32_t rect[4] = {};
    int32_t roll = -1;
    ASSERT_TRUE(context.faceEntry(1, rect, &roll));
    // 89.9 must not round up to 90, since a roll of 90 does have an orientation and the face would
    // then be fitted.
    EXPECT_EQ(roll, 89);
    EXPECT_EQ(rect[0], 85);
    EXPECT_EQ(rect[1], 10);
    EXPECT_EQ(rect[2], 145) << "right exclusive: x + width";
    EXPECT_EQ(rect[3], 71) << "bottom exclusive: y + height";
    // The rectangle pointer may be null when only the roll is wanted.
    ASSERT_TRUE(context.faceEntry(5, nullptr, &roll));
    EXPECT_EQ(roll, -2) << "-2.5 truncated toward zero";
    ASSERT_TRUE(context.faceEntry(31, rect, &roll));
    EXPECT_FALSE(context.faceEntry(32, rect, &roll));
    EXPECT_FALSE(context.faceEntry(-1, rect, &roll));

    // Face 35 does not exist: ignored. Face 31 takes its settings.
    auto kit = ScriptedFaceKit::install();
    Picture picture(640, 640);
    // Both calls have to be dropped without touching a neighbour. Face 0 gets no settings at all,
    // and its status further down shows that none of these reached it.
    context.setFaceParams(faceClean(50), 35);
    context.setFaceParams(faceClean(50), -1);
    IQFaceParams shine;
    shine.shineLevel = 40;
    shine.shineEnable = 1;
    context.setFaceParams(shine, 31);
    context.setFaceParams(faceClean(50), 1);
    EXPECT_EQ(context.locateOutlines(picture.record()), 0);
    EXPECT_EQ(kit->fits(), 30) << "rolls 89 and -2 have no orientation, so no fit";
    Picture out(640, 640);
    // Settings and outlines may be given in either order, as here the settings came first, but
    // both must be in place before process().
    EXPECT_EQ(context.process(picture.record(), out.record()), 0);

    fb_face_status status{};
    ASSERT_TRUE(context.featureStatuses(31, &status));
    // Shows only that the feature was attempted. Its result code isn't checked, so it doesn't have
    // to be success.
    EXPECT_NE(status.shine, FB_FEATURE_NOT_RUN);
    EXPECT_EQ(status.blemish, FB_FEATURE_NOT_RUN);
    ASSERT_TRUE(context.featureStatuses(0, &status));
    EXPECT_EQ(status.shine, FB_FEATURE_NOT_RUN);
    // Face 1 (roll 89, no outline): blemish and eye circles locked, the others run.
    ASSERT_TRUE(context.featureStatuses(1, &status));
    EXPECT_EQ(status.blemish, FB_FEATURE_NOT_RUN);
    EXPECT_EQ(status.eyeCircles, FB_FEATURE_NOT_RUN);
    EXPECT_NE(status.shine, FB_FEATURE_NOT_RUN);
    EXPECT_NE(status.softenWhiten, FB_FEATURE_NOT_RUN);
    EXPECT_FALSE(context.featureStatuses(32, &status));
}

TEST(FaceBeautyContext, WithoutFacesNothingIsTouched)
{
    auto kit = ScriptedFaceKit::install();
    IQFaceBeautyContext context({});
    Picture src(64, 48), dst(64, 48);
    // The source's bytes are 110, 155 or 138 to 162, so a destination of all 7s would reveal a
    // copy. With no faces process() returns 0 and leaves the destination as it was, so a caller
    // can't count on finding the picture there.
    dst.fill(7);
    EXPECT_EQ(context.faceCount(), 0);
    EXPECT_EQ(context.locateOutlines(src.record()), 0);
    EXPECT_EQ(kit->fits(), 0);
    context.setFaceParams(faceClean(50), 0);
    EXPECT_EQ(context.process(src.record(), dst.record()), 0);
    EXPECT_TRUE(std::all_of(dst.bytes().begin(), dst.bytes().end(), [](uint8_t b) { return b == 7; }));
    fb_face_status status;
    EXPECT_FALSE(context.featureStatuses(0, &status));
}

TEST(FaceBeautyContext, EverythingOffStillRunsTheEngineAndCopies)
{
    auto kit = ScriptedFaceKit::install();
    IQFaceBeautyContext context({face(QRect(40, 40, 160, 160)), face(QRect(220, 60, 120, 120))});
    Picture src(400, 300), dst(400, 300);
    const std::vector<uint8_t> original = src.bytes();
    context.locateOutlines(src.record());
    for (int i = 0; i < 2; ++i)
        context.setFaceParams(IQFaceParams(), i);
    // Cleared first, so that equality with the original can only come from the engine's copy.
    dst.fill(0);
    EXPECT_EQ(context.process(src.record(), dst.record()), 0);
    EXPECT_EQ(dst.bytes(), original);
    fb_face_status status;
    // A status can be read only after an engine run, which makes it the proof that the engine
    // wasn't skipped although every feature is off.
    ASSERT_TRUE(context.featureStatuses(1, &status)) << "the engine ran";
    EXPECT_EQ(status.softenWhiten, FB_FEATURE_NOT_RUN);
    EXPECT_EQ(context.process(src.record(), src.record()), 0);
    EXPECT_EQ(src.bytes(), original);

    // The engine's refusals come back.
    Picture smaller(398, 300);
    // A destination two pixels narrower is refused with -102 and a null source with -2; the
    // context passes these codes on unchanged.
    EXPECT_EQ(context.process(src.record(), smaller.record()), -102);
    EXPECT_EQ(context.process(nullptr, dst.record()), -2);
}

TEST(FaceBeautyContext, WithoutAnEngineCopiesAndReportsOutOfMemory)
{
    auto kit = ScriptedFaceKit::install();
    // An allocator whose allocation fails each time, so the engine can't be created. It is
    // declared before the context and therefore outlives it.
    fb_allocator refusing{[](void *, size_t) -> void * { return nullptr; }, [](void *, void *) {}, nullptr};
    IQFaceBeautyContext context({face(QRect(40, 40, 160, 160))}, &refusing);
    EXPECT_FALSE(context.hasEngine());
    // The face set doesn't depend on the engine and is kept without it.
    EXPECT_EQ(context.faceCount(), 1);
    Picture src(400, 300), dst(400, 300);
    dst.fill(0);
    EXPECT_EQ(context.locateOutlines(src.record()), 0);
    EXPECT_EQ(kit->fits(), 0);
    context.setFaceParams(faceClean(50), 0);
    // The error code comes with a full copy of the source, so the caller still has a usable
    // picture. This differs from the case without faces, which returns 0 and copies nothing.
    EXPECT_EQ(context.process(src.record(), dst.record()), -201);
    EXPECT_EQ(dst.bytes(), src.bytes());
    fb_face_status status;
    EXPECT_FALSE(context.featureStatuses(0, &status));
}

TEST(FaceBeautyContext, DetectedFacesRoundTripIntoTheFaceSet)
{
    auto kit = ScriptedFaceKit::install();
    // Orientation 1 comes back as roll 0 and orientation 2 as roll 90. The edges are exclusive:
    // QRect::right() is x + width - 1, so a conversion that used it would turn 301 into 300.
    kit->setFaces({{{101, 33, 301, 233}, 1, 1.0}, {{400, 20, 520, 140}, 2, 0.9}});
    Picture picture(641, 300);
    const auto faces = detectFacesInOffscreen(picture.record());
    // Detection must leave the caller's record as it was, odd width included.
    EXPECT_EQ(picture.record()->width, 641);
    ASSERT_EQ(faces.size(), 2u);
    IQFaceBeautyContext context(faces);
    int32_t rect[4];
    int32_t roll;
    ASSERT_TRUE(context.faceEntry(0, rect, &roll));
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{101, 33, 301, 233}));
    EXPECT_EQ(roll, 0);
    ASSERT_TRUE(context.faceEntry(1, rect, &roll));
    EXPECT_EQ(std::vector<int32_t>(rect, rect + 4), (std::vector<int32_t>{400, 20, 520, 140}));
    EXPECT_EQ(roll, 90);
    context.locateOutlines(picture.record());
    const auto calls = kit->fitCalls();
    ASSERT_EQ(calls.size(), 2u);
    // The fit has to receive the same rectangles and orientations that the detection gave, in face
    // order, after the trip through IQFace and the context.
    EXPECT_EQ(calls[0].first, (std::array<int32_t, 4>{101, 33, 301, 233}));
    EXPECT_EQ(calls[1].second, 2);
}

namespace {

// A softening stand-in that waits until released, to see who gets the context's
// lock while the engine runs.
std::atomic<bool> g_inRun{false};
std::atomic<bool> g_release{false};
int blockingSoften(fb_worker *, const fb_image_desc *, const fb_image_desc *)
{
    // Set before waiting, so the test knows that the engine is inside its run. The loop has no
    // timeout: a test that never sets g_release hangs.
    g_inRun = true;
    while (!g_release)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return 0;
}
int noPrepare(fb_worker *, void *, const fb_image_desc *, fb_image_desc *) { return 0; }

} // namespace

TEST(FaceBeautyContext, HoldsItsLockThroughTheEngineRun)
{
    auto kit = ScriptedFaceKit::install();
    const fb_pass_features blocking = {noPrepare, nullptr, nullptr, nullptr, blockingSoften};
    fb_pass_set_features(&blocking);
    IQFaceBeautyContext context({face(QRect(40, 40, 160, 160))});
    Picture src(400, 300);
    context.locateOutlines(src.record());
    IQFaceParams soften;
    soften.softenLevel = 50;
    soften.softenEnable = 1;
    context.setFaceParams(soften, 0);

    g_inRun = false;
    g_release = false;
    std::thread run([&] { context.process(src.record(), src.record()); });
    // The second thread may start only once the run is inside the softening. Started earlier, it
    // could take the lock first and set its flag for a good reason.
    while (!g_inRun)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::atomic<bool> set{false};
    std::thread other([&] {
        context.setFaceParams(IQFaceParams(), 0);
        set = true;
    });
    // Gives setFaceParams() time to get through if nothing holds it back. While the lock is held
    // the flag stays false however long this takes, so a slow machine can't cause a false failure.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // This must not be an ASSERT: returning here would destroy two joinable threads, which ends
    // the program, and would skip the reset of the features.
    EXPECT_FALSE(set) << "setFaceParams went through while the engine ran";
    g_release = true;
    run.join();
    other.join();
    EXPECT_TRUE(set);
    fb_pass_set_features(nullptr);
}

TEST(FaceBeautyContext, TwoThreadsWithTheirOwnContextsGiveTheSerialResults)
{
    auto kit = ScriptedFaceKit::install();
    const QRect faces[2] = {QRect(60, 50, 200, 200), QRect(120, 40, 180, 180)};
    Picture sources[2] = {Picture(400, 320, 11), Picture(400, 320, 23)};

    // Each call builds its own context and uses only the source, face and output of its index, so
    // the two threads share no picture data. It returns the status because an ASSERT macro needs a
    // function returning void.
    auto run = [&](int i, Picture &out) {
        IQFaceBeautyContext context({face(faces[i])});
        context.locateOutlines(sources[i].record());
        context.setFaceParams(faceClean(60), 0);
        return context.process(sources[i].record(), out.record());
    };
    Picture serial[2] = {Picture(400, 320), Picture(400, 320)};
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(run(i, serial[i]), 0);
    // Guards the comparison below: if the features did nothing, equal results from the threads
    // would say little.
    EXPECT_NE(serial[0].bytes(), sources[0].bytes()) << "the softening changes the picture";

    Picture threaded[2] = {Picture(400, 320), Picture(400, 320)};
    // Each thread writes only its own element, and the values are read after both joins, so no
    // lock is needed. The start value -1 can't be mistaken for success.
    int status[2] = {-1, -1};
    std::thread a([&] { status[0] = run(0, threaded[0]); });
    std::thread b([&] { status[1] = run(1, threaded[1]); });
    a.join();
    b.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(status[i], 0);
        EXPECT_EQ(threaded[i].bytes(), serial[i].bytes()) << "picture " << i;
    }
}

// Under ASan, a leak of any cycle fails the program at exit.
TEST(FaceBeautyContext, HundredLifeCyclesLeaveNothingBehind)
{
    auto kit = ScriptedFaceKit::install();
    Picture src(160, 120), dst(160, 120);
    for (int cycle = 0; cycle < 100; ++cycle) {
        // Each cycle creates, uses and destroys a context. The roll is 45 in every third one
        // (cycles 2, 5 and so on up to 98, 33 in all) and 0 in the rest, so tilted faces go
        // through the life cycle as well as upright ones.
        IQFaceBeautyContext context({face(QRect(20, 10, 100, 100), cycle % 3 == 2 ? 45.0f : 0.0f)});
        context.locateOutlines(src.record());
        context.setFaceParams(faceClean(50), 0);
        ASSERT_EQ(context.process(src.record(), dst.record()), 0) << cycle;
    }
}
