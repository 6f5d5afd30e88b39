#pragma once

// Honest files of the formats Qt's own readers read (JPEG, PNG, TIFF, WebP, BMP), in the
// shapes cameras and editors write them, and a PNG whose compressed texts expand far beyond
// the picture it shows.

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <vector>

namespace qtformatfixture {

struct Sample
{
    const char *name;
    const char *suffix;
    QByteArray bytes;
};

// A picture with colour ramps, fine detail and, when alpha is asked for, a translucent part.
QImage picture(QSize size, bool alpha);

// image written by Qt's writer of format with the given quality (-1: the writer's own),
// compression and, for a JPEG, progressive scans.
QByteArray written(const QImage &image, const char *format, int quality = -1, int compression = -1,
                   bool progressive = false);
// jpeg with an Exif block stating orientation (1-8) after its start.
QByteArray withExifOrientation(const QByteArray &jpeg, int orientation);
// A CMYK JPEG (with the Adobe marker libjpeg writes for it).
QByteArray cmykJpeg(QSize size);
// image as a JPEG of full-resolution colour (4:4:4), as editors write their best quality.
QByteArray fullColourJpeg(const QImage &image, int quality, bool progressive);
// Colour ramps under noise of the given strength (0-255), which compresses as little as a
// photo's finest grain; 16 bits a channel when deep.
QImage noisy(QSize size, bool alpha, bool deep, int strength);
// An 8-bit RGB PNG stored interlaced (Adam7).
QByteArray interlacedPng(const QImage &image);
// An 8-bit RGB TIFF stored in uncompressed tiles of tile x tile pixels.
QByteArray tiledTiff(const QImage &image, int tile);
// A 1 x 1 PNG with chunks zTXt chunks, each of whose texts expands to textBytes.
QByteArray textBombPng(int chunks, qint64 textBytes);

// One file of each honest kind the program reads through Qt's readers.
std::vector<Sample> honestSamples();

} // namespace qtformatfixture
