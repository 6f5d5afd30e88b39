#pragma once

#include "imagedecoding.h"

#include <QByteArray>
#include <QSize>

// A JPEG, PNG, TIFF, WebP or BMP file read by Qt's own reader of its format, and by no other
// (a file of Codec::Other by whichever of Qt's readers its contents call for):
// the size reported is the file's as stored, with the turns and flips it states beside it
// (Properties::transformation) for the program's reader to apply, as Qt's reader leaves them.
// A scaled read is the reader's own (a JPEG's is DCT-scaled), brought to exactly the scaled
// size as Qt brings it. Pixels come in the reader's format where it has a layout here, and
// otherwise converted without loss: ARGB32 or RGB32, or RGBA64 or RGBX64 above 8 bits.
class QtReaderDecoding : public ImageDecoding
{
public:
    QtReaderDecoding(Codec codec, const QByteArray &file);
    ~QtReaderDecoding() override;

    bool load() override;
    bool read(QSize scaled, const PixelBuffer::Allocator &allocator, DecodedPicture *out) override;

    // Qt's name of a codec's format ("jpeg", "png", ...; none for Other).
    static const char *formatName(Codec codec);
    // Whether a file's first bytes start like one of codec's format, as Qt's reader judges it;
    // for Other, like none of the five nor a HEIF, AVIF or camera RAW file.
    static bool startsLike(Codec codec, const QByteArray &head);
    // The one of the five formats whose start the file's first bytes have, if any.
    static bool namedCodecOf(const QByteArray &head, Codec *codec);
    // Loads Qt's readers (its image plug-ins and the libraries they use) and lifts Qt's
    // allocation limit, which the worker's own limits replace: to be done before the worker
    // gives up opening files.
    static void loadReaders();

private:
    const Codec m_codec;
    QByteArray m_file;
};
