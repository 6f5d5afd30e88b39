#include "heiffixtures.h"
#include "hevcheaderreader.h"
#include "imagefixtures.h"
#include "pluginstestsupport.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using Field = HevcHeaderReader::Field;

// The fields of one NAL unit's header, as one reader or the other reads them.
struct Unit
{
    std::string kind; // "SPS", "PPS" or "slice"
    std::vector<Field> fields;
};

// NAL units of an Annex B stream.
QList<QByteArray> annexBUnits(const QByteArray &stream)
{
    QList<QByteArray> units;
    int at = stream.indexOf(QByteArray("\0\0\1", 3));
    while (at >= 0) {
        const int start = at + 3;
        int next = stream.indexOf(QByteArray("\0\0\1", 3), start);
        int end = next < 0 ? int(stream.size()) : next;
        // A four-byte start code leaves a zero behind the unit before it.
        while (next >= 0 && end > start && stream[end - 1] == 0)
            --end;
        units.append(stream.mid(start, end - start));
        at = next;
    }
    return units;
}

QByteArray annexB(const QList<QByteArray> &units)
{
    QByteArray stream;
    for (const QByteArray &nal : units)
        stream += QByteArray("\0\0\0\1", 4) + nal;
    return stream;
}

int typeOf(const QByteArray &nal)
{
    return nal.isEmpty() ? -1 : uint8_t(nal[0]) >> 1 & 0x3f;
}

// The headers as this reader reads them: every parameter set and slice segment, in order.
std::vector<Unit> readHere(const QList<QByteArray> &units)
{
    std::vector<Unit> read;
    std::map<uint64_t, HevcHeaderReader::SequenceSet> sequenceSets;
    std::map<uint64_t, HevcHeaderReader::PictureSet> pictureSets;
    HevcHeaderReader::SliceSegment independent;
    bool haveIndependent = false;
    for (const QByteArray &nal : units) {
        const int type = typeOf(nal);
        const auto *bytes = reinterpret_cast<const uint8_t *>(nal.constData());
        Unit unit;
        const HevcHeaderReader reader(&unit.fields);
        uint64_t id = 0;
        if (type == heiffixture::kSps) {
            unit.kind = "SPS";
            HevcHeaderReader::SequenceSet sps;
            EXPECT_TRUE(reader.readSequenceSet(bytes, size_t(nal.size()), &id, &sps));
            sequenceSets[id] = sps;
        } else if (type == heiffixture::kPps) {
            unit.kind = "PPS";
            HevcHeaderReader::PictureSet pps;
            EXPECT_TRUE(reader.readPictureSet(bytes, size_t(nal.size()), sequenceSets, &id, &pps));
            pictureSets[id] = pps;
        } else if (type >= 0 && type < 32) {
            unit.kind = "slice";
            HevcHeaderReader::SliceSegment slice;
            const HevcHeaderReader::SliceResult result =
                reader.readSliceSegment(bytes, size_t(nal.size()), sequenceSets, pictureSets,
                                        haveIndependent ? &independent : nullptr, &slice);
            EXPECT_NE(result, HevcHeaderReader::SliceResult::Unreadable);
            EXPECT_NE(result, HevcHeaderReader::SliceResult::UnknownSet);
            if (result == HevcHeaderReader::SliceResult::Read && !slice.dependent) {
                independent = slice;
                haveIndependent = true;
            }
        } else {
            continue;
        }
        read.push_back(std::move(unit));
    }
    return read;
}

