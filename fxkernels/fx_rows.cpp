/*
 * Cuts a row range into bands and runs them on OpenCV's workers.
 */
#include "fx_rows.h"

#include <opencv2/core.hpp>

#include <algorithm>

void fx_parallel_rows(int count, int grain, const std::function<void(int, int)> &body)
{
    if (count <= 0)
        return;
    grain = std::max(1, grain);
    const int bands = (count + grain - 1) / grain;
    if (bands == 1) {
        body(0, count);
        return;
    }
    // One call may span several bands; 130 rows at grain 64 make three.
    cv::parallel_for_(cv::Range(0, bands),
                      [&](const cv::Range &r) { body(r.start * grain, std::min(count, r.end * grain)); });
}
