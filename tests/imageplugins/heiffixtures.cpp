/*
 * Makes HEIC files and their parts in memory for tests, starting from one small coded picture
 * instead of running an encoder. A file's hvcC and mdat bodies are cut out first; parameter sets
 * and slice headers then pass through a bit reader and writer that change chosen fields and copy
 * the rest; the results go back into the configuration and are packed as boxes. Most functions
 * answer input they can't handle with an empty value, so a chain of calls can be checked at its
 * end. Slices must be built from the final configuration, because its parameter sets decide which
 * header fields exist and how wide they are. The last part decodes a file through libheif.
 */
#include "heiffixtures.h"

#include "hevcheaderreader.h"

#include <QList>

#include <libheif/heif.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace heiffixture {

namespace {

// Big endian. Out of range gives 0, which boxBody and topLevelBox refuse anyway as a size below
// the 8 bytes of a box header.
uint32_t readU32(const QByteArray &data, int at)
{
    if (at < 0 || at + 4 > data.size())
        return 0;
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData()) + at;
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Gives -1 out of range, so that a missing field can be told from a stored zero: nalFields takes a
// length of 0 as an empty unit but stops at -1.
int readU16(const QByteArray &data, int at)
{
    if (at < 0 || at + 2 > data.size())
        return -1;
    return uint8_t(data[at]) << 8 | uint8_t(data[at + 1]);
}

// The body of the first box of that type (a four-character code found in data with a
// plausible size before it); empty when there is none.
QByteArray boxBody(const QByteArray &data, const char *type)
{
    const int at = data.indexOf(type);
    // This covers both a type that isn't found (-1) and one with no room for the four size bytes
    // before it.
    if (at < 4)
        return QByteArray();
    const uint32_t size = readU32(data, at - 4);
    if (size < 8 || at - 4 + qint64(size) > data.size())
        return QByteArray();
    // The size counts the 8 header bytes: a box of size 20 whose type stands at byte 104 starts at
    // 100, and its body is the 12 bytes from 108.
    return data.mid(at + 4, int(size) - 8);
}

// Bits of an RBSP: read most significant first, written likewise.
class BitReader
{
public:
    // Takes bytes already freed of emulation prevention, as rbspOf returns them; positions count
    // bits from the first of these bytes, so they leave out the NAL unit's two-byte header.
    explicit BitReader(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    // On running out of data this returns false and leaves value as it was, though the position
    // has moved to the end. A count of 0 succeeds with the value 0, which ue needs for the code
    // "1".
    bool bits(int count, uint64_t *value)
    {
        uint64_t v = 0;
        for (int i = 0; i < count; ++i) {
            if (m_at >= m_bytes.size() * 8)
                return false;
            v = v << 1 | uint64_t(m_bytes[m_at / 8] >> (7 - m_at % 8) & 1);
            ++m_at;
        }
        *value = v;
        return true;
    }
    // Reads an unsigned Exp-Golomb number: the count of leading zeros tells how many bits follow
    // the first 1. For 00101 that is two zeros, then the rest 01, giving 4 - 1 + 1 = 4. More than
    // 31 leading zeros are refused, which keeps the shift small.
    bool ue(uint64_t *value)
    {
        int zeros = 0;
        uint64_t bit = 0;
        while (bits(1, &bit) && bit == 0)
            if (++zeros > 31)
                return false;
        uint64_t rest = 0;
        // The bit is still 0 here when the data ended within the leading zeros.
        if (bit != 1 || !bits(zeros, &rest))
            return false;
        *value = (uint64_t(1) << zeros) - 1 + rest;
        return true;
    }
    size_t position() const { return m_at; }
    // The position of the RBSP's stop bit: its last bit set.
    size_t stopBit() const
    {
        // Searches backwards because zero bytes may follow the stop bit. When no bit is set the
        // result is 0, and copyToStopBit then copies nothing.
        for (size_t i = m_bytes.size() * 8; i-- > 0;)
            if (m_bytes[i / 8] >> (7 - i % 8) & 1)
                return i;
        return 0;
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_at = 0;
};

class BitWriter
{
public:
    // Writes the low count bits of value, the highest of them first; bits of value above those are
    // dropped without notice.
    void bits(int count, uint64_t value)
    {
        for (int i = count - 1; i >= 0; --i) {
            // Position 0 means the last byte is full or there is none yet. New bytes start as
            // zero, so unwritten bits are already the padding that padded and finished rely on.
            if (m_bit == 0)
                m_bytes.push_back(0);
            m_bytes.back() |= uint8_t((value >> i & 1) << (7 - m_bit));
            m_bit = (m_bit + 1) % 8;
        }
    }
    // The inverse of BitReader::ue. The value 4 has the code 5, binary 101, so length becomes 2
    // and the output is 00 followed by 101.
    void ue(uint64_t value)
    {
        const uint64_t code = value + 1;
        int length = 0;
        while (code >> (length + 1))
            ++length;
        bits(length, 0);
        bits(length + 1, code);
    }
    // Zeros to the byte's end.
    std::vector<uint8_t> padded()
    {
        // The unwritten bits of the last byte are zero already, so resetting the position is all
        // the padding takes; a later write would open a new byte.
        m_bit = 0;
        return m_bytes;
    }
    // The stop bit and zeros to the byte's end.
    std::vector<uint8_t> finished()
    {
        // On a byte boundary the stop bit opens a byte of its own, 0x80.
        bits(1, 1);
        m_bit = 0;
        return m_bytes;
    }

private:
    std::vector<uint8_t> m_bytes;
    int m_bit = 0;
};

// Drops the two-byte NAL unit header and each 3 that follows two zero bytes, so that bit positions
// match the syntax. nalOf is the inverse, given the same two header bytes.
std::vector<uint8_t> rbspOf(const QByteArray &nal)
{
    std::vector<uint8_t> rbsp;
    int zeros = 0;
    for (int i = 2; i < nal.size(); ++i) {
        const uint8_t byte = uint8_t(nal[i]);
        if (zeros >= 2 && byte == 3) {
            zeros = 0;
            continue;
        }
        zeros = byte == 0 ? zeros + 1 : 0;
        rbsp.push_back(byte);
    }
    return rbsp;
}

// Puts the header before the payload and restores emulation prevention: a byte of 0 to 3 after two
// zeros gets a 3 in front of it, so 00 00 01 becomes 00 00 03 01. Edits must therefore be made on
// the RBSP, since a changed byte can alter where these 3s belong.
QByteArray nalOf(const QByteArray &header, const std::vector<uint8_t> &rbsp)
{
    QByteArray nal = header;
    int zeros = 0;
    for (uint8_t byte : rbsp) {
        if (zeros >= 2 && byte <= 3) {
            nal.append(char(3));
            zeros = 0;
        }
        nal.append(char(byte));
        zeros = byte == 0 ? zeros + 1 : 0;
    }
    return nal;
}

// Reads count bits into value, writing them to out when given.
bool copyBits(BitReader &r, BitWriter *out, int count, uint64_t *value)
{
    if (!r.bits(count, value))
        return false;
    if (out)
        out->bits(count, *value);
    return true;
}

// Reads an Exp-Golomb number into value, writing it to out when given.
bool copyUeBits(BitReader &r, BitWriter *out, uint64_t *value)
{
    if (!r.ue(value))
        return false;
    if (out)
        out->ue(*value);
    return true;
}

// Copies the rest of an RBSP up to its stop bit.
void copyToStopBit(BitReader &r, BitWriter &w)
{
    // The stop bit itself stays behind because finished() writes a new one; fields inserted
    // earlier may have moved the end to another place within its byte.
    const size_t stop = r.stopBit();
    uint64_t bit = 0;
    while (r.position() < stop && r.bits(1, &bit))
        w.bits(1, bit);
}

// Copies a picture parameter set from the start of its RBSP up to its tiles_enabled_flag,
// which it leaves unread.
bool copyPpsToTilesFlag(BitReader &r, BitWriter &w)
{
    uint64_t v = 0;
    const auto copy = [&](int count) { return copyBits(r, &w, count, &v); };
    const auto copyUe = [&] { return copyUeBits(r, &w, &v); };
    uint64_t qpDelta = 0;
    // A signed value takes as many bits as an unsigned one.
    if (!copyUe() || !copyUe() || !copy(7) || !copyUe() || !copyUe() || !copyUe() || !copy(2) ||
        !copyBits(r, &w, 1, &qpDelta))
        return false;
    // The quantiser depth is coded only when the flag just read is set. The two chroma offsets and
    // four flags after it bring the reader right up to the tiles flag.
    return (!qpDelta || copyUe()) && copyUe() && copyUe() && copy(4);
}

// Reads an SPS to its picture size, copying what it reads into out when given, with another
// id when one is given.
struct SpsPrefix
{
    // Set only after the picture size has been read, so the other fields mean nothing definite
    // while this is false.
    bool valid = false;
    // The SPS stores the number of sub-layers less one, and this keeps the stored value: 0 stands
    // for a single layer.
    uint64_t subLayers = 0;
    uint64_t chroma = 0;
    uint64_t width = 0;
    uint64_t height = 0;
};
// Leaves r at the conformance window flag. The picture size is read but never written to out, so a
// caller that copies must write a width and height itself before copying on.
SpsPrefix readPrefix(BitReader &r, BitWriter *out, int id = -1)
{
    SpsPrefix prefix;
    auto copy = [&](int count, uint64_t *value) { return copyBits(r, out, count, value); };
    auto copyUe = [&](uint64_t *value) { return copyUeBits(r, out, value); };
    uint64_t v = 0;
    uint64_t subLayers = 0;
    if (!copy(4, &v) || !copy(3, &subLayers) || !copy(1, &v))
        return prefix;
    prefix.subLayers = subLayers;
    // The general profile fields take 88 bits and the level 8, together the 96 bits copied here.
    for (int i = 0; i < 96; i += 32)
        if (!copy(32, &v))
            return prefix;
    // The sub-layer count comes from three bits, so it is at most 7 and stays within these arrays.
    bool profile[8] = {};
    bool level[8] = {};
    for (uint64_t i = 0; i < subLayers; ++i) {
        if (!copy(1, &v))
            return prefix;
        profile[i] = v != 0;
        if (!copy(1, &v))
            return prefix;
        level[i] = v != 0;
    }
    // With any sub-layer present, the flag pairs are filled up to eight: one sub-layer has 2 bits
    // of flags and 2 * 7 = 14 bits of filling.
    if (subLayers > 0 && !copy(int(2 * (8 - subLayers)), &v))
        return prefix;
    for (uint64_t i = 0; i < subLayers; ++i) {
        // A sub-layer's 88 profile bits and 8 level bits are present only when its own flags say
        // so, which is why the flags are kept from the loop before.
        for (int b = 0; profile[i] && b < 88; b += 8)
            if (!copy(8, &v))
                return prefix;
        if (level[i] && !copy(8, &v))
            return prefix;
    }
    // With an id given, the old one is read past without being copied and the new one is written
    // in its place.
    if (id < 0 ? !copyUe(&v) : !r.ue(&v))
        return prefix;
    if (id >= 0 && out)
        out->ue(uint64_t(id));
    if (!copyUe(&prefix.chroma) || (prefix.chroma == 3 && !copy(1, &v)))
        return prefix;
    // These two go through the reader directly rather than copyUe, which leaves the size for the
    // caller to write.
    if (!r.ue(&prefix.width) || !r.ue(&prefix.height))
        return prefix;
    prefix.valid = true;
    return prefix;
}

// Conformance window offsets are counted in chroma samples, so a step is two luma columns in 4:2:0
// and 4:2:2, one otherwise. For rows, in subHeight, only 4:2:0 has a step of two.
int subWidth(uint64_t chroma)
{
    return chroma == 1 || chroma == 2 ? 2 : 1;
}
int subHeight(uint64_t chroma)
{
    return chroma == 1 ? 2 : 1;
}

// An array of hvcC NAL units: offset of each unit's length field, in order.
QList<int> nalFields(const QByteArray &configuration)
{
    // Each offset returned has its two length bytes and its whole unit within the configuration,
    // so callers take the unit without checking again. A damaged configuration yields the units
    // found before the damage.
    QList<int> fields;
    // The fixed fields of an hvcC body take 22 bytes; the number of arrays follows.
    int p = 22;
    if (p >= configuration.size())
        return fields;
    const int arrays = uint8_t(configuration[p++]);
    for (int a = 0; a < arrays; ++a) {
        // Skips the byte with the array's NAL unit type; isType looks at the units themselves
        // instead.
        ++p;
        const int count = readU16(configuration, p);
        p += 2;
        for (int i = 0; i < count; ++i) {
            const int length = readU16(configuration, p);
            if (length < 0 || p + 2 + length > configuration.size())
                return fields;
            fields.append(p);
            p += 2 + length;
        }
    }
    return fields;
}

// The type is the six bits after the first bit of the header: 0x42 shifted right by one is 33, a
// sequence parameter set.
bool isType(const QByteArray &nal, int type)
{
    return !nal.isEmpty() && (uint8_t(nal[0]) >> 1 & 0x3f) == type;
}
bool isSps(const QByteArray &nal)
{
    return isType(nal, kSps);
}

void putU16(QByteArray &out, int value)
{
    out.append(char(value >> 8)).append(char(value));
}
void putU32(QByteArray &out, uint32_t value)
{
    out.append(char(value >> 24)).append(char(value >> 16)).append(char(value >> 8)).append(char(value));
}

// The size field includes the 8 bytes of size and type, so a 12-byte body gives 20. The type must
// have at least four characters, as four are copied.
QByteArray box(const char *type, const QByteArray &body)
{
    QByteArray out;
    putU32(out, uint32_t(body.size() + 8));
    return out.append(type, 4).append(body);
}
// The version goes into the top byte and the flags into the 24 bits below, so flags must not
// exceed 24 bits.
QByteArray fullBox(const char *type, int version, int flags, const QByteArray &body)
{
    QByteArray head;
    putU32(head, uint32_t(version) << 24 | uint32_t(flags));
    return box(type, head + body);
}

QByteArray ispe(QSize size)
{
    QByteArray body;
    putU32(body, uint32_t(size.width()));
    putU32(body, uint32_t(size.height()));
    return fullBox("ispe", 0, 0, body);
}

void putU64(QByteArray &out, quint64 value)
{
    putU32(out, uint32_t(value >> 32));
    putU32(out, uint32_t(value));
}

// Takes the first box of each kind and the whole mdat body as the picture's data, so it suits a
// file that holds a single coded picture. The result is either complete or a default CodedPicture.
CodedPicture codedPictureOf(const QByteArray &file, const char *configurationType)
{
    CodedPicture picture;
    picture.configuration = boxBody(file, configurationType);
    const QByteArray extent = boxBody(file, "ispe");
    picture.data = boxBody(file, "mdat");
    // The ispe body starts with four bytes of version and flags; width and height follow at 4 and
    // 8.
    if (extent.size() >= 12)
        picture.size = QSize(int(readU32(extent, 4)), int(readU32(extent, 8)));
    if (picture.configuration.isEmpty() || picture.data.isEmpty() || !picture.size.isValid())
        return CodedPicture();
    return picture;
}

// Reads the fields of an SPS after its picture size up to its long-term flag, which is left
// unread, copying what it reads into out when given, and the fields slice headers are
// written with into fields. Sets predicted from other sets are not read.
bool readToLongTermFlag(BitReader &r, BitWriter *out, const SpsPrefix &prefix, SliceFields *fields,
                        bool fullBuffer = false)
{
    // The prefix must come from readPrefix on the same reader, which has then just passed the
    // picture size; when copying, the caller must already have written the size to out.
    auto copy = [&](int count, uint64_t *value) { return copyBits(r, out, count, value); };
    auto copyUe = [&](uint64_t *value) { return copyUeBits(r, out, value); };
    uint64_t v = 0;
    uint64_t flag = 0;
    if (!copy(1, &flag))
        return false;
    // The four offsets of the conformance window, present only when its flag is set.
    for (int i = 0; flag && i < 4; ++i)
        if (!copyUe(&v))
            return false;
    uint64_t pocBits = 0;
    if (!copyUe(&v) || !copyUe(&v) || !copyUe(&pocBits) || !copy(1, &flag))
        return false;
    // With the flag set there is one entry for each sub-layer, otherwise a single one: for
    // subLayers 2 the loop runs from 0 or from 2, up to and including 2.
    for (uint64_t i = flag ? 0 : prefix.subLayers; i <= prefix.subLayers; ++i) {
        // The decoded picture buffer, written as 16 pictures when asked.
        if (!r.ue(&v))
            return false;
        // The field holds the number of pictures less one, hence 15 for 16.
        if (out)
            out->ue(fullBuffer ? 15 : v);
        if (!copyUe(&v) || !copyUe(&v))
            return false;
    }
    uint64_t minCb = 0;
    uint64_t cbRange = 0;
    if (!copyUe(&minCb) || !copyUe(&cbRange))
        return false;
    for (int i = 0; i < 4; ++i)
        if (!copyUe(&v))
            return false;
    if (!copy(1, &flag))
        return false;
    if (flag) {
        if (!copy(1, &flag))
            return false;
        for (int sizeId = 0; flag && sizeId < 4; ++sizeId) {
            // The largest size has lists for matrix 0 and 3 only, hence the step of 3.
            for (int matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
                uint64_t explicitList = 0;
                if (!copy(1, &explicitList))
                    return false;
                // A signed value takes as many bits as an unsigned one.
                const int values = !explicitList ? 1 : (sizeId == 0 ? 16 : 64) + (sizeId > 1 ? 1 : 0);
                // A list that isn't explicit holds one reference number. An explicit one has 16
                // values for the smallest size and 64 for the others, with a separate DC value in
                // front from sizeId 2 on, which makes 65.
                for (int i = 0; i < values; ++i)
                    if (!copyUe(&v))
                        return false;
            }
        }
    }
    if (!copy(2, &v) || !copy(1, &flag))
        return false;
    // The PCM fields: two four-bit sample depths read as one byte, two block sizes and a filter
    // flag.
    if (flag && (!copy(8, &v) || !copyUe(&v) || !copyUe(&v) || !copy(1, &v)))
        return false;
    uint64_t sets = 0;
    if (!copyUe(&sets))
        return false;
    for (uint64_t i = 0; i < sets; ++i) {
        uint64_t predicted = 0;
        // The first set has no set before it to be predicted from, so it carries no prediction
        // flag.
        if (i > 0 && !copy(1, &predicted))
            return false;
        uint64_t negatives = 0;
        uint64_t positives = 0;
        // Reading a predicted set would need the contents of an earlier one, which aren't kept
        // here, so the whole read fails instead of losing its place.
        if (predicted || !copyUe(&negatives) || !copyUe(&positives))
            return false;
        for (uint64_t k = 0; k < negatives + positives; ++k)
            if (!copyUe(&v) || !copy(1, &v))
                return false;
    }
    // The coding tree block's side comes from two logarithms: a minCb of 0 and a cbRange of 3 give
    // 1 << 6 = 64.
    const uint64_t ctb = uint64_t(1) << (minCb + 3 + cbRange);
    fields->pocBits = int(pocBits + 4);
    fields->shortTermSets = int(sets);
    // Blocks cut by the right or bottom edge count as whole ones: a 130 x 64 picture with blocks
    // of 64 has 3 * 1. The size is the one that was read, not one a caller writes in its place.
    fields->ctbs = int(((prefix.width + ctb - 1) / ctb) * ((prefix.height + ctb - 1) / ctb));
    return true;
}

// The fields after the long-term flag that a slice header depends on.
bool readLongTermAndMvp(BitReader &r, int pocBits, SliceFields *fields)
{
    uint64_t flag = 0;
    uint64_t v = 0;
    if (!r.bits(1, &flag))
        return false;
    fields->longTerm = flag != 0;
    uint64_t inSps = 0;
    if (flag && !r.ue(&inSps))
        return false;
    // Each listed picture is an order count of pocBits bits and one flag. The values aren't
    // needed, but have to be passed to reach the motion vector flag.
    for (uint64_t i = 0; i < inSps; ++i)
        if (!r.bits(pocBits, &v) || !r.bits(1, &v))
            return false;
    fields->longTermInSps = int(inSps);
    if (!r.bits(1, &flag))
        return false;
    fields->temporalMvp = flag != 0;
    return true;
}

// The width in bits of a slice segment address: 5 blocks need 3 bits, and a picture of one block
// needs none.
int ceilLog2(int value)
{
    int bits = 0;
    while ((1 << bits) < value)
        ++bits;
    return bits;
}

// The pointer leads into nal's own buffer, so nal must outlive its use and stay unchanged.
const uint8_t *bytesOf(const QByteArray &nal)
{
    return reinterpret_cast<const uint8_t *>(nal.constData());
}

// The sequence and picture parameter sets of a configuration, as the header reader reads
// them, with the maps by id that it reads slice segments with.
struct ParameterSets
{
    HevcHeaderReader::SequenceSet sps;
    HevcHeaderReader::PictureSet pps;
    uint64_t ppsId = 0;
    // Keyed by the id each set declares, since a slice names its PPS and the PPS its SPS by id;
    // the entries are copies of sps and pps above.
    std::map<uint64_t, HevcHeaderReader::SequenceSet> sequenceSets;
    std::map<uint64_t, HevcHeaderReader::PictureSet> pictureSets;
};

bool parameterSetsOf(const QByteArray &configuration, ParameterSets *out)
{
    const QByteArray spsUnit = nalUnitOf(configuration, kSps);
    const QByteArray ppsUnit = nalUnitOf(configuration, kPps);
    const HevcHeaderReader reader;
    uint64_t spsId = 0;
    if (!reader.readSequenceSet(bytesOf(spsUnit), size_t(spsUnit.size()), &spsId, &out->sps))
        return false;
    // Must come before the PPS is read, as readPictureSet is handed this map.
    out->sequenceSets.emplace(spsId, out->sps);
    if (!reader.readPictureSet(bytesOf(ppsUnit), size_t(ppsUnit.size()), out->sequenceSets, &out->ppsId, &out->pps))
        return false;
    out->pictureSets.emplace(out->ppsId, out->pps);
    return true;
}

// The slice segment's header as the header reader reads it with those sets, and its fields;
// false unless it is read.
bool tracedSegment(const ParameterSets &sets, const QByteArray &slice, HevcHeaderReader::SliceSegment *segment,
                   std::vector<HevcHeaderReader::Field> *fields)
{
    // The reader is built around the caller's vector, where it records the name and bit position
    // of each header field as it parses; laterSlice and withoutEntryPoints find their cutting
    // points there.
    const HevcHeaderReader tracing(fields);
    return tracing.readSliceSegment(bytesOf(slice), size_t(slice.size()), sets.sequenceSets, sets.pictureSets,
                                    nullptr, segment) == HevcHeaderReader::SliceResult::Read;
}

} // namespace

CodedPicture codedPicture(const QByteArray &heic)
{
    return codedPictureOf(heic, "hvcC");
}

CodedPicture codedAv1Picture(const QByteArray &avif)
{
    return codedPictureOf(avif, "av1C");
}

QByteArray nalUnitOf(const QByteArray &configuration, int type)
{
    for (int field : nalFields(configuration)) {
        const QByteArray nal = configuration.mid(field + 2, readU16(configuration, field));
        if (isType(nal, type))
            return nal;
    }
    return QByteArray();
}

// The hvcC body with its first NAL unit of that type replaced by nal.
static QByteArray withUnit(const QByteArray &configuration, int type, const QByteArray &nal)
{
    // Replaces the length field and the unit and leaves the array around them alone, so nal has to
    // be of the same type. The length field has 16 bits. The result is empty when no unit of that
    // type exists.
    for (int field : nalFields(configuration)) {
        const int length = readU16(configuration, field);
        if (!isType(configuration.mid(field + 2, length), type))
            continue;
        QByteArray out = configuration.left(field);
        putU16(out, int(nal.size()));
        return out + nal + configuration.mid(field + 2 + length);
    }
    return QByteArray();
}

QByteArray withSps(const QByteArray &configuration, const QByteArray &sps)
{
    return withUnit(configuration, kSps, sps);
}

QByteArray withDependentSlices(const QByteArray &configuration)
{
    const QByteArray pps = nalUnitOf(configuration, kPps);
    if (pps.isEmpty())
        return QByteArray();
    BitReader r(rbspOf(pps));
    BitWriter w;
    uint64_t ppsId = 0;
    uint64_t spsId = 0;
    uint64_t dependent = 0;
    // A PPS that has the flag already is refused, so a result always differs from its input.
    // Unlike with tiles, no further fields depend on this flag, and the rest is copied as it
    // stands.
    if (!r.ue(&ppsId) || !r.ue(&spsId) || !r.bits(1, &dependent) || dependent != 0)
        return QByteArray();
    w.ue(ppsId);
    w.ue(spsId);
    w.bits(1, 1);
    copyToStopBit(r, w);
    return withUnit(configuration, kPps, nalOf(pps.left(2), w.finished()));
}

static QByteArray withTileLayout(const QByteArray &configuration, int columns, int rows, const QList<int> &widths,
                                 const QList<int> &heights);

QByteArray withTiles(const QByteArray &configuration, int columns, int rows)
{
    return withTileLayout(configuration, columns, rows, {}, {});
}

// The last column and row take what is left of the picture and aren't listed: two widths make
// three columns. An empty list means a single column or row.
QByteArray withTileSizes(const QByteArray &configuration, const QList<int> &widths, const QList<int> &heights)
{
    return withTileLayout(configuration, int(widths.size()) + 1, int(heights.size()) + 1, widths, heights);
}

static QByteArray withTileLayout(const QByteArray &configuration, int columns, int rows, const QList<int> &widths,
                                 const QList<int> &heights)
{
    const QByteArray pps = nalUnitOf(configuration, kPps);
    if (pps.isEmpty())
        return QByteArray();
    BitReader r(rbspOf(pps));
    BitWriter w;
    const auto copy = [&](int count) {
        uint64_t value = 0;
        return copyBits(r, &w, count, &value);
    };
    if (!copyPpsToTilesFlag(r, w))
        return QByteArray();
    uint64_t tiles = 0;
    // A PPS with tiles on already has layout fields after the next flag, which this would have to
    // replace rather than insert.
    if (!r.bits(1, &tiles) || tiles != 0)
        return QByteArray();
    w.bits(1, 1);
    if (!copy(1)) // entropy coding sync
        return QByteArray();
    w.ue(uint64_t(columns - 1));
    w.ue(uint64_t(rows - 1));
    const bool even = widths.isEmpty() && heights.isEmpty();
    // This flag asks for even spacing, and then no sizes are written. Otherwise there must be
    // columns - 1 widths and rows - 1 heights, which withTileSizes ensures by deriving the counts
    // from the lists.
    w.bits(1, even ? 1 : 0);
    for (int i = 0; !even && i + 1 < columns; ++i)
        w.ue(uint64_t(widths[i] - 1));
    for (int i = 0; !even && i + 1 < rows; ++i)
        w.ue(uint64_t(heights[i] - 1));
    w.bits(1, 1); // filtered across tiles
    copyToStopBit(r, w);
    return withUnit(configuration, kPps, nalOf(pps.left(2), w.finished()));
}

QByteArray withWavefront(const QByteArray &configuration, bool on)
{
    const QByteArray pps = nalUnitOf(configuration, kPps);
    if (pps.isEmpty())
        return QByteArray();
    BitReader r(rbspOf(pps));
    BitWriter w;
    uint64_t v = 0;
    // The tiles flag is copied, the wavefront flag after it replaced.
    if (!copyPpsToTilesFlag(r, w) || !copyBits(r, &w, 1, &v) || !r.bits(1, &v))
        return QByteArray();
    // One bit replaces one bit, so the fields after it keep their positions, and it works
    // whichever state the flag was in.
    w.bits(1, on ? 1 : 0);
    copyToStopBit(r, w);
    return withUnit(configuration, kPps, nalOf(pps.left(2), w.finished()));
}

CodedPicture statedAs(const CodedPicture &picture, QSize size)
{
    CodedPicture stated = picture;
    // Only the parameter set and the stated size change; the coded data still holds the blocks of
    // the original picture.
    stated.configuration =
        withSps(picture.configuration, resizedSps(nalUnitOf(picture.configuration, kSps), size, size));
    stated.size = size;
    return stated.configuration.isEmpty() ? CodedPicture() : stated;
}

QByteArray zeroSegment(const QByteArray &configuration, const ZeroSegment &segment)
{
    // Writes a header field by field under the conditions the parameter sets impose. A field
    // written when they don't call for it, or left out when they do, would shift everything after
    // it.
    ParameterSets sets;
    if (!parameterSetsOf(configuration, &sets))
        return QByteArray();
    const HevcHeaderReader::SequenceSet &sps = sets.sps;
    const HevcHeaderReader::PictureSet &pps = sets.pps;
    const uint64_t ppsId = sets.ppsId;
    BitWriter w;
    // Signed Exp-Golomb: positive values take the odd codes and the others the even ones, so 0, 1,
    // -1, 2 become 0, 1, 2, 3.
    const auto se = [&](int64_t value) { w.ue(value > 0 ? uint64_t(2 * value - 1) : uint64_t(-2 * value)); };
    w.bits(1, segment.first ? 1 : 0);
    if (segment.type >= 16 && segment.type <= 23)
        w.bits(1, 0); // no_output_of_prior_pics_flag
    w.ue(ppsId);
    // The first segment starts at block 0 and so has neither a dependent flag nor an address.
    if (!segment.first) {
        if (pps.dependentSlices)
            w.bits(1, segment.dependent ? 1 : 0);
        else if (segment.dependent)
            return QByteArray();
        // The address is as wide as the picture's block count requires: 12 blocks give 4 bits.
        // Resizing the SPS changes this width, so the configuration must have its final size
        // before segments are made.
        w.bits(ceilLog2(int(sps.ctbs)), uint64_t(segment.address));
    }
    // A dependent segment takes these fields from the slice segment before it, so its header goes
    // straight on to the entry points.
    if (!segment.dependent) {
        w.bits(int(pps.extraBits), 0);
        w.ue(2); // I slice
        if (pps.outputFlag)
            w.bits(1, 1);
        if (sps.separatePlanes)
            w.bits(2, 0);
        // The IDR types 19 and 20 carry no picture order count or reference pictures.
        if (segment.type != 19 && segment.type != 20) {
            w.bits(int(sps.pocBits), 0);
            w.bits(1, 0); // the set is in the header
            // Written only if the SPS has sets of its own, because the set in the header then
            // follows others and could be predicted from them.
            if (!sps.referenceSets.empty())
                w.bits(1, 0); // not predicted
            // No pictures before and none after: an empty reference set.
            w.ue(0);
            w.ue(0);
            if (sps.longTermPresent) {
                if (sps.longTermInSps > 0)
                    w.ue(0);
                w.ue(0);
            }
            if (sps.temporalMvp)
                w.bits(1, 0);
        }
        // Sample adaptive offsets on, as x265 writes them.
        if (sps.sampleAdaptiveOffset) {
            w.bits(1, 1);
            if (sps.chroma != 0 && !sps.separatePlanes)
                w.bits(1, 1);
        }
        // The segment's qp is absolute while the header holds the difference from the PPS: 30
        // against an initQp of 26 is 4, written as the code number 7.
        se(segment.qp - pps.initQp);
        if (pps.sliceChromaQpOffsets) {
            w.ue(0);
            w.ue(0);
        }
        if (pps.chromaQpOffsetList)
            w.bits(1, 0);
        if (pps.deblockingOverride)
            w.bits(1, 0);
        // The override flag is either absent or written as 0, so the PPS alone decides about
        // deblocking, and the condition can test its setting directly.
        if (pps.loopFilterAcrossSlices && (sps.sampleAdaptiveOffset || !pps.deblockingDisabled))
            w.bits(1, 0);
    }
    if (pps.tiles || pps.wavefront) {
        w.ue(uint64_t(segment.entryPoints));
        if (segment.entryPoints > 0) {
            // Each substream two zero bytes and the emulation-prevention byte after them: three
            // bytes of the NAL unit.
            w.ue(1);
            // Offsets are two bits wide, the 1 above being the width less one, and hold the byte
            // count less one: 2 stands for 3 bytes.
            for (int i = 0; i < segment.entryPoints; ++i)
                w.bits(2, 2);
        }
    } else if (segment.entryPoints > 0) {
        // Entry points need tiles or wavefront in the PPS; without them the header has no field to
        // put them in.
        return QByteArray();
    }
    if (pps.headerExtension)
        w.ue(0);
    // The alignment bit also keeps the header's last byte from being zero, so nalOf starts
    // counting zeros at the data and its 3s fall between the substreams, as the offsets assume.
    w.bits(1, 1);
    std::vector<uint8_t> rbsp = w.padded();
    // One substream more than there are entry points. With one entry point, four zeros become 00
    // 00 03 00 00 in the NAL unit.
    rbsp.insert(rbsp.end(), size_t(2 * (segment.entryPoints + 1)), uint8_t(0));
    QByteArray header(2, 0);
    header[0] = char(segment.type << 1);
    header[1] = char(1); // nuh_temporal_id_plus1
    return nalOf(header, rbsp);
}

QByteArray withoutEntryPoints(const QByteArray &configuration, const QByteArray &slice)
{
    ParameterSets sets;
    std::vector<HevcHeaderReader::Field> fields;
    HevcHeaderReader::SliceSegment segment;
    // A header extension would stand after the entry points and be lost when the header is cut
    // there, so such a PPS is refused, as is a slice with no entry points to remove.
    if (!parameterSetsOf(configuration, &sets) || sets.pps.headerExtension ||
        !tracedSegment(sets, slice, &segment, &fields) || segment.entryPoints == 0)
        return QByteArray();
    size_t at = 0;
    for (const HevcHeaderReader::Field &field : fields) {
        // Field positions count from the start of the NAL unit, its 16 header bits included: bit
        // 40 there is bit 24 of the RBSP.
        if (field.name == "num_entry_point_offsets")
            at = field.bit - 16; // in the RBSP
    }
    BitReader r(rbspOf(slice));
    BitWriter w;
    uint64_t bit = 0;
    for (size_t i = 0; i < at && r.bits(1, &bit); ++i)
        w.bits(1, bit);
    // A count of zero needs neither an offset width nor offsets, so the alignment bit follows at
    // once.
    w.ue(0);
    w.bits(1, 1);
    std::vector<uint8_t> rbsp = w.padded();
    const std::vector<uint8_t> original = rbspOf(slice);
    // The data bytes are taken over whole from dataByte on, which indexes the RBSP. They stay byte
    // aligned because padded() ended the new header on a byte boundary.
    rbsp.insert(rbsp.end(), original.begin() + qsizetype(segment.dataByte), original.end());
    return nalOf(slice.left(2), rbsp);
}

CodedPicture zeroSegmentsPicture(const QByteArray &configuration, QSize size,
                                 const QList<ZeroSegment> &segments)
{
    CodedPicture picture;
    picture.configuration = withSps(configuration, resizedSps(nalUnitOf(configuration, kSps), size, size));
    picture.size = size;
    if (picture.configuration.isEmpty())
        return CodedPicture();
    for (const ZeroSegment &segment : segments) {
        // Built from the resized configuration, not the one passed in, so that address widths and
        // block counts match the new size.
        const QByteArray nal = zeroSegment(picture.configuration, segment);
        if (nal.isEmpty())
            return CodedPicture();
        picture.data += lengthPrefixed(nal);
    }
    return picture;
}

QByteArray zeroSegmentsFile(const QByteArray &configuration, QSize size, const QList<ZeroSegment> &segments)
{
    const CodedPicture picture = zeroSegmentsPicture(configuration, size, segments);
    // Empty both when a segment couldn't be made and when the list of segments is empty.
    if (picture.data.isEmpty())
        return QByteArray();
    File file;
    file.properties = {hvcCProperty(picture.configuration), ispeProperty(size)};
    // Property numbers count from 1 in the order of file.properties: 1 is the hvcC and 2 the ispe.
    file.items = {{1, "hvc1", {1, 2}, picture.data, false, {}}};
    return heicFile(file);
}

QByteArray resizedSps(const QByteArray &sps, QSize coded, QSize shown)
{
    // Cuts from the right and bottom only: coded 128 x 64 and shown 100 x 60 give a window of 0,
    // 28, 0, 4.
    return windowedSps(sps, coded, 0, coded.width() - shown.width(), 0, coded.height() - shown.height());
}

QByteArray withSliceHeaderBits(const QByteArray &configuration, bool outputFlag, int extraBits)
{
    const QByteArray pps = nalUnitOf(configuration, kPps);
    if (pps.isEmpty())
        return QByteArray();
    BitReader r(rbspOf(pps));
    BitWriter w;
    uint64_t ppsId = 0;
    uint64_t spsId = 0;
    uint64_t v = 0;
    if (!r.ue(&ppsId) || !r.ue(&spsId) || !r.bits(1, &v))
        return QByteArray();
    w.ue(ppsId);
    w.ue(spsId);
    w.bits(1, v);
    // Passes the old output flag and the old three-bit count together, then writes both anew;
    // extraBits must be 0 to 7 to fit.
    if (!r.bits(4, &v))
        return QByteArray();
    w.bits(1, outputFlag ? 1 : 0);
    w.bits(3, uint64_t(extraBits));
    copyToStopBit(r, w);
    return withUnit(configuration, kPps, nalOf(pps.left(2), w.finished()));
}

namespace {

// The sequence parameter set restated for pictures coded at that size, with a conformance
// window of left, right, top and bottom samples or none, and with that id when it is not
// negative.
QByteArray restatedSps(const QByteArray &sps, QSize coded, const int *window, int id)
{
    if (!isSps(sps))
        return QByteArray();
    BitReader r(rbspOf(sps));
    BitWriter w;
    const SpsPrefix prefix = readPrefix(r, &w, id);
    uint64_t present = 0;
    if (!prefix.valid || !r.bits(1, &present))
        return QByteArray();
    uint64_t offset = 0;
    // Reads past the old window's offsets, which the new window replaces instead of adding to.
    for (int i = 0; present && i < 4; ++i)
        if (!r.ue(&offset))
            return QByteArray();
    w.ue(uint64_t(coded.width()));
    w.ue(uint64_t(coded.height()));
    w.bits(1, window ? 1 : 0);
    if (window) {
        const int sw = subWidth(prefix.chroma);
        const int sh = subHeight(prefix.chroma);
        // Samples become chroma units, rounding down: in 4:2:0 a right edge of 28 is written as
        // 14, while 5 becomes 2 and cuts only 4 samples.
        for (int i = 0; i < 4; ++i)
            w.ue(uint64_t(window[i] / (i < 2 ? sw : sh)));
    }
    // The rest as it stands, up to the stop bit.
    copyToStopBit(r, w);
    return nalOf(sps.left(2), w.finished());
}

} // namespace

QByteArray windowedSps(const QByteArray &sps, QSize coded, int left, int right, int top, int bottom, int id)
{
    // The order in which restatedSps writes the offsets; it takes the first two as horizontal.
    const int window[] = {left, right, top, bottom};
    return restatedSps(sps, coded, window, id);
}

QByteArray unwindowedSps(const QByteArray &sps, QSize coded)
{
    return restatedSps(sps, coded, nullptr, -1);
}

QByteArray withLevel(const QByteArray &configuration, int levelIdc)
{
    // general_level_idc follows 88 bits of profile fields: in the hvcC body at byte 12, in
    // a video parameter set's RBSP after 32 bits of its own, in a sequence parameter set's
    // after 8.
    const auto restated = [&](const QByteArray &nal, int at) {
        // The byte is changed in the RBSP and the unit then wrapped again, since the new level can
        // change where emulation prevention is needed. The offset given doesn't count the two
        // header bytes.
        std::vector<uint8_t> rbsp = rbspOf(nal);
        if (nal.isEmpty() || rbsp.size() <= size_t(at))
            return QByteArray();
        rbsp[size_t(at)] = uint8_t(levelIdc);
        return nalOf(nal.left(2), rbsp);
    };
    constexpr int kVps = 32;
    const QByteArray vps = restated(nalUnitOf(configuration, kVps), 4 + 11);
    const QByteArray sps = restated(nalUnitOf(configuration, kSps), 1 + 11);
    if (configuration.size() <= 12 || vps.isEmpty() || sps.isEmpty())
        return QByteArray();
    QByteArray out = withUnit(withSps(configuration, sps), kVps, vps);
    // Byte 12 lies before the arrays, so replacing units of other lengths doesn't move it.
    if (!out.isEmpty())
        out[12] = char(levelIdc);
    return out;
}

QByteArray laterSlice(const QByteArray &configuration, const QByteArray &slice, int address)
{
    ParameterSets sets;
    std::vector<HevcHeaderReader::Field> fields;
    HevcHeaderReader::SliceSegment segment;
    // The slice must be its picture's first segment, which has no address yet, and the new address
    // must name a block within the picture other than block 0.
    if (!parameterSetsOf(configuration, &sets) || !tracedSegment(sets, slice, &segment, &fields) ||
        !segment.first || address <= 0 || uint64_t(address) >= sets.sps.ctbs)
        return QByteArray();
    // The fields after the picture parameter set's id stay; the header ends at the
    // alignment bit before the data.
    size_t rest = 0;
    // Stops one short because the end of the PPS id is found as the start of the field after it.
    for (size_t i = 0; i + 1 < fields.size(); ++i) {
        if (fields[i].name == "slice_pic_parameter_set_id")
            rest = fields[i + 1].bit - 16;
    }
    const std::vector<uint8_t> original = rbspOf(slice);
    // Walks back from the data over the padding zeros to the alignment bit. With data at byte 6
    // and 0xA0 before it, end goes from 48 to 43.
    size_t end = segment.dataByte * 8;
    while (end > rest && !(original[(end - 1) / 8] >> (7 - (end - 1) % 8) & 1))
        --end;
    if (rest == 0 || end <= rest)
        return QByteArray();
    // Now the position of the alignment bit itself, 42 in that case, so that it isn't copied;
    // finished() writes a new one.
    --end;
    BitReader r(original);
    BitWriter w;
    uint64_t bit = 0;
    if (!r.bits(1, &bit) || bit != 1)
        return QByteArray();
    w.bits(1, 0);
    // From after the first-segment flag through the PPS id, which takes in the prior-output flag
    // where the slice type has one.
    while (r.position() < rest && r.bits(1, &bit))
        w.bits(1, bit);
    // The dependent flag stands before the address and is 0, because the segment keeps a full
    // header of its own.
    if (sets.pps.dependentSlices)
        w.bits(1, 0);
    w.bits(ceilLog2(int(sets.sps.ctbs)), uint64_t(address));
    while (r.position() < end && r.bits(1, &bit))
        w.bits(1, bit);
    std::vector<uint8_t> rbsp = w.finished();
    rbsp.insert(rbsp.end(), original.begin() + qsizetype(segment.dataByte), original.end());
    return nalOf(slice.left(2), rbsp);
}

SpsSize readSps(const QByteArray &sps)
{
    SpsSize size;
    if (!isSps(sps))
        return size;
    BitReader r(rbspOf(sps));
    const SpsPrefix prefix = readPrefix(r, nullptr);
    uint64_t window = 0;
    if (!prefix.valid || !r.bits(1, &window))
        return size;
    // Without a window these stay zero and the shown size equals the coded one.
    uint64_t offsets[4] = {};
    for (int i = 0; window && i < 4; ++i)
        if (!r.ue(&offsets[i]))
            return size;
    const int sw = subWidth(prefix.chroma);
    const int sh = subHeight(prefix.chroma);
    size.valid = true;
    size.coded = QSize(int(prefix.width), int(prefix.height));
    // Offsets are in chroma units: a width of 128 in 4:2:0 with offsets 0 and 14 is shown as 128 -
    // 2 * 14 = 100.
    size.shown = QSize(int(prefix.width - sw * (offsets[0] + offsets[1])),
                       int(prefix.height - sh * (offsets[2] + offsets[3])));
    return size;
}

QByteArray heicFile(const Layout &layout)
{
    const CodedPicture &picture = layout.picture;
    const bool grid = layout.columns > 0 && layout.rows > 0;
    // Alpha is made for a single picture only; with a grid the alpha configuration is ignored.
    const bool alpha = !layout.alphaConfiguration.isEmpty() && !grid;

    // Properties: 1 hvcC, 2 ispe of the picture, 3 ispe of the grid, 4 alpha's hvcC, 5 auxC.
    File file;
    const QSize gridSize(picture.size.width() * layout.columns, picture.size.height() * layout.rows);
    file.properties = {hvcCProperty(picture.configuration), ispeProperty(picture.size),
                       ispeProperty(grid ? gridSize : picture.size),
                       hvcCProperty(alpha ? layout.alphaConfiguration : picture.configuration),
                       alphaProperty()};
    if (grid) {
        file.items.append({1, "grid", {3}, gridDescriptor(layout.rows, layout.columns, gridSize), true, {}});
        Reference inputs{"dimg", 1, {}};
        // The order of the references is the order of the tiles, row by row. Each tile repeats the
        // same coded data, stored again for each item.
        for (int t = 0; t < layout.columns * layout.rows; ++t) {
            file.items.append({uint32_t(2 + t), "hvc1", {1, 2}, picture.data, false, {}});
            inputs.to.append(uint32_t(2 + t));
        }
        file.references.append(inputs);
    } else {
        file.items.append({1, "hvc1", {1, 2}, picture.data, false, {}});
        if (alpha) {
            // The alpha item carries the picture's own coded data, described by the alpha
            // configuration, and is tied to item 1 by the auxl reference.
            file.items.append({2, "hvc1", {4, 2, 5}, picture.data, false, {}});
            file.references.append({"auxl", 2, {1}});
        }
    }
    return heicFile(file);
}

// The length takes four bytes, the form nalUnits takes apart again.
QByteArray lengthPrefixed(const QByteArray &nal)
{
    QByteArray out;
    putU32(out, uint32_t(nal.size()));
    return out + nal;
}

QByteArray codedAs(const CodedPicture &picture, QSize coded)
{
    // The conformance window cuts the new coded size back to the picture's size, so the picture is
    // shown as large as before.
    const QByteArray sps = resizedSps(nalUnitOf(picture.configuration, kSps), coded, picture.size);
    return sps.isEmpty() ? QByteArray() : withSps(picture.configuration, sps);
}

QByteArray withParameterSets(const CodedPicture &picture, const QByteArray &configuration)
{
    return lengthPrefixed(nalUnitOf(configuration, kSps)) + lengthPrefixed(nalUnitOf(configuration, kPps)) +
           picture.data;
}

QList<QByteArray> nalUnits(const QByteArray &data)
{
    QList<QByteArray> nals;
    for (int p = 0; p + 4 <= data.size();) {
        const int length = int(readU32(data, p));
        // A length of 2^31 or more turns negative in the cast above. Either way the walk ends, and
        // the units before the bad length are returned.
        if (length < 0 || length > data.size() - p - 4)
            break;
        nals.append(data.mid(p + 4, length));
        p += 4 + length;
    }
    return nals;
}

QByteArray withArray(const QByteArray &configuration, const QList<QByteArray> &nals)
{
    if (configuration.size() <= 22 || nals.isEmpty())
        return QByteArray();
    QByteArray out = configuration;
    // Byte 22 holds the number of arrays in a single byte, and the new array goes after the
    // existing ones.
    out[22] = char(uint8_t(out[22]) + 1);
    // The array's type is read from the first unit's header, so the units should share one type;
    // nothing checks the others.
    out.append(char(uint8_t(nals.first().isEmpty() ? 0 : nals.first()[0]) >> 1 & 0x3f));
    putU16(out, int(nals.size()));
    for (const QByteArray &nal : nals) {
        putU16(out, int(nal.size()));
        out += nal;
    }
    return out;
}

QByteArray topLevelBox(const QByteArray &data, const char *type)
{
    for (int at = 0; at + 8 <= data.size();) {
        const int size = int(readU32(data, at));
        // Moves from box to box by size, so unlike boxBody it can't match four characters inside
        // some box's content. The special sizes 0 and 1 end the walk too.
        if (size < 8 || size > data.size() - at)
            break;
        if (data.mid(at + 4, 4) == QByteArray(type, 4))
            return data.mid(at, size);
        at += size;
    }
    return QByteArray();
}

QByteArray hvcCProperty(const QByteArray &configuration)
{
    return box("hvcC", configuration);
}

QByteArray av1CProperty(const QByteArray &configuration)
{
    return box("av1C", configuration);
}

QByteArray ispeProperty(QSize size)
{
    return ispe(size);
}

QByteArray alphaProperty()
{
    // The 27 bytes are the 26 characters of the name and the zero that ends it.
    return fullBox("auxC", 0, 0, QByteArray("urn:mpeg:hevc:2015:auxid:1", 27));
}

QByteArray depthProperty()
{
    return fullBox("auxC", 0, 0, QByteArray("urn:mpeg:hevc:2015:auxid:2", 27));
}

QByteArray clapProperty(QSize aperture, QPoint offset)
{
    QByteArray body;
    // Each value is a fraction with the denominator 1. A negative offset is stored in two's
    // complement.
    for (int value : {aperture.width(), 1, aperture.height(), 1, offset.x(), 1, offset.y(), 1})
        putU32(body, uint32_t(value));
    return box("clap", body);
}

QByteArray irotProperty(int quarterTurns)
{
    // Two bits hold the turn, so 5 quarter turns are written as 1.
    return box("irot", QByteArray(1, char(quarterTurns & 3)));
}

QByteArray imirProperty(int axis)
{
    return box("imir", QByteArray(1, char(axis & 1)));
}

QByteArray plainBox(const char *type, const QByteArray &body)
{
    return box(type, body);
}

QByteArray gridDescriptor(int rows, int columns, QSize canvas)
{
    const bool wide = canvas.width() > 0xffff || canvas.height() > 0xffff;
    QByteArray descriptor;
    // Rows and columns are stored less one in a byte each, so each may be 1 to 256. The second
    // byte tells whether the canvas sides take 32 bits or 16.
    descriptor.append(char(0)).append(char(wide ? 1 : 0)).append(char(rows - 1)).append(char(columns - 1));
    for (int side : {canvas.width(), canvas.height()}) {
        if (wide)
            putU32(descriptor, uint32_t(side));
        else
            putU16(descriptor, side);
    }
    return descriptor;
}

QByteArray overlayDescriptor(QSize canvas)
{
    const bool wide = canvas.width() > 0xffff || canvas.height() > 0xffff;
    QByteArray descriptor;
    descriptor.append(char(0)).append(char(wide ? 1 : 0));
    // The fill colour, the canvas, the input's offset.
    for (int i = 0; i < 4; ++i)
        putU16(descriptor, 0xffff);
    // One pair of offsets, both zero, so the descriptor is for an overlay with a single input.
    for (int value : {canvas.width(), canvas.height(), 0, 0}) {
        if (wide)
            putU32(descriptor, uint32_t(value));
        else
            putU16(descriptor, value);
    }
    return descriptor;
}

QByteArray heicFile(const File &file)
{
    QByteArray itemInfos;
    // Entries from laterInfos are counted and written like the others, after them; they can state
    // an id a second time.
    putU16(itemInfos, int(file.items.size() + file.laterInfos.size()));
    for (const QList<Item> *list : {&file.items, &file.laterInfos}) {
        for (const Item &item : *list) {
            QByteArray entry;
            if (file.wideIds)
                putU32(entry, item.id);
            else
                putU16(entry, int(item.id));
            putU16(entry, 0);
            // The zero ends an empty item name; a content type, where one is given, is written
            // after it.
            entry.append(item.type.left(4)).append(char(0));
            for (const auto &[id, contentType] : file.contentTypes) {
                if (id == item.id)
                    entry.append(contentType).append(char(0));
            }
            // Version 3 goes with 32-bit ids, version 2 with 16-bit ones. The flag 1 marks the
            // item as hidden.
            itemInfos += fullBox("infe", file.wideIds ? 3 : 2, file.hidden.contains(item.id) ? 1 : 0, entry);
        }
    }
    QByteArray associations;
    putU32(associations, uint32_t(file.items.size() + file.laterAssociations.size()));
    for (const Item &item : file.items + file.laterAssociations) {
        // The width of ids here follows the ipma version and not wideIds, so a caller with ids
        // above 0xffff must set both.
        if (file.associationsVersion >= 1)
            putU32(associations, item.id);
        else
            putU16(associations, int(item.id));
        associations.append(char(item.properties.size()));
        // The top bit marks the property as essential, which leaves seven bits for its number: at
        // most 127.
        for (int index : item.properties)
            associations.append(char(0x80 | index));
    }
    const auto putItemId = [&](QByteArray &out, uint32_t id) {
        if (file.wideIds)
            putU32(out, id);
        else
            putU16(out, int(id));
    };
    QList<QByteArray> referenceBoxes;
    for (const Reference &reference : file.references) {
        QByteArray body;
        putItemId(body, reference.from);
        putU16(body, int(reference.to.size()));
        for (uint32_t to : reference.to)
            putItemId(body, to);
        referenceBoxes.append(box(reference.type.left(4).constData(), body));
    }
    QByteArray references;
    for (int i = 0; i < referenceBoxes.size(); ++i) {
        QByteArray reference = referenceBoxes[i];
        if (file.references[i].hidesNext && i + 1 < referenceBoxes.size()) {
            QByteArray size;
            // The box's size is made to span the next box too, so a reader going by sizes takes
            // the next one for part of this one, though its bytes are still written.
            putU32(size, uint32_t(reference.size() + referenceBoxes[i + 1].size()));
            reference.replace(0, 4, size);
        }
        references += reference;
    }

    // Where each item's data lies: in mdat's body or in idat, in the order of the items,
    // the later locations' data after the rest.
    QByteArray mdat;
    QByteArray idat;
    // One entry for each item, items first and laterLocations after, the order in which
    // locations() below indexes it.
    QList<QList<QPair<quint64, quint64>>> extents;
    for (const QList<Item> *list : {&file.items, &file.laterLocations}) {
        for (const Item &item : *list) {
            QByteArray &store = item.inIdat ? idat : mdat;
            // Extents given by the caller are stated as they are, and the item's own data is then
            // not stored.
            if (!item.extents.isEmpty()) {
                extents.append(item.extents);
                continue;
            }
            // The offset is the store's size before the data is added, so it counts from the start
            // of the mdat or idat body.
            extents.append(
                QList<QPair<quint64, quint64>>{{quint64(store.size()), quint64(item.data.size())}});
            store += item.data;
        }
    }

    QByteArray handler(4, '\0');
    // Twelve reserved bytes and one zero for an empty handler name.
    handler.append("pict", 4).append(QByteArray(13, '\0'));
    // The length is given because the text has zeros inside it, where a plain C string would end.
    const QByteArray ftyp = box("ftyp", QByteArray("heic\0\0\0\0mif1heic", 16));

    // The locations depend on where mdat starts, which depends on the meta box's size:
    // its size does not depend on the offsets, so build it twice.
    auto meta = [&](quint64 mdatBody) {
        const int bytes = file.fieldBytes == 8 ? 8 : 4;
        const Locations &layout = file.locations;
        const int version = layout.version;
        // 0 asks for the default width; other values go into the box as they are, even ones no
        // field can have.
        const int offsetSize = layout.offsetSize == 0 ? bytes : layout.offsetSize;
        const int lengthSize = layout.lengthSize == 0 ? bytes : layout.lengthSize;
        // A stated width other than 4 or 8 writes no bytes for its fields, so the box then says
        // one thing and holds another.
        const auto written = [](int size) { return size == 4 || size == 8 ? size : 0; };
        const auto putSized = [](QByteArray &out, int size, quint64 value) {
            if (size == 8)
                putU64(out, value);
            else if (size == 4)
                putU32(out, uint32_t(value));
        };
        const auto putId = [&](QByteArray &out, quint64 value) {
            if (version < 2)
                putU16(out, int(value));
            else
                putU32(out, uint32_t(value));
        };
        auto locations = [&](int first, int count) {
            QByteArray body;
            body.append(char(offsetSize << 4 | lengthSize))
                .append(char(layout.baseSize << 4 | layout.indexSize));
            putId(body, quint64(count));
            for (int i = first; i < first + count; ++i) {
                const Item &item =
                    i < file.items.size() ? file.items[i] : file.laterLocations[i - file.items.size()];
                putId(body, item.id);
                if (version >= 1)
                    putU16(body, item.inIdat ? 1 : 0);
                putU16(body, 0);
                // With a base, mdatBody goes into the base field and the extents count from it;
                // without one, each extent carries the full file offset. Items in idat never get a
                // base, as their offsets count from the idat body.
                const bool fromBase = layout.fromBase && !item.inIdat && written(layout.baseSize) > 0;
                putSized(body, written(layout.baseSize), fromBase ? mdatBody : 0);
                putU16(body, int(extents[i].size()));
                for (const auto &extent : extents[i]) {
                    if (version >= 2)
                        putSized(body, written(layout.indexSize), 0);
                    putSized(body, written(offsetSize),
                             item.inIdat || fromBase ? extent.first : mdatBody + extent.first);
                    putSized(body, written(lengthSize), extent.second);
                }
            }
            return fullBox("iloc", version, 0, body);
        };
        const int items = int(file.items.size());
        const int later = int(file.laterLocations.size());
        QByteArray body = fullBox("hdlr", 0, 0, handler);
        // One pitm box for each entry, so a file may have several or none.
        for (uint32_t primary : file.primaries) {
            QByteArray id;
            putItemId(id, primary);
            body += fullBox("pitm", file.wideIds ? 1 : 0, 0, id);
        }
        body += fullBox("iinf", 0, 0, itemInfos);
        if (!references.isEmpty())
            body += fullBox("iref", file.wideIds ? 1 : 0, 0, references);
        // The later locations go into an iloc box of their own or share the first one; extents is
        // indexed the same way in both cases.
        if (file.laterLocationsInOwnBox)
            body += locations(0, items) + locations(items, later);
        else
            body += locations(0, items + later);
        QByteArray ipco;
        for (const QByteArray &property : file.properties)
            ipco += property;
        const QByteArray ipma = fullBox("ipma", file.associationsVersion, 0, associations);
        body += box("iprp", file.associationsFirst ? ipma + box("ipco", ipco) : box("ipco", ipco) + ipma);
        if (!idat.isEmpty())
            body += box("idat", idat);
        if (!file.laterIdat.isEmpty())
            body += box("idat", file.laterIdat);
        for (const QByteArray &more : file.moreMetaBoxes)
            body += more;
        return fullBox("meta", 0, 0, body);
    };
    // The first pass serves only to measure the meta box, and 8 is mdat's own header. With the
    // 24-byte ftyp and a meta box of 500 bytes, the body starts at 532.
    const quint64 mdatBody = quint64(ftyp.size() + meta(0).size()) + 8;
    return ftyp + meta(mdatBody) + box("mdat", mdat);
}

SliceFields sliceFields(const QByteArray &configuration)
{
    SliceFields fields;
    const QByteArray sps = nalUnitOf(configuration, kSps);
    const QByteArray pps = nalUnitOf(configuration, kPps);
    if (sps.isEmpty() || pps.isEmpty())
        return fields;
    BitReader r(rbspOf(sps));
    const SpsPrefix prefix = readPrefix(r, nullptr);
    // Set before the checks, so chroma can be filled in while valid is still false.
    fields.chroma = int(prefix.chroma);
    if (!prefix.valid || !readToLongTermFlag(r, nullptr, prefix, &fields) ||
        !readLongTermAndMvp(r, fields.pocBits, &fields))
        return fields;
    BitReader p(rbspOf(pps));
    uint64_t v = 0;
    uint64_t dependent = 0;
    uint64_t output = 0;
    uint64_t extra = 0;
    if (!p.ue(&v) || !p.ue(&v) || !p.bits(1, &dependent) || !p.bits(1, &output) || !p.bits(3, &extra))
        return fields;
    fields.dependentSlices = dependent != 0;
    fields.outputFlag = output != 0;
    fields.extraBits = int(extra);
    // Set last: a failure anywhere above returns fields that may be partly filled but aren't
    // marked valid.
    fields.valid = true;
    return fields;
}

QByteArray withReferencePictures(const QByteArray &configuration, bool longTerm)
{
    const QByteArray sps = nalUnitOf(configuration, kSps);
    if (sps.isEmpty())
        return QByteArray();
    BitReader r(rbspOf(sps));
    BitWriter w;
    const SpsPrefix prefix = readPrefix(r, &w);
    SliceFields fields;
    uint64_t flag = 0;
    if (!prefix.valid)
        return QByteArray();
    // readPrefix copies up to the size but leaves the size out, so it has to be written here
    // before the copying goes on.
    w.ue(prefix.width);
    w.ue(prefix.height);
    // An SPS that allows long-term pictures already is refused: it has a list after the flag that
    // this doesn't rewrite.
    if (!readToLongTermFlag(r, &w, prefix, &fields, true) || !r.bits(1, &flag) || flag != 0)
        return QByteArray();
    w.bits(1, longTerm ? 1 : 0);
    if (longTerm)
        w.ue(0); // no long-term pictures listed in the set itself
    copyToStopBit(r, w);
    return withSps(configuration, nalOf(sps.left(2), w.finished()));
}

QByteArray rewrittenSlice(const QByteArray &configuration, const QByteArray &slice, const SliceHeader &header)
{
    const SliceFields fields = sliceFields(configuration);
    const int type = slice.isEmpty() ? -1 : uint8_t(slice[0]) >> 1 & 0x3f;
    // Only IDR slices are taken, since their headers have no order count or reference sets to be
    // removed first.
    if (!fields.valid || (type != 19 && type != 20) || slice.size() < 3)
        return QByteArray();
    // The IDR slice's own header up to where a picture order count would follow.
    BitReader r(rbspOf(slice));
    uint64_t first = 0;
    uint64_t noOutput = 0;
    uint64_t pps = 0;
    uint64_t extra = 0;
    uint64_t sliceType = 0;
    uint64_t output = 0;
    // It must be the picture's first segment too, which has no address in its header to skip.
    if (!r.bits(1, &first) || first != 1 || !r.bits(1, &noOutput) || !r.ue(&pps) ||
        (fields.extraBits > 0 && !r.bits(fields.extraBits, &extra)) || !r.ue(&sliceType) ||
        (fields.outputFlag && !r.bits(1, &output)))
        return QByteArray();
    BitWriter w;
    w.bits(1, header.first ? 1 : 0);
    if (header.type >= 16 && header.type <= 23)
        w.bits(1, noOutput);
    w.ue(pps);
    if (!header.first) {
        if (fields.dependentSlices)
            w.bits(1, header.dependent ? 1 : 0);
        else if (header.dependent)
            return QByteArray();
        // ctbs comes from this configuration's SPS, so the address width fits the size stated
        // there and not that of the original picture.
        w.bits(ceilLog2(fields.ctbs), uint64_t(header.address));
    }
    // A dependent segment's header ends here; what follows is read as its data.
    if (header.dependent) {
        uint64_t bit = 0;
        while (r.bits(1, &bit))
            w.bits(1, bit);
        QByteArray nal = slice.left(2);
        // 0x81 keeps the outer two bits of the byte, the highest bit of the layer id among them,
        // and the new type goes between them.
        nal[0] = char((uint8_t(slice[0]) & 0x81) | header.type << 1);
        return nalOf(nal, w.padded());
    }
    if (fields.extraBits > 0)
        w.bits(fields.extraBits, extra);
    w.ue(sliceType);
    if (fields.outputFlag)
        w.bits(1, output);
    if (header.type != 19 && header.type != 20) {
        w.bits(fields.pocBits, 0);
        w.bits(1, 0); // the set is in the header
        if (fields.shortTermSets > 0)
            w.bits(1, 0); // not predicted
        w.ue(uint64_t(header.before));
        w.ue(uint64_t(header.after));
        for (int i = 0; i < header.before + header.after; ++i) {
            // A distance is stored less one, so 0 puts each reference picture right next to the
            // one before it.
            w.ue(0);
            w.bits(1, header.used ? 1 : 0);
        }
        if (fields.longTerm) {
            if (fields.longTermInSps > 0)
                w.ue(0);
            w.ue(uint64_t(header.longTerm));
            for (int i = 0; i < header.longTerm; ++i) {
                // The order counts 1, 2, 3 and so on keep the long-term pictures apart from each
                // other and from this picture's 0.
                w.bits(fields.pocBits, uint64_t(i + 1));
                w.bits(1, header.used ? 1 : 0);
                w.bits(1, 0); // no most significant bits
            }
        } else if (header.longTerm > 0) {
            return QByteArray();
        }
        if (fields.temporalMvp)
            w.bits(1, 0);
    }
    // The rest of the header and the data as they stand; the final byte is padded with zeros.
    uint64_t bit = 0;
    while (r.bits(1, &bit))
        w.bits(1, bit);
    const std::vector<uint8_t> rbsp = w.padded();
    QByteArray nal = slice.left(2);
    nal[0] = char((uint8_t(slice[0]) & 0x81) | header.type << 1);
    return nalOf(nal, rbsp);
}

QByteArray restatedFile(const CodedPicture &picture, QSize coded, QSize shown,
                        const QList<SliceHeader> &slices, bool longTerm)
{
    QByteArray configuration = withReferencePictures(picture.configuration, longTerm);
    configuration = withSps(configuration, resizedSps(nalUnitOf(configuration, kSps), coded, shown));
    // One check serves both steps: if the first gave nothing, there is no SPS to resize and the
    // second gives nothing either.
    if (configuration.isEmpty())
        return QByteArray();
    QByteArray data;
    for (const QByteArray &nal : nalUnits(picture.data)) {
        if (!isType(nal, 19) && !isType(nal, 20)) {
            data += lengthPrefixed(nal);
            continue;
        }
        // Each IDR slice in the data is replaced by the whole list, one rewritten slice per
        // header; other units stay in place.
        for (const SliceHeader &header : slices) {
            // Uses the final configuration, whose coded size sets the address width and whose
            // flags decide the reference fields.
            const QByteArray slice = rewrittenSlice(configuration, nal, header);
            if (slice.isEmpty())
                return QByteArray();
            data += lengthPrefixed(slice);
        }
    }
    File file;
    file.properties = {hvcCProperty(configuration), ispeProperty(shown)};
    file.items = {{1, "hvc1", {1, 2}, data, false, {}}};
    return heicFile(file);
}

QImage libheifDecoded(const QByteArray &data, int thumbnail, QSize *stated)
{
    QImage result;
    heif_context *context = heif_context_alloc();
    heif_image_handle *primary = nullptr;
    heif_image_handle *handle = nullptr;
    heif_image *image = nullptr;
    heif_decoding_options *options = heif_decoding_options_alloc();
    // Makes deeper pictures arrive with 8 bits a channel, which both QImage formats below need.
    options->convert_hdr_to_8bit = 1;
    // libheif reads straight from data here, so data must stay alive until the context is freed at
    // the end.
    if (heif_context_read_from_memory_without_copy(context, data.constData(), size_t(data.size()), nullptr)
                .code == heif_error_Ok &&
        heif_context_get_primary_image_handle(context, &primary).code == heif_error_Ok) {
        // Room for the ids up to the one wanted, and for at least one when thumbnail is negative
        // and the primary picture is meant.
        std::vector<heif_item_id> ids(size_t(std::max(thumbnail + 1, 1)));
        if (thumbnail < 0)
            handle = primary;
        else if (heif_image_handle_get_list_of_thumbnail_IDs(primary, ids.data(), int(ids.size())) > thumbnail)
            heif_image_handle_get_thumbnail(primary, ids[size_t(thumbnail)], &handle);
        if (handle && stated)
            *stated = QSize(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle));
        const bool alpha = handle && heif_image_handle_has_alpha_channel(handle) != 0;
        if (handle && heif_decode_image(handle, &image, heif_colorspace_RGB,
                                        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB,
                                        options)
                              .code == heif_error_Ok) {
            const int width = heif_image_get_width(image, heif_channel_interleaved);
            const int height = heif_image_get_height(image, heif_channel_interleaved);
            int stride = 0;
            const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
            result = QImage(width, height, alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
            // Row by row, because libheif's stride and QImage's line length can differ.
            for (int y = 0; y < height; ++y)
                std::memcpy(result.scanLine(y), plane + qint64(y) * stride, size_t(width) * (alpha ? 4 : 3));
        }
    }
    heif_decoding_options_free(options);
    heif_image_release(image);
    // For the primary picture both names hold the same handle, which must be released only once.
    if (handle != primary)
        heif_image_handle_release(handle);
    heif_image_handle_release(primary);
    heif_context_free(context);
    return result;
}

CodedPicture withRepeatedPictureSet(const CodedPicture &picture, int count)
{
    const QByteArray pps = lengthPrefixed(nalUnitOf(picture.configuration, kPps));
    // The configuration is kept, so the picture set is there as well as count times in the data; a
    // count of 0 leaves the data as it was.
    CodedPicture repeated = picture;
    repeated.data.clear();
    repeated.data.reserve(pps.size() * count + picture.data.size());
    for (int i = 0; i < count; ++i)
        repeated.data += pps;
    repeated.data += picture.data;
    return repeated;
}

} // namespace heiffixture
