#pragma once

// Mapping between an image and its view rotated by quarter turns, and size fitting.

#include <QPoint>
#include <QRect>
#include <QSize>

// Rotates p about the image centre by quarterTurns * 90 degrees (clockwise as seen on
// screen, y down), moving the centre to the rotated image's centre.
QPoint rotatePoint(int w, int h, QPoint p, int quarterTurns, bool clockwise);

// Maps a pixel rectangle of a w x h image into its view rotated by angle (0, 90, 180,
// 270; clockwise = true), or from the rotated view (whose size is w x h) back into
// the image (clockwise = false). Every pixel maps exactly, so mapping there and back
// is the identity. Other angles give the null rectangle.
QRect rotateRect(int w, int h, QRect r, int angle, bool clockwise);

// Scales *w x *h to cover targetW x targetH; with allowEnlarge false a factor of 1
// or more leaves the size alone and returns 1. A zero size returns 0.
double coverSize(int *w, int *h, int targetW, int targetH, bool allowEnlarge);

// Scales *w x *h to fit inside targetW x targetH, enlarging too; returns the factor.
double fitSize(int *w, int *h, int targetW, int targetH);

// Size that fits into bounds without enlarging: writes it to outW and outH (either
// may be null) and returns the factor (slightly below the exact one when shrinking).
double fitScale(QSize size, QRect bounds, double *outW, double *outH);
