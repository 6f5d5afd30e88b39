#pragma once

// Row bands for the kernels' per-row loops (inside the library only).

#include <functional>

// Runs body(begin, end) over the rows [0, count) in bands of at least grain rows on
// OpenCV's worker threads (serially when there is one band or one thread). Each row
// must depend on nothing another band writes, so the result is the one-thread result.
void fx_parallel_rows(int count, int grain, const std::function<void(int begin, int end)> &body);
