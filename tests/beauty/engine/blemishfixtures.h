#pragma once

#include "fb_blemish_records.h"
#include "fb_image.h"
#include "fb_mask.h"

#include <vector>

namespace blemishtest {

struct Spot
{
    double x, y;   // image pixels
    double radius; // image pixels
    int contrast;  // levels darker than the skin
};

// An upright synthetic face of 300 × 300 pixels in a 400 × 400 YUYV picture: skin
// of luma 165 with seeded noise, an elliptic face mask at scale 4, 16 key points,
// round dark spots on the skin, spots inside every exclusion shape and one long
// thin dark line on the forehead. Work ratio 1, search rectangle from 16 to 384.
class SyntheticFace
{
public:
    explicit SyntheticFace(unsigned seed = 1);
    SyntheticFace(const SyntheticFace &) = delete;
    SyntheticFace &operator=(const SyntheticFace &) = delete;

    fb_image image{};
    fb_mask mask{};
    fb_rect face{50, 50, 350, 350};
    fk_point points[16]{};
    fb_blemish_points entry{points, 16};

    std::vector<Spot> skinSpots;
    std::vector<Spot> excludedSpots; // eyes, brows, mouth, nose, nose bridge, below the chin
    fk_point lineFrom{140, 60}, lineTo{260, 60};

    void setLuma(int x, int y, int v);
    int luma(int x, int y) const;
    void darken(const Spot &s);

private:
    std::vector<uint8_t> m_pixels;
    std::vector<uint8_t> m_mask;
};

// Candidate pixels (100) of the map within `reach` work pixels of an image point.
int candidatesNear(const fb_blemish_map &map, double x, double y, double reach);
// Distance of a work pixel from the segment a-b in image pixels.
double distanceToSegment(double px, double py, const fk_point &a, const fk_point &b);

} // namespace blemishtest