// The headers as ffmpeg's trace_headers filter prints them (at trace level), those of the
// stream's own units, not of the extradata it takes from them first, pictures before the
// first IDR picture too; empty when ffmpeg failed.
std::vector<Unit> readByFfmpeg(const QString &path)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("trace"),
                  QStringLiteral("-i"), path, QStringLiteral("-c"), QStringLiteral("copy"),
                  QStringLiteral("-copyinkf"), QStringLiteral("-bsf:v"), QStringLiteral("trace_headers"),
                  QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    std::vector<Unit> read;
    if (!ffmpeg.waitForFinished(testutil::waitBound(60000)) || ffmpeg.exitCode() != 0)
        return read;
    const QStringList lines = QString::fromUtf8(ffmpeg.readAll()).split(QLatin1Char('\n'));
    static const QRegularExpression traced(QStringLiteral("^\\[trace_headers @ [0-9a-fx]+\\] (.*)$"));
    static const QRegularExpression field(QStringLiteral("^(\\d+)\\s+(\\S+)\\s+[01]+ = (-?\\d+)$"));
    bool inExtradata = false;
    Unit *current = nullptr;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = traced.match(line.trimmed());
        if (!match.hasMatch())
            continue;
        const QString text = match.captured(1).trimmed();
        const QRegularExpressionMatch f = field.match(text);
        if (f.hasMatch()) {
            if (current && !inExtradata)
                current->fields.push_back({size_t(f.captured(1).toULongLong()), f.captured(2).toStdString(),
                                           f.captured(3).toLongLong()});
            continue;
        }
        if (text == QLatin1String("Extradata")) {
            inExtradata = true;
        } else if (text.startsWith(QLatin1String("Packet:"))) {
            inExtradata = false;
        } else if (!text.startsWith(QLatin1String("nal_unit_type"))) {
            const std::string kind = text == QLatin1String("Sequence Parameter Set")  ? "SPS"
                                     : text == QLatin1String("Picture Parameter Set") ? "PPS"
                                     : text == QLatin1String("Slice Segment Header")  ? "slice"
                                                                                      : "";
            current = nullptr;
            if (!kind.empty() && !inExtradata) {
                read.push_back({kind, {}});
                current = &read.back();
            }
        }
    }
    return read;
}

// Every field read here is one ffmpeg reads, at the same bit, with the same value.
void expectSameFields(const QList<QByteArray> &units, const QString &path)
{
    const std::vector<Unit> here = readHere(units);
    const std::vector<Unit> there = readByFfmpeg(path);
    ASSERT_FALSE(there.empty()) << "ffmpeg read nothing (see scripts/install-deps.sh)";
    ASSERT_EQ(here.size(), there.size());
    for (size_t u = 0; u < here.size(); ++u) {
        SCOPED_TRACE(here[u].kind + " " + std::to_string(u));
        ASSERT_EQ(here[u].kind, there[u].kind);
        EXPECT_FALSE(here[u].fields.empty());
        std::map<size_t, const Field *> byBit;
        for (const Field &f : there[u].fields)
            byBit[f.bit] = &f;
        for (const Field &f : here[u].fields) {
            const auto found = byBit.find(f.bit);
            ASSERT_NE(found, byBit.end()) << f.name << " at bit " << f.bit;
            EXPECT_EQ(f.name, found->second->name) << "at bit " << f.bit;
            EXPECT_EQ(f.value, found->second->value) << f.name << " at bit " << f.bit;
        }
    }
}

// Scaling lists in the form x265 reads them: every list of its own values but the intra V
// lists, which repeat the U lists (and are coded as predicted from them).
QByteArray scalingListFile()
{
    QByteArray out;
    const char *kinds[] = {"INTRA", "INTER"};
    const char *components[] = {"LUMA", "CHROMAU", "CHROMAV"};
    for (int size : {4, 8, 16, 32}) {
        const int count = size == 4 ? 16 : 64;
        for (int list = 0; list < 6; ++list) {
            const char *component = components[list % 3];
            if (size == 32 && list % 3 != 0)
                continue;
            const int seed = list == 2 ? 1 : list;
            const QByteArray name = QByteArray(kinds[list / 3]) + QByteArray::number(size) + "X" +
                                    QByteArray::number(size) + "_" + component;
            out += name + " =\n";
            for (int i = 0; i < count; ++i)
                out += QByteArray::number(16 + (i * (seed + 3) + size) % 40) + (i + 1 < count ? "," : "\n");
            if (size >= 16)
                out += name + "_DC =\n" + QByteArray::number(18 + seed) + "\n";
        }
    }
    return out;
}

