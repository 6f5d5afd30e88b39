#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace testutil {

// Fixtures made with Debian's command-line tools (heif-enc, avifenc, exiv2). Each returns
// an empty string on success and the tool's complaint otherwise.

// Runs program with arguments; waits up to 60 s.
QString runTool(const QString &program, const QStringList &arguments);

// Saves image as PNG beside out and encodes it: HEIC with heif-enc, AVIF with avifenc.
// The alpha channel is kept when the image has one.
QString encodeHeic(const QImage &image, const QString &out, const QStringList &extraArguments = {});
QString encodeAvif(const QImage &image, const QString &out, const QStringList &extraArguments = {});

// Sets the Exif orientation tag of a JPEG file in place with exiv2.
QString setExifOrientation(const QString &path, int orientation);

// A picture with a transparent left quarter, a half-transparent second quarter and an
// opaque right half, with colours that differ per quadrant.
QImage alphaPattern(int width, int height);

// The largest difference of any channel (alpha included) between two pictures of one
// size, compared premultiplied; -1 when the sizes differ or either is null.
int maxChannelDifference(const QImage &a, const QImage &b);

} // namespace testutil
