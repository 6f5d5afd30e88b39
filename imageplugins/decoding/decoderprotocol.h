#pragma once

#include "imagedecoding.h"
#include "pixelbuffer.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

// The messages between the image plug-ins and a decoding worker: one request, one answer,
// each a single message on the worker's channel. A request comes with the file as a
// descriptor; an answer with pixels comes with a descriptor of the shared memory that holds
// them, sealed so that the worker can no longer change it. Both ends are of one build, so
// the records travel as they lie in memory, behind a magic number and a version; a message
// of another size, magic or version is nonsense and ends the worker.
class DecoderProtocol
{
public:
    static constexpr uint32_t magic = 0x474c4443; // "GLDC"
    static constexpr uint16_t version = 4;
    // The longest message: an answer with its reason and rows.
    static constexpr int maxMessageBytes = 8192;
    static constexpr int maxReasonBytes = 1024;

    enum class Kind : uint8_t
    {
        // What the reader reports of the file: its size, alpha, format.
        Probe = 1,
        // The image, at the scaled size when one is given.
        Read = 2,
        // The rows of the file's metadata that the program shows, as display texts.
        Metadata = 3,
    };
    // A label and its text.
    using Row = std::pair<QString, QString>;
    // The longest label and text of a row.
    static constexpr int maxLabelBytes = 64;
    static constexpr int maxTextBytes = 256;
    static constexpr int maxRows = 8;

    struct Request
    {
        Kind kind = Kind::Probe;
        ImageDecoding::Codec codec = ImageDecoding::Codec::Heif;
        QSize scaled{-1, -1};
        qint64 fileBytes = 0;
        // The processor time the worker may spend on it, which the worker's own timer holds
        // it to (the system's limit stands a second further); none when 0.
        double seconds = 0;
    };

    struct Answer
    {
        Kind kind = Kind::Probe;
        bool refused = true;
        QString reason;
        // Refused because memory ran out: the worker's last words when an allocation fails
        // where a library gives up the process (libavif aborts).
        bool outOfMemory = false;
        ImageDecoding::Properties properties;
        // Of a read: the pixels' own size, format and stride in the shared memory, and what the
        // reader makes of them (DecodedPicture).
        QSize pixelsSize;
        PixelFormat pixelsFormat = PixelFormat::Rgb888;
        qint64 stride = 0;
        QSize size;
        PixelFormat format = PixelFormat::Rgb888;
        // Of a metadata request, in order; labels and texts longer than their maximum are cut.
        std::vector<Row> rows;
    };

    // What a worker says once it has started and given up what it does not need, before
    // the first request; its limits are set only then. A worker built with the address
    // sanitizer says so: it needs more of both limits.
    static QByteArray ready(bool sanitized);
    static bool decodedReady(const QByteArray &message, bool *sanitized);

    // What a worker says as it takes a request, before it works on it: a worker that ends
    // before saying it never had the request.
    static QByteArray taken(Kind kind);
    static bool decodedTaken(const QByteArray &message, Kind kind);

    static QByteArray encoded(const Request &request);
    static QByteArray encoded(const Answer &answer);
    // False for a message that is not a well-formed request or answer of this version.
    static bool decoded(const QByteArray &message, Request *request);
    static bool decoded(const QByteArray &message, Answer *answer);
};
