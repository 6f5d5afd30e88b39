#pragma once

// HEIF and AVIF files laid out as cameras and phones write them, made at test time from the
// sample photos with x265 (through libheif's encoder) and avifenc, and the pictures the
// libraries' own decoders read from them. Each function makes its file once a process and
// is safe to call from several threads.

#include "heiffixtures.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>

#include <cstdint>

namespace realworld {

// A camera's HEIF (.HIF): a 4240 x 2832 picture as a 2 x 2 grid of 2176 x 1472 tiles (hidden
// items), 10-bit 4:2:2 BT.709 video range, each tile a picture of its own coded as two slices
// (the first 12 rows of coding tree blocks, then the other 11), without wavefront or tiles;
// two HEVC thumbnails of the primary image, 8-bit 4:2:0, each coded larger than its ispe
// states and without a conformance window, black where it is not the picture; a JPEG
// thumbnail item; an Exif item (the TIFF header at offset 0) and an XMP item (mime,
// application/rdf+xml), both cdsc of the primary image. Brands heix and mif1. The tiles are
// cut from one picture and encoded each on its own, on up to four threads.
const QByteArray &cameraHif();
constexpr QSize kCameraSize(4240, 2832);
constexpr QSize kCameraTile(2176, 1472);
constexpr int kCameraSliceRows = 12; // coding tree block rows of a tile's first slice
struct Thumbnail
{
    QSize stated; // ispe
    QSize coded;  // the sequence parameter set's picture size
};
constexpr Thumbnail kCameraThumbnails[] = {{QSize(1616, 1080), QSize(1664, 1088)},
                                           {QSize(320, 212), QSize(320, 256)}};
constexpr QSize kCameraJpegThumbnail(160, 106);

// An overlay (iovl, its descriptor in idat) of two 1920 x 1080 pictures on a 2400 x 1350
// canvas filled with kOverlayFill: the building at the top left, the butterfly at
// kOverlayOffset with an alpha picture of its own (auxl, alpha auxC), opaque in an ellipse
// and fading to transparent towards its corners. 8-bit 4:2:0.
const QByteArray &overlayHeif();
constexpr QSize kOverlayCanvas(2400, 1350);
constexpr QSize kOverlayPicture(1920, 1080);
constexpr QPoint kOverlayOffset(480, 270);
constexpr uint16_t kOverlayFill[4] = {0x3030, 0x5050, 0x7070, 0xffff}; // 16-bit RGBA

// An AVIF whose one av01 item holds three spatial layers: frames of kLayerSizes[i] in
// spatial layer i, shown key frames of one temporal unit, behind a sequence header of the
// largest size with three operating points (0: layers 0-2, 1: layers 0-1, 2: layer 0). Its
// ispe states the base layer's size; the base layer is selected by an a1op naming operating
// point 2, by an lsel of layer 0, or both. 8-bit 4:2:0, with pixi.
enum class LayerSelection
{
    OperatingPoint,
    LayerSelector,
    Both,
};
QByteArray layeredAvif(LayerSelection selection);
constexpr QSize kLayerSizes[] = {QSize(360, 182), QSize(718, 365), QSize(1436, 730)};
constexpr uint32_t kLayerOperatingPoints[] = {0x701, 0x301, 0x101};

// A 64 x 100 picture whose clean aperture keeps 29 x 100 at its left edge: the aperture's
// centre lies 35/2 samples left of the picture's, so that it starts at x = 0.
enum class CroppedFormat
{
    Monochrome,   // 8-bit
    TwelveBit420, // 12-bit 4:2:0
};
QByteArray leftCroppedHeif(CroppedFormat format);
constexpr QSize kCroppedCoded(64, 100);
constexpr QSize kCroppedAperture(29, 100);

// Exif fields a phone writes, and the TIFF structure (big-endian) that states them: IFD0 with
// Make, Model, Orientation and DateTime, the Exif IFD with ExposureTime, FNumber,
// ISOSpeedRatings, DateTimeOriginal and FocalLength.
struct ExifFields
{
    QByteArray make = "Apple";
    QByteArray model = "iPhone 12";
    int orientation = 1;
    QByteArray dateTime = "2023:06:14 17:42:08";
    uint32_t exposure[2] = {1, 120}; // seconds
    uint32_t fNumber[2] = {16, 10};
    int iso = 64;
    uint32_t focalLength[2] = {42, 10}; // millimetres
};
QByteArray exifTiff(const ExifFields &fields);
// The fields of the phone files below, and of the camera's (Canon's EOS R5).
ExifFields phoneExif();
ExifFields cameraExif();

// A phone's HEIC: the building at 1008 x 756 as a 2 x 2 grid of 512 x 512 tiles (an iPhone's
// layout at a quarter of its size), 8-bit 4:2:0, a 320 x 240 HEVC thumbnail, a Display P3
// ICC profile, and the phone's Exif behind "Exif\0\0" (the TIFF header at offset 6).
const QByteArray &phoneHeic();
constexpr QSize kPhoneSize(1008, 756);
constexpr QSize kPhoneTile(512, 512);
constexpr QSize kPhoneThumbnail(320, 240);
// A phone's AVIF: the building at 1008 x 756, one av01 item, 8-bit 4:2:0, nclx colr, pixi,
// and the phone's Exif (the TIFF header at offset 0).
const QByteArray &phoneAvif();
// The same photo as a JPEG with the phone's Exif in its APP1 segment.
const QByteArray &phoneJpeg();

// The primary image as libheif decodes it with its own HEVC decoder, transformations
// applied, brought to 8 bits: RGB888, or RGBA8888 with alpha; null on failure.
QImage libheifReference(const QByteArray &data);
// The HEVC thumbnail of that index (in the order libheif lists them) as libheif decodes it,
// cut to the size its ispe states from the top left: libheif 1.15 delivers a thumbnail's
// coded picture whole. Null on failure.
QImage libheifThumbnailReference(const QByteArray &data, int index);
// The primary image as libavif decodes it with its default settings (dav1d, strict), brought
// to 8 bits: RGB888, or RGBA8888 with alpha; null on failure.
QImage libavifReference(const QByteArray &data);

// The items of a HEIF or AVIF file as its boxes state them, read here without libheif or
// libavif, for checks of what the files hold.
struct ItemRecord
{
    uint32_t id = 0;
    QByteArray type;
    QByteArray contentType;
    bool hidden = false;
    QList<QByteArray> properties; // whole boxes, in the order ipma lists them
    QByteArray data;
    // The body of the first associated property of that type; empty when there is none.
    QByteArray property(const char *type) const;
};
struct Contents
{
    bool valid = false;
    QByteArray brands; // ftyp's body
    uint32_t primary = 0;
    QList<ItemRecord> items;
    QList<heiffixture::Reference> references;

    const ItemRecord *item(uint32_t id) const;
    // The items a reference of that type from `from` names, in order.
    QList<uint32_t> referenced(const char *type, uint32_t from) const;
    // The items with a reference of that type to `to`, in order.
    QList<uint32_t> referencing(const char *type, uint32_t to) const;
};
Contents contentsOf(const QByteArray &file);

} // namespace realworld
