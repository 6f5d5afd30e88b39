/*
 * Hides faces in a BGR image under coarse cells or a box blur. For each mask entry, process
 * derives a block size from the face's width, clips the face to the image, draws the shape as a
 * mask and computes the effect in a separate work image, from which only masked pixels reach the
 * destination. All other destination pixels keep what they held. With one buffer for source and
 * destination, a later entry starts from the earlier ones' result.
 */
#include "iqmosaicengine.h"

#include "iqcvutils.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <new>

namespace {

// Cells of the grid anchored at the image's corner, written only inside region.
void pixelateRegion(const cv::Mat &src, cv::Mat &work, int cellSize, const cv::Rect &region)
{
    // A cellSize of 7 gives half 3 and cells of 6 pixels. Below 3, half is 0, and the divisions by
    // cell further down would divide by zero.
    const int half = (cellSize - 1) / 2;
    if (half < 1 || region.empty())
        return;
    const int cell = 2 * half;
    const int lastRow = region.y + region.height; // exclusive
    const int lastCol = region.x + region.width;
    // Rounding down to a multiple of cell ties the grid to the image: with cell 6, a region
    // starting at row 20 begins with the cell at 18, and y0 trims the writing back to 20.
    for (int top = region.y / cell * cell; top < lastRow; top += cell) {
        const int cy = top + half;
        if (cy + half >= src.rows)
            break;
        const int y0 = std::max(top, region.y);
        const int y1 = std::min(top + cell, lastRow);
        for (int left = region.x / cell * cell; left < lastCol; left += cell) {
            const int cx = left + half;
            if (cx + half >= src.cols)
                break;
            const cv::Vec3b colour = src.at<cv::Vec3b>(cy, cx);
            const int x0 = std::max(left, region.x);
            const int x1 = std::min(left + cell, lastCol);
            for (int y = y0; y < y1; ++y) {
                auto *row = work.ptr<cv::Vec3b>(y);
                std::fill(row + x0, row + x1, colour);
            }
        }
    }
}

} // namespace

int IQMosaicEngine::oddQuotient(int a, int b)
{
    if (b == 0)
        return 1;
    // Integer division comes first: 200 / 20 gives 10 and becomes 11, while 200 / 8 gives 25 and
    // stays.
    int q = a / b;
    if (q % 2 == 0)
        ++q;
    return std::max(q, 1);
}

int IQMosaicEngine::blockSize(int type, int strength, const QRect &face)
{
    static const int mosaicDivisors[] = {20, 16, 12};
    static const int blurDivisors[] = {16, 8, 4};
    if (strength < 0 || strength > 2)
        return 0;
    const int a = face.width();
    if (type == Mosaic)
        return oddQuotient(a, mosaicDivisors[strength]);
    if (type == Blur)
        return oddQuotient(a, blurDivisors[strength]);
    return 0;
}

void IQMosaicEngine::pixelate(const cv::Mat &src, cv::Mat &work, int cellSize)
{
    CV_Assert(src.type() == CV_8UC3);
    work.create(src.size(), src.type());
    pixelateRegion(src, work, cellSize, cv::Rect(0, 0, src.cols, src.rows));
}

cv::Mat IQMosaicEngine::shapeMask(const cv::Mat &image, const cv::Rect &area, int shape)
{
    cv::Mat mask = cv::Mat::zeros(image.size(), CV_8UC1);
    if (shape == RoundedRect) {
        drawRoundedRect(mask, area.tl(), area.size(), cv::Scalar(255, 255, 255), cv::LINE_AA, 1, 0.1f);
    } else if (shape == Ellipse) {
        // An area at x 10 of width 40 has its centre at 30 and a half-axis of 20, so the outline
        // reaches column 50, one past the area.
        const cv::Point centre(area.x + area.width / 2, area.y + area.height / 2);
        cv::ellipse(mask, centre, cv::Size(area.width / 2, area.height / 2), 0, 0, 360, cv::Scalar(255),
                    cv::FILLED, cv::LINE_8);
    }
    return mask;
}

int IQMosaicEngine::process(const uchar *src, int w, int h, int stride, uchar *dst, int dw, int dh,
                            int dstride)
{
    if (!src || !dst || w <= 0 || h <= 0)
        return 0;
    if (dw != w || dh != h || stride < w * 3 || dstride < w * 3)
        return -2;
    try {
        const cv::Mat in(h, w, CV_8UC3, const_cast<uchar *>(src), size_t(stride));
        cv::Mat out(h, w, CV_8UC3, dst, size_t(dstride));
        const cv::Rect image(0, 0, w, h);
        cv::Mat work; // shared by the entries, made with the first one that needs it
        for (const IQFaceMask &entry : m_masks) {
            if (entry.type != Mosaic && entry.type != Blur)
                continue;
            // The size follows the whole face, while the shape below is fitted to the part inside
            // the image.
            const int size = blockSize(entry.type, entry.strength, entry.rect);
            const cv::Rect face(entry.rect.x(), entry.rect.y(), entry.rect.width(), entry.rect.height());
            const cv::Rect area = face.empty() ? cv::Rect() : face & image;
            if (size < 1 || area.empty())
                continue;
            // Only the shape's neighbourhood is computed; the anti-aliased edge and the
            // rounded rectangle's far edge (at x + width) reach beyond area by a pixel.
            const cv::Rect region = cv::Rect(area.x - 2, area.y - 2, area.width + 4, area.height + 4) & image;
            const cv::Mat mask = shapeMask(in, area, entry.shape);
            // The new memory is uninitialised and later holds other entries' pixels, so each entry
            // fills its region before copying from it.
            if (work.empty())
                work.create(h, w, CV_8UC3);
            cv::Mat workPart = work(region);
            if (entry.type == Mosaic) {
                // Pixels that no whole cell covers (at the right and bottom edges) stay black;
                // faces too narrow for cells of 3 get the smallest cells instead of none.
                workPart.setTo(cv::Scalar::all(0));
                pixelateRegion(in, work, std::max(size, 3), region);
            } else {
                // Without BORDER_ISOLATED the filter reads real neighbours beyond the region and
                // reflects only at the image's own edges.
                cv::blur(in(region), workPart, cv::Size(size, size), cv::Point(-1, -1),
                         cv::BORDER_REFLECT_101);
            }
            cv::Mat outPart = out(region);
            // A non-zero mask value copies the pixel whole, so anti-aliased edge pixels are
            // replaced, not blended.
            workPart.copyTo(outPart, mask(region));
        }
        return 0;
    } catch (const std::bad_alloc &) {
        return -201;
    } catch (const std::exception &) {
        return -2;
    }
}
