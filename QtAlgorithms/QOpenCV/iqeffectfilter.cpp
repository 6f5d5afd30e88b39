/*
 * Checks the effect number and both buffers, then runs the effect over the caller's packed
 * three-byte pixels. Number 0 is a plain copy; the others write into a separate image, which is
 * checked and copied to dst only at the end. The Lab tables are filled before the effect starts,
 * so that concurrent calls find them ready. Bad arguments return false silently, while a standard
 * or OpenCV exception is logged as a warning and also returns false.
 */
#include "iqeffectfilter.h"

#include "iqcvutils.h"
#include "iqeffectrecipes.h"

#include <QtGlobal>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <exception>
#include <new>

namespace {

// OpenCV fills its 8-bit Lab conversion tables on first use without a lock: two effects
// starting at once in different threads (a run and a preview, or two previews) would both
// fill them, one reading while the other writes. Filled here once, under the static's guard.
void prepareLabTables()
{
    static const bool ready = [] {
        cv::Mat pixel(1, 1, CV_8UC3, cv::Scalar::all(0));
        cv::Mat lab;
        cv::cvtColor(pixel, lab, cv::COLOR_BGR2Lab);
        cv::cvtColor(lab, pixel, cv::COLOR_Lab2BGR);
        return true;
    }();
    (void)ready;
}

// value reaches only effects 6 and 8. apply handles 0 itself, so that number has no case here.
void runEffect(int effect, int value, const cv::Mat &src, cv::Mat &dst)
{
    switch (effect) {
    case 1:
        lomo(src, dst);
        break;
    case 2:
        softLight(src, dst, 1, 10);
        break;
    case 3:
        darkLight(src, dst);
        break;
    case 4:
        vivid(src, dst);
        break;
    case 5:
        superNature(src, dst);
        break;
    case 6:
        frostedGlassRect(src, dst, cv::Rect(0, 0, src.cols, src.rows), value);
        break;
    case 7:
        oldPhoto(src, dst);
        break;
    case 8:
        oilPaint(src, dst, value);
        break;
    case 9:
        pencilSketch(src, dst);
        break;
    case 10:
        detailGrey(src, dst);
        break;
    case 11:
        comicStrip(src, dst);
        break;
    case 12:
        superBlackWhite(src, dst);
        break;
    case 13:
        colorSuperimpose(src, dst);
        break;
    default:
        break;
    }
}

} // namespace

bool IQEffectFilter::apply(const unsigned char *src, int width, int height, int srcStride, unsigned char *dst,
                           int dstWidth, int dstHeight, int dstStride)
{
    const int effect = m_params.effect;
    if (effect < 0 || effect >= effectCount)
        return false;
    if (!src || !dst || width < 1 || height < 1 || dstWidth != width || dstHeight != height ||
        srcStride < width * 3 || dstStride < width * 3)
        return false;

    if (effect == 0) {
        if (srcStride == dstStride) {
            std::memcpy(dst, src, size_t(srcStride) * size_t(height));
        } else {
            // Only the pixel bytes are copied, so dst's row padding stays as it was.
            for (int y = 0; y < height; ++y)
                std::memcpy(dst + size_t(y) * dstStride, src + size_t(y) * srcStride, size_t(width) * 3);
        }
        return true;
    }

    try {
        const cv::Mat in(height, width, CV_8UC3, const_cast<unsigned char *>(src), size_t(srcStride));
        cv::Mat out(height, width, CV_8UC3);
        prepareLabTables();
        // The effect runs into its own image, so a failure part way leaves dst untouched.
        runEffect(effect, m_params.value, in, out);
        // runEffect takes out by reference, so its size or type could have changed; copyTo would
        // then allocate new memory for target and the result would miss dst.
        CV_Assert(out.size() == in.size() && out.type() == CV_8UC3);
        cv::Mat target(height, width, CV_8UC3, dst, size_t(dstStride));
        out.copyTo(target);
        CV_Assert(target.data == dst);
        return true;
    } catch (const std::bad_alloc &) {
        qWarning("Effect %d: out of memory for a %d x %d image", effect, width, height);
    } catch (const cv::Exception &e) {
        // cv::Exception derives from std::exception, so its handler has to come first to be
        // reached.
        qWarning("Effect %d failed on a %d x %d image: %s", effect, width, height, e.what());
    } catch (const std::exception &e) {
        qWarning("Effect %d failed on a %d x %d image: %s", effect, width, height, e.what());
    }
    return false;
}