// Writes an RBSP most significant bit first, and a NAL unit of it.
class RbspWriter
{
public:
    void bits(int count, uint64_t value)
    {
        for (int i = count - 1; i >= 0; --i) {
            if (m_bit == 0)
                m_bytes.append(char(0));
            m_bytes[m_bytes.size() - 1] = char(uint8_t(m_bytes.back()) | (value >> i & 1) << (7 - m_bit));
            m_bit = (m_bit + 1) % 8;
        }
    }
    void ue(uint64_t value)
    {
        int length = 0;
        while ((value + 1) >> (length + 1))
            ++length;
        bits(length, 0);
        bits(length + 1, value + 1);
    }
    // Bits [from, to) of nal's RBSP, counted from the NAL unit's start as the reader counts them.
    void copy(const QByteArray &nal, size_t from, size_t to)
    {
        const std::vector<uint8_t> rbsp = HevcHeaderReader::rbspOf(
            reinterpret_cast<const uint8_t *>(nal.constData()), size_t(nal.size()), size_t(nal.size()));
        for (size_t at = from - 16; at < to - 16; ++at)
            bits(1, rbsp[at / 8] >> (7 - at % 8) & 1);
    }
    // The stop bit, and the bytes after it; with emulation prevention.
    QByteArray nal(const QByteArray &header, const QByteArray &after = QByteArray())
    {
        bits(1, 1);
        m_bit = 0;
        const QByteArray rbsp = m_bytes + after;
        QByteArray out = header;
        int zeros = 0;
        for (const char byte : rbsp) {
            if (zeros >= 2 && uint8_t(byte) <= 3) {
                out.append(char(3));
                zeros = 0;
            }
            out.append(byte);
            zeros = byte == 0 ? zeros + 1 : 0;
        }
        return out;
    }

private:
    QByteArray m_bytes;
    int m_bit = 0;
};

// The bit a field read from nal starts at, as the reader reads it; 0 when it is not read.
size_t bitOf(const QByteArray &nal, const char *name)
{
    std::vector<Field> fields;
    const HevcHeaderReader reader(&fields);
    HevcHeaderReader::SequenceSet sps;
    uint64_t id = 0;
    reader.readSequenceSet(reinterpret_cast<const uint8_t *>(nal.constData()), size_t(nal.size()), &id, &sps);
    for (const Field &f : fields) {
        if (f.name == name)
            return f.bit;
    }
    return 0;
}

// The last bit set of nal's RBSP: its stop bit.
size_t stopBitOf(const QByteArray &nal)
{
    const std::vector<uint8_t> rbsp = HevcHeaderReader::rbspOf(
        reinterpret_cast<const uint8_t *>(nal.constData()), size_t(nal.size()), size_t(nal.size()));
    for (size_t i = rbsp.size() * 8; i-- > 0;) {
        if (rbsp[i / 8] >> (7 - i % 8) & 1)
            return i + 16;
    }
    return 16;
}

class HevcHeaderReaderTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Frames of ffmpeg's test pattern coded by x265 through ffmpeg.
    QList<QByteArray> x265Stream(const QString &name, const QString &pixelFormat, const QString &parameters,
                                 int frames = 1, const QSize &size = QSize(256, 192))
    {
        const QString path = dir.filePath(name + QStringLiteral(".hevc"));
        const QString error = testutil::runTool(
            QStringLiteral("ffmpeg"),
            {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
             QStringLiteral("-y"), QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
             QStringLiteral("testsrc=size=%1x%2").arg(size.width()).arg(size.height()),
             QStringLiteral("-pix_fmt"), pixelFormat, QStringLiteral("-frames:v"), QString::number(frames),
             QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-x265-params"),
             QStringLiteral("log-level=error:") + parameters, path});
        EXPECT_EQ(error, QString());
        return annexBUnits(pluginstest::readFile(path));
    }

    QString write(const QString &name, const QList<QByteArray> &units)
    {
        const QString path = dir.filePath(name + QStringLiteral(".hevc"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(annexB(units));
        return path;
    }

    QTemporaryDir dir;
};

} // namespace

