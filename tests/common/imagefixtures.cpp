/*
 * Builds picture fixtures by handing the work to external command-line tools, and compares
 * pictures pixel by pixel. The encoders save the image as a PNG beside the target and pass both
 * paths to runTool, whose result they return unchanged, so an empty string means success at each
 * level. The alpha pattern and the comparison work in memory and need no tool.
 */
#include "imagefixtures.h"

#include "testutil.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <cstdlib>

namespace testutil {

QString runTool(const QString &program, const QStringList &arguments)
{
    // Merged channels put the tool's error output into readAll, so the failure text below carries
    // its own messages.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(testutil::waitBound(10000)))
        return program + QStringLiteral(" did not start (see scripts/install-deps.sh)");
    if (!process.waitForFinished(testutil::waitBound(60000))) {
        // The wait after kill lets the process end before the local QProcess is destroyed.
        process.kill();
        process.waitForFinished();
        return program + QStringLiteral(" timed out");
    }
    // The exit status is tested first because an exit code means something only after a normal
    // exit.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAll());
    return QString();
}

namespace {

// For out "a.heic" the PNG is "a.heic.source.png". The path is set even when saving fails, as the
// message needs it.
QString savePng(const QImage &image, const QString &out, QString *png)
{
    *png = out + QStringLiteral(".source.png");
    return image.save(*png, "PNG") ? QString() : QStringLiteral("cannot write ") + *png;
}

} // namespace

QString encodeHeic(const QImage &image, const QString &out, const QStringList &extraArguments)
{
    QString png;
    const QString error = savePng(image, out, &png);
    if (!error.isEmpty())
        return error;
    return runTool(QStringLiteral("heif-enc"), QStringList{QStringLiteral("-q"), QStringLiteral("95")} +
                                                   extraArguments +
                                                   QStringList{png, QStringLiteral("-o"), out});
}

QString encodeAvif(const QImage &image, const QString &out, const QStringList &extraArguments)
{
    QString png;
    const QString error = savePng(image, out, &png);
    if (!error.isEmpty())
        return error;
    // Fastest speed, high quality: a few milliseconds for a small picture.
    return runTool(QStringLiteral("avifenc"),
                   QStringList{QStringLiteral("-s"), QStringLiteral("10"), QStringLiteral("--min"),
                               QStringLiteral("0"), QStringLiteral("--max"), QStringLiteral("10")} +
                       extraArguments + QStringList{png, out});
}

QString setExifOrientation(const QString &path, int orientation)
{
    return runTool(
        QStringLiteral("exiv2"),
        {QStringLiteral("-M"), QStringLiteral("set Exif.Image.Orientation %1").arg(orientation), path});
}

QImage alphaPattern(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Integer division sets the bounds: at width 10, columns 0 and 1 get alpha 0, columns
            // 2 to 4 get 128 and columns 5 to 9 get 255.
            const int alpha = x < width / 4 ? 0 : x < width / 2 ? 128 : 255;
            const QRgb colour = y < height / 2 ? qRgb(220, 40, 40) : qRgb(40, 60, 220);
            row[x] = qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha);
        }
    }
    return image;
}

int maxChannelDifference(const QImage &a, const QImage &b)
{
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return -1;
    // Premultiplied: the colour of a fully transparent pixel does not count.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto *p = reinterpret_cast<const QRgb *>(x.constScanLine(row));
        const auto *q = reinterpret_cast<const QRgb *>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            // A maximum, not a sum: opaque pixels (10, 20, 30) and (12, 15, 30) give 5.
            worst = std::max(
                {worst, std::abs(qRed(p[col]) - qRed(q[col])), std::abs(qGreen(p[col]) - qGreen(q[col])),
                 std::abs(qBlue(p[col]) - qBlue(q[col])), std::abs(qAlpha(p[col]) - qAlpha(q[col]))});
        }
    }
    return worst;
}

} // namespace testutil
