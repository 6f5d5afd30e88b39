/*
 * Checks the solver that refills the masked inside of an 8-bit plane so that it keeps its own
 * differences between neighbours while meeting the values around it. Tests set up a Problem and
 * pass it to solve(), which builds a system, solves in place and frees it. The plane is then
 * compared with hand-worked numbers, with reference(), a floating-point solution of the same
 * equation, or with modelSolve(), an integer model that must agree sample for sample. Other tests
 * look at the run tables, the blocks of coarse grids and the choice of grid factors. Solving
 * overwrites the plane, so references and copies have to be taken from it first.
 */
#include "fb_clone.h"
#include "fb_poisson.h"
#include "fb_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

namespace {

// A Q × R mask and the (Q + 2) × (R + 2) work plane with its ring.
struct Problem
{
    Problem(int q, int r) : Q(q), R(r), mask(size_t(q * r), 0), plane(size_t((q + 2) * (r + 2)), 0) {}
    int Q, R;
    std::vector<uint8_t> mask;
    std::vector<uint8_t> plane;
    // m takes mask coordinates, while p takes plane coordinates that count the ring, so mask pixel
    // (i, j) is plane pixel (i + 1, j + 1).
    uint8_t &m(int i, int j) { return mask[size_t(j * Q + i)]; }
    uint8_t &p(int x, int y) { return plane[size_t(y * (Q + 2) + x)]; }
    // Positions off the mask count as not inside, which makes the ring act as a fixed border. The
    // bounds are tested first so that a neighbour at -1 or Q never indexes the vector.
    bool inside(int i, int j) const
    {
        return i >= 0 && j >= 0 && i < Q && j < R && fb_runs_inside(mask[size_t(j * Q + i)]);
    }
    // The record points into mask without owning it, so the Problem must outlive it and the vector
    // must not be resized meanwhile. A copied Problem needs a record of its own.
    fb_mask maskRecord()
    {
        fb_mask rec{};
        rec.data = mask.data();
        rec.pitch = Q;
        rec.width = Q;
        rec.height = R;
        return rec;
    }
};

// Solves in place through the system with grid factors S, U.
int solve(Problem &pb, int S, int U, int iterations)
{
    fb_mask rec = pb.maskRecord();
    fb_poisson_system sys{};
    int status = fb_poisson_build(nullptr, &sys, &rec, S, U);
    if (status != FB_OK)
        return status;
    // The level spans the ring too, hence the + 2. The same level is passed as source and
    // destination.
    fb_level level{};
    level.data = pb.plane.data();
    level.type = FB_SAMPLE_U8;
    level.width = pb.Q + 2;
    level.height = pb.R + 2;
    level.pitch = pb.Q + 2;
    status = fb_poisson_solve(nullptr, &level, &level, &sys, iterations);
    fb_poisson_free(nullptr, &sys);
    return status;
}

// Double-precision Gauss-Seidel on the discrete equation, from the plane as given.
std::vector<double> reference(const Problem &pb)
{
    const int W = pb.Q + 2;
    // g keeps the plane as given and feeds the right-hand side, while u is the copy that the
    // sweeps change. Pixels that are not inside keep their given value in u.
    std::vector<double> g(pb.plane.begin(), pb.plane.end()), u = g, rhs(g.size(), 0.0);
    const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    for (int j = 0; j < pb.R; ++j)
        for (int i = 0; i < pb.Q; ++i) {
            if (!pb.inside(i, j))
                continue;
            const size_t at = size_t((j + 1) * W + i + 1);
            double s = 0;
            for (int k = 0; k < 4; ++k) {
                const size_t q = size_t((j + 1 + dy[k]) * W + i + 1 + dx[k]);
                // An inside neighbour adds the difference to be kept, and a border neighbour adds
                // its fixed value. A lone pixel with border values 10, 20, 30 and 40 gets 100, and
                // the sweeps below turn that into 100 / 4 = 25.
                s += pb.inside(i + dx[k], j + dy[k]) ? g[at] - g[q] : g[q];
            }
            rhs[at] = s;
        }
    for (int sweep = 0; sweep < 20000; ++sweep) {
        double change = 0;
        for (int j = 0; j < pb.R; ++j)
            for (int i = 0; i < pb.Q; ++i) {
                if (!pb.inside(i, j))
                    continue;
                const size_t at = size_t((j + 1) * W + i + 1);
                double s = rhs[at];
                // Only inside neighbours are added here, because the border values are already
                // part of rhs and would otherwise count twice.
                for (int k = 0; k < 4; ++k)
                    if (pb.inside(i + dx[k], j + dy[k]))
                        s += u[size_t((j + 1 + dy[k]) * W + i + 1 + dx[k])];
                const double next = s / 4.0;
                change = std::max(change, std::fabs(next - u[at]));
                // Stored at once, so the pixels that follow in this sweep already use the new
                // value.
                u[at] = next;
            }
        if (change < 1e-7)
            break;
    }
    return u;
}

// A smooth plane (slopes below 1.5 levels a pixel, as on skin) with seeded noise.
void fillPlane(Problem &pb, int seed, int amplitude)
{
    // The offset keeps this noise sequence apart from the outline draws that randomProblem makes
    // with the plain seed.
    std::mt19937 rng{uint32_t(seed) + 1000u};
    std::uniform_int_distribution<int> noise(-amplitude, amplitude);
    // The two waves move a value by at most 35 from 128, so an amplitude of 60 stays within 33 to
    // 223. An amplitude above 92 could leave the byte range and wrap.
    for (int y = 0; y < pb.R + 2; ++y)
        for (int x = 0; x < pb.Q + 2; ++x)
            pb.p(x, y) =
                uint8_t(128 + int(20 * std::sin(0.07 * x + seed) + 15 * std::cos(0.05 * y)) + noise(rng));
}

// A random blob filling most of a Q × R box: an ellipse with a wavy outline (one
// 4-connected component, as the clone hands over), on a smooth plane with noise.
Problem randomProblem(int seed, int Q, int R, int noise)
{
    std::mt19937 rng{uint32_t(seed)};
    std::uniform_real_distribution<double> phase(0, 6.283), amp(0.0, 0.25);
    const double p1 = phase(rng), p2 = phase(rng), a1 = amp(rng), a2 = amp(rng);
    Problem pb(Q, R);
    const double cx = (Q - 1) / 2.0, cy = (R - 1) / 2.0;
    for (int j = 0; j < R; ++j)
        for (int i = 0; i < Q; ++i) {
            const double dx = (i - cx) / (Q / 2.0), dy = (j - cy) / (R / 2.0);
            const double t = std::atan2(dy, dx);
            // Each wave cuts away between zero and its amplitude, which is below 0.25, so the
            // outline stays farther out than half the ellipse's radius and the centre is covered.
            const double edge =
                1.0 - a1 * (1 + std::sin(3 * t + p1)) / 2 - a2 * (1 + std::sin(5 * t + p2)) / 2;
            if (dx * dx + dy * dy <= edge * edge)
                pb.m(i, j) = 128;
        }
    fillPlane(pb, seed, noise);
    return pb;
}

// Fixed-point model of one solve on the full grid, written from the steps: the line
// guesses along the column runs and then the row runs, and conjugate gradients with
// values × 2^19, dot products summing (a × b) >> 19, step factors with 30 fractional
// bits and the residual recomputed on every eighth step.
std::vector<uint8_t> modelSolve(const Problem &pb, int n)
{
    const int W = pb.Q + 2;
    // Differences and border values are read from g throughout. plane is overwritten by the
    // guesses, and reading it instead would change the equation halfway.
    const std::vector<uint8_t> g = pb.plane;
    std::vector<uint8_t> plane = pb.plane;
    if (n < 0)
        return plane;
    auto G = [&](int x, int y) { return int64_t(g[size_t(y * W + x)]); };
    auto in = [&](int x, int y) { return pb.inside(x - 1, y - 1); };
    auto clamp8 = [](int64_t v) { return uint8_t(std::clamp<int64_t>(v, 0, 255)); };
    // One-dimensional runs along (dx, dy) from their first pixel.
    auto lineSolve = [&](int x0, int y0, int len, int dx, int dy) {
        // Solves 2x[i] - x[i-1] - x[i+1] = rhs[i] along one run. The fixed values just before and
        // after the run are folded into the right-hand sides of its end pixels, so the system
        // itself has no border terms.
        const size_t count = static_cast<size_t>(len);
        std::vector<int64_t> rhs(count), e(count), x(count);
        for (int i = 0; i < len; ++i) {
            const int px = x0 + i * dx, py = y0 + i * dy;
            // A run of one has no inside neighbour along the line, so its right-hand side is the
            // sum of the two border values and its solution their mean.
            const int64_t before = G(px - dx, py - dy), here = G(px, py), after = G(px + dx, py + dy);
            if (len == 1)
                rhs[size_t(i)] = before + after;
            else if (i == 0)
                rhs[size_t(i)] = here - after + before;
            else if (i == len - 1)
                rhs[size_t(i)] = here - before + after;
            else
                rhs[size_t(i)] = 2 * here - before - after;
        }
        // Elimination runs forward and substitution backward, on values times 2048. A row 50, 60,
        // 70 between 100 and 200 has right-hand sides 90, 0, 210. Elimination turns them into 90,
        // 45, 240, and substitution from the end gives 180, 150, 120. The integer divisions
        // truncate, so multiplying before dividing is part of the model.
        e[0] = rhs[0] * 2048;
        for (int i = 1; i < len; ++i)
            e[size_t(i)] = e[size_t(i - 1)] * i / (i + 1) + rhs[size_t(i)] * 2048;
        x[size_t(len - 1)] = e[size_t(len - 1)] * len / (len + 1);
        for (int i = len - 2; i >= 0; --i)
            x[size_t(i)] = (e[size_t(i)] + x[size_t(i + 1)]) * (i + 1) / (i + 2);
        return x;
    };
    // Column guesses are stored first because the row pass below averages its own result with
    // them.
    for (int px = 1; px <= pb.Q; ++px)
        for (int py = 1; py <= pb.R;) {
            if (!in(px, py)) {
                ++py;
                continue;
            }
            int len = 0;
            while (py + len <= pb.R && in(px, py + len))
                ++len;
            const std::vector<int64_t> x = lineSolve(px, py, len, 0, 1);
            // Adding 2047 before the shift rounds a fractional guess up to the next whole level.
            for (int i = 0; i < len; ++i)
                plane[size_t((py + i) * W + px)] = clamp8((x[size_t(i)] + 2047) >> 11);
            py += len;
        }
    for (int py = 1; py <= pb.R; ++py)
        for (int px = 1; px <= pb.Q;) {
            if (!in(px, py)) {
                ++px;
                continue;
            }
            int len = 0;
            while (px + len <= pb.Q && in(px + len, py))
                ++len;
            const std::vector<int64_t> x = lineSolve(px, py, len, 1, 0);
            for (int i = 0; i < len; ++i) {
                uint8_t &v = plane[size_t(py * W + px + i)];
                // The mean rounds a half up: a column guess of 20 and a row guess of 150 give (20
                // + 1 + 150) >> 1 = 85. The column guess was clamped when stored, but the row
                // guess enters unclamped, so swapping the passes could change results.
                v = clamp8((int64_t(v) + 1 + ((x[size_t(i)] + 2047) >> 11)) >> 1);
            }
            px += len;
        }

    std::vector<std::pair<int, int>> unknowns;
    // Maps a plane position to the number of its unknown, in row order. The -1 marks ring and
    // outside pixels, which apply() has to leave out.
    std::vector<int> index(plane.size(), -1);
    for (int py = 1; py <= pb.R; ++py)
        for (int px = 1; px <= pb.Q; ++px)
            if (in(px, py)) {
                index[size_t(py * W + px)] = int(unknowns.size());
                unknowns.push_back({px, py});
            }
    const size_t m = unknowns.size();
    const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
    auto sat = [](int64_t v) { return std::clamp<int64_t>(v, INT32_MIN, INT32_MAX); };
    std::vector<int64_t> b(m), x(m), r(m), p(m), q(m);
    // Multiplies by the matrix of the equation: four times a value minus its inside neighbours.
    // Border neighbours are missing here because b already holds them.
    auto apply = [&](const std::vector<int64_t> &v, std::vector<int64_t> &out) {
        for (size_t u = 0; u < m; ++u) {
            int64_t s = 4 * v[u];
            for (int k = 0; k < 4; ++k) {
                const int o = index[size_t((unknowns[u].second + dy[k]) * W + unknowns[u].first + dx[k])];
                if (o >= 0)
                    s -= v[size_t(o)];
            }
            out[u] = s;
        }
    };
    // Both factors carry 2^19, so a product carries 2^38, and the two shifts bring it back to
    // whole units. The first shift belongs to each term: applied after the sum, it would drop
    // different low bits and break the exact match. The result keeps only its low 32 bits.
    auto dot = [&](const std::vector<int64_t> &a, const std::vector<int64_t> &c) {
        int64_t s = 0;
        for (size_t u = 0; u < m; ++u)
            s += (a[u] * c[u]) >> 19;
        return int64_t(int32_t(uint32_t(uint64_t(s >> 19))));
    };
    // Gives the ratio with 30 fractional bits, cut toward zero, so a ratio of one half becomes
    // 536870912.
    auto factor = [](int64_t num, int64_t den) { return int64_t(std::trunc(double(num) * 1073741824.0 / double(den))); };
    for (size_t u = 0; u < m; ++u) {
        const int px = unknowns[u].first, py = unknowns[u].second;
        int64_t s = 0;
        for (int k = 0; k < 4; ++k)
            s += in(px + dx[k], py + dy[k]) ? G(px, py) - G(px + dx[k], py + dy[k]) : G(px + dx[k], py + dy[k]);
        b[u] = s * (int64_t(1) << 19); // s may be negative
        // b comes from the original plane while x starts from the guesses just stored, so the
        // first residual tells how far the guesses miss the equation.
        x[u] = int64_t(plane[size_t(py * W + px)]) << 19;
    }
    apply(x, r);
    for (size_t u = 0; u < m; ++u)
        r[u] = b[u] - r[u];
    p = r;
    int64_t rho = dot(r, r);
    // Counting from 1 allows at most n - 1 steps: n = 1 keeps the line guesses, n = 8 stops before
    // the first recomputed residual and n = 9 just reaches it.
    for (int k = 1; k < n; ++k) {
        apply(p, q);
        // Each entry is held to the 32-bit range before it enters the dot product and the residual
        // update.
        for (int64_t &v : q)
            v = sat(v);
        const int64_t pi = dot(p, q);
        // Ends the loop when the start already solves the equation, and keeps the next division
        // away from zero.
        if (pi == 0)
            break;
        const int64_t alpha = factor(rho, pi);
        for (size_t u = 0; u < m; ++u)
            x[u] += (p[u] * alpha) >> 30;
        if (k % 8 == 0) {
            // Starting again from x drops the rounding errors that the stepwise updates have
            // gathered in r.
            apply(x, r);
            for (size_t u = 0; u < m; ++u)
                r[u] = b[u] - r[u];
        } else {
            // alpha is negated before the shift on purpose. The shift rounds down, so a product of
            // 1 adds -1 here, whereas subtracting the shifted product would subtract 0.
            for (size_t u = 0; u < m; ++u)
                r[u] += (q[u] * -alpha) >> 30;
        }
        const int64_t next = dot(r, r);
        // Leaving at 10 or below also means that the rho carried into the next step is above 10
        // and can serve as a divisor.
        if (next <= 10)
            break;
        const int64_t beta = factor(next, rho);
        for (size_t u = 0; u < m; ++u)
            p[u] = r[u] + ((p[u] * beta) >> 30);
        rho = next;
    }
    // The shift drops the fraction, so 38.57 is stored as 38. Values are clamped only now, after
    // the steps have worked on the unclamped ones.
    for (size_t u = 0; u < m; ++u)
        plane[size_t(unknowns[u].second * W + unknowns[u].first)] = clamp8(x[u] >> 19);
    return plane;
}

TEST(FbPoisson, SingleInsidePixelTakesTheAverageOfTheLineGuesses)
{
    // Left 10, right 20, up 30, down 40: column guess 35, row guess 15, average 25.
    for (int iterations : {1, 5}) {
        Problem pb(1, 1);
        pb.m(0, 0) = 128;
        // This value has no effect: with no inside neighbour, only the four border values enter
        // the equation. At 25 the residual is 100 - 4 × 25 = 0, so more iterations change nothing.
        pb.p(1, 1) = 200;
        pb.p(0, 1) = 10;
        pb.p(2, 1) = 20;
        pb.p(1, 0) = 30;
        pb.p(1, 2) = 40;
        ASSERT_EQ(solve(pb, 1, 1, iterations), FB_OK);
        EXPECT_EQ(pb.p(1, 1), 25) << iterations;
        EXPECT_EQ(pb.p(0, 1), 10);
    }
}

TEST(FbPoisson, LineGuessAloneWithOneIterationThenConjugateGradients)
{
    // A row of three: column guesses 20, row solution 120, 150, 180.
    auto make = [] {
        Problem pb(3, 1);
        for (int i = 0; i < 3; ++i) {
            pb.m(i, 0) = 128;
            pb.p(1 + i, 0) = 10;
            pb.p(1 + i, 2) = 30;
        }
        pb.p(0, 1) = 100;
        pb.p(1, 1) = 50;
        pb.p(2, 1) = 60;
        pb.p(3, 1) = 70;
        pb.p(4, 1) = 200;
        return pb;
    };
    Problem guess = make();
    // One iteration stops at the averaged guesses: (20 + 1 + 120) >> 1 = 70, then 85 and 100 in
    // the same way.
    ASSERT_EQ(solve(guess, 1, 1, 1), FB_OK);
    EXPECT_EQ(guess.p(1, 1), 70);
    EXPECT_EQ(guess.p(2, 1), 85);
    EXPECT_EQ(guess.p(3, 1), 100);

    // The exact solution is 42.14, 38.57, 72.14.
    Problem solved = make();
    // The right-hand sides are 130, 40 and 250. For the first pixel that is 100 + 10 + 30 from the
    // border plus 50 - 60 from its inside neighbour. The margin of one level leaves room for the
    // dropped fraction.
    ASSERT_EQ(solve(solved, 1, 1, 10), FB_OK);
    EXPECT_NEAR(solved.p(1, 1), 42, 1);
    EXPECT_NEAR(solved.p(2, 1), 38, 1);
    EXPECT_NEAR(solved.p(3, 1), 72, 1);

    // A negative count leaves the plane as it was.
    Problem untouched = make();
    // Zero steps and a negative count differ: one iteration still writes the guesses, while -1
    // must not touch a sample.
    ASSERT_EQ(solve(untouched, 1, 1, -1), FB_OK);
    EXPECT_EQ(untouched.plane, make().plane);
}

TEST(FbPoisson, RunTableListsRunsAndOverlapsFromBothSides)
{
    // Row 0: .XX.XX   Row 1: XXXX..   (plane coordinates are one more)
    Problem pb(6, 2);
    for (int i : {1, 2, 4, 5})
        pb.m(i, 0) = 128;
    for (int i : {0, 1, 2, 3})
        pb.m(i, 1) = 100;
    pb.m(3, 0) = 255; // outside the inside range
    fb_mask rec = pb.maskRecord();
    fb_runs runs{};
    ASSERT_EQ(fb_runs_build(nullptr, &runs, &rec), FB_OK);
    ASSERT_EQ(runs.row_run_count, 3);
    // Runs are half open in plane coordinates: mask columns 1 and 2 become start 2 and end 4. The
    // row's second run covers 5 and 6, so the run of the next row has index 2.
    EXPECT_EQ(runs.row_runs[0].start, 2);
    EXPECT_EQ(runs.row_runs[0].end, 4);
    EXPECT_EQ(runs.row_runs[0].line, 1);
    EXPECT_EQ(runs.row_runs[2].start, 1);
    EXPECT_EQ(runs.row_runs[2].line, 2);
    EXPECT_EQ(runs.column_run_count, 6); // columns 1, 4: one pixel; 2, 3: two; 5, 6: one
    EXPECT_EQ(runs.column_runs[1].start, 1);
    EXPECT_EQ(runs.column_runs[1].end, 3);
    EXPECT_EQ(runs.first_row, 1);
    EXPECT_EQ(runs.row_count, 2);
    EXPECT_EQ(runs.unknowns, 8);
    // The second row's unknowns are numbered after the four of the first.
    EXPECT_EQ(runs.row_first_unknown[1], 4);
    // Row 1's run at columns 2-3 meets row 2's unknowns 1-2.
    ASSERT_EQ(runs.below_start[1] - runs.below_start[0], 1);
    // self and other count from the first unknown of their own row, so other is 1 here and not 4 +
    // 1 = 5. The run at columns 5 and 6 has nothing below it, which leaves a single overlap for
    // the row.
    EXPECT_EQ(runs.below[0].self, 0);
    EXPECT_EQ(runs.below[0].other, 1);
    EXPECT_EQ(runs.below[0].length, 2);
    // The same overlap seen from the lower row, with self and other swapped.
    ASSERT_EQ(runs.above_start[2] - runs.above_start[1], 1);
    EXPECT_EQ(runs.above[runs.above_start[1]].self, 1);
    EXPECT_EQ(runs.above[runs.above_start[1]].other, 0);
    fb_runs_free(nullptr, &runs);
    fb_runs_free(nullptr, nullptr);
}

TEST(FbPoisson, MaskWithoutInsidePixelIsRefused)
{
    Problem pb(8, 8);
    // 255 does not count as inside, so there is nothing to solve, and the build must report that
    // on the full grid as well as on a coarse one.
    std::fill(pb.mask.begin(), pb.mask.end(), 255);
    fb_mask rec = pb.maskRecord();
    for (int s : {1, 2}) {
        fb_poisson_system sys{};
        EXPECT_EQ(fb_poisson_build(nullptr, &sys, &rec, s, s), -1201) << s;
        fb_poisson_free(nullptr, &sys);
    }
}

TEST(FbPoisson, ValuesAreClampedAtEveryWrite)
{
    // Inside 0 and 255 on a ring of 255: the exact solution is 204 and 306.
    Problem pb(2, 1);
    std::fill(pb.plane.begin(), pb.plane.end(), 255);
    pb.m(0, 0) = pb.m(1, 0) = 128;
    pb.p(1, 1) = 0;
    for (int iterations : {1, 20}) {
        Problem run = pb;
        ASSERT_EQ(solve(run, 1, 1, iterations), FB_OK);
        EXPECT_EQ(run.p(2, 1), 255);
        // After one iteration the first pixel holds only its guess, (255 + 1 + 170) >> 1 = 213.
        // Reaching 204 needs the second pixel's 306 to stay unclamped during the steps: held at
        // 255, it would pull the first towards (510 + 255) / 4 = 191.
        if (iterations > 1) {
            EXPECT_NEAR(run.p(1, 1), 204, 1);
        }
    }
}

// Random masks up to 60 × 60 against the reference. The full grid meets it within 2
// levels on noisy planes, plus the final shift's truncation (below 3 in all). The coarse grid solves a
// subsampled equation: exact on smooth planes, while the noise of the samples near the border shifts the
// filled interior by about the noise amplitude.
TEST(FbPoisson, RandomMasksAgreeWithTheReference)
{
    struct Case
    {
        int mode, noise;
        double tolerance;
        bool coarse; // only the boxes that get a coarse grid
    } cases[] = {{0, 12, 3.0, false}, {1, 12, 3.0, false}, {1, 0, 3.0, true}, {1, 2, 4.5, true}};
    for (const Case &c : cases)
        for (int seed = 1; seed <= 24; ++seed) {
            // Sides range from 8 to 60 and depend on the seed alone, so every case meets the same
            // boxes.
            std::mt19937 sizes{uint32_t(seed * 7)};
            const int maxQ = 8 + int(sizes() % 53), maxR = 8 + int(sizes() % 53);
            Problem pb = randomProblem(seed, maxQ, maxR, c.noise);
            const int Q = pb.Q, R = pb.R;
            int S, U, iterations;
            fb_clone_grid(c.mode, Q, R, &S, &U, &iterations);
            // The grid follows from mode and box size. A box whose grid is not the kind this
            // case's tolerance was set for is skipped.
            if ((S > 1 || U > 1) != c.coarse)
                continue;
            // Both are taken before the solve, which overwrites pb.plane.
            const std::vector<double> ref = reference(pb);
            const std::vector<uint8_t> before = pb.plane;
            ASSERT_EQ(solve(pb, S, U, iterations), FB_OK) << seed;
            double worst = 0;
            int worstX = 0, worstY = 0;
            double residual = 0;
            int count = 0;
            for (int j = 0; j < R; ++j)
                for (int i = 0; i < Q; ++i) {
                    const size_t at = size_t((j + 1) * (Q + 2) + i + 1);
                    if (!pb.inside(i, j)) {
                        ASSERT_EQ(pb.plane[at], before[at]) << "outside pixel written at " << i << ", " << j;
                        continue;
                    }
                    const double e = std::fabs(pb.plane[at] - ref[at]);
                    if (e > worst) {
                        worst = e;
                        worstX = i;
                        worstY = j;
                    }
                    // The discrete equation with the solver's own values.
                    double lhs = 4.0 * pb.plane[at], rhs = 0;
                    const int dx[4] = {-1, 1, 0, 0}, dy[4] = {0, 0, -1, 1};
                    for (int k = 0; k < 4; ++k) {
                        const size_t q = size_t((j + 1 + dy[k]) * (Q + 2) + i + 1 + dx[k]);
                        if (pb.inside(i + dx[k], j + dy[k])) {
                            lhs -= pb.plane[q];
                            rhs += double(before[at]) - before[q];
                        } else {
                            rhs += before[q];
                        }
                    }
                    residual += std::fabs(lhs - rhs);
                    ++count;
                }
            EXPECT_LE(worst, c.tolerance)
                << "mode " << c.mode << " noise " << c.noise << " seed " << seed << ", " << Q << " x " << R
                << ", first worst pixel " << worstX << ", " << worstY;
            // The final shift truncates: about one level of residual a pixel.
            if (!c.coarse && count > 0) {
                EXPECT_LE(residual / count, 1.5) << "seed " << seed << ", " << Q << " x " << R;
            }
        }
}

// The solver against the fixed-point model, sample for sample, for iteration counts
// around the residual's recomputation on every eighth step, on planes with strong
// texture inside the mask (every seventh pixel set apart).
TEST(FbPoisson, FullGridSolveMatchesTheFixedPointModel)
{
    for (int seed = 1; seed <= 8; ++seed)
        for (int n : {1, 2, 8, 9, 17, 40}) {
            std::mt19937 sizes{uint32_t(seed * 11)};
            // The boxes measure 20 to 64 a side, and noise of 60 keeps the smooth part within a
            // byte.
            Problem pb = randomProblem(seed, 20 + int(sizes() % 45), 20 + int(sizes() % 45), 60);
            for (int j = 0; j < pb.R; ++j)
                for (int i = 0; i < pb.Q; ++i)
                    if ((i + j + seed) % 7 == 0)
                        pb.p(i + 1, j + 1) = uint8_t((i * 37 + j * 11) % 256);
            // The model has to run first, because it reads the plane that solve() then changes.
            const std::vector<uint8_t> expected = modelSolve(pb, n);
            ASSERT_EQ(solve(pb, 1, 1, n), FB_OK);
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(int(pb.plane[i]), int(expected[i]))
                    << "seed " << seed << ", " << n << " iterations, " << pb.Q << " x " << pb.R << ", at "
                    << i % size_t(pb.Q + 2) << ", " << i / size_t(pb.Q + 2);
        }
}

// High contrast on the full grid: a checkerboard of 56 and 200 in a ring of 128,
// right-hand sides of 576 a pixel. The step products p × α pass 2^50 and go through
// 64 bits; the result meets the reference.
TEST(FbPoisson, HighContrastPlanesMeetTheReference)
{
    for (int side : {8, 30, 60}) {
        Problem pb(side, side);
        std::fill(pb.mask.begin(), pb.mask.end(), 128);
        std::fill(pb.plane.begin(), pb.plane.end(), 128);
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i)
                pb.p(i + 1, j + 1) = uint8_t((i + j) % 2 ? 200 : 56);
        const std::vector<double> ref = reference(pb);
        // The iteration limit grows with the side, from 16 for the smallest box to 120 for the
        // largest.
        ASSERT_EQ(solve(pb, 1, 1, 2 * side), FB_OK);
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i) {
                const size_t at = size_t((j + 1) * (side + 2) + i + 1);
                // The solver's output is clamped to a byte while the reference is not, so the
                // reference is clamped before the comparison.
                ASSERT_NEAR(pb.plane[at], std::clamp(ref[at], 0.0, 255.0), 3.0)
                    << side << ": " << i << ", " << j;
            }
    }
}

