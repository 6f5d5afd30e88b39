/*
 * Builds AV1 and AVIF test data out of small encoded stills by restating headers and copying the
 * coded tile bytes unchanged, so no encoder is needed. obusOf splits a stream, readSequence and
 * readStillHeader record the bit positions of the fields that change, and BitWriter copies the
 * ranges between those positions around the new values. framesOf repeats one still's tile over a
 * larger frame, and spatialLayers stacks several stills as layers of one picture. The container
 * half does the same with boxes: it rewrites sample tables inside moov, which then moves to the
 * end of the file. Input outside a builder's limits gives an empty result, which the caller has to
 * test for.
 */
#include "av1fixtures.h"

#include <QList>
#include <QPair>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace av1fixture {

namespace {

// The obu_type values of AV1, held in bits 3 to 6 of an OBU's first byte. A kFrame unit joins what
// kFrameHeader and kTileGroup carry separately.
constexpr int kSequenceHeader = 1;
constexpr int kTemporalDelimiter = 2;
constexpr int kFrameHeader = 3;
constexpr int kTileGroup = 4;
constexpr int kFrame = 6;

// Bits read most significant first.
class BitReader
{
public:
    explicit BitReader(const QByteArray &bytes) : m_bytes(bytes) {}
    // 0 past the end, which the caller sees through ok().
    uint32_t bits(int count)
    {
        uint32_t v = 0;
        for (int i = 0; i < count; ++i) {
            // Running out of data leaves the position at the end and m_ok false from then on, so a
            // parser can read a whole header and test ok() once afterwards.
            if (m_at >= qint64(m_bytes.size()) * 8) {
                m_ok = false;
                return 0;
            }
            // Bit 10, for example, lies in byte 1 and is shifted down by 7 - 2 = 5.
            v = v << 1 | uint32_t(uint8_t(m_bytes[int(m_at / 8)]) >> (7 - m_at % 8) & 1);
            ++m_at;
        }
        return v;
    }
    bool flag() { return bits(1) != 0; }
    qint64 position() const { return m_at; }
    bool ok() const { return m_ok; }
    const QByteArray &bytes() const { return m_bytes; }

private:
    // Held by value: QByteArray shares its data, so a reader built from a temporary stays valid.
    QByteArray m_bytes;
    qint64 m_at = 0;
    bool m_ok = true;
};

// Keeps one bit per vector element, so fields of odd widths join at any alignment and are packed
// into bytes at the end.
class BitWriter
{
public:
    void bits(int count, uint32_t value)
    {
        for (int i = count - 1; i >= 0; --i)
            m_bits.push_back(uint8_t(value >> i & 1));
    }
    // Bits [from, to) of a reader's bytes, unchanged.
    void copy(const BitReader &reader, qint64 from, qint64 to)
    {
        // The reader's own position plays no part here. The range must lie within its bytes, as
        // there is no check.
        for (qint64 at = from; at < to; ++at)
            m_bits.push_back(uint8_t(uint8_t(reader.bytes()[int(at / 8)]) >> (7 - at % 8) & 1));
    }
    void append(const BitWriter &other) { m_bits.insert(m_bits.end(), other.m_bits.begin(), other.m_bits.end()); }
    void align()
    {
        while (m_bits.size() % 8)
            m_bits.push_back(0);
    }
    // A non-symmetric unsigned value below n.
    void ns(uint32_t n, uint32_t value)
    {
        // w is the bit length of n. The first m values take w - 1 bits and the others w. For n =
        // 5, w = 3 and m = 3: value 1 is written as 01, value 4 as 4 + 3 = 7, that is 111. For n =
        // 1 nothing is written.
        int w = 0;
        while ((n >> w) != 0)
            ++w;
        const uint32_t m = (1u << w) - n;
        if (value < m) {
            bits(w - 1, value);
        } else {
            bits(w - 1, (value + m) >> 1);
            bits(1, (value + m) & 1);
        }
    }
    QByteArray bytes()
    {
        // The padding goes into the writer itself, so bits added after this call would start on a
        // byte boundary. An empty writer gives an empty array.
        align();
        QByteArray out;
        for (size_t i = 0; i < m_bits.size(); i += 8) {
            uint8_t byte = 0;
            for (size_t j = 0; j < 8; ++j)
                byte = uint8_t(byte << 1 | m_bits[i + j]);
            out.append(char(byte));
        }
        return out;
    }

private:
    std::vector<uint8_t> m_bits;
};

struct Obu
{
    int type = 0;
    QByteArray payload;
};

// Returns an empty list when a unit has no size field or runs past the data, even if earlier units
// were sound.
QList<Obu> obusOf(const QByteArray &data)
{
    QList<Obu> obus;
    int at = 0;
    while (at < data.size()) {
        const uint8_t header = uint8_t(data[at]);
        // Bit 2 announces an extension byte, which is skipped; its layer ids are not kept.
        at += 1 + (header >> 2 & 1);
        if (!(header & 2))
            return {};
        quint64 size = 0;
        // The size is in LEB128, seven bits a byte with the lowest first: AC 02 is 44 + (2 << 7) =
        // 300. The limit on shift keeps it below the 64 bits of size.
        for (int shift = 0;; shift += 7) {
            if (at >= data.size() || shift > 56)
                return {};
            const uint8_t byte = uint8_t(data[at++]);
            size |= quint64(byte & 0x7f) << shift;
            if (!(byte & 0x80))
                break;
        }
        // Compared as 64-bit values before the casts below, so a huge size cannot wrap into a
        // small int.
        if (size > quint64(data.size() - at))
            return {};
        obus.append({header >> 3 & 15, data.mid(at, int(size))});
        at += int(size);
    }
    return obus;
}

QByteArray obu(int type, const QByteArray &payload, int spatialId = -1)
{
    // Bit 1 states that a size field follows, which obusOf insists on. With a spatial id, bit 2 is
    // set too and the id goes to bits 3 and 4 of an extension byte: a kFrame unit of layer 1
    // starts 36 08, one without a layer 32.
    QByteArray out(1, char(type << 3 | (spatialId >= 0 ? 4 : 0) | 2));
    if (spatialId >= 0)
        out.append(char(spatialId << 3));
    // The test sits at the end so that an empty payload, such as the temporal delimiter's, still
    // gets its one size byte of 0.
    for (quint64 size = quint64(payload.size());;) {
        const uint8_t low = uint8_t(size & 0x7f);
        size >>= 7;
        out.append(char(size ? (low | 0x80) : low));
        if (!size)
            break;
    }
    return out + payload;
}

// The smallest k for which block << k reaches target: tileLog2(1, 5) is 3, and a target no larger
// than block gives 0.
int tileLog2(int block, int target)
{
    int k = 0;
    while ((block << k) < target)
        ++k;
    return k;
}

// What the reduced still-picture sequence header states, and where its size fields lie.
struct Sequence
{
    bool valid = false;
    uint32_t prefix = 0; // profile, still picture, reduced header, level: 10 bits
    QSize size;
    qint64 restStart = 0; // the first bit after the size fields
    // Position of the one bit that closes the payload. The bits from restStart up to it can be
    // copied behind new size fields.
    qint64 trailingBit = 0;
    bool superblock128 = false;
    bool superres = false;
    bool cdef = false;
    bool restoration = false;
    int planes = 3;
    bool separateUvDeltaQ = false;
    bool filmGrain = false;
};

Sequence readSequence(const QByteArray &payload)
{
    Sequence s;
    BitReader r(payload);
    const uint32_t profile = r.bits(3);
    const bool still = r.flag();
    const bool reduced = r.flag();
    // Other sequence headers have more fields before the sizes, so they are left invalid instead
    // of being read at wrong positions.
    if (!still || !reduced)
        return s;
    const uint32_t level = r.bits(5);
    // Both flags were tested above and are put in as constants. Profile 1 with level 4 gives 128 +
    // 64 + 32 + 4 = 228; prefix >> 7 and prefix & 31 recover the two.
    s.prefix = profile << 7 | 1u << 6 | 1u << 5 | level;
    // Field widths and sides are both stored less one: a side of 64 is a width field of 5, then 63
    // in six bits.
    const int widthBits = int(r.bits(4)) + 1;
    const int heightBits = int(r.bits(4)) + 1;
    const int width = int(r.bits(widthBits)) + 1;
    const int height = int(r.bits(heightBits)) + 1;
    s.size = QSize(width, height);
    s.restStart = r.position();
    s.superblock128 = r.flag();
    r.bits(2); // filter intra, intra edge filter
    s.superres = r.flag();
    s.cdef = r.flag();
    s.restoration = r.flag();
    // Colour configuration.
    const bool highBitDepth = r.flag();
    // The inner flag is a bit of the stream that exists just for profile 2 at high bit depth.
    // Reading it in other cases would shift all that follows.
    const int bitDepth = profile == 2 && highBitDepth ? (r.flag() ? 12 : 10) : highBitDepth ? 10 : 8;
    const bool mono = profile == 1 ? false : r.flag();
    uint32_t primaries = 2, transfer = 2, matrix = 2;
    if (r.flag()) {
        primaries = r.bits(8);
        transfer = r.bits(8);
        matrix = r.bits(8);
    }
    if (mono) {
        r.bits(1); // colour range
        s.planes = 1;
    } else {
        // BT.709 primaries with the sRGB transfer and the identity matrix imply full range and
        // 4:4:4, so range, subsampling and sample position are not coded.
        if (!(primaries == 1 && transfer == 13 && matrix == 0)) {
            r.bits(1); // colour range
            bool subX = profile == 0, subY = profile == 0;
            // Below 12 bits profile 2 is 4:2:2 and has no subsampling bits; at 12 bits the
            // vertical flag follows only a set horizontal one.
            if (profile == 2) {
                subX = bitDepth == 12 ? r.flag() : true;
                subY = bitDepth == 12 && subX ? r.flag() : false;
            }
            if (subX && subY)
                r.bits(2); // chroma sample position
        }
        s.separateUvDeltaQ = r.flag();
    }
    s.filmGrain = r.flag();
    if (!r.ok())
        return s;
    // The trailing one bit is the last bit set.
    qint64 last = qint64(payload.size()) * 8 - 1;
    // Steps back over the zero padding. Reaching the read position means there is no closing one
    // bit, and the header stays invalid.
    while (last >= r.position() && !(uint8_t(payload[int(last / 8)]) >> (7 - last % 8) & 1))
        --last;
    if (last < r.position())
        return s;
    s.trailingBit = last;
    s.valid = true;
    return s;
}

// Sizes are counted in superblocks, except sbShift, which is the log2 of a superblock's side in
// units of 4 samples.
struct TileGeometry
{
    int sbShift = 4;
    int sbColumns = 0;
    int sbRows = 0;
    int maxTileWidthSb = 0;
    int maxTileAreaSb = 0;
    int minLog2TileCols = 0;
    int minLog2Tiles = 0;
};

TileGeometry geometryOf(QSize frame, bool superblock128)
{
    TileGeometry g;
    g.sbShift = superblock128 ? 5 : 4;
    // Log2 of the superblock's side in samples, 6 or 7.
    const int sbSize = g.sbShift + 2;
    // Sides in units of 4 samples, rounded up to an even count. A width of 100 gives 26 units,
    // which is 2 superblocks of 64.
    const int miColumns = 2 * ((frame.width() + 7) >> 3);
    const int miRows = 2 * ((frame.height() + 7) >> 3);
    g.sbColumns = (miColumns + (1 << g.sbShift) - 1) >> g.sbShift;
    g.sbRows = (miRows + (1 << g.sbShift) - 1) >> g.sbShift;
    // AV1 limits a tile to 4096 samples in width and 4096 x 2304 in area: 64 and 2304 superblocks
    // of 64.
    g.maxTileWidthSb = 4096 >> sbSize;
    g.maxTileAreaSb = (4096 * 2304) >> (2 * sbSize);
    g.minLog2TileCols = tileLog2(g.maxTileWidthSb, g.sbColumns);
    g.minLog2Tiles = std::max(g.minLog2TileCols, tileLog2(g.maxTileAreaSb, g.sbRows * g.sbColumns));
    return g;
}

// Reads the tile information of a frame of one tile; false for any other.
bool readSingleTile(BitReader &r, const TileGeometry &g)
{
    if (!r.flag()) // explicit tile sizes
        return false;
    const int maxLog2Cols = tileLog2(1, std::min(g.sbColumns, 64));
    const int maxLog2Rows = tileLog2(1, std::min(g.sbRows, 64));
    int colsLog2 = g.minLog2TileCols;
    // The limit is tested before the flag because no bit is coded once the count is at its
    // maximum. In the other order the loop would eat a bit of the next field.
    while (colsLog2 < maxLog2Cols && r.flag())
        ++colsLog2;
    int rowsLog2 = std::max(g.minLog2Tiles - colsLog2, 0);
    while (rowsLog2 < maxLog2Rows && r.flag())
        ++rowsLog2;
    const int tileWidthSb = (g.sbColumns + (1 << colsLog2) - 1) >> colsLog2;
    const int tileHeightSb = (g.sbRows + (1 << rowsLog2) - 1) >> rowsLog2;
    // A tile smaller than the frame, after rounding up, means that there is more than one.
    if (tileWidthSb < g.sbColumns || tileHeightSb < g.sbRows)
        return false;
    if (colsLog2 > 0 || rowsLog2 > 0)
        r.bits(colsLog2 + rowsLog2 + 2);
    return r.ok();
}

// Tile information for tiles of tileSb superblocks each way; false when the frame cannot
// hold such tiles.
bool writeTiles(BitWriter &w, const TileGeometry &g, int tileSb, int *tiles)
{
    // One side serves both directions, so the frame must be a whole number of tiles in width and
    // height.
    if (tileSb > g.maxTileWidthSb || g.sbColumns % tileSb || g.sbRows % tileSb)
        return false;
    const int columns = g.sbColumns / tileSb;
    const int rows = g.sbRows / tileSb;
    if (columns > 64 || rows > 64)
        return false;
    w.bits(1, 0); // explicit tile sizes
    // Each width less one is coded below what is still left of the frame, so the field shrinks
    // along the row. Four columns of one superblock have the bounds 4, 3, 2 and 1 and take 2, 1, 1
    // and 0 bits.
    for (int start = 0; start < g.sbColumns; start += tileSb)
        w.ns(uint32_t(std::min(g.sbColumns - start, g.maxTileWidthSb)), uint32_t(tileSb - 1));
    // With explicit sizes the area allowed to a tile follows from the frame. A frame of 128 x 128
    // superblocks of 64 has minLog2Tiles 3, so 16384 >> 4 = 1024 superblocks remain.
    const int areaSb =
        g.minLog2Tiles > 0 ? (g.sbRows * g.sbColumns) >> (g.minLog2Tiles + 1) : g.sbRows * g.sbColumns;
    const int maxTileHeightSb = std::max(areaSb / tileSb, 1);
    // Part of the tile information is already in w at this point, so a caller that gets false must
    // drop the writer.
    if (tileSb > maxTileHeightSb)
        return false;
    for (int start = 0; start < g.sbRows; start += tileSb)
        w.ns(uint32_t(std::min(g.sbRows - start, maxTileHeightSb)), uint32_t(tileSb - 1));
    const int log2 = tileLog2(1, columns) + tileLog2(1, rows);
    if (log2 > 0) {
        w.bits(log2, 0); // context_update_tile_id
        // framesOf writes its tile lengths in four bytes to match this field; the two have to
        // change together.
        w.bits(2, 3);    // four bytes for each tile's size
    }
    *tiles = columns * rows;
    return true;
}

// Gives the seven bits as they stand, without extending the sign: -1 comes back as 127. That is
// enough for the caller, which asks only whether a delta is zero.
qint64 signedDeltaQ(BitReader &r)
{
    return r.flag() ? qint64(r.bits(7)) : 0;
}

// Where the parts of a reduced still picture's frame header lie, in bits of its frame OBU's
// payload: the header of a frame of one tile without a render size, segmentation or loop
// restoration.
struct StillHeader
{
    bool valid = false;
    qint64 renderBit = 0; // render_and_frame_size_different_flag
    qint64 tileInfoStart = 0;
    qint64 tileInfoEnd = 0;
    qint64 end = 0; // before the byte alignment
};

// Each field must be read in stream order, since a single missed bit moves the end and with it the
// start of the tile data. The fields of superres and film grain are not read here; both callers
// refuse such sequences first.
StillHeader readStillHeader(const QByteArray &frame, const Sequence &s)
{
    StillHeader h;
    BitReader r(frame);
    r.bits(1); // disable_cdf_update
    const bool screenContent = r.flag();
    if (screenContent)
        r.bits(1); // force_integer_mv
    // Marked before the flag is read, because a full frame header needs frame_size_override_flag
    // inserted in front of it.
    h.renderBit = r.position();
    if (r.flag()) // render size
        return h;
    // The second flag is in the stream only when screen content tools are on.
    const bool intraBlockCopy = screenContent && r.flag();
    h.tileInfoStart = r.position();
    if (!readSingleTile(r, geometryOf(s.size, s.superblock128)))
        return h;
    h.tileInfoEnd = r.position();

    // The rest of the header, read only to find its end.
    const uint32_t baseQ = r.bits(8);
    qint64 deltas = signedDeltaQ(r);
    if (s.planes > 1) {
        const bool separateV = s.separateUvDeltaQ && r.flag();
        // Two deltas serve both chroma planes, or four when V has its own. They are joined with
        // OR, so deltas ends at 0 only if all of them are 0.
        for (int i = 0; i < (separateV ? 4 : 2); ++i)
            deltas |= signedDeltaQ(r);
    }
    if (r.flag()) // quantizer matrices
        r.bits(s.separateUvDeltaQ ? 12 : 8);
    if (r.flag()) // segmentation
        return h;
    const bool deltaQ = baseQ > 0 && r.flag();
    if (deltaQ) {
        r.bits(2);
        if (!intraBlockCopy && r.flag())
            r.bits(3);
    }
    // A lossless frame codes no loop filter, CDEF, restoration or transform mode fields. Without
    // segmentation, base index and deltas settle this for the whole frame.
    const bool lossless = baseQ == 0 && deltas == 0;
    if (!lossless && !intraBlockCopy) {
        const uint32_t level0 = r.bits(6);
        const uint32_t level1 = r.bits(6);
        // Chroma filter levels are coded only when a luma level is not zero.
        if (s.planes > 1 && (level0 || level1))
            r.bits(12);
        r.bits(3); // sharpness
        // The second flag exists only if the first is set. Then come eight reference and two mode
        // deltas, each a flag with an optional seven-bit value.
        if (r.flag() && r.flag()) {
            for (int i = 0; i < 10; ++i) {
                if (r.flag())
                    r.bits(7);
            }
        }
        if (s.cdef) {
            r.bits(2);
            const int cdefBits = int(r.bits(2));
            // Up to 8 x 12 = 96 bits, more than the result can hold, but only the new position
            // matters.
            r.bits((1 << cdefBits) * (s.planes > 1 ? 12 : 6));
        }
        if (s.restoration) {
            // Restoration units depend on the frame size: only frames without them.
            for (int plane = 0; plane < s.planes; ++plane) {
                if (r.bits(2) != 0)
                    return h;
            }
        }
    }
    if (!lossless)
        r.bits(1); // tx_mode_select
    r.bits(1);     // reduced_tx_set
    if (!r.ok())
        return h;
    h.end = r.position();
    h.valid = true;
    return h;
}


// Bits that a size field of the sequence header takes for a side.
int sideBits(int side)
{
    // The side is stored less one, so 64 needs 6 bits and 65 needs 7. A side of 1 still takes one
    // bit, and 65536 fills the 16 that the field allows.
    int bits = 1;
    while (bits < 16 && (uint32_t(side - 1) >> bits) != 0)
        ++bits;
    return bits;
}

// The full sequence header of a reduced still-picture one (payload, as s reads it) at size:
// no timing or decoder model, these operating points at the still's level, no frame ids,
// order hints or inter tools, screen content tools and integer motion vectors chosen by each
// frame as the reduced header implies.
QByteArray fullSequenceHeader(const QByteArray &payload, const Sequence &s, QSize size,
                              const QList<uint32_t> &operatingPointIdcs)
{
    const uint32_t level = s.prefix & 31;
    const int widthBits = sideBits(size.width());
    const int heightBits = sideBits(size.height());
    const BitReader original(payload);
    BitWriter full;
    full.bits(3, s.prefix >> 7);
    full.bits(4, 0); // still_picture, reduced header, timing info, initial display delay
    // The count is stored less one in five bits, so the list must hold 1 to 32 entries.
    full.bits(5, uint32_t(operatingPointIdcs.size() - 1));
    for (uint32_t idc : operatingPointIdcs) {
        full.bits(12, idc);
        full.bits(5, level);
        // The tier bit is present only for level indexes above 7.
        if (level > 7)
            full.bits(1, 0);
    }
    full.bits(4, uint32_t(widthBits - 1));
    full.bits(4, uint32_t(heightBits - 1));
    full.bits(widthBits, uint32_t(size.width() - 1));
    full.bits(heightBits, uint32_t(size.height() - 1));
    full.bits(1, 0); // frame_id_numbers_present_flag
    // The three bits for superblock size, filter intra and intra edge filter come first. The inter
    // tools, which the reduced header leaves out, belong between them and the superres flag.
    full.copy(original, s.restStart, s.restStart + 3);
    full.bits(5, 0); // interintra, masked compound, warped motion, dual filter, order hint
    full.bits(2, 3); // seq_choose_screen_content_tools, seq_choose_integer_mv
    full.copy(original, s.restStart + 3, s.trailingBit);
    full.bits(1, 1);
    return full.bytes();
}

} // namespace

