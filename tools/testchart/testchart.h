#pragma once

#include <QImage>

// A resolution chart: a labelled 100-pixel grid, one-pixel line gratings, concentric
// rings, colour patches and marked corners, so that scaling faults (aliasing, a lost
// edge row, a half-pixel shift, swapped channels) are visible at a glance.
QImage makeTestChart(int width, int height);