TEST(FbPoisson, InteriorCoveredByBlocksStillSolvesTheBand)
{
    // A full 60 × 40 rectangle on a 2 × 2 grid: every block but the last column and
    // row leaves the fine problem, whose border band is solved at full resolution.
    Problem pb(60, 40);
    fillPlane(pb, 3, 0);
    std::fill(pb.mask.begin(), pb.mask.end(), 128);
    fb_mask rec = pb.maskRecord();
    fb_poisson_system sys{};
    ASSERT_EQ(fb_poisson_build(nullptr, &sys, &rec, 2, 1), FB_OK);
    EXPECT_EQ(sys.coarse_mask.width, 30);
    EXPECT_EQ(sys.coarse_mask.height, 40);
    int blocks = 0;
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 30; ++i)
            blocks += sys.interior_mask.data[j * sys.interior_mask.pitch + i] == 128;
    EXPECT_EQ(blocks, 29 * 39);
    // Blocks are 2 × 1 here, so 29 × 39 = 1131 of them take 2262 of the 2400 pixels. The 138 left
    // are the 80 pixels of the last block column and the other 58 of the last row.
    EXPECT_EQ(sys.fine_runs.unknowns, 60 * 40 - 2 * 29 * 39);
    fb_poisson_free(nullptr, &sys);

    const std::vector<double> ref = reference(pb);
    ASSERT_EQ(solve(pb, 2, 1, 35), FB_OK);
    for (int j = 0; j < 40; ++j)
        for (int i = 0; i < 60; ++i) {
            const size_t at = size_t((j + 1) * 62 + i + 1);
            ASSERT_NEAR(pb.plane[at], ref[at], 2.0) << i << ", " << j;
        }
}