// Sixteen bytes replace sixteen, so the box size and later offsets still hold. The explicit length
// is needed because the literal contains zero bytes.
QByteArray avifFile(const heiffixture::File &file)
{
    QByteArray data = heiffixture::heicFile(file);
    // The brands of the ftyp box that leads the file.
    data.replace(8, 16, QByteArray("avif\0\0\0\0mif1avif", 16));
    return data;
}

// Gives the coded size from the first sequence header, or an empty QSize if there is none or it is
// not a readable reduced still-picture header.
QSize frameSize(const QByteArray &data)
{
    for (const Obu &o : obusOf(data)) {
        if (o.type == kSequenceHeader) {
            const Sequence s = readSequence(o.payload);
            return s.valid ? s.size : QSize();
        }
    }
    return QSize();
}

namespace {

// With no frames listed the result keeps the reduced still-picture header. Otherwise it gets a
// full sequence header and one key frame for each entry, all with the same tiles.
QByteArray framesOf(const QByteArray &data, QSize size, const QList<Frame> &frames, uint32_t operatingPointIdc)
{
    QByteArray sequencePayload;
    QByteArray frame;
    for (const Obu &o : obusOf(data)) {
        if (o.type == kSequenceHeader && sequencePayload.isEmpty())
            sequencePayload = o.payload;
        else if (o.type == kFrame && frame.isEmpty())
            frame = o.payload;
    }
    const Sequence s = readSequence(sequencePayload);
    // s.valid is tested first, and a valid size is at least 1 x 1, so the remainders cannot divide
    // by zero. The source must be square because writeTiles takes one side for both directions.
    if (!s.valid || s.superres || s.filmGrain || s.size.width() != s.size.height() || size.isEmpty() ||
        size.width() % s.size.width() || size.height() % s.size.height() || size.width() > 65536 ||
        size.height() > 65536)
        return QByteArray();

    // The sequence header with the new size.
    BitWriter sequence;
    sequence.bits(10, s.prefix);
    const int widthBits = sideBits(size.width());
    const int heightBits = sideBits(size.height());
    sequence.bits(4, uint32_t(widthBits - 1));
    sequence.bits(4, uint32_t(heightBits - 1));
    sequence.bits(widthBits, uint32_t(size.width() - 1));
    sequence.bits(heightBits, uint32_t(size.height() - 1));
    sequence.copy(BitReader(sequencePayload), s.restStart, s.trailingBit);
    sequence.bits(1, 1);

    const StillHeader still = readStillHeader(frame, s);
    if (!still.valid)
        return QByteArray();
    const BitReader r(frame);
    const qint64 renderBit = still.renderBit;
    const qint64 tileInfoStart = still.tileInfoStart;
    const qint64 tileInfoEnd = still.tileInfoEnd;
    const qint64 headerEnd = still.end;
    // Tile data starts at the next whole byte after the header: a header ending at bit 41 puts it
    // at byte 6.
    const QByteArray tile = frame.mid(int((headerEnd + 7) / 8));
    if (tile.isEmpty())
        return QByteArray();

    BitWriter tileInfo;
    const int superblock = s.superblock128 ? 128 : 64;
    int tiles = 0;
    // A source that does not fill whole superblocks cannot be repeated as a tile. A 128-sample
    // still with superblocks of 64 gives tiles of 2 superblocks.
    if (s.size.width() % superblock ||
        !writeTiles(tileInfo, geometryOf(size, s.superblock128), s.size.width() / superblock, &tiles))
        return QByteArray();
    // The tile group: its flag, then every tile but the last after its length.
    BitWriter groupStart;
    // The zero flag says that the group holds all tiles, and bytes() pads it to one byte. With a
    // single tile nothing is coded and the group starts with the tile itself.
    if (tiles > 1)
        groupStart.bits(1, 0); // tile_start_and_end_present_flag
    QByteArray group = groupStart.bytes();
    for (int t = 0; t < tiles; ++t) {
        if (t + 1 < tiles) {
            // Lengths are stored less one, lowest byte first: 300 bytes become 2B 01 00 00. The
            // last tile has none, as it runs to the end of the unit.
            const uint32_t length = uint32_t(tile.size() - 1);
            for (int shift = 0; shift < 32; shift += 8)
                group.append(char(length >> shift));
        }
        group += tile;
    }

    if (frames.isEmpty()) {
        BitWriter header;
        header.copy(r, 0, tileInfoStart);
        header.append(tileInfo);
        header.copy(r, tileInfoEnd, headerEnd);
        return obu(kTemporalDelimiter, {}) + obu(kSequenceHeader, sequence.bytes()) +
               obu(kFrame, header.bytes() + group);
    }

    const bool disableCdfUpdate = frame.size() > 0 && (uint8_t(frame[0]) & 0x80);
    QByteArray out =
        obu(kTemporalDelimiter, {}) + obu(kSequenceHeader, fullSequenceHeader(sequencePayload, s, size, {operatingPointIdc}));
    for (const Frame &f : frames) {
        BitWriter header;
        header.bits(1, 0); // show_existing_frame
        header.bits(2, 0); // a key frame
        header.bits(1, f.shown ? 1 : 0);
        // A shown key frame implies these two bits, so only a hidden one codes them.
        if (!f.shown)
            header.bits(2, 0); // showable_frame, error_resilient_mode
        header.copy(r, 0, renderBit);
        header.bits(1, 0); // frame_size_override_flag
        // A hidden key frame must name the reference slots it refreshes; 0xff selects all eight,
        // as a shown key frame does by rule.
        if (!f.shown)
            header.bits(8, 0xff); // refresh_frame_flags
        header.copy(r, renderBit, tileInfoStart);
        // The bit is coded only while CDF updates are on. The reduced header implies 1, so writing
        // 1 keeps the still's meaning.
        if (!disableCdfUpdate)
            header.bits(1, 1); // disable_frame_end_update_cdf
        header.append(tileInfo);
        header.copy(r, tileInfoEnd, headerEnd);
        // A frame header in its own unit needs a closing one bit. Inside a kFrame unit the header
        // is only padded to a byte before the tile group.
        if (f.separateTileGroup) {
            header.bits(1, 1); // trailing bit
            out += obu(kFrameHeader, header.bytes(), f.spatialId) + obu(kTileGroup, group, f.spatialId);
        } else {
            out += obu(kFrame, header.bytes() + group, f.spatialId);
        }
    }
    return out;
}

} // namespace

