/*
 * Checks the byte messages of DecoderProtocol in both directions: requests, answers, ready and
 * taken messages must decode to what was encoded, and damaged ones must be refused. The round-trip
 * tests build structs, encode and decode them, and compare field by field. For the damaged ones,
 * the DecoderProtocolLayout fixture first works out where each field lies by encoding two messages
 * that differ in one value and comparing their bytes. Tests then overwrite single bytes at those
 * offsets and pass the result to the matching decoder through acceptedBy. Offsets are therefore
 * valid only after SetUp has run without a fatal failure, and they belong to the two sample
 * messages the fixture holds.
 */
#include "decoderprotocol.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using ProtocolKind = DecoderProtocol::Kind;
using ProtocolCodec = ImageDecoding::Codec;

// Gives the value's bytes in the machine's own order, copied into the array, so the pointer to the
// parameter does not outlive the call. It serves both to search a message for a constant and to
// write a field over, which works as long as messages carry their integers in that same order.
template <typename T> QByteArray rawBytesOf(T value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), int(sizeof value));
}

// The offsets at which two messages differ; none when their sizes differ.
QList<int> differingBytes(const QByteArray &a, const QByteArray &b)
{
    QList<int> at;
    // The size test is part of the loop condition, so messages of different sizes give an empty
    // list, just as equal ones do. A caller that compares messages of different lengths has to cut
    // the longer one first.
    for (int i = 0; a.size() == b.size() && i < a.size(); ++i) {
        if (a[i] != b[i])
            at.append(i);
    }
    return at;
}

// The offset of the one byte in which two messages differ; -1 unless there is exactly one.
int onlyDifference(const QByteArray &a, const QByteArray &b)
{
    const QList<int> at = differingBytes(a, b);
    return at.size() == 1 ? at.first() : -1;
}

// The message is taken by value, so the caller's copy stays as it was. As many bytes are replaced
// as are put in, so the size does not change while the range lies inside the message; a refusal
// then comes from the value and not from the length.
QByteArray overwritten(QByteArray message, int offset, const QByteArray &bytes)
{
    return message.replace(offset, bytes.size(), bytes);
}

QByteArray withByte(const QByteArray &message, int offset, uint8_t value)
{
    return overwritten(message, offset, QByteArray(1, char(value)));
}

// The base from which the fixture derives its variants, so its values must differ from those SetUp
// changes to: the codec is not Heif and the seconds are not 0. A fileBytes of 5,000,000,123 is
// above 4,294,967,295 and would not survive being cut to 32 bits.
DecoderProtocol::Request protocolRequest()
{
    DecoderProtocol::Request request;
    request.kind = ProtocolKind::Read;
    request.codec = ProtocolCodec::Avif;
    request.scaled = QSize(1600, 1067);
    request.fileBytes = 5'000'000'123;
    request.seconds = 2.5;
    return request;
}

// A read that delivered its pixels.
DecoderProtocol::Answer protocolAnswer()
{
    // The flags set here are the opposite of what SetUp changes them to, since a change to the
    // same value would leave no differing byte. The outOfMemory and rgb32 flags, the reason and
    // the rows keep their defaults. The stride fits the pixels: 1604 pixels of 4 bytes are 6416.
    DecoderProtocol::Answer answer;
    answer.kind = ProtocolKind::Read;
    answer.refused = false;
    answer.properties.size = QSize(6000, 4000);
    answer.properties.hasAlpha = true;
    answer.properties.premultiplied = false;
    answer.properties.deep = true;
    answer.properties.transformation = 5;
    answer.properties.readerFormat = PixelFormat::Grayscale16;
    answer.pixelsSize = QSize(1604, 1070);
    answer.pixelsFormat = PixelFormat::Rgba8888;
    answer.stride = 6416;
    answer.size = QSize(1600, 1067);
    answer.format = PixelFormat::Argb32Premultiplied;
    return answer;
}

void expectSameRequest(const DecoderProtocol::Request &got, const DecoderProtocol::Request &sent)
{
    EXPECT_EQ(got.kind, sent.kind);
    EXPECT_EQ(got.codec, sent.codec);
    EXPECT_EQ(got.scaled, sent.scaled);
    EXPECT_EQ(got.fileBytes, sent.fileBytes);
    // Seconds travel as a whole number of microseconds (2.5 becomes 2,500,000), so the value is
    // computed anew on arrival and is compared with a tolerance of a few units in the last place.
    EXPECT_DOUBLE_EQ(got.seconds, sent.seconds);
}

