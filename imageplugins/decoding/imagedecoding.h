#pragma once

#include "pixelbuffer.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <memory>

// The decoding of one image file held in memory: what a reader reports of it (its size after
// the file's crop and turns, its alpha) and its pixels, whole or scaled. One read at a time;
// the file's bytes must outlive the object.
class ImageDecoding
{
public:
    enum class Codec : uint8_t
    {
        Heif = 1,
        Avif = 2,
        Raw = 3,
        // Read by Qt's own readers of these formats (QtReaderDecoding).
        Jpeg = 4,
        Png = 5,
        Tiff = 6,
        Webp = 7,
        Bmp = 8,
        // Any other format Qt's readers know, found from the file's contents (a file named
        // for one format and holding another).
        Other = 9
    };
    static bool isCodec(int value) { return value >= int(Codec::Heif) && value <= int(Codec::Other); }
    static bool isQtReader(Codec codec) { return codec >= Codec::Jpeg; }

    struct Properties
    {
        QSize size{-1, -1};
        bool hasAlpha = false;
        bool premultiplied = false;
        // Coded at 4:4:4 or more than 8 bits a sample: decoding such a picture costs more.
        bool deep = false;
        // Opaque pixels delivered as RGB32 instead of RGB888 (camera RAW).
        bool rgb32 = false;
        // Of a file Qt's readers read: the turns and flips the file states (Qt's
        // QImageIOHandler::Transformations), which the program's reader applies after the
        // read, and the format the reader says it reads into, where it has a layout here (an
        // image may still come in another).
        uint8_t transformation = 0;
        PixelFormat readerFormat{};
        // The format of the image read: the reader's, or RGBA8888 (premultiplied or not) with
        // alpha, RGB888 (or RGB32) without.
        PixelFormat format() const;
    };

    // Null for an unknown codec.
    static std::unique_ptr<ImageDecoding> create(Codec codec, const QByteArray &file);

    virtual ~ImageDecoding();

    // Parses and judges the file, once; false when it cannot be read, with the reason.
    virtual bool load() = 0;
    const Properties &properties() const { return m_properties; }

    // The loaded image, brought to scaled (when valid) as far as DecodedPicture says; the
    // delivered pixels come from allocator. False, with the reason, when it cannot be read.
    virtual bool read(QSize scaled, const PixelBuffer::Allocator &allocator, DecodedPicture *out) = 0;

    // Why the file could not be loaded or read; the first reason given.
    const QString &reason() const { return m_reason; }

protected:
    ImageDecoding() = default;
    // Returns false, so that a failing step can return refuse(...).
    bool refuse(const QString &why);
    // For a step that failed and was made good another way.
    void forgetReason();

    Properties m_properties;

private:
    QString m_reason;
};