QByteArray tiledFrame(const QByteArray &data, QSize size)
{
    return framesOf(data, size, {}, 0);
}

QByteArray tiledFrames(const QByteArray &data, QSize size, const QList<Frame> &frames, uint32_t operatingPointIdc)
{
    // An empty list is refused here because framesOf would take it as the request for a reduced
    // still.
    return frames.isEmpty() ? QByteArray() : framesOf(data, size, frames, operatingPointIdc);
}

QByteArray spatialLayers(const QList<QByteArray> &stills, const QList<uint32_t> &operatingPointIdcs)
{
    struct Still
    {
        QByteArray sequence;
        QByteArray frame;
        Sequence s;
        StillHeader header;
    };
    QList<Still> parsed;
    for (const QByteArray &data : stills) {
        Still still;
        for (const Obu &o : obusOf(data)) {
            if (o.type == kSequenceHeader && still.sequence.isEmpty())
                still.sequence = o.payload;
            else if (o.type == kFrame && still.frame.isEmpty())
                still.frame = o.payload;
        }
        still.s = readSequence(still.sequence);
        if (!still.s.valid || still.s.superres || still.s.filmGrain)
            return QByteArray();
        still.header = readStillHeader(still.frame, still.s);
        if (!still.header.valid)
            return QByteArray();
        parsed.append(still);
    }
    // A spatial id has two bits, hence four layers at most. The empty case must be ruled out
    // before last() is called below.
    if (parsed.isEmpty() || parsed.size() > 4 || operatingPointIdcs.isEmpty() ||
        operatingPointIdcs.size() > 32)
        return QByteArray();
    // Every still's sequence header must state the same tools and colours as the last one's,
    // whose size and level the stream takes.
    const Still &largest = parsed.last();
    const auto tools = [](const Still &still) {
        BitWriter w;
        w.copy(BitReader(still.sequence), still.s.restStart, still.s.trailingBit);
        return w.bytes();
    };
    for (const Still &still : parsed) {
        // The profile lies in the prefix, outside the range that tools compares, so it is checked
        // separately. Levels may differ.
        if (tools(still) != tools(largest) || (still.s.prefix >> 7) != (largest.s.prefix >> 7) ||
            still.s.size.width() > largest.s.size.width() || still.s.size.height() > largest.s.size.height())
            return QByteArray();
    }
    const QSize size = largest.s.size;
    const int widthBits = sideBits(size.width());
    const int heightBits = sideBits(size.height());

    QByteArray out = obu(kTemporalDelimiter, {}) +
                     obu(kSequenceHeader, fullSequenceHeader(largest.sequence, largest.s, size, operatingPointIdcs));
    for (int layer = 0; layer < parsed.size(); ++layer) {
        const Still &still = parsed[layer];
        const BitReader r(still.frame);
        // Reading the first byte is possible because an empty payload has already failed
        // readStillHeader.
        const bool disableCdfUpdate = uint8_t(still.frame[0]) & 0x80;
        const bool resized = still.s.size != size;
        BitWriter header;
        header.bits(1, 0); // show_existing_frame
        header.bits(2, 0); // a key frame
        header.bits(1, 1); // show_frame
        header.copy(r, 0, still.header.renderBit);
        header.bits(1, resized ? 1 : 0); // frame_size_override_flag
        // These fields use the bit widths stated in the sequence header, which come from the
        // largest still and not from this one's own size.
        if (resized) {
            header.bits(widthBits, uint32_t(still.s.size.width() - 1));
            header.bits(heightBits, uint32_t(still.s.size.height() - 1));
        }
        header.copy(r, still.header.renderBit, still.header.tileInfoStart);
        if (!disableCdfUpdate)
            header.bits(1, 1); // disable_frame_end_update_cdf
        // The tile information is copied too, unlike in framesOf: the layer keeps its own size,
        // and so its tiling.
        header.copy(r, still.header.tileInfoStart, still.header.end);
        const QByteArray group = still.frame.mid(int((still.header.end + 7) / 8));
        if (group.isEmpty())
            return QByteArray();
        out += obu(kFrame, header.bytes() + group, layer);
    }
    return out;
}

