// Face regions of synthetic work images (faces 45 to 63 pixels across, as the
// per-face flow scales them) against their ground truth.
#include "fra_faceregion.h"
#include "fra_shapes.h"
#include "syntheticface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

using fratest::FaceOptions;
using fratest::SyntheticFace;

// Owns the mask image a build writes into and frees it at the end of the scope, also when a failed
// ASSERT leaves the test early. Copying is deleted because two owners would free the same image
// twice.
class RegionMask
{
public:
    RegionMask(int w, int h) : img(fra_image_create(nullptr, w, h, 8, 1)) {}
    ~RegionMask() { fra_image_free(nullptr, &img); }
    RegionMask(const RegionMask &) = delete;
    RegionMask &operator=(const RegionMask &) = delete;
    fra_image *img;
};

// The mask is a packed copy of the image rows, so it outlives the image it came from.
struct BuildResult
{
    int status;
    double iou;
    std::vector<uint8_t> mask; // pitch = width
};

// Runs one region build and grades it against the ground truth. The score and the mask copy are
// taken whatever the build returned, so callers check status before they rely on iou.
BuildResult buildRegion(const SyntheticFace &face, int count, bool bgr = false)
{
    RegionMask m(face.width(), face.height());
    const fra_input in = bgr ? face.bgrInput() : face.yuyvInput();
    const fra_face_rec rec = face.record(count);
    BuildResult r;
    r.status = fra_face_region_build(nullptr, &in, &rec, m.img, 0);
    r.iou = face.iou(m.img->data, m.img->pitch);
    r.mask.resize(size_t(face.width()) * face.height());
    for (int y = 0; y < face.height(); ++y)
        std::copy_n(m.img->data + y * m.img->pitch, face.width(), &r.mask[size_t(y) * face.width()]);
    // The file name carries outline, roll, seed, grey and bgr, so the runs that come through here
    // do not overwrite each other's dumps.
    if (const char *dir = fratest::faceDumpDir()) {
        const std::string name = std::string(dir) + "/region" + std::to_string(count) + "_roll" +
                                 std::to_string(face.roll()) + "_seed" + std::to_string(face.options().seed) +
                                 (face.options().grey ? "_grey" : "") + (bgr ? "_bgr" : "");
        face.dump(name, r.mask.data(), face.width());
    }
    return r;
}

// The face width follows the seed: 45 for seed 1, 63 for seed 10, then 45 again for seed 11. Seeds
// start at 1; the unsigned subtraction would wrap for 0.
FaceOptions seedOptions(unsigned seed, int roll, bool grey = false)
{
    FaceOptions o;
    o.seed = seed;
    o.roll = roll;
    o.grey = grey;
    o.faceWidth = 45 + 2 * int((seed - 1) % 10);
    return o;
}

// Lowest IoU over the ten seeds, as first measured, and the bar (that minus 0.03).
struct Bars
{
    int count;
    // Shown in the failure message for comparison; the test judges by bar.
    double measured[5]; // rolls 0, 90, 180, 270, 30
    double bar[5];
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter, so it has to stay
// in the namespace of Bars.
void PrintTo(const Bars &bars, std::ostream *os)
{
    *os << "outline of " << bars.count << " points";
}

// The order is shared with the columns of Bars. Roll 0 must come first, because the quarter turns
// are compared with the upright mask it leaves behind.
const int kRolls[5] = {0, 90, 180, 270, 30};

// Floors: 0.7 for 95 and 16 points, 0.6 for 4 points and none, 0.5 at roll 30.
const Bars kBars[] = {
    {95, {0.980, 0.980, 0.980, 0.979, 0.972}, {0.950, 0.950, 0.950, 0.949, 0.942}},
    {16, {0.984, 0.983, 0.984, 0.983, 0.972}, {0.954, 0.953, 0.954, 0.953, 0.942}},
    {4, {0.997, 0.997, 0.996, 0.997, 0.975}, {0.967, 0.967, 0.966, 0.967, 0.945}},
    {0, {0.997, 0.997, 0.996, 0.997, 0.971}, {0.967, 0.967, 0.966, 0.967, 0.941}},
};

class FaceRegionQuality : public ::testing::TestWithParam<Bars>
{};

// Two checks in one pass: the lowest IoU of each roll against its bar, and each quarter turn
// against the upright mask of the same seed, turned by the same angle.
TEST_P(FaceRegionQuality, TenSeedsUprightTurnedAndAt30)
{
    const Bars &bars = GetParam();
    double lowest[5] = {1, 1, 1, 1, 1};
    double agreement = 1;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::vector<uint8_t> upright;
        int uw = 0, uh = 0;
        for (int i = 0; i < 5; ++i) {
            const SyntheticFace face(seedOptions(seed, kRolls[i]));
            const BuildResult r = buildRegion(face, bars.count);
            ASSERT_EQ(r.status, 0) << "seed " << seed << " roll " << kRolls[i];
            lowest[i] = std::min(lowest[i], r.iou);
            if (kRolls[i] == 0) {
                upright = r.mask;
                uw = face.width(), uh = face.height();
            } else if (kRolls[i] != 30) {
                // The turned plane is read below with the current face's width as its pitch, so
                // its sides must match that face, swapped at 90 and 270.
                const std::vector<uint8_t> turned = fratest::turnPlane(upright.data(), uw, uh, uw, kRolls[i]);
                const double a = fratest::planeIou(turned.data(), face.width(), r.mask.data(), face.width(),
                                                   face.width(), face.height());
                agreement = std::min(agreement, a);
                EXPECT_GE(a, 0.9) << "seed " << seed << " roll " << kRolls[i];
            }
        }
    }
    for (int i = 0; i < 5; ++i) {
        // Roll 30 is tested first and overrides the outline: 95 points give 0.5 at roll 30 but 0.7
        // at roll 90, and 4 points give 0.6 there.
        const double floor = kRolls[i] == 30 ? 0.5 : bars.count >= 16 ? 0.7 : 0.6;
        // Checks the table itself, so a bar edited below its floor fails even when the measured
        // regions pass.
        EXPECT_GE(bars.bar[i], floor);
        EXPECT_GE(lowest[i], bars.bar[i]) << "roll " << kRolls[i] << ": lowest IoU " << lowest[i]
                                          << ", first measured " << bars.measured[i];
    }
    std::printf("outline %d: lowest IoU %.3f %.3f %.3f %.3f (rolls 0, 90, 180, 270), %.3f at 30; turned runs "
                "agree to %.3f\n",
                bars.count, lowest[0], lowest[1], lowest[2], lowest[3], lowest[4], agreement);
}

