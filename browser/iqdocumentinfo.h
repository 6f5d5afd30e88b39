#pragma once

#include <QFileInfo>
#include <QMap>
#include <QMimeType>
#include <QSize>
#include <QString>
#include <QStringList>

// What the file-information panel says about one file: its kind (still or animated), a
// short format name, the orientation the image reader reports, the stored image size and
// a few Exif fields as display texts. Built on the stack for each shown file; GUI thread.
//
// The format is detected in the constructor; the Exif fields are read on the first exifData()
// call, by a decoding worker (WorkerMetadata), and never again for this object.
class IQDocumentInfo
{
public:
    enum Kind
    {
        NotDetected = 0, // not a regular file
        Still = 1,       // also every detected file that is no picture
        Animated = 2
    };

    explicit IQDocumentInfo(const QString &path);

    int kind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    // "jpg", "png", "apng", "gif", "webp", "bmp", "raw" or the lower-case suffix; empty for
    // a path that is no regular file.
    QString format() const { return m_format; }
    // QImageIOHandler::Transformation flags of the file's orientation; 0 when unreadable.
    int transformation() const { return m_transformation; }
    QMimeType mimeType() const { return m_mime; }

    const QFileInfo &fileInfo() const { return m_fileInfo; }
    QString absolutePath() const;
    QString absoluteFilePath() const;
    // Bytes; 0 for a missing file.
    qint64 size() const;

    // The stored pixel size, before orientation; QSize(0, 0) when unreadable. Decodes the
    // picture only when the reader cannot tell the size beforehand.
    QSize imageSize() const;

    // Exif label ("Make", "Model", "Date/Time", "ExposureTime", "F Number",
    // "ISO Speed ratings", "Flash", "Focal Length") to display text. A field that is
    // absent, damaged or has no meaningful value is missing from the map.
    QMap<QString, QString> exifData();

    // The 13 camera RAW MIME names detection accepts.
    static QStringList rawMimeTypes();

    // Content tests, false for a file that cannot be opened. APNG: "acTL" within the first
    // 120 characters. WebP: a first chunk "VP8X" whose flags byte has the animation bit.
    static bool isAnimatedPng(const QString &path);
    static bool isAnimatedWebp(const QString &path);

private:
    void detect();
    void readTransformation();
    void readExif();

    QFileInfo m_fileInfo;
    int m_kind = NotDetected;
    int m_transformation = 0;
    QString m_format;
    bool exifRead = false;
    QMap<QString, QString> m_exif;
    QMimeType m_mime;
};
