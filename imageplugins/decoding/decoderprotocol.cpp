/*
 * Turns the messages between the image plug-ins and a decoding worker into bytes and back. A
 * message starts with one common header; the ready and taken messages are that header alone, a
 * request adds a fixed record, and an answer adds a record followed by its reason and its metadata
 * rows. The encoders fill a zeroed record and copy its memory out. The decoders check size, header
 * and field ranges before they convert fields, and return false at the first mismatch, after which
 * the output must not be used.
 */
#include "decoderprotocol.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace {

// Eight bytes that open each kind of message, so a receiver can check magic, version and type the
// same way whatever follows. In a ready message kind holds the sanitizer flag instead of a Kind.
struct Header
{
    uint32_t magic;
    uint16_t version;
    uint8_t type; // 1 request, 2 answer
    uint8_t kind;
};

// Fixed size, with nothing after it. The padding is spelled out so that it is sent as zero and can
// be checked on arrival.
struct RequestRecord
{
    Header header;
    uint8_t codec;
    uint8_t padding[3];
    int32_t scaledWidth;
    int32_t scaledHeight;
    int64_t fileBytes;
    int64_t processorMicroseconds;
};

// The fixed part of an answer. reasonBytes of UTF-8 follow it, then rowsBytes of encoded rows, and
// these two lengths must account for the whole rest of the message.
struct AnswerRecord
{
    Header header;
    uint8_t refused;
    uint8_t hasAlpha;
    uint8_t premultiplied;
    uint8_t deep;
    int32_t width;
    int32_t height;
    int32_t pixelsWidth;
    int32_t pixelsHeight;
    int64_t stride;
    int32_t deliveredWidth;
    int32_t deliveredHeight;
    uint8_t pixelsFormat;
    uint8_t format;
    uint16_t reasonBytes;
    uint8_t outOfMemory;
    uint8_t rowCount;
    uint16_t rowsBytes;
    uint8_t rgb32;
    uint8_t transformation;
    uint8_t readerFormat;
    uint8_t padding[1];
};

// Records are copied to and from raw bytes, which C++ defines only for trivially copyable types; a
// QString or QSize member with its own copying would break that.
static_assert(std::is_trivially_copyable_v<RequestRecord> && std::is_trivially_copyable_v<AnswerRecord>);

constexpr uint8_t requestType = 1;
constexpr uint8_t answerType = 2;
constexpr uint8_t readyType = 3;
constexpr uint8_t takenType = 4;

bool isKind(uint8_t kind)
{
    return kind == uint8_t(DecoderProtocol::Kind::Probe) || kind == uint8_t(DecoderProtocol::Kind::Read) ||
           kind == uint8_t(DecoderProtocol::Kind::Metadata);
}

// UTF-8 cut to at most bytes, at a character's start.
QByteArray cutUtf8(const QString &text, int bytes)
{
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() <= bytes)
        return utf8;
    // The text is longer than the limit, so the byte at end exists. Stepping back over
    // continuation bytes keeps a character whole: 63 ASCII letters and a two-byte letter make 65
    // bytes; with a limit of 64, byte 64 is a continuation, byte 63 starts the letter, and 63
    // bytes remain.
    int end = bytes;
    while (end > 0 && (uchar(utf8.at(end)) & 0xc0) == 0x80)
        --end;
    utf8.truncate(end);
    return utf8;
}

// Rows as a label's length (one byte), the label, a text's length (two bytes, little-endian)
// and the text.
QByteArray encodedRows(const std::vector<DecoderProtocol::Row> &rows)
{
    QByteArray bytes;
    for (size_t i = 0; i < rows.size() && i < size_t(DecoderProtocol::maxRows); ++i) {
        const QByteArray label = cutUtf8(rows[i].first, DecoderProtocol::maxLabelBytes);
        const QByteArray text = cutUtf8(rows[i].second, DecoderProtocol::maxTextBytes);
        bytes += char(label.size());
        bytes += label;
        // Two bytes are needed because a text may be exactly 256 bytes long, sent as 0 then 1.
        // With at most 8 rows of 1 + 64 + 2 + 256 bytes, the block stays within 2584 bytes and its
        // length fits rowsBytes.
        bytes += char(text.size() & 0xff);
        bytes += char(text.size() >> 8);
        bytes += text;
    }
    return bytes;
}