// Compares the reason and the rows exactly as given, so a caller that sent something over a limit
// must first put the shortened form into the expected answer.
void expectSameAnswer(const DecoderProtocol::Answer &got, const DecoderProtocol::Answer &sent)
{
    EXPECT_EQ(got.kind, sent.kind);
    EXPECT_EQ(got.refused, sent.refused);
    EXPECT_EQ(got.reason, sent.reason);
    EXPECT_EQ(got.outOfMemory, sent.outOfMemory);
    EXPECT_EQ(got.properties.size, sent.properties.size);
    EXPECT_EQ(got.properties.hasAlpha, sent.properties.hasAlpha);
    EXPECT_EQ(got.properties.premultiplied, sent.properties.premultiplied);
    EXPECT_EQ(got.properties.deep, sent.properties.deep);
    EXPECT_EQ(got.properties.rgb32, sent.properties.rgb32);
    EXPECT_EQ(got.properties.transformation, sent.properties.transformation);
    EXPECT_EQ(got.properties.readerFormat, sent.properties.readerFormat);
    EXPECT_EQ(got.pixelsSize, sent.pixelsSize);
    EXPECT_EQ(got.pixelsFormat, sent.pixelsFormat);
    EXPECT_EQ(got.stride, sent.stride);
    EXPECT_EQ(got.size, sent.size);
    EXPECT_EQ(got.format, sent.format);
    EXPECT_EQ(got.rows, sent.rows);
}

// Which decoder a message is given to.
enum class ProtocolReader
{
    Request,
    Answer,
    Ready,
    // decodedTaken is told which kind to expect, so the two kinds are separate readers: the same
    // taken message is accepted by one and refused by the other.
    TakenProbe,
    TakenRead,
};

// What is decoded is thrown away; only the verdict counts, which lets one loop run cases meant for
// different decoders.
bool acceptedBy(ProtocolReader reader, const QByteArray &message)
{
    DecoderProtocol::Request request;
    DecoderProtocol::Answer answer;
    bool sanitized = false;
    switch (reader) {
    case ProtocolReader::Request:
        return DecoderProtocol::decoded(message, &request);
    case ProtocolReader::Answer:
        return DecoderProtocol::decoded(message, &answer);
    case ProtocolReader::Ready:
        return DecoderProtocol::decodedReady(message, &sanitized);
    case ProtocolReader::TakenProbe:
        return DecoderProtocol::decodedTaken(message, ProtocolKind::Probe);
    case ProtocolReader::TakenRead:
        return DecoderProtocol::decodedTaken(message, ProtocolKind::Read);
    }
    // Reached only with a value that is none of the enumerators.
    return false;
}

struct ProtocolMessage
{
    std::string name;
    ProtocolReader reader;
    // May borrow its bytes instead of owning them: the "one byte short" cases are made with
    // fromRawData, so the message they point into must outlive the case and stay unmodified.
    QByteArray message;
};

