#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace testutil {

// A small, deterministic DNG: little-endian TIFF whose first directory holds the embedded
// preview (or the raw data when there is no preview) and the DNG colour tags, with the
// 12-bit RGGB Bayer mosaic in a sub-directory. Mosaic and preview both show dngScene in
// the sensor's (stored) orientation; the orientation tag says how to turn it for display.
struct DngOptions
{
    enum class Preview
    {
        None,
        Jpeg,   // baseline JPEG, compression 7
        Bitmap, // uncompressed 8-bit RGB strip
    };

    QSize sensorSize{240, 160};
    Preview preview = Preview::Jpeg;
    QSize previewSize{180, 120};
    int orientation = 1; // TIFF orientation tag, 1 to 8
    // The preview after the mosaic, at the end of the file, instead of before it.
    bool previewLast = false;
    // Added to the preview's stated byte count, as some cameras overstate it.
    int previewLengthExtra = 0;
    // When not null, the JPEG preview is this picture (previewSize is then its size) at
    // previewQuality, instead of dngScene.
    QImage previewPicture;
    int previewQuality = 95;
};

QByteArray makeDng(const DngOptions &options = {});

// A DNG without a preview showing shown whose raw data is a lossless-JPEG stream stating
// stated (one component, 12 bits, every difference zero, its data cut short).
QByteArray makeLosslessDng(const QSize &shown, const QSize &stated);

// A DNG without a preview showing shown, stored in tiles of tile whose offsets all name one
// lossless-JPEG stream stating stated, as makeLosslessDng writes it.
QByteArray makeTiledLosslessDng(const QSize &shown, const QSize &tile, const QSize &stated);

// makeDng(options) with a JPEG preview whose frame header states stated instead of its size;
// its directory states the size it was made at.
QByteArray withPreviewStating(const DngOptions &options, const QSize &stated);

// Writes makeDng(options) to path; false when the file cannot be written.
bool writeDng(const QString &path, const DngOptions &options = {});

// The picture both the mosaic and the preview are made from, in stored orientation: four
// quadrants, top-left red, top-right green, bottom-left blue, bottom-right white.
QImage dngScene(const QSize &size);

// The quadrant colours of dngScene, and the nearest of them to a pixel (by its dominant
// channels), so that a developed picture with its colour processing can be classified.
enum class Quadrant
{
    Red,
    Green,
    Blue,
    White,
    Other,
};
Quadrant classify(QRgb pixel);

// The colour classes at the centres of the four quadrants of image, in the order top-left,
// top-right, bottom-left, bottom-right: for an unturned scene "RGBW".
QString quadrantCode(const QImage &image);

} // namespace testutil
