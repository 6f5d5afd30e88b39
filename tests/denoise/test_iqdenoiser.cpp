/*
 * Tests IQDenoiser, the front to the noise reduction engine, mainly by comparing whole output
 * buffers. The reference usually comes from throughFront(), which runs a fresh front on one image,
 * so what an earlier call left in the front under test shows up as a difference. The comparisons
 * need equal input to give byte-identical output, and they include the row padding, which starts
 * out the same in every Offscreen. The images differ in seed and noise strength so that their
 * profiles differ too.
 */
#include "iqdenoiseparams.h"
#include "iqdenoiser.h"
#include "nr_engine.h"
#include "nr_pool.h"
#include "nr_testoffscreen.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using nrtest::Offscreen;

constexpr int kW = 640, kH = 480;

Offscreen noisyImage(uint64_t seed, double sigma)
{
    return Offscreen(0x501, kW, kH, nrtest::photoScene, sigma, seed);
}

// The image through a front that is given the levels and, optionally, a profile.
Offscreen throughFront(const Offscreen &src, int luminance, int chrominance,
                       const uint32_t *profile = nullptr)
{
    Offscreen dst(0x501, src.width(), src.height());
    IQDenoiser d(profile);
    d.setLuminance(luminance);
    d.setChrominance(chrominance);
    EXPECT_EQ(d.process(&src.rec, &dst.rec), 0);
    return dst;
}

// Asks the engine directly, without a front, so the result can serve as an independent reference.
// The context is only needed for the estimate; the returned block owns its words.
std::vector<uint32_t> profileOf(const Offscreen &img)
{
    std::vector<uint32_t> block(NR_PROFILE_WORDS);
    nr_context *ctx = nullptr;
    EXPECT_EQ(nr_create(&ctx), 0);
    EXPECT_EQ(nr_estimate_profile(ctx, &img.rec, block.data()), 0);
    nr_destroy(ctx);
    return block;
}

TEST(NoiseFront, ParamsRecord)
{
    IQDenoiseParams p;
    EXPECT_TRUE(p.isDefault());
    EXPECT_EQ(p.reserved + p.luminance + p.chrominance + p.detail, 0);
    p.chrominance = 40;
    EXPECT_FALSE(p.isDefault());
    IQDenoiseParams q;
    q = p;
    EXPECT_EQ(q, p);
    // Only q is reset; p keeps its chrominance of 40, which is why the two differ below.
    q.reset();
    EXPECT_TRUE(q.isDefault());
    EXPECT_NE(q, p);
}

TEST(NoiseFront, SecondImageUsesTheFirstImagesProfile)
{
    // Sigma 3 against 9: with similar noise, the wrong profile could give the same bytes and the
    // test would prove nothing.
    const Offscreen first = noisyImage(1, 3.0), second = noisyImage(2, 9.0);
    Offscreen a(0x501, kW, kH), b(0x501, kW, kH);
    {
        IQDenoiser d;
        d.setLuminance(50);
        d.setChrominance(50);
        ASSERT_EQ(d.process(&first.rec, &a.rec), 0);
        ASSERT_EQ(d.process(&second.rec, &b.rec), 0);
    }
    const std::vector<uint32_t> p1 = profileOf(first);
    EXPECT_TRUE(b.bytes == throughFront(second, 50, 50, p1.data()).bytes)
        << "equals a fresh front given the first image's profile";
    // Without this check the test would also pass if the profile had no influence on the output.
    EXPECT_FALSE(b.bytes == throughFront(second, 50, 50).bytes) << "not the second image's own profile";
    EXPECT_TRUE(a.bytes == throughFront(first, 50, 50).bytes);
}

TEST(NoiseFront, ClearProfileEstimatesAgain)
{
    const Offscreen first = noisyImage(1, 3.0), second = noisyImage(2, 9.0);
    Offscreen out(0x501, kW, kH);
    IQDenoiser d;
    d.setLuminance(60);
    ASSERT_EQ(d.process(&first.rec, &out.rec), 0);
    // Without this call the second image would be processed with the first one's profile, as the
    // previous test shows.
    d.clearProfile();
    ASSERT_EQ(d.process(&second.rec, &out.rec), 0);
    // The reference passes chrominance 0 because d was never given one.
    EXPECT_TRUE(out.bytes == throughFront(second, 60, 0).bytes);
}

TEST(NoiseFront, InPlace)
{
    const Offscreen src = noisyImage(3, 6.0);
    // A deep copy with its own plane pointers, so src stays unprocessed for the reference run.
    Offscreen inPlace = src;
    IQDenoiser d;
    d.setLuminance(40);
    d.setChrominance(70);
    ASSERT_EQ(d.process(&inPlace.rec, &inPlace.rec), 0);
    EXPECT_TRUE(inPlace.bytes == throughFront(src, 40, 70).bytes);
    // Rules out a call that returns 0 but leaves the image as it was.
    EXPECT_FALSE(inPlace.bytes == src.bytes);
}

TEST(NoiseFront, LevelsAreClamped)
{
    const Offscreen src = noisyImage(4, 6.0);
    // 130 has to act as 100 and -20 as 0.
    EXPECT_TRUE(throughFront(src, 130, -20).bytes == throughFront(src, 100, 0).bytes);
    Offscreen both(0x501, kW, kH);
    IQDenoiser d;
    d.setLevel(170); // luminance and chrominance together
    ASSERT_EQ(d.process(&src.rec, &both.rec), 0);
    EXPECT_TRUE(both.bytes == throughFront(src, 100, 100).bytes);
}

TEST(NoiseFront, EngineErrorsPassThrough)
{
    const Offscreen first = noisyImage(5, 3.0), src = noisyImage(6, 8.0);
    IQDenoiser d;
    d.setLuminance(50);
    // Copies the record only, so the planes are still those of first; the changed format code is
    // what gets refused.
    IQOffscreenImage foreign = first.rec;
    foreign.format = 0x701;
    EXPECT_EQ(d.process(&foreign, &foreign), NR_ERR_FORMAT) << "the estimation refuses the format";
    // A failed estimation keeps no profile: the next call estimates from its own source.
    Offscreen out(0x501, kW, kH);
    ASSERT_EQ(d.process(&src.rec, &out.rec), 0);
    EXPECT_TRUE(out.bytes == throughFront(src, 50, 0).bytes);
    // Two pixels narrower than the source, 638 against 640, with the same format and height.
    Offscreen narrow(0x501, kW - 2, kH);
    EXPECT_EQ(d.process(&src.rec, &narrow.rec), NR_ERR_MISMATCH);
}

TEST(NoiseFront, WithoutAContextReportsAnError)
{
    // The failure is armed only while the constructor runs. process() must still report NoContext
    // after it is lifted, so the front may not quietly create a context later.
    nr_thread_fail_after(0);
    IQDenoiser d;
    nr_thread_fail_after(-1);
    d.setLuminance(50);
    const Offscreen src = noisyImage(6, 6.0);
    Offscreen dst(0x501, kW, kH);
    const std::vector<uint8_t> before = dst.bytes;
    EXPECT_EQ(d.process(&src.rec, &dst.rec), IQDenoiser::NoContext);
    EXPECT_TRUE(dst.bytes == before) << "dst untouched";
    // Nothing to compare here: the call just has to return on a front that has no context.
    d.clearProfile();
}

} // namespace
