#include "blemishfixtures.h"
#include "fb_blemish_detect.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace blemishtest;

namespace {

TEST(FbBlemishDetect, Explore)
{
    SyntheticFace f;
    fb_blemish_map map{};
    ASSERT_EQ(fb_blemish_detect(nullptr, &f.image, &f.mask, &f.face, &f.entry, 1, &map), FB_OK);
    printf("work %d x %d ratio %d search %d %d %d %d\n", map.width, map.height, map.ratio, map.search.left,
           map.search.top, map.search.right, map.search.bottom);
    int found = 0;
    for (const Spot &s : f.skinSpots) {
        const int n = candidatesNear(map, s.x, s.y, s.radius + 2);
        printf("skin spot %.0f,%.0f r %.1f c %d: %d\n", s.x, s.y, s.radius, s.contrast, n);
        found += n > 0;
    }
    for (const Spot &s : f.excludedSpots)
        printf("excluded spot %.0f,%.0f: %d\n", s.x, s.y, candidatesNear(map, s.x, s.y, s.radius + 2));
    int total = 0, onLine = 0;
    for (int y = 0; y < map.height; ++y)
        for (int x = 0; x < map.width; ++x)
            if (map.map[y * map.map_pitch + x] == 100) {
                ++total;
                if (distanceToSegment(x + 16, y + 16, f.lineFrom, f.lineTo) < 3)
                    ++onLine;
            }
    printf("found %d of %zu, candidates %d, on line %d\n", found, f.skinSpots.size(), total, onLine);
    FILE *o = fopen("/tmp/x/map.pgm", "wb");
    fprintf(o, "P5 %d %d 255\n", map.width, map.height);
    for (int y = 0; y < map.height; ++y)
        fwrite(map.map + y * map.map_pitch, 1, map.width, o);
    fclose(o);
    fb_blemish_map_free(nullptr, &map);
}

} // namespace
