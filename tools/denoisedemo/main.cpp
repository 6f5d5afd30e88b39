/*
 * Runs the denoiser on one picture from the command line and prints how long it took. The image is
 * cropped to an even width, converted to a YUYV buffer, filtered into a second buffer, then turned
 * back into BGR and saved. The exit code is 2 for wrong arguments, 1 when a later step fails and 0
 * on success.
 */
#include "iqbgrdata.h"
#include "iqdenoiser.h"
#include "iqimageconversion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QImageReader>
#include <QStringList>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: denoisedemo IN.png OUT.png [luminance 0..100] [chrominance 0..100]\n"
                         "Both levels default to 50; the result keeps an even width.\n");
    return 2;
}

// Writes the level even when it returns false, so the caller must then not use it.
bool levelOf(const QString &text, int &level)
{
    bool ok = false;
    level = text.toInt(&ok);
    return ok && level >= 0 && level <= 100;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts too, so two to four arguments are accepted.
    if (args.size() < 3 || args.size() > 5)
        return usage();
    int luminance = 50, chrominance = 50;
    if ((args.size() > 3 && !levelOf(args[3], luminance)) ||
        (args.size() > 4 && !levelOf(args[4], chrominance)))
        return usage();

    QImageReader reader(args[1]);
    // Applies the orientation stored in the file, so width and height below are those of the
    // upright picture.
    reader.setAutoTransform(true);
    // Zero lifts Qt's limit on image memory, so large pictures load.
    reader.setAllocationLimit(0);
    QImage image = reader.read();
    if (image.isNull()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(args[1]), qPrintable(reader.errorString()));
        return 1;
    }
    // YUYV holds pixel pairs.
    const int width = image.width() & ~1, height = image.height();
    // Clearing the lowest bit turns 641 into 640 and 1 into 0, which leaves no pair.
    if (width < 2) {
        std::fprintf(stderr, "%s: the image is too narrow\n", qPrintable(args[1]));
        return 1;
    }
    image = image.copy(0, 0, width, height).convertToFormat(QImage::Format_ARGB32);

    IQOffscreenImagePtr src(offscreenCreate(IQ_OFFSCREEN_YUYV, width, height));
    IQOffscreenImagePtr dst(offscreenCreate(IQ_OFFSCREEN_YUYV, width, height));
    if (!src || !dst) {
        std::fprintf(stderr, "not enough memory for %d x %d\n", width, height);
        return 1;
    }
    imageToOffscreen(image, src.get());
    // With both levels at 0 the denoiser is skipped, and this copy becomes the result.
    offscreenCopy(src.get(), dst.get());

    QElapsedTimer timer;
    timer.start();
    int status = 0;
    if (luminance != 0 || chrominance != 0) {
        IQDenoiser denoiser;
        denoiser.setLuminance(luminance);
        denoiser.setChrominance(chrominance);
        status = denoiser.process(src.get(), dst.get());
    }
    const qint64 ms = timer.elapsed();
    if (status != 0) {
        std::fprintf(stderr, "noise reduction failed with code %d\n", status);
        return 1;
    }

    auto buffer = IQBGRData::create(width, height);
    offscreenToBGR(dst.get(), buffer.get());
    // The format follows from the suffix of the output name.
    if (!borrowedImage(*buffer).save(args[2])) {
        std::fprintf(stderr, "%s: cannot be written\n", qPrintable(args[2]));
        return 1;
    }
    std::printf("%d x %d, luminance %d, chrominance %d: %lld ms\n", width, height, luminance, chrominance,
                static_cast<long long>(ms));
    return 0;
}
