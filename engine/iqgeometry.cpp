/*
 * Maps points and rectangles between an image and its quarter-turned view, and computes scale
 * factors for fitting sizes. rotatePoint works from the centres in floating point and truncates,
 * while rotateRect moves corner pixels with the integer arithmetic of turnPixel and so is exact.
 * The size functions stand alone.
 */
#include "iqgeometry.h"

#include <algorithm>
#include <cmath>

QPoint rotatePoint(int w, int h, QPoint p, int quarterTurns, bool clockwise)
{
    const int cx = int(w * 0.5);
    const int cy = int(h * 0.5);
    const bool swapped = quarterTurns == 1 || quarterTurns == 3;
    // The centre (50, 30) of a 100 x 60 image goes to (30, 50) after one turn.
    const int centreX = swapped ? int(h * 0.5) : cx;
    const int centreY = swapped ? int(w * 0.5) : cy;
    const double degrees = clockwise ? quarterTurns * 90.0 : quarterTurns * -90.0;
    const double radians = degrees * 3.141592653589793 / 180.0;
    const double s = std::sin(radians);
    const double c = std::cos(radians);
    const double dx = p.x() - cx;
    const double dy = p.y() - cy;
    const double x = (c * dx - s * dy) + centreX;
    const double y = (s * dx + c * dy) + centreY;
    return QPoint(int(x), int(y));
}

namespace {

// Pixel (x, y) of a w x h image after a clockwise quarter turns.
QPoint turnPixel(int w, int h, int x, int y, int quarterTurns)
{
    switch (quarterTurns & 3) {
    case 1:
        // In a 100 x 60 image the corner (0, 0) goes to (59, 0); subtracting 1 keeps the result
        // within 0 to h - 1.
        return QPoint(h - 1 - y, x);
    case 2:
        return QPoint(w - 1 - x, h - 1 - y);
    case 3:
        return QPoint(y, w - 1 - x);
    default:
        return QPoint(x, y);
    }
}

} // namespace

QRect rotateRect(int w, int h, QRect r, int angle, bool clockwise)
{
    if (angle == 0)
        return r;
    if (angle != 90 && angle != 180 && angle != 270)
        return QRect();
    int turns = angle / 90;
    int srcW = w;
    int srcH = h;
    if (!clockwise) {
        // Back from the rotated view: turn the rest of the way round, in the view's size.
        turns = (4 - turns) & 3;
    }
    const QPoint a = turnPixel(srcW, srcH, r.left(), r.top(), turns);
    const QPoint b = turnPixel(srcW, srcH, r.right(), r.bottom(), turns);
    // A turn changes which corner is the top left: (0, 0) to (9, 19) in a 100 x 60 image turns
    // once into (59, 0) and (40, 9), sorted here to (40, 0) to (59, 9).
    return QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                 QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())));
}

double coverSize(int *w, int *h, int targetW, int targetH, bool allowEnlarge)
{
    if (*w == 0 || *h == 0)
        return 0;
    // The larger ratio covers: 100 x 50 for a target of 200 x 200 gives 4, so 400 x 200.
    const double k = std::max(double(targetH) / *h, double(targetW) / *w);
    if (k >= 1 && !allowEnlarge)
        return 1;
    *w = int(*w * k + 0.5);
    *h = int(*h * k + 0.5);
    return k;
}

double fitSize(int *w, int *h, int targetW, int targetH)
{
    if (*w == 0 || *h == 0)
        return 0;
    // The smaller ratio fits: 100 x 50 for a target of 200 x 200 gives 2, so 200 x 100.
    const double k = std::min(double(targetH) / *h, double(targetW) / *w);
    *w = int(*w * k + 0.5);
    *h = int(*h * k + 0.5);
    return k;
}

double fitScale(QSize size, QRect bounds, double *outW, double *outH)
{
    const int bw = bounds.right() - bounds.left() + 1;
    const int bh = bounds.bottom() - bounds.top() + 1;
    double k = 1;
    double ow = size.width();
    double oh = size.height();
    if ((size.width() > bw || size.height() > bh) && size.width() > 0 && size.height() > 0) {
        k = std::min(double(bw) / size.width(), double(bh) / size.height());
        ow = size.width() * k;
        oh = size.height() * k;
        // Only the returned factor is lowered, after the size is worked out: 400 x 200 in 100 x
        // 100 writes 100 x 50 and returns 0.249.
        k -= 0.001;
    }
    if (outW)
        *outW = ow;
    if (outH)
        *outH = oh;
    return k;
}