// Where the fields lie in the messages, each found from two messages that differ in that
// field alone, so that a change of layout moves the cases with it.
class DecoderProtocolLayout : public ::testing::Test
{
protected:
    // Uses ASSERT throughout, because a fatal failure here keeps the test body from running with
    // offsets of -1. The order matters: the header offsets come first, then the fields behind
    // them, then the padding, which is placed relative to codec and readerFormat.
    void SetUp() override
    {
        const QByteArray ready = DecoderProtocol::ready(true);
        // A ready message is taken to be nothing but a header, so its size is the header's size.
        headerBytes = int(ready.size());
        // Every message starts with the same header: a ready message that says the worker
        // is sanitized (kind 1) and a taken probe (Kind::Probe is 1) differ in their type.
        type = onlyDifference(ready, DecoderProtocol::taken(ProtocolKind::Probe));
        kind = onlyDifference(DecoderProtocol::taken(ProtocolKind::Probe),
                              DecoderProtocol::taken(ProtocolKind::Read));
        // indexOf gives the first match, which could be a chance one, such as the version's bytes
        // turning up inside the magic. The overlap check below catches that case.
        magic = int(ready.indexOf(rawBytesOf(DecoderProtocol::magic)));
        version = int(ready.indexOf(rawBytesOf(DecoderProtocol::version)));
        ASSERT_GE(type, 0);
        ASSERT_GE(kind, 0);
        ASSERT_GE(magic, 0);
        ASSERT_GE(version, 0);
        // Eight offsets: four bytes of magic, two of version, one each of type and kind. Were two
        // fields to share a byte, the set would hold fewer than eight.
        const QList<int> header{magic, magic + 1, magic + 2, magic + 3, version, version + 1, type, kind};
        ASSERT_EQ(QSet<int>(header.begin(), header.end()).size(), header.size()) << "header fields overlap";
        // The offsets were found in short messages. That a request's header differs from a taken
        // message of the same kind in the type alone shows that they hold in the long messages
        // too.
        ASSERT_EQ(differingBytes(request.left(headerBytes), DecoderProtocol::taken(protocolRequest().kind)),
                  QList<int>{type});
        ASSERT_EQ(differingBytes(answer.left(headerBytes), DecoderProtocol::taken(protocolAnswer().kind)),
                  QList<int>{type});

        // Each call changes a fresh copy of the sample, so changes do not add up and any
        // difference from request comes from the one field.
        const auto requestWith = [](auto change) {
            DecoderProtocol::Request r = protocolRequest();
            change(r);
            return DecoderProtocol::encoded(r);
        };
        codec = onlyDifference(request, requestWith([](auto &r) { r.codec = ProtocolCodec::Heif; }));
        // One microsecond of processor time sets the lowest byte of its count.
        microseconds = onlyDifference(requestWith([](auto &r) { r.seconds = 0; }),
                                      requestWith([](auto &r) { r.seconds = 1e-6; }));
        ASSERT_GE(codec, 0);
        ASSERT_GE(microseconds, 0);
        // All eight bytes of the count must lie inside the message; writing over them would
        // otherwise make it longer, and it could be refused for its size instead of its negative
        // count.
        ASSERT_LE(microseconds + int(sizeof(qint64)), request.size());

        const auto answerWith = [](auto change) {
            DecoderProtocol::Answer a = protocolAnswer();
            change(a);
            return DecoderProtocol::encoded(a);
        };
        // For each field the sample and the variant must differ in exactly one byte. A change that
        // altered no byte, or several, gives -1 and fails in the loop further down.
        refused = onlyDifference(answer, answerWith([](auto &a) { a.refused = true; }));
        hasAlpha = onlyDifference(answer, answerWith([](auto &a) { a.properties.hasAlpha = false; }));
        premultiplied =
            onlyDifference(answer, answerWith([](auto &a) { a.properties.premultiplied = true; }));
        deep = onlyDifference(answer, answerWith([](auto &a) { a.properties.deep = false; }));
        outOfMemory = onlyDifference(answer, answerWith([](auto &a) { a.outOfMemory = true; }));
        rgb32 = onlyDifference(answer, answerWith([](auto &a) { a.properties.rgb32 = true; }));
        transformation = onlyDifference(answer, answerWith([](auto &a) { a.properties.transformation = 0; }));
        readerFormat =
            onlyDifference(answer, answerWith([](auto &a) { a.properties.readerFormat = PixelFormat(0); }));
        pixelsFormat =
            onlyDifference(answer, answerWith([](auto &a) { a.pixelsFormat = PixelFormat::Rgb888; }));
        format = onlyDifference(answer, answerWith([](auto &a) { a.format = PixelFormat::Rgb888; }));
        // A reason of 0x101 bytes sets both bytes of its length.
        const QByteArray reasoned = answerWith([](auto &a) { a.reason = QString(0x101, QLatin1Char('r')); });
        // The longer message is cut to the sample's size because differingBytes finds nothing
        // between unequal sizes. The reason's text lies behind the cut, leaving the two length
        // bytes, 0 in the sample and 1 and 1 here. This needs a maxReasonBytes of at least 257, or
        // the length sent would be another.
        const QList<int> length = differingBytes(answer, reasoned.left(answer.size()));
        ASSERT_EQ(length.size(), 2);
        ASSERT_EQ(length[1], length[0] + 1);
        reasonBytes = length[0];
        for (int offset : {refused, hasAlpha, premultiplied, deep, outOfMemory, rgb32, transformation, readerFormat,
                           pixelsFormat, format})
            ASSERT_GE(offset, 0);

        // The padding: the three bytes after the codec in a request, the one after the reader's
        // format in an answer
        // (the three after outOfMemory are the rows' count and length, 0 without rows). No
        // field reaches them.
        QSet<int> requestFields(header.begin(), header.end());
        // Several values per field, because one change may leave bytes as they were. The sample's
        // fileBytes is 0x12A05F27B, so as a 64-bit count its three highest bytes are 0 already and
        // setting it to 0 does not show them, while -1 turns all eight to 0xff.
        for (const QByteArray &other :
             {requestWith([](auto &r) { r.kind = ProtocolKind(0xff); }),
              requestWith([](auto &r) { r.codec = ProtocolCodec(0xff); }),
              requestWith([](auto &r) { r.scaled = QSize(0, 0); }),
              requestWith([](auto &r) { r.scaled = QSize(-1, -1); }),
              requestWith([](auto &r) { r.fileBytes = 0; }), requestWith([](auto &r) { r.fileBytes = -1; }),
              requestWith([](auto &r) { r.seconds = 0; }), requestWith([](auto &r) { r.seconds = 1e9; })}) {
            for (int at : differingBytes(request, other))
                requestFields.insert(at);
        }
        // The same collection for answers. The cut message with the long reason adds the two
        // length bytes, which no other change in the list touches.
        QSet<int> answerFields(header.begin(), header.end());
        for (const QByteArray &other : {answerWith([](auto &a) { a.kind = ProtocolKind(0xff); }),
                                        answerWith([](auto &a) { a.refused = true; }),
                                        answerWith([](auto &a) { a.outOfMemory = true; }),
                                        answerWith([](auto &a) { a.properties.rgb32 = true; }),
                                        answerWith([](auto &a) { a.properties.transformation = 7; }),
                                        answerWith([](auto &a) { a.properties.readerFormat = PixelFormat(0xff); }),
                                        answerWith([](auto &a) { a.properties.size = QSize(0, 0); }),
                                        answerWith([](auto &a) { a.properties.size = QSize(-1, -1); }),
                                        answerWith([](auto &a) { a.properties.hasAlpha = false; }),
                                        answerWith([](auto &a) { a.properties.premultiplied = true; }),
                                        answerWith([](auto &a) { a.properties.deep = false; }),
                                        answerWith([](auto &a) { a.pixelsSize = QSize(0, 0); }),
                                        answerWith([](auto &a) { a.pixelsSize = QSize(-1, -1); }),
                                        answerWith([](auto &a) { a.pixelsFormat = PixelFormat(0xff); }),
                                        answerWith([](auto &a) { a.pixelsFormat = PixelFormat(0); }),
                                        answerWith([](auto &a) { a.stride = 0; }),
                                        answerWith([](auto &a) { a.stride = -1; }),
                                        answerWith([](auto &a) { a.size = QSize(0, 0); }),
                                        answerWith([](auto &a) { a.size = QSize(-1, -1); }),
                                        answerWith([](auto &a) { a.format = PixelFormat(0xff); }),
                                        answerWith([](auto &a) { a.format = PixelFormat(0); }),
                                        reasoned.left(answer.size())}) {
            for (int at : differingBytes(answer, other))
                answerFields.insert(at);
        }
        for (int i = 1; i <= 3; ++i)
            requestPadding.append(codec + i);
        answerPadding.append(readerFormat + 1);
        // Confirms that the supposed padding is inside the message, reached by none of the changes
        // above and 0 in the sample. Should a field move there, this fails first, before a test
        // writes into that field and takes it for padding.
        for (int at : requestPadding) {
            ASSERT_LT(at, request.size());
            ASSERT_FALSE(requestFields.contains(at)) << at;
            ASSERT_EQ(request[at], '\0');
        }
        for (int at : answerPadding) {
            ASSERT_LT(at, answer.size());
            ASSERT_FALSE(answerFields.contains(at)) << at;
            ASSERT_EQ(answer[at], '\0');
        }
    }

