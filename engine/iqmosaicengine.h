#pragma once

#include "iqfacemask.h"

#include <QList>

#include <opencv2/core.hpp>

// Hides faces by pixelating or blurring the image inside a rounded rectangle or an ellipse
// over each face. The cell or kernel size follows the face's width and the strength.
// Used by one thread at a time.
class IQMosaicEngine
{
public:
    enum Type
    {
        Off = 0,
        Mosaic = 1,
        Blur = 2
    };
    enum Shape
    {
        RoundedRect = 0,
        Ellipse = 1
    };

    void setMasks(const QList<IQFaceMask> &masks) { m_masks = masks; }
    QList<IQFaceMask> masks() const { return m_masks; }

    // Mosaic cell size or blur kernel size for a face (odd, at least 1); 0 for an unknown
    // type or strength.
    static int blockSize(int type, int strength, const QRect &face);
    // a / b made odd by adding 1 when even, at least 1.
    static int oddQuotient(int a, int b);

    // Cells of cellSize - 1 pixels on a grid from the image's top-left corner, each filled
    // with the source pixel at its centre (cellSize odd). The last column and row, and
    // whatever strip no whole cell covers, are not written; cell sizes below 3 write nothing.
    static void pixelate(const cv::Mat &src, cv::Mat &work, int cellSize);
    // CV_8UC1 of image's size, 255 inside the shape over area, 0 elsewhere.
    static cv::Mat shapeMask(const cv::Mat &image, const cv::Rect &area, int shape);

    // Applies every mask entry, in list order, from src into dst (packed BGR of equal size;
    // they may be the same buffer). Returns 0, or -2 for buffers of different sizes and
    // -201 when memory runs out (dst may then hold the entries done so far).
    int process(const uchar *src, int w, int h, int stride, uchar *dst, int dw, int dh, int dstride);

private:
    QList<IQFaceMask> m_masks;
};
