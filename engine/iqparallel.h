#pragma once

#include <functional>

// Runs body(begin, end) over [0, count) split into chunks of at least grain items,
// on OpenCV's worker threads; serially when the range is small.
void parallelRanges(int count, int grain, const std::function<void(int begin, int end)> &body);