    // Both samples are built with the fixture object, before SetUp runs, and are const, so tests
    // derive their damaged copies from the same bytes the offsets were measured in.
    const QByteArray request = DecoderProtocol::encoded(protocolRequest());
    const QByteArray answer = DecoderProtocol::encoded(protocolAnswer());
    int headerBytes = 0;
    // Offsets count from the start of a message. For magic, version, microseconds and reasonBytes
    // they name the first byte of a longer field; -1 means not found.
    int magic = -1;
    int version = -1;
    int type = -1;
    // In a ready message the byte at this offset holds the sanitized flag instead.
    int kind = -1;
    int codec = -1;
    int microseconds = -1;
    // Filled by appending in SetUp; this relies on googletest making a new fixture object for each
    // test, so the list starts empty.
    QList<int> requestPadding;
    int refused = -1;
    int hasAlpha = -1;
    int premultiplied = -1;
    int deep = -1;
    int outOfMemory = -1;
    int rgb32 = -1;
    int transformation = -1;
    int readerFormat = -1;
    int pixelsFormat = -1;
    int format = -1;
    int reasonBytes = -1;
    QList<int> answerPadding;
};

} // namespace

TEST(DecoderProtocol, RequestsKeepEveryField)
{
    DecoderProtocol::Request probe;
    probe.kind = ProtocolKind::Probe;
    probe.codec = ProtocolCodec::Heif;
    probe.fileBytes = 0;
    probe.seconds = 0;
    // Values at the edges of narrower types: one microsecond, the smallest step the message can
    // carry; 2^40 bytes, beyond 32 bits; and a height of 65537, which cut to 16 bits would arrive
    // as 1.
    DecoderProtocol::Request fraction = protocolRequest();
    fraction.seconds = 0.000001;
    fraction.fileBytes = qint64(1) << 40;
    fraction.scaled = QSize(1, 65537);
    for (const DecoderProtocol::Request &sent : {probe, protocolRequest(), fraction}) {
        SCOPED_TRACE(int(sent.kind));
        DecoderProtocol::Request got;
        // Starts from values the decoder refuses in a message, so a kind or codec left unwritten
        // shows up in the comparison instead of passing by a matching default.
        got.kind = ProtocolKind(0);
        got.codec = ProtocolCodec(0);
        ASSERT_TRUE(DecoderProtocol::decoded(DecoderProtocol::encoded(sent), &got));
        expectSameRequest(got, sent);
    }
}

