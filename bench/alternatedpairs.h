#pragma once

// A comparison of two reads timed in alternating pairs, for a shared machine whose load
// moves each time more than it moves their ratio.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

// Runs measured and compared alternately, measured first in odd iterations; each returns its
// time in milliseconds, or zero or less when it failed. The iteration time is the measured
// read's; "ratio" is the median over the iterations of the measured read's time over the
// compared one's, and "comparedMs" the compared read's mean.
template <typename Measured, typename Compared>
void alternate(benchmark::State &state, const Measured &measured, const Compared &compared)
{
    std::vector<double> ratios;
    double comparedTotal = 0;
    for (auto _ : state) {
        double a = 0;
        double b = 0;
        if (ratios.size() % 2 == 0) {
            b = compared();
            a = measured();
        } else {
            a = measured();
            b = compared();
        }
        if (a <= 0 || b <= 0) {
            state.SkipWithError("a read failed");
            return;
        }
        ratios.push_back(a / b);
        comparedTotal += b;
        state.SetIterationTime(a / 1000.0);
    }
    if (ratios.empty())
        return;
    std::sort(ratios.begin(), ratios.end());
    const size_t n = ratios.size();
    state.counters["ratio"] = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
    state.counters["comparedMs"] = comparedTotal / double(n);
}