TEST_P(FaceRegionQuality, GreyFaces)
{
    // R = G = B: the chroma variances are 0. Three seeds for each roll.
    const int count = GetParam().count;
    double lowest = 1;
    for (unsigned seed = 1; seed <= 3; ++seed)
        for (int roll : kRolls) {
            const SyntheticFace face(seedOptions(seed, roll, true));
            const BuildResult r = buildRegion(face, count);
            ASSERT_EQ(r.status, 0) << "seed " << seed << " roll " << roll;
            // kBars has no figures for grey faces, so all outlines and rolls share this one bar.
            EXPECT_GE(r.iou, 0.5) << "seed " << seed << " roll " << roll;
            lowest = std::min(lowest, r.iou);
        }
    std::printf("outline %d, grey: lowest IoU %.3f\n", count, lowest);
}

TEST_P(FaceRegionQuality, BgrWorkImages)
{
    // B, G, R work images: the seed on a Y, Cb, Cr copy, no head extension.
    const int count = GetParam().count;
    for (unsigned seed = 1; seed <= 2; ++seed) {
        // Seed 1 runs upright and seed 2 at 90 degrees.
        const SyntheticFace face(seedOptions(seed, seed == 1 ? 0 : 90));
        const BuildResult r = buildRegion(face, count, true);
        ASSERT_EQ(r.status, 0);
        EXPECT_GE(r.iou, 0.5) << "seed " << seed;
        // Counts the values 1 to 254. The mask of a B, G, R image must be purely 0 or 255.
        const int graded =
            int(std::count_if(r.mask.begin(), r.mask.end(), [](uint8_t v) { return v && v != 255; }));
        EXPECT_EQ(graded, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Outlines, FaceRegionQuality, ::testing::ValuesIn(kBars),
                         [](const ::testing::TestParamInfo<Bars> &info) {
                             // Test names may hold only letters, digits and underscores: points95,
                             // points16, points4 and none.
                             return info.param.count ? "points" + std::to_string(info.param.count)
                                                     : std::string("none");
                         });

// The parameter is the quarter, 0 to 3; quarter 2 covers rolls 180 to 269.
class FaceRegionRollSweep : public ::testing::TestWithParam<int>
{};

TEST_P(FaceRegionRollSweep, EveryDegreeEveryOutline)
{
    // One quarter of the circle per test, every outline kind on each scene; small
    // faces keep it quick.
    const int first = 90 * GetParam();
    const int counts[4] = {95, 16, 4, 0};
    int empty[4] = {0, 0, 0, 0};
    for (int roll = first; roll < first + 90; ++roll) {
        FaceOptions o;
        o.faceWidth = 18;
        o.roll = roll;
        // Every roll gets its own seed, 1 at roll 0 up to 360 at roll 359.
        o.seed = unsigned(roll + 1);
        const SyntheticFace face(o);
        const fra_input in = face.yuyvInput();
        for (int k = 0; k < 4; ++k) {
            RegionMask m(face.width(), face.height());
            const fra_face_rec rec = face.record(counts[k]);
            ASSERT_EQ(fra_face_region_build(nullptr, &in, &rec, m.img, 0), 0)
                << "roll " << roll << ", outline " << counts[k];
            // Adds 1 when all pixels are 0, which means the build succeeded but found no region.
            empty[k] += fra_image_count_value(m.img, 0) == face.width() * face.height();
        }
    }
    // A few empty regions are tolerated at this face size: at most 8 of the 90 scenes for each
    // outline.
    for (int k = 0; k < 4; ++k)
        EXPECT_LT(empty[k], 9) << "outline " << counts[k];
}

INSTANTIATE_TEST_SUITE_P(Quarters, FaceRegionRollSweep, ::testing::Values(0, 1, 2, 3),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "from" + std::to_string(90 * info.param);
                         });

} // namespace