namespace {

QByteArray box(const char *type, const QByteArray &body)
{
    QByteArray out;
    // The size counts the eight header bytes as well. type must point to at least four characters.
    const uint32_t size = uint32_t(body.size() + 8);
    for (int shift : {24, 16, 8, 0})
        out.append(char(size >> shift));
    return out + QByteArray(type, 4) + body;
}

QByteArray be32(uint32_t value)
{
    QByteArray out;
    for (int shift : {24, 16, 8, 0})
        out.append(char(value >> shift));
    return out;
}

uint32_t readBe32(const QByteArray &data, int at)
{
    // The caller makes sure that four bytes are there.
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value << 8 | uint8_t(data[at + i]);
    return value;
}

// The boxes of body: their types and whole boxes, header included.
QList<QPair<QByteArray, QByteArray>> boxesOf(const QByteArray &body)
{
    QList<QPair<QByteArray, QByteArray>> boxes;
    for (int at = 0; at + 8 <= body.size();) {
        const uint32_t size = readBe32(body, at);
        // Sizes 0 and 1, which mean "to the end" and "64-bit size follows", are refused along with
        // broken ones, and the whole list is then empty. Fewer than eight bytes left at the end
        // are ignored.
        if (size < 8 || size > uint32_t(body.size() - at))
            return {};
        boxes.append({body.mid(at + 4, 4), body.mid(at, int(size))});
        at += int(size);
    }
    return boxes;
}

// A sample table with its chunks, sizes and sample-to-chunk boxes restated.
QByteArray restatedTable(const QByteArray &stbl, int chunks, int samplesPerChunk, uint32_t *sampleSize)
{
    uint32_t offset = 0;
    uint32_t size = 0;
    QByteArray kept;
    for (const auto &[type, whole] : boxesOf(stbl.mid(8))) {
        // After the 8-byte header come version, count and, at 16, the first chunk offset. In stsz
        // the common size is at 12; if it is 0, the first sample's own size at 20 is taken. A
        // table with only co64 leaves offset at 0, which is reported as a sample size of 0.
        if (type == "stco" && whole.size() >= 20)
            offset = readBe32(whole, 16);
        else if (type == "stsz" && whole.size() >= 20)
            size = readBe32(whole, 12) ? readBe32(whole, 12) : whole.size() >= 24 ? readBe32(whole, 20) : 0;
        else if (type != "stsc" && type != "co64")
            kept += whole;
    }
    *sampleSize = offset != 0 ? size : 0;
    // All chunks point at the first chunk's offset, so any number of samples can be stated without
    // adding media data.
    QByteArray offsets;
    for (int c = 0; c < chunks; ++c)
        offsets += be32(offset);
    // One stsc entry, starting at chunk 1, covers all chunks, and stsz states one size for all
    // samples: 3 chunks of 4 give a count of 12.
    return box("stbl", kept + box("stsc", be32(0) + be32(1) + be32(1) + be32(uint32_t(samplesPerChunk)) + be32(1)) +
                           box("stsz", be32(0) + be32(size) + be32(uint32_t(chunks * samplesPerChunk))) +
                           box("stco", be32(0) + be32(uint32_t(chunks)) + offsets));
}

// The box with every box on the path below it rewritten by rewrite.
template <typename Rewrite>
QByteArray rewritten(const QByteArray &whole, const QList<QByteArray> &path, int headerBytes, Rewrite &&rewrite)
{
    if (path.isEmpty())
        return rewrite(whole);
    // Children off the path are copied whole, and box() recomputes the sizes on the way up. Every
    // child of the wanted type is followed, so all tracks are rewritten. A path that is not found
    // changes nothing, which callers must detect themselves.
    QByteArray body;
    for (const auto &[type, child] : boxesOf(whole.mid(headerBytes)))
        body += type == path.first() ? rewritten(child, path.mid(1), 8, rewrite) : child;
    // Bytes between the plain header and headerBytes are fields of the box itself and are kept.
    return box(whole.mid(4, 4).constData(), whole.mid(8, headerBytes - 8) + body);
}

// A sample table whose sample description box states its first entry count times.
QByteArray withEntriesRepeated(const QByteArray &stbl, int count, bool *ok)
{
    // ok keeps the caller's value if the table has no usable stsd box, so the caller starts it at
    // false.
    QByteArray body;
    for (const auto &[type, whole] : boxesOf(stbl.mid(8))) {
        // stsd: version and flags, the entry count, the entries.
        if (type != "stsd" || whole.size() < 16) {
            body += whole;
            continue;
        }
        const QList<QPair<QByteArray, QByteArray>> entries = boxesOf(whole.mid(16));
        if (entries.isEmpty()) {
            *ok = false;
            return stbl;
        }
        QByteArray repeated;
        repeated.reserve(entries.first().second.size() * count);
        for (int i = 0; i < count; ++i)
            repeated += entries.first().second;
        body += box("stsd", whole.mid(8, 4) + be32(uint32_t(count)) + repeated);
        *ok = true;
    }
    return box("stbl", body);
}

// The file with its moov box rewritten and moved to the end, a free box in its place, so
// that every offset into the file stays where it was.
template <typename Rewrite> QByteArray withMovieAtTheEnd(const QByteArray &file, Rewrite &&rewrite)
{
    QByteArray out;
    QByteArray moov;
    for (const auto &[type, whole] : boxesOf(file)) {
        if (type == "moov" && moov.isEmpty()) {
            moov = whole;
            // The body is eight bytes shorter than moov because box() adds a header of that size:
            // 600 bytes are replaced by 600.
            out += box("free", QByteArray(whole.size() - 8, '\0'));
        } else {
            out += whole;
        }
    }
    if (moov.isEmpty())
        return QByteArray();
    const QByteArray restated = rewrite(moov);
    // An empty result from rewrite is its sign of failure and is passed on.
    return restated.isEmpty() ? QByteArray() : out + restated;
}

} // namespace