TEST(DecoderProtocol, AnswersKeepEveryFieldAndTheirReasonUpToItsLimit)
{
    DecoderProtocol::Answer refusal;
    refusal.kind = ProtocolKind::Probe;
    refusal.refused = true;
    refusal.outOfMemory = true;
    // Text outside ASCII: in UTF-8 each é takes two bytes, making 18 bytes out of 15 characters,
    // so a length counted in characters would lose the end.
    refusal.reason = QStringLiteral("Mémoire épuisée");
    // An invalid size has to arrive as invalid, with its negative numbers intact.
    refusal.properties.size = QSize(-1, -1);
    DecoderProtocol::Answer longest = refusal;
    longest.outOfMemory = false;
    longest.reason = QString(DecoderProtocol::maxReasonBytes, QLatin1Char('a'));
    DecoderProtocol::Answer cut = longest;
    // One byte over the limit. The encoder shortens it rather than failing, so it must arrive
    // equal to the longest reason.
    cut.reason += QLatin1Char('b');

    struct AnswerCase
    {
        const char *name;
        DecoderProtocol::Answer sent;
        QString reason; // as it arrives
    };
    const AnswerCase cases[] = {
        {"a read", protocolAnswer(), QString()},
        {"a probe refused for memory", refusal, refusal.reason},
        {"a reason of the longest length", longest, longest.reason},
        {"a reason one byte longer", cut, longest.reason},
    };
    for (const AnswerCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray message = DecoderProtocol::encoded(c.sent);
        EXPECT_LE(message.size(), DecoderProtocol::maxMessageBytes);
        DecoderProtocol::Answer got;
        // Set to the opposite of what was sent, so the check passes only if the decoder writes the
        // flag.
        got.refused = !c.sent.refused;
        ASSERT_TRUE(DecoderProtocol::decoded(message, &got));
        DecoderProtocol::Answer expected = c.sent;
        expected.reason = c.reason;
        expectSameAnswer(got, expected);
    }
}

TEST(DecoderProtocol, ReadyAndTakenSayWhatTheyWereMadeWith)
{
    for (bool sanitized : {false, true}) {
        bool got = !sanitized;
        EXPECT_TRUE(DecoderProtocol::decodedReady(DecoderProtocol::ready(sanitized), &got));
        EXPECT_EQ(got, sanitized);
    }
    for (ProtocolKind kind : {ProtocolKind::Probe, ProtocolKind::Read})
        EXPECT_TRUE(DecoderProtocol::decodedTaken(DecoderProtocol::taken(kind), kind)) << int(kind);
}