// Each field read, checked against ffmpeg's reading of the same streams: x265's pictures in
// each format it writes, with scaling lists, wavefront or not, several slices, pictures
// predicted from others (their reference picture sets in the slice headers).
TEST_F(HevcHeaderReaderTest, ReadsX265StreamsAsFfmpegDoes)
{
    {
        QFile lists(dir.filePath(QStringLiteral("lists.txt")));
        ASSERT_TRUE(lists.open(QIODevice::WriteOnly));
        lists.write(scalingListFile());
    }
    struct Stream
    {
        const char *name;
        const char *pixelFormat;
        QString parameters;
        int frames;
    };
    const Stream streams[] = {
        {"4:2:0, 8 bits", "yuv420p", QString(), 1},
        {"scaling lists", "yuv420p",
         QStringLiteral("scaling-list=") + dir.filePath(QStringLiteral("lists.txt")), 1},
        {"default scaling lists", "yuv420p", QStringLiteral("scaling-list=default"), 1},
        {"10 bits", "yuv420p10le", QString(), 1},
        {"4:4:4, 12 bits", "yuv444p12le", QString(), 1},
        {"4:2:2, 10 bits", "yuv422p10le", QString(), 1},
        {"4:0:0", "gray", QString(), 1},
        {"four slices, wavefront", "yuv420p", QStringLiteral("slices=4:ctu=16"), 1},
        {"no wavefront (x265 writes several slices only with it)", "yuv420p", QStringLiteral("wpp=0"), 1},
        {"predicted pictures", "yuv420p", QStringLiteral("keyint=8:bframes=3:ref=4"), 8},
        {"two temporal sub-layers", "yuv420p", QStringLiteral("temporal-layers=1"), 8},
        {"predicted pictures, no temporal motion vectors, transform skip, sign hiding off", "yuv420p",
         QStringLiteral("keyint=5:bframes=2:no-tmvp=1:tskip=1:no-signhide=1:cbqpoffs=-2:crqpoffs=3"), 5},
    };
    for (const Stream &s : streams) {
        SCOPED_TRACE(s.name);
        const QList<QByteArray> units =
            x265Stream(QStringLiteral("stream"), QString::fromLatin1(s.pixelFormat), s.parameters, s.frames);
        ASSERT_FALSE(units.isEmpty());
        expectSameFields(units, write(QStringLiteral("stream"), units));
    }
}

// Streams x265 does not write, put together from one of its pictures: tiles, dependent
// segments, slice headers with entry points, reserved bits and chroma QP offsets.
TEST_F(HevcHeaderReaderTest, ReadsRewrittenStreamsAsFfmpegDoes)
{
    QTemporaryDir work;
    const QString heic = work.filePath(QStringLiteral("p.heic"));
    ASSERT_EQ(testutil::encodeHeic(pluginstest::gradientImage(64, 64), heic, {}), QString());
    const heiffixture::CodedPicture picture = heiffixture::codedPicture(pluginstest::readFile(heic));
    ASSERT_FALSE(picture.configuration.isEmpty());
    const QByteArray tiles =
        heiffixture::withWavefront(heiffixture::withTiles(picture.configuration, 3, 2), false);
    const QByteArray dependent =
        heiffixture::withDependentSlices(heiffixture::withWavefront(picture.configuration, true));
    ASSERT_FALSE(tiles.isEmpty());
    ASSERT_FALSE(dependent.isEmpty());
    const QSize size(1024, 768); // 16 x 12 blocks of 64 x 64
    struct Stream
    {
        const char *name;
        const QByteArray &configuration;
        QList<heiffixture::ZeroSegment> segments;
    };
    const auto segment = [](bool first, int address, int entryPoints, bool isDependent = false, int qp = 26) {
        heiffixture::ZeroSegment s;
        s.first = first;
        s.address = address;
        s.entryPoints = entryPoints;
        s.dependent = isDependent;
        s.qp = qp;
        return s;
    };
    const QByteArray headerBits = heiffixture::withSliceHeaderBits(picture.configuration, true, 3);
    ASSERT_FALSE(headerBits.isEmpty());
    // Columns of 3, 9 and 4 blocks, rows of 2, 5, 1 and 4.
    const QByteArray sized = heiffixture::withWavefront(heiffixture::withTileSizes(picture.configuration, {3, 9}, {2, 5, 1}), false);
    ASSERT_FALSE(sized.isEmpty());
    const Stream streams[] = {
        {"picture output flags and reserved bits", headerBits,
         {segment(true, 0, 0), segment(false, 40, 0), segment(false, 100, 0, false, 40)}},
        {"tiles of their own sizes", sized, {segment(true, 0, 11), segment(false, 7 * 16 + 3, 0)}},
        {"3 x 2 tiles", tiles, {segment(true, 0, 2, false, 0), segment(false, 96, 2, false, 51)}},
        {"wavefront, dependent segments",
         dependent,
         {segment(true, 0, 3), segment(false, 64, 2, true), segment(false, 112, 0),
          segment(false, 120, 0, true), segment(false, 128, 3, true)}},
    };
    for (const Stream &s : streams) {
        SCOPED_TRACE(s.name);
        const heiffixture::CodedPicture coded =
            heiffixture::zeroSegmentsPicture(s.configuration, size, s.segments);
        ASSERT_FALSE(coded.data.isEmpty());
        QList<QByteArray> units;
        for (int type : {32, heiffixture::kSps, heiffixture::kPps})
            units.append(heiffixture::nalUnitOf(coded.configuration, type));
        // ffmpeg reads slice data up to their stop bit, which data of zeros do not have.
        for (const QByteArray &nal : heiffixture::nalUnits(coded.data))
            units.append(nal + char(0x80));
        expectSameFields(units, write(QStringLiteral("rewritten"), units));
    }
}

