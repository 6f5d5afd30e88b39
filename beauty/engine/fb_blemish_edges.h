#pragma once

// Edge map of the blemish detection: Sobel gradient, Canny edges with thresholds
// from the skin's own gradient statistics, and the mask of strong gradients. Planes
// of width × height, pitches in bytes (the gradient's in elements). Thread-safe on
// distinct planes.

#include "fb_common.h"

#ifdef __cplusplus
extern "C" {
#endif

// Edge map values.
enum
{
    FB_EDGE_WEAK = 0, // weak pixel not joined to an edge
    FB_EDGE_NONE = 1,
    FB_EDGE = 2
};

// Canny thresholds from the gradient: high from the top 5 % of the sampled skin
// magnitudes after the top 1 % (50 to 200), low 60 % of it.
typedef struct fb_canny_thresholds
{
    int32_t high;
    int32_t low;
} fb_canny_thresholds;

// Sobel magnitude |gx| + |gy| into gradient (0 on the outer rows and columns; may be
// null), the edge map (2 edge, 1 none, 0 weak and not joined; rows 2 to height - 4
// and columns 2 to width - 3 are examined) and the strong-gradient mask (0 where the
// magnitude exceeds 1.5 times the mean and the skin mask is 255, else 255; the first
// and last two rows 255). Skin mask null: every pixel is skin. A luma without
// gradient gives an edge map of 1 and a mask of 255. 0 or -201. thresholds, when
// given, receives the thresholds used (zeros without gradient).
int fb_canny_edges(void *mem, const uint8_t *luma, int lumaPitch, const uint8_t *skin, int skinPitch,
                   uint8_t *strong, int strongPitch, uint8_t *edges, int edgesPitch, uint16_t *gradient,
                   int gradientPitch, int width, int height);

// The same; thresholds, when given, receives the thresholds used (zeros without
// gradient).
int fb_canny_edges_ex(void *mem, const uint8_t *luma, int lumaPitch, const uint8_t *skin, int skinPitch,
                      uint8_t *strong, int strongPitch, uint8_t *edges, int edgesPitch, uint16_t *gradient,
                      int gradientPitch, int width, int height, fb_canny_thresholds *thresholds);

// High threshold from a 257-bin histogram of sampled magnitudes, the largest
// magnitude and the number of samples: 200 when the walk reaches no bin.
int fb_canny_high_threshold(const int32_t histogram[257], int maxMagnitude, int samples);

#ifdef __cplusplus
}
#endif