// On a coarse grid the pixels of every interior block are not solved again: they
// keep their value plus the bilinear blend of the coarse corrections at the block's
// corners, with weights 2^20 / (S × U) rounded and the sum rounded to nearest.
TEST(FbPoisson, InteriorBlocksTakeTheRoundedBilinearCorrection)
{
    for (auto su : {std::pair<int, int>{2, 1}, {3, 1}, {2, 2}, {3, 2}, {2, 3}})
        for (int seed = 1; seed <= 4; ++seed) {
            const int S = su.first, U = su.second, iterations = 12;
            SCOPED_TRACE(testing::Message() << S << " x " << U << ", seed " << seed);
            Problem pb = randomProblem(seed, 24 + 3 * seed, 18 + 2 * seed, 6);
            const int Q = pb.Q, R = pb.R, W = Q + 2;
            // The expected values are worked out from this copy, since solve() below replaces the
            // plane.
            const std::vector<uint8_t> before = pb.plane;
            fb_mask rec = pb.maskRecord();
            fb_poisson_system sys{};
            ASSERT_EQ(fb_poisson_build(nullptr, &sys, &rec, S, U), FB_OK);
            // The coarse plane: its ring and inside sampled from the fine plane.
            const int c = Q / S, d = R / U, cw = c + 2, ch = d + 2;
            auto fine = [&](int x, int y) { return before[size_t(y * W + x)]; };
            std::vector<uint8_t> coarse(size_t(cw * ch));
            auto co = [&](int x, int y) -> uint8_t & { return coarse[size_t(y * cw + x)]; };
            // The far corners and edges are read from the fine ring itself, at Q + 1 and R + 1,
            // even where Q or R is not a multiple of the factor and the last sample lies further
            // in.
            co(0, 0) = fine(0, 0);
            co(cw - 1, 0) = fine(Q + 1, 0);
            co(0, ch - 1) = fine(0, R + 1);
            co(cw - 1, ch - 1) = fine(Q + 1, R + 1);
            for (int i = 0; i < c; ++i) {
                co(1 + i, 0) = fine(1 + i * S, 0);
                co(1 + i, ch - 1) = fine(1 + i * S, R + 1);
            }
            for (int j = 0; j < d; ++j) {
                co(0, 1 + j) = fine(0, 1 + j * U);
                co(cw - 1, 1 + j) = fine(Q + 1, 1 + j * U);
            }
            for (int j = 0; j < d; ++j)
                for (int i = 0; i < c; ++i)
                    co(1 + i, 1 + j) = fine(1 + i * S, 1 + j * U);
            // The coarse plane is solved here with the system's own run table and the same
            // iteration count as the full call below, so the corrections can be compared exactly.
            ASSERT_EQ(fb_runs_solve(nullptr, coarse.data(), cw, &sys.coarse_runs, iterations), FB_OK);
            ASSERT_EQ(solve(pb, S, U, iterations), FB_OK);

            // Adding half the divisor rounds the weight to nearest: a 3 × 2 block gives (1048576 +
            // 3) / 6 = 174763.
            const int64_t weight = ((int64_t(1) << 20) + S * U / 2) / (S * U);
            int blocks = 0;
            for (int j = 0; j < d; ++j)
                for (int i = 0; i < c; ++i) {
                    if (sys.interior_mask.data[j * sys.interior_mask.pitch + i] != 128)
                        continue;
                    ++blocks;
                    const int fx = 1 + i * S, fy = 1 + j * U;
                    // A corner's correction is its solved coarse value minus the fine sample it
                    // was taken from. The right and lower corners are the first samples of the
                    // neighbouring blocks, so adjoining blocks agree on shared corners.
                    const int c00 = co(1 + i, 1 + j) - fine(fx, fy), c10 = co(2 + i, 1 + j) - fine(fx + S, fy),
                              c01 = co(1 + i, 2 + j) - fine(fx, fy + U),
                              c11 = co(2 + i, 2 + j) - fine(fx + S, fy + U);
                    for (int b = 0; b < U; ++b)
                        for (int a = 0; a < S; ++a) {
                            const int64_t sum = int64_t(c00) * (S - a) * (U - b) + int64_t(c10) * a * (U - b) +
                                                int64_t(c01) * (S - a) * b + int64_t(c11) * a * b;
                            // In a 2 × 1 block with corner corrections 3 and 6, the pixel at a = 1
                            // gets sum 9 and weight 524288, and (9 × 524288 + 524288) >> 20 = 5.
                            // The exact 4.5 is rounded up, and -4.5 would become -4.
                            const int64_t corr = (sum * weight + (int64_t(1) << 19)) >> 20;
                            const int expected = std::clamp(int(fine(fx + a, fy + b) + corr), 0, 255);
                            ASSERT_EQ(pb.p(fx + a, fy + b), expected) << "block " << i << ", " << j;
                        }
                }
            // Without enough interior blocks the comparisons above would pass without checking
            // anything.
            EXPECT_GT(blocks, 20);
            fb_poisson_free(nullptr, &sys);
        }
}

TEST(FbPoisson, GridFactorsAndIterationsByMode)
{
    // In the mode 0 row the iteration count is Q + R = 150. The mode 1 rows give half of Q / S + R
    // / U, rounded down: 40 + 30 gives 35, 50 + 25 gives 37, and 38 + 8 gives 23. Mode 2 must set
    // all three outputs to -1.
    struct Case
    {
        int mode, Q, R, S, U, iterations;
    } cases[] = {
        {1, 120, 30, 3, 1, 35}, {0, 120, 30, 1, 1, 150}, {1, 50, 51, 1, 2, 37},
        {1, 101, 8, 2, 1, 29},  {1, 153, 8, 4, 1, 23},   {2, 20, 20, -1, -1, -1},
    };
    for (const Case &c : cases) {
        int S, U, it;
        fb_clone_grid(c.mode, c.Q, c.R, &S, &U, &it);
        EXPECT_EQ(S, c.S) << c.mode << " " << c.Q << " x " << c.R;
        EXPECT_EQ(U, c.U);
        EXPECT_EQ(it, c.iterations);
    }
}

} // namespace