// Reference picture sets that x265 does not write: in the sequence parameter set, sets
// predicted from the set before, and long-term pictures; in slice headers of pictures that are
// not IDR pictures, a predicted set, one from the sequence parameter set and long-term
// pictures named both ways.
TEST_F(HevcHeaderReaderTest, ReadsReferencePictureSetsAsFfmpegDoes)
{
    const QList<QByteArray> x265 = x265Stream(QStringLiteral("intra"), QStringLiteral("yuv420p"), QString());
    QList<QByteArray> units;
    QByteArray sps;
    QByteArray pps;
    for (const QByteArray &nal : x265) {
        if (typeOf(nal) == 32)
            units.append(nal);
        if (typeOf(nal) == heiffixture::kSps)
            sps = nal;
        if (typeOf(nal) == heiffixture::kPps)
            pps = nal;
    }
    ASSERT_FALSE(sps.isEmpty());
    ASSERT_FALSE(pps.isEmpty());
    const size_t setsAt = bitOf(sps, "num_short_term_ref_pic_sets");
    const size_t mvpAt = bitOf(sps, "sps_temporal_mvp_enabled_flag");
    ASSERT_GT(setsAt, 0u);
    ASSERT_GT(mvpAt, setsAt);
    std::vector<Field> fields;
    HevcHeaderReader::SequenceSet read;
    uint64_t id = 0;
    ASSERT_TRUE(HevcHeaderReader(&fields).readSequenceSet(reinterpret_cast<const uint8_t *>(sps.constData()),
                                                          size_t(sps.size()), &id, &read));
    const int pocBits = int(read.pocBits);

    RbspWriter w;
    w.copy(sps, 16, setsAt);
    w.ue(3);
    // 0: pictures 1 and 3 before (the first used), 2 after (used).
    w.ue(2);
    w.ue(1);
    w.ue(0);
    w.bits(1, 1);
    w.ue(1);
    w.bits(1, 0);
    w.ue(1);
    w.bits(1, 1);
    // 1: predicted from 0, one picture later: 2 before, 1 after.
    w.bits(1, 1);
    w.bits(1, 0);
    w.ue(0);
    for (const int flags : {0b10, 0b01, 0b00, 0b10}) // used_by_curr_pic_flag, use_delta_flag
        flags & 0b10 ? w.bits(1, 1) : w.bits(2, uint64_t(flags));
    // 2: empty.
    w.bits(1, 0);
    w.ue(0);
    w.ue(0);
    // Two long-term pictures.
    w.bits(1, 1);
    w.ue(2);
    w.bits(pocBits, 5);
    w.bits(1, 1);
    w.bits(pocBits, 9);
    w.bits(1, 0);
    w.copy(sps, mvpAt, stopBitOf(sps));
    units.append(w.nal(sps.left(2)));
    units.append(pps);

    // Slice headers of I slices of TRAIL_R pictures (type 1), their data one stop bit.
    std::map<uint64_t, HevcHeaderReader::SequenceSet> sequenceSets;
    ASSERT_TRUE(HevcHeaderReader().readSequenceSet(reinterpret_cast<const uint8_t *>(units[1].constData()),
                                                   size_t(units[1].size()), &id, &read));
    sequenceSets[id] = read;
    HevcHeaderReader::PictureSet picture;
    ASSERT_TRUE(HevcHeaderReader().readPictureSet(reinterpret_cast<const uint8_t *>(pps.constData()),
                                                  size_t(pps.size()), sequenceSets, &id, &picture));
    const auto slice = [&](int poc, const std::function<void(RbspWriter &)> &references) {
        RbspWriter h;
        h.bits(1, 1);
        h.ue(0);
        h.bits(int(picture.extraBits), 0);
        h.ue(2);
        if (picture.outputFlag)
            h.bits(1, 1);
        h.bits(pocBits, uint64_t(poc));
        references(h);
        if (read.temporalMvp)
            h.bits(1, 0);
        if (read.sampleAdaptiveOffset)
            h.bits(2, 0);
        h.ue(0); // slice_qp_delta
        if (picture.sliceChromaQpOffsets)
            h.bits(2, 0b11);
        if (picture.deblockingOverride)
            h.bits(1, 0);
        if (picture.loopFilterAcrossSlices)
            h.bits(1, 0);
        if (picture.tiles || picture.wavefront)
            h.ue(0);
        return h.nal(QByteArray("\x02\x01", 2), QByteArray(1, char(0x80)));
    };
    // The predicted set of the sequence parameter set.
    units.append(slice(4, [](RbspWriter &h) {
        h.bits(1, 1);
        h.bits(2, 1);
        h.ue(0);
        h.ue(0);
    }));
    // The empty set, and long-term pictures from the sequence parameter set and the header.
    units.append(slice(5, [&](RbspWriter &h) {
        h.bits(1, 1);
        h.bits(2, 2);
        h.ue(1);
        h.ue(1);
        h.bits(1, 1); // lt_idx_sps
        h.bits(1, 0);
        h.bits(pocBits, 3);
        h.bits(1, 1);
        h.bits(1, 1);
        h.ue(2);
    }));
    // A set in the header, predicted from the second of the sequence parameter set.
    units.append(slice(6, [](RbspWriter &h) {
        h.bits(1, 0);
        h.bits(1, 1);
        h.ue(1);
        h.bits(1, 1);
        h.ue(0);
        for (int j = 0; j < 3; ++j)
            h.bits(1, 1);
        h.ue(0);
        h.ue(0);
    }));
    expectSameFields(units, write(QStringLiteral("references"), units));
    // The sets as libde265 derives them.
    ASSERT_EQ(read.referenceSets.size(), 3u);
    EXPECT_EQ(read.referenceSets[0].before, (std::vector<int>{-1, -3}));
    EXPECT_EQ(read.referenceSets[0].after, (std::vector<int>{2}));
    EXPECT_EQ(read.referenceSets[1].before, (std::vector<int>{-2}));
    EXPECT_EQ(read.referenceSets[1].after, (std::vector<int>{1}));
    EXPECT_EQ(read.referenceSets[2].size(), 0u);
    EXPECT_EQ(read.longTermInSps, 2u);

    // libde265 keeps at most 32 long-term pictures in a sequence parameter set.
    for (const int count : {32, 33}) {
        RbspWriter many;
        many.copy(sps, 16, setsAt);
        many.ue(0);
        many.bits(1, 1);
        many.ue(uint64_t(count));
        for (int i = 0; i < count; ++i)
            many.bits(pocBits + 1, uint64_t(2 * i + 1));
        many.copy(sps, mvpAt, stopBitOf(sps));
        const QByteArray nal = many.nal(sps.left(2));
        HevcHeaderReader::SequenceSet longTerm;
        EXPECT_EQ(HevcHeaderReader().readSequenceSet(reinterpret_cast<const uint8_t *>(nal.constData()),
                                                     size_t(nal.size()), &id, &longTerm),
                  count <= 32)
            << count;
    }
}