// Each case changes one field of a well-formed message; every check of the decoders has
// at least one case that only it refuses.
TEST_F(DecoderProtocolLayout, MalformedMessagesAreRefused)
{
    using R = ProtocolReader;
    const QByteArray ready = DecoderProtocol::ready(false);
    const QByteArray taken = DecoderProtocol::taken(ProtocolKind::Probe);
    struct Good
    {
        const char *name;
        R reader;
        QByteArray message;
    };
    const Good goods[] = {
        {"request", R::Request, request},
        {"answer", R::Answer, answer},
        {"ready", R::Ready, ready},
        {"taken", R::TakenProbe, taken},
    };

    // Cases are gathered first and judged in one loop at the end, where EXPECT reports each
    // accepted message by name instead of stopping at the first.
    std::vector<ProtocolMessage> cases;
    for (const Good &good : goods) {
        // Without this, a refusal below would prove nothing: the undamaged message might already
        // be refused.
        ASSERT_TRUE(acceptedBy(good.reader, good.message)) << good.name;
        const std::string name = good.name;
        const QByteArray &m = good.message;
        cases.push_back({name + ": empty", good.reader, QByteArray()});
        // Over the whole message's bytes: a reader that ignored the size would find the byte
        // left off.
        cases.push_back(
            {name + ": one byte short", good.reader, QByteArray::fromRawData(m.constData(), m.size() - 1)});
        cases.push_back({name + ": one byte long", good.reader, m + '\0'});
        // Ready and taken messages are left out because they are all header, and the cut copy
        // would be the good message itself.
        if (m.size() > headerBytes)
            cases.push_back({name + ": the header alone", good.reader, m.left(headerBytes)});
        // The exclusive or flips one bit, so the byte changes whatever its value is. Each of the
        // four is tried alone to show that the whole magic is compared.
        for (int i = 0; i < 4; ++i)
            cases.push_back({name + ": magic byte " + std::to_string(i) + " changed", good.reader,
                             withByte(m, magic + i, uint8_t(m[magic + i]) ^ 0x20)});
        // The last value keeps the version's low byte and adds 1 to the high one, so a decoder
        // that looked at a single byte would accept it.
        for (int v :
             {DecoderProtocol::version - 1, DecoderProtocol::version + 1, 0x100 + DecoderProtocol::version})
            cases.push_back({name + ": version " + std::to_string(v), good.reader,
                             overwritten(m, version, rawBytesOf(uint16_t(v)))});
        // The type is copied from a well-formed message of another sort, so it is a known type in
        // the wrong place and not merely an unknown number.
        for (const Good &other : goods) {
            if (other.reader != good.reader)
                cases.push_back({name + ": the type of " + other.name + " messages", good.reader,
                                 withByte(m, type, uint8_t(other.message[type]))});
        }
    }
    // Kinds: a request or answer of neither kind; a ready message's sanitized byte; a taken
    // message of the other kind, or of neither.
    for (uint8_t k : {0, 4, 255}) {
        const std::string value = std::to_string(k);
        cases.push_back({"request: kind " + value, R::Request, withByte(request, kind, k)});
        cases.push_back({"answer: kind " + value, R::Answer, withByte(answer, kind, k)});
        cases.push_back({"taken: kind " + value, R::TakenProbe, withByte(taken, kind, k)});
    }
    for (uint8_t k : {2, 255})
        cases.push_back({"ready: sanitized " + std::to_string(k), R::Ready, withByte(ready, kind, k)});
    // These two are well formed; they are refused because the reader expects the other kind.
    cases.push_back({"taken: a probe taken as a read", R::TakenRead, taken});
    cases.push_back(
        {"taken: a read taken as a probe", R::TakenProbe, DecoderProtocol::taken(ProtocolKind::Read)});
    // A request and an answer are told apart by their sizes too.
    cases.push_back({"a request read as an answer", R::Answer, request});
    cases.push_back({"an answer read as a request", R::Request, answer});

    // Requests.
    for (uint8_t c : {0, 10, 255})
        cases.push_back({"request: codec " + std::to_string(c), R::Request, withByte(request, codec, c)});
    // The encoder writes a negative size as it stands, so these messages can be made without
    // patching, and it is the decoder that must judge the range.
    DecoderProtocol::Request negative = protocolRequest();
    negative.fileBytes = -1;
    cases.push_back({"request: fileBytes -1", R::Request, DecoderProtocol::encoded(negative)});
    negative.fileBytes = std::numeric_limits<qint64>::min();
    cases.push_back({"request: fileBytes lowest", R::Request, DecoderProtocol::encoded(negative)});
    // The two values are opposite patterns: -1 has all 64 bits set, the lowest value just the top
    // one. Each is negative and must be refused.
    for (qint64 us : {qint64(-1), std::numeric_limits<qint64>::min()})
        cases.push_back({"request: processor microseconds " + std::to_string(us), R::Request,
                         overwritten(request, microseconds, rawBytesOf(us))});
    // Each padding byte is changed alone, so a check that skips one of them shows in the case's
    // name.
    for (int i = 0; i < requestPadding.size(); ++i) {
        for (uint8_t value : {1, 255})
            cases.push_back({"request: padding byte " + std::to_string(i) + " " + std::to_string(value),
                             R::Request, withByte(request, requestPadding[i], value)});
    }

    // Answers.
    const std::pair<const char *, int> flags[] = {
        {"refused", refused}, {"hasAlpha", hasAlpha},       {"premultiplied", premultiplied},
        {"deep", deep},       {"outOfMemory", outOfMemory}, {"rgb32", rgb32}};
    // A flag byte may be 0 or 1. Of the values tried, 2 has its lowest bit clear and 255 has it
    // set, so neither a test of that bit nor one for non-zero would do as the check.
    for (const auto &[flag, offset] : flags) {
        for (uint8_t value : {2, 255})
            cases.push_back({std::string("answer: ") + flag + " " + std::to_string(value), R::Answer,
                             withByte(answer, offset, value)});
    }
    // Turns and flips are three bits; a reader's format is none or a layout.
    for (uint8_t value : {8, 255})
        cases.push_back({"answer: transformation " + std::to_string(value), R::Answer,
                         withByte(answer, transformation, value)});
    // 0 is missing from these values, unlike those for pixelsFormat and format further down,
    // because an answer may state no reader's format.
    for (uint8_t value : {12, 255})
        cases.push_back({"answer: readerFormat " + std::to_string(value), R::Answer,
                         withByte(answer, readerFormat, value)});
    for (int i = 0; i < answerPadding.size(); ++i) {
        for (uint8_t value : {1, 255})
            cases.push_back({"answer: padding byte " + std::to_string(i) + " " + std::to_string(value),
                             R::Answer, withByte(answer, answerPadding[i], value)});
    }
    // A reason past the longest, its bytes all there; lengths that do not match the bytes.
    const int longest = DecoderProtocol::maxReasonBytes;
    // The stated length and the bytes present agree here, so the limit on the length is what must
    // refuse the message.
    cases.push_back(
        {"answer: a reason one byte past the longest", R::Answer,
         overwritten(answer, reasonBytes, rawBytesOf(uint16_t(longest + 1))) + QByteArray(longest + 1, 'r')});
    cases.push_back(
        {"answer: a reason of 65535 bytes", R::Answer,
         overwritten(answer, reasonBytes, rawBytesOf(uint16_t(0xffff))) + QByteArray(0xffff, 'r')});
    // Stated as 0 or 9, bytes are left over behind the reason; stated as 11 or the longest, the
    // reason would run past the end of the message.
    const QByteArray reason(10, 'r');
    for (int stated : {0, 9, 11, longest})
        cases.push_back({"answer: a reason of 10 bytes stated as " + std::to_string(stated), R::Answer,
                         overwritten(answer, reasonBytes, rawBytesOf(uint16_t(stated))) + reason});
    // A read that delivered pixels names their formats.
    for (uint8_t value : {0, 12, 255}) {
        const std::string v = std::to_string(value);
        cases.push_back({"answer: pixelsFormat " + v, R::Answer, withByte(answer, pixelsFormat, value)});
        cases.push_back({"answer: format " + v, R::Answer, withByte(answer, format, value)});
    }

    for (const ProtocolMessage &c : cases)
        EXPECT_FALSE(acceptedBy(c.reader, c.message)) << c.name;
}