QByteArray withSampleEntries(const QByteArray &avis, int count)
{
    return withMovieAtTheEnd(avis, [&](const QByteArray &moov) {
        bool ok = false;
        const QByteArray restated = rewritten(moov, {"trak", "mdia", "minf", "stbl"}, 8,
                                              [&](const QByteArray &stbl) { return withEntriesRepeated(stbl, count, &ok); });
        return ok ? restated : QByteArray();
    });
}

QByteArray restatedSequence(const QByteArray &avis, int chunks, int samplesPerChunk)
{
    // ok starts true and is joined over all tracks, so one unusable table fails the file. tables
    // catches the case in which no table was reached at all.
    bool ok = true;
    int tables = 0;
    uint32_t largest = 0;
    const QByteArray file = withMovieAtTheEnd(avis, [&](const QByteArray &moov) {
        return rewritten(moov, {"trak", "mdia", "minf", "stbl"}, 8, [&](const QByteArray &stbl) {
            uint32_t size = 0;
            const QByteArray table = restatedTable(stbl, chunks, samplesPerChunk, &size);
            ok = ok && size != 0;
            largest = std::max(largest, size);
            ++tables;
            return table;
        });
    });
    if (file.isEmpty() || !ok || tables == 0)
        return QByteArray();
    // The samples of a chunk are read one after another from its offset, past the data of the
    // first. This padding, sized for the largest sample of the tracks, keeps those reads inside
    // the file.
    return file + box("free", QByteArray(int(largest) * samplesPerChunk, '\0'));
}

} // namespace av1fixture