// The conformance window as libde265 applies it: its offsets in chroma samples, each side
// on its own.
TEST_F(HevcHeaderReaderTest, ReadsTheConformanceWindowInLumaSamples)
{
    struct Format
    {
        const char *name;
        const char *pixelFormat;
        int subWidth;
        int subHeight;
    };
    for (const Format &format : {Format{"4:2:0", "yuv420p", 2, 2}, Format{"4:2:2", "yuv422p10le", 2, 1},
                                 Format{"4:4:4", "yuv444p", 1, 1}, Format{"4:0:0", "gray", 1, 1}}) {
        SCOPED_TRACE(format.name);
        QByteArray sps;
        for (const QByteArray &nal : x265Stream(QStringLiteral("window"), QString::fromLatin1(format.pixelFormat), {}))
            sps = typeOf(nal) == heiffixture::kSps ? nal : sps;
        ASSERT_FALSE(sps.isEmpty());
        const int left = 4 * format.subWidth;
        const int right = 6 * format.subWidth;
        const int top = 8 * format.subHeight;
        const int bottom = 10 * format.subHeight;
        const QByteArray windowed = heiffixture::windowedSps(sps, QSize(256, 192), left, right, top, bottom);
        ASSERT_FALSE(windowed.isEmpty());
        HevcHeaderReader::SequenceSet read;
        uint64_t id = 0;
        ASSERT_TRUE(HevcHeaderReader().readSequenceSet(reinterpret_cast<const uint8_t *>(windowed.constData()),
                                                       size_t(windowed.size()), &id, &read));
        EXPECT_EQ(read.cropLeft, uint64_t(left));
        EXPECT_EQ(read.cropRight, uint64_t(right));
        EXPECT_EQ(read.cropTop, uint64_t(top));
        EXPECT_EQ(read.cropBottom, uint64_t(bottom));
    }
}