// Reads back what encodedRows wrote, checking each length against the bytes left before using it.
// On false, rows may hold those read so far.
bool decodedRows(const char *data, int size, int count, std::vector<DecoderProtocol::Row> *rows)
{
    rows->clear();
    int at = 0;
    for (int i = 0; i < count; ++i) {
        if (at + 1 > size)
            return false;
        const int labelBytes = uchar(data[at++]);
        // The 2 covers the text's length bytes, which are read right after the label without
        // another check.
        if (labelBytes > DecoderProtocol::maxLabelBytes || at + labelBytes + 2 > size)
            return false;
        const QString label = QString::fromUtf8(data + at, labelBytes);
        at += labelBytes;
        const int textBytes = uchar(data[at]) | (uchar(data[at + 1]) << 8);
        at += 2;
        if (textBytes > DecoderProtocol::maxTextBytes || at + textBytes > size)
            return false;
        rows->emplace_back(label, QString::fromUtf8(data + at, textBytes));
        at += textBytes;
    }
    // Bytes left over after the counted rows make the block malformed.
    return at == size;
}

// For messages whose kind is a real Kind. A ready message can't use it, since its flag may be 0,
// which isKind refuses.
bool headerFits(const Header &header, uint8_t type)
{
    return header.magic == DecoderProtocol::magic && header.version == DecoderProtocol::version &&
           header.type == type && isKind(header.kind);
}

template <typename Record> QByteArray bytesOf(const Record &record)
{
    return QByteArray(reinterpret_cast<const char *>(&record), int(sizeof record));
}

} // namespace

QByteArray DecoderProtocol::ready(bool sanitized)
{
    Header header{magic, version, readyType, uint8_t(sanitized ? 1 : 0)};
    return bytesOf(header);
}

bool DecoderProtocol::decodedReady(const QByteArray &message, bool *sanitized)
{
    Header header{};
    if (message.size() != int(sizeof header))
        return false;
    std::memcpy(&header, message.constData(), sizeof header);
    if (header.magic != magic || header.version != version || header.type != readyType || header.kind > 1)
        return false;
    *sanitized = header.kind == 1;
    return true;
}

QByteArray DecoderProtocol::taken(Kind kind)
{
    return bytesOf(Header{magic, version, takenType, uint8_t(kind)});
}

// The kind must match that of the request sent, so an acknowledgement of a different kind is
// refused.
bool DecoderProtocol::decodedTaken(const QByteArray &message, Kind kind)
{
    Header header{};
    if (message.size() != int(sizeof header))
        return false;
    std::memcpy(&header, message.constData(), sizeof header);
    return headerFits(header, takenType) && header.kind == uint8_t(kind);
}

QByteArray DecoderProtocol::encoded(const Request &request)
{
    RequestRecord record{};
    record.header = {magic, version, requestType, uint8_t(request.kind)};
    record.codec = uint8_t(request.codec);
    record.scaledWidth = request.scaled.width();
    record.scaledHeight = request.scaled.height();
    record.fileBytes = request.fileBytes;
    // Clamping first keeps the product at or below 1e15, well inside 64 bits, and turns a negative
    // time into 0, which means no limit. 1.5 seconds travels as 1500000.
    record.processorMicroseconds = std::llround(std::clamp(request.seconds, 0.0, 1e9) * 1e6);
    return bytesOf(record);
}

QByteArray DecoderProtocol::encoded(const Answer &answer)
{
    AnswerRecord record{};
    record.header = {magic, version, answerType, uint8_t(answer.kind)};
    record.refused = answer.refused ? 1 : 0;
    record.hasAlpha = answer.properties.hasAlpha ? 1 : 0;
    record.premultiplied = answer.properties.premultiplied ? 1 : 0;
    record.deep = answer.properties.deep ? 1 : 0;
    record.rgb32 = answer.properties.rgb32 ? 1 : 0;
    record.transformation = answer.properties.transformation;
    record.readerFormat = uint8_t(answer.properties.readerFormat);
    record.width = answer.properties.size.width();
    record.height = answer.properties.size.height();
    record.pixelsWidth = answer.pixelsSize.width();
    record.pixelsHeight = answer.pixelsSize.height();
    record.stride = answer.stride;
    record.deliveredWidth = answer.size.width();
    record.deliveredHeight = answer.size.height();
    record.pixelsFormat = uint8_t(answer.pixelsFormat);
    record.format = uint8_t(answer.format);
    const QByteArray reason = answer.reason.toUtf8().left(maxReasonBytes);
    record.reasonBytes = uint16_t(reason.size());
    record.outOfMemory = answer.outOfMemory ? 1 : 0;
    const QByteArray rows = encodedRows(answer.rows);
    // Must be capped as the loop in encodedRows is, or the receiver would look for rows that were
    // not written.
    record.rowCount = uint8_t(std::min<size_t>(answer.rows.size(), size_t(maxRows)));
    record.rowsBytes = uint16_t(rows.size());
    return bytesOf(record) + reason + rows;
}