// A metadata answer keeps its rows in order, a label or text past its longest cut at a
// character, rows past the most dropped; rows that do not fit their stated lengths, or in an
// answer of another kind, are refused.
TEST(DecoderProtocol, MetadataAnswersKeepTheirRows)
{
    DecoderProtocol::Answer answer;
    answer.kind = ProtocolKind::Metadata;
    answer.refused = false;
    // One byte over the limit for a label, so its last letter must be cut off.
    const QString label(DecoderProtocol::maxLabelBytes + 1, QLatin1Char('L'));
    // A one-byte character, then two-byte ones, the last of which straddles the longest text.
    const QString text = QLatin1Char('x') + QString(DecoderProtocol::maxTextBytes / 2 - 1, QChar(0xe9));
    answer.rows = {{QStringLiteral("Make"), QStringLiteral("Canon")}, {label, text + QChar(0xe9)}};
    // Together with the two rows above this makes maxRows + 2, so the last two must be dropped.
    for (int i = 0; i < DecoderProtocol::maxRows; ++i)
        answer.rows.emplace_back(QStringLiteral("Row %1").arg(i), QString());
    DecoderProtocol::Answer got;
    ASSERT_TRUE(DecoderProtocol::decoded(DecoderProtocol::encoded(answer), &got));
    ASSERT_EQ(int(got.rows.size()), DecoderProtocol::maxRows);
    EXPECT_EQ(got.rows[0], answer.rows[0]);
    EXPECT_EQ(got.rows[1].first, label.left(DecoderProtocol::maxLabelBytes));
    EXPECT_EQ(got.rows[1].second, text);
    // The first two rows come before the numbered ones, so index 7 holds number 5.
    EXPECT_EQ(got.rows[7].first, QStringLiteral("Row 5"));
    EXPECT_LE(DecoderProtocol::encoded(answer).size(), DecoderProtocol::maxMessageBytes);

    // One row, "Make" = "Canon": the count and length before the reason, then the row.
    DecoderProtocol::Answer one;
    one.kind = ProtocolKind::Metadata;
    one.refused = false;
    one.rows = {{QStringLiteral("Make"), QStringLiteral("Canon")}};
    const QByteArray good = DecoderProtocol::encoded(one);
    ASSERT_TRUE(DecoderProtocol::decoded(good, &got));
    // One byte of label length, the label, two bytes of text length with the low one first, then
    // the text: 1 + 4 + 2 + 5 = 12. The size is given because the literal contains a zero byte,
    // and the literal is split because the C and a of "Canon" would otherwise be read as further
    // hex digits of the escape.
    const QByteArray row = QByteArray("\x04"
                                      "Make"
                                      "\x05\x00"
                                      "Canon",
                                      12);
    ASSERT_TRUE(good.endsWith(row));
    const int rowAt = good.size() - row.size();
    DecoderProtocol::Answer none = one;
    none.rows.clear();
    // Cut before its row, the message is as long as the one without rows. The count goes from 0 to
    // 1 and the length from 0 to 12; the length's high byte is 0 in both and so not listed, but it
    // lies at counts[1] + 1.
    const QList<int> counts = differingBytes(DecoderProtocol::encoded(none), good.left(rowAt));
    ASSERT_EQ(counts.size(), 2); // the count, and the low byte of the length
    // Changes one byte in a copy, of the good message if none is passed. Calls are nested to
    // change several bytes, the innermost being applied first.
    const auto changed = [&](int at, char value, QByteArray message = QByteArray()) {
        if (message.isEmpty())
            message = good;
        message[at] = value;
        return message;
    };
    // A text of maxTextBytes + 1 bytes, all there, the rows' length stating them.
    const int longText = DecoderProtocol::maxTextBytes + 1;
    // The row's own 12 bytes, less the 5 of "Canon", plus the longer text.
    const int longRows = row.size() - 5 + longText;
    // The text's length stands behind the label's length byte and its 4 letters, so its low byte
    // is at rowAt + 5 and its high byte at rowAt + 6.
    QByteArray tooLong = changed(rowAt + 6, char(longText >> 8), changed(rowAt + 5, char(longText & 0xff)));
    tooLong = changed(counts[1] + 1, char(longRows >> 8), changed(counts[1], char(longRows & 0xff), tooLong));
    // "Canon" is still there and counts as the first 5 bytes of the text. With all lengths
    // consistent, the limit on a text is what is left to refuse.
    tooLong += QByteArray(longText - 5, 'x');
    // A label of maxLabelBytes + 1 bytes, all there, the rows' length stating them.
    const QByteArray longLabel(DecoderProtocol::maxLabelBytes + 1, 'L');
    const int labelRows = row.size() - 4 + longLabel.size();
    // The row is cut off and built again: the new label length, the long label, then from
    // row.mid(5) the old text length and text. The label's length must fit one byte, so
    // maxLabelBytes has to stay below 255.
    const QByteArray labelTooLong =
        changed(counts[1] + 1, char(labelRows >> 8), changed(counts[1], char(labelRows & 0xff))).left(rowAt) +
        char(longLabel.size()) + longLabel + row.mid(5);
    // maxRows + 1 rows, all there: the most rows, and one more of four bytes.
    DecoderProtocol::Answer most = one;
    most.rows.assign(size_t(DecoderProtocol::maxRows), {QStringLiteral("Make"), QStringLiteral("Canon")});
    const QByteArray full = DecoderProtocol::encoded(most);
    // The full rows take 12 bytes each and the extra one takes 4: a label length, the letter X and
    // a two-byte text length of 0.
    const int mostRows = DecoderProtocol::maxRows * row.size() + 4;
    QByteArray tooMany = changed(counts[0], char(DecoderProtocol::maxRows + 1), full);
    tooMany = changed(counts[1] + 1, char(mostRows >> 8), changed(counts[1], char(mostRows & 0xff), tooMany));
    tooMany += QByteArray("\x01"
                          "X"
                          "\x00\x00",
                          4);
    DecoderProtocol::Answer read = one;
    read.kind = ProtocolKind::Read;
    // In each case the other numbers are kept consistent where possible. For "a length past the
    // rows", 13 bytes are stated and an x is added to make them 13, so the message's size fits,
    // but the single row uses 12 and leaves one over.
    const std::pair<const char *, QByteArray> malformed[] = {
        {"a count past the rows", changed(counts[0], 2)},
        {"a count of none", changed(counts[0], 0)},
        {"a count past the most", tooMany},
        {"a length past the rows", changed(counts[1], char(row.size() + 1)) + 'x'},
        {"a label past the message", changed(rowAt, 20)},
        {"a label past the longest", labelTooLong},
        {"a text past the row", changed(rowAt + 5, 6)},
        {"a text past the longest", tooLong},
        {"rows in a read", DecoderProtocol::encoded(read)},
    };
    for (const auto &[name, message] : malformed)
        EXPECT_FALSE(DecoderProtocol::decoded(message, &got)) << name;
}

// Only a read that delivered pixels says what they are: the formats of a refusal or a probe
// are not looked at.
TEST_F(DecoderProtocolLayout, FormatsOfAnswersWithoutPixelsAreNotJudged)
{
    // Changing one byte of the accepted read keeps its other fields valid, so the refused flag or
    // the kind alone decides whether the formats are looked at.
    const QByteArray refusal = withByte(answer, refused, 1);
    const QByteArray probe = withByte(answer, kind, uint8_t(ProtocolKind::Probe));
    for (const QByteArray &message : {refusal, probe}) {
        // The same three values that MalformedMessagesAreRefused expects to be refused in a read
        // that delivered pixels.
        for (uint8_t value : {0, 12, 255}) {
            SCOPED_TRACE(value);
            DecoderProtocol::Answer got;
            EXPECT_TRUE(DecoderProtocol::decoded(withByte(message, pixelsFormat, value), &got));
            EXPECT_TRUE(DecoderProtocol::decoded(withByte(message, format, value), &got));
        }
    }
}