// Tiles of their own sizes must leave the last column and row at least one block, as
// libde265 asks.
TEST_F(HevcHeaderReaderTest, RefusesTilesThatLeaveNoLastColumnOrRow)
{
    QTemporaryDir work;
    const QString heic = work.filePath(QStringLiteral("p.heic"));
    ASSERT_EQ(testutil::encodeHeic(pluginstest::gradientImage(64, 64), heic, {}), QString());
    const heiffixture::CodedPicture picture = heiffixture::codedPicture(pluginstest::readFile(heic));
    // 1024 x 768: 16 x 12 blocks of 64 x 64.
    const heiffixture::CodedPicture stated = heiffixture::statedAs(picture, QSize(1024, 768));
    ASSERT_FALSE(stated.configuration.isEmpty());
    const auto bytes = [](const QByteArray &nal) { return reinterpret_cast<const uint8_t *>(nal.constData()); };
    struct Case
    {
        QList<int> widths;
        QList<int> heights;
        bool read;
    };
    for (const Case &c : {Case{{15}, {11}, true}, Case{{16}, {11}, false}, Case{{15}, {12}, false},
                          Case{{3, 12}, {2, 9}, true}, Case{{3, 13}, {2, 9}, false}, Case{{3, 12}, {2, 10}, false}}) {
        const QByteArray configuration = heiffixture::withTileSizes(stated.configuration, c.widths, c.heights);
        ASSERT_FALSE(configuration.isEmpty());
        const QByteArray spsUnit = heiffixture::nalUnitOf(configuration, heiffixture::kSps);
        const QByteArray ppsUnit = heiffixture::nalUnitOf(configuration, heiffixture::kPps);
        std::map<uint64_t, HevcHeaderReader::SequenceSet> sequenceSets;
        HevcHeaderReader::SequenceSet sps;
        HevcHeaderReader::PictureSet pps;
        uint64_t id = 0;
        ASSERT_TRUE(HevcHeaderReader().readSequenceSet(bytes(spsUnit), size_t(spsUnit.size()), &id, &sps));
        sequenceSets[id] = sps;
        EXPECT_EQ(HevcHeaderReader().readPictureSet(bytes(ppsUnit), size_t(ppsUnit.size()), sequenceSets, &id, &pps),
                  c.read)
            << c.widths.size() + 1 << " x " << c.heights.size() + 1 << " tiles, first column " << c.widths[0];
        if (c.read) {
            EXPECT_EQ(pps.columnBounds.back(), 16u);
            EXPECT_EQ(pps.rowBounds.back(), 12u);
        }
    }
}