bool DecoderProtocol::decoded(const QByteArray &message, Request *request)
{
    RequestRecord record;
    if (message.size() != int(sizeof record))
        return false;
    // Copied into a record rather than read in place, as the message's bytes need not be aligned
    // for its 64-bit fields.
    std::memcpy(&record, message.constData(), sizeof record);
    if (!headerFits(record.header, requestType) ||
        !ImageDecoding::isCodec(record.codec) ||
        record.fileBytes < 0 || record.processorMicroseconds < 0 || record.padding[0] != 0 ||
        record.padding[1] != 0 || record.padding[2] != 0)
        return false;
    request->kind = Kind(record.header.kind);
    request->codec = ImageDecoding::Codec(record.codec);
    request->scaled = QSize(record.scaledWidth, record.scaledHeight);
    request->fileBytes = record.fileBytes;
    request->seconds = double(record.processorMicroseconds) / 1e6;
    return true;
}

// Fills the answer only after the whole message has been checked, except for the rows, which are
// decoded as the last of those checks.
bool DecoderProtocol::decoded(const QByteArray &message, Answer *answer)
{
    AnswerRecord record;
    if (message.size() < int(sizeof record))
        return false;
    std::memcpy(&record, message.constData(), sizeof record);
    // The order matters: the exact size test comes before decodedRows, so the reason and rows it
    // points at lie inside the message. Rows are accepted only in a metadata answer, flags only as
    // 0 or 1, and a readerFormat of 0 passes beside the known formats.
    if (!headerFits(record.header, answerType) || record.reasonBytes > maxReasonBytes ||
        record.rowCount > maxRows || (record.rowCount > 0 && record.header.kind != uint8_t(Kind::Metadata)) ||
        message.size() != int(sizeof record) + record.reasonBytes + record.rowsBytes || record.refused > 1 ||
        record.hasAlpha > 1 || record.premultiplied > 1 || record.deep > 1 || record.rgb32 > 1 ||
        record.outOfMemory > 1 || record.transformation > 7 ||
        (record.readerFormat != 0 && !isPixelFormat(record.readerFormat)) || record.padding[0] != 0 ||
        !decodedRows(message.constData() + sizeof record + record.reasonBytes, record.rowsBytes,
                     record.rowCount, &answer->rows))
        return false;
    answer->kind = Kind(record.header.kind);
    answer->refused = record.refused != 0;
    answer->reason = QString::fromUtf8(message.constData() + sizeof record, record.reasonBytes);
    answer->properties.size = QSize(record.width, record.height);
    answer->properties.hasAlpha = record.hasAlpha != 0;
    answer->properties.premultiplied = record.premultiplied != 0;
    answer->properties.deep = record.deep != 0;
    answer->properties.rgb32 = record.rgb32 != 0;
    answer->properties.transformation = record.transformation;
    answer->properties.readerFormat = PixelFormat(record.readerFormat);
    answer->outOfMemory = record.outOfMemory != 0;
    answer->pixelsSize = QSize(record.pixelsWidth, record.pixelsHeight);
    answer->stride = record.stride;
    answer->size = QSize(record.deliveredWidth, record.deliveredHeight);
    // Only a read that succeeded describes pixels, so only then must both formats be known ones.
    // For other answers the two fields keep the values the caller's object had.
    if (answer->kind == Kind::Read && !answer->refused) {
        if (!isPixelFormat(record.pixelsFormat) || !isPixelFormat(record.format))
            return false;
        answer->pixelsFormat = PixelFormat(record.pixelsFormat);
        answer->format = PixelFormat(record.format);
    }
    return true;
}
