/*
 * Walks the OBUs of one AV1 sample and counts the frames in each spatial layer without decoding
 * any. The constructor reads each OBU's header and length and passes sequence headers to
 * readSequenceHeader(), which sets the operating point and the reduced flag that decide how the
 * OBUs after it are skipped or counted. Order therefore matters: a frame before the first sequence
 * header ends the walk. Any early end leaves m_valid false with the counts so far, so isValid()
 * should be asked before the other results are used.
 */
#include "av1sample.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace {

// OBU types, as dav1d names them.
constexpr int kSequenceHeader = 1;
// Named only because it is exempt from layer skipping, like the sequence header.
constexpr int kTemporalDelimiter = 2;
constexpr int kFrameHeader = 3;
constexpr int kFrame = 6;
constexpr int kRedundantFrameHeader = 7;

// Bits most significant first; reads past the end give 0 and clear ok.
class Bits
{
public:
    // The bytes are borrowed and must outlive the reader.
    Bits(const uint8_t *data, qint64 size) : m_data(data), m_size(size) {}
    // Takes up to 32 bits. From the byte 0xB4 (10110100), read(3) gives 5 and read(2) then gives
    // 2. Once the end is passed m_ok stays false, so callers may check it once after many reads.
    uint32_t read(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_at >= m_size * 8) {
                m_ok = false;
                return 0;
            }
            value = value << 1 | uint32_t(m_data[m_at / 8] >> (7 - m_at % 8) & 1);
            ++m_at;
        }
        return value;
    }
    bool flag() { return read(1) != 0; }
    // uvlc(), as the AV1 syntax codes num_ticks_per_picture_minus_1.
    void skipUvlc()
    {
        int zeros = 0;
        // Testing m_ok ends the loop at the end of the data, where flag() would give false for
        // ever. For 00101, two zeros and the one are followed by two more bits, five in all.
        while (m_ok && !flag())
            ++zeros;
        if (zeros < 32)
            read(zeros);
    }
    bool ok() const { return m_ok; }

private:
    const uint8_t *m_data;
    qint64 m_size;
    qint64 m_at = 0;
    bool m_ok = true;
};

} // namespace

Av1Sample::Av1Sample(const QByteArray &data, int operatingPoint)
{
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    const qint64 size = data.size();
    bool sequenceSeen = false;
    qint64 at = 0;
    while (at < size) {
        const uint8_t header = bytes[at];
        // A header byte of 0x0A is type 1 with a size field and no extension; 0x32 is type 6 with
        // a size field.
        const int type = header >> 3 & 15;
        const bool extension = header & 4;
        const bool hasSize = header & 2;
        qint64 next = at + 1;
        int temporalId = 0;
        int spatialId = 0;
        if (extension) {
            if (next >= size)
                return;
            // The byte 0x28 gives temporal layer 1 and spatial layer 1. Two bits keep spatialId
            // within 0 to 3, the range of m_framesByLayer.
            temporalId = bytes[next] >> 5;
            spatialId = bytes[next] >> 3 & 3;
            ++next;
        }
        uint64_t length = 0;
        if (hasSize) {
            // leb128, at most eight bytes as dav1d reads it.
            for (int i = 0;; ++i) {
                if (i == 8 || next >= size)
                    return;
                const uint8_t byte = bytes[next++];
                // Seven bits a byte, lowest first: 0xE5 0x0E is 101 + 14 * 128 = 1893. Eight bytes
                // give 56 bits, which fit.
                length |= uint64_t(byte & 0x7f) << (7 * i);
                if (!(byte & 0x80))
                    break;
            }
        } else {
            // Without a size field the OBU takes all that is left, so it is the last.
            length = uint64_t(size - next);
        }
        // Checked before the length is cast and added, so neither can overflow and the payload
        // lies within the data.
        if (length > uint64_t(size - next))
            return;
        const qint64 payload = next;
        at = next + qint64(length);

        // Bits 0 to 7 of the operating point name temporal layers, bits 8 to 11 spatial ones. With
        // 0x103, an OBU of spatial layer 1 is skipped and one of temporal layer 1 and spatial
        // layer 0 is kept. OBUs without an extension are kept.
        const bool skipped = type != kSequenceHeader && type != kTemporalDelimiter && extension &&
                             m_operatingPointIdc != 0 &&
                             (!(m_operatingPointIdc >> temporalId & 1) || !(m_operatingPointIdc >> (spatialId + 8) & 1));
        if (skipped)
            continue;
        if (type == kSequenceHeader) {
            // A later sequence header replaces the operating point for the OBUs after it, while
            // m_largest keeps the largest size of them all.
            if (!readSequenceHeader(data.mid(payload, qsizetype(length)), operatingPoint))
                return;
            sequenceSeen = true;
        } else if (type == kFrame || type == kFrameHeader || type == kRedundantFrameHeader) {
            if (!sequenceSeen)
                return;
            // show_existing_frame leads the header of all but reduced still pictures; such a
            // frame shows one decoded before and decodes nothing.
            const bool showsExisting =
                type == kFrameHeader && !m_reduced && length > 0 && (bytes[payload] & 0x80);
            if (!showsExisting)
                ++m_framesByLayer[spatialId];
        }
    }
    // Reached only when the walk got to the end; empty data has no sequence header and is not
    // valid.
    m_valid = sequenceSeen;
}

// Fields must be read in exactly this order, unused ones too, since each read moves the position
// of the next. False means the payload ended too early.
bool Av1Sample::readSequenceHeader(const QByteArray &payload, int operatingPoint)
{
    Bits bits(reinterpret_cast<const uint8_t *>(payload.constData()), payload.size());
    const uint32_t profile = bits.read(3);
    bits.read(1); // still_picture
    m_reduced = bits.flag();
    std::vector<unsigned> idcs;
    if (m_reduced) {
        bits.read(5); // seq_level_idx
        idcs.push_back(0);
    } else {
        bool decoderModel = false;
        int bufferDelayBits = 0;
        if (bits.flag()) { // timing_info_present_flag
            bits.read(32); // num_units_in_display_tick
            bits.read(32); // time_scale
            if (bits.flag())
                bits.skipUvlc();
            decoderModel = bits.flag();
            if (decoderModel) {
                // Between 1 and 32 bits, the width of the two delay fields read for an operating
                // point below.
                bufferDelayBits = int(bits.read(5)) + 1;
                bits.read(32); // num_units_in_decoding_tick
                bits.read(10); // buffer_removal_time_length_minus_1, frame_presentation_time_length_minus_1
            }
        }
        const bool displayDelay = bits.flag();
        const int points = int(bits.read(5)) + 1;
        // Stops once the data has run out instead of adding points made of zeros.
        for (int i = 0; i < points && bits.ok(); ++i) {
            idcs.push_back(bits.read(12));
            if (bits.read(5) > 7) // seq_level_idx
                bits.read(1);     // seq_tier
            if (decoderModel && bits.flag()) {
                bits.read(bufferDelayBits);
                bits.read(bufferDelayBits);
                bits.read(1); // low_delay_mode_flag
            }
            if (displayDelay && bits.flag())
                bits.read(4);
        }
    }
    // dav1d takes the first operating point when the one asked for is not there.
    const size_t point = size_t(operatingPoint) < idcs.size() ? size_t(operatingPoint) : 0;
    // A negative index becomes huge as size_t and so also selects point 0. The list is empty when
    // the payload ended before the first point.
    m_operatingPointIdc = idcs.empty() ? 0 : idcs[point];
    const unsigned spatialMask = m_operatingPointIdc >> 8;
    m_topLayer = 0;
    // The highest bit set wins: 0x301 has the spatial mask 3 and gives top layer 1.
    for (int layer = 0; layer < 4; ++layer) {
        if (spatialMask >> layer & 1)
            m_topLayer = layer;
    }
    // The size fields state their own widths: 10 means 11 bits, and 1919 in them means a width of
    // 1920.
    const int widthBits = int(bits.read(4)) + 1;
    const int heightBits = int(bits.read(4)) + 1;
    const int width = int(bits.read(widthBits)) + 1;
    const int height = int(bits.read(heightBits)) + 1;
    if (!m_reduced && bits.flag()) // frame_id_numbers_present_flag
        bits.read(7);
    bits.read(3); // use_128x128_superblock, enable_filter_intra, enable_intra_edge_filter
    if (!m_reduced) {
        bits.read(4); // interintra, masked compound, warped motion, dual filter
        const bool orderHint = bits.flag();
        if (orderHint)
            bits.read(2); // jnt_comp, ref_frame_mvs
        const bool chooseScreenContent = bits.flag();
        // The second flag is in the data only when the first is 0, and the short circuit reads it
        // only then.
        const bool screenContent = chooseScreenContent || bits.flag();
        if (screenContent && !bits.flag()) // seq_choose_integer_mv
            bits.read(1);
        if (orderHint)
            bits.read(3);
    }
    bits.read(3); // enable_superres, enable_cdef, enable_restoration
    // The colour configuration, read so that a header cut short within it is refused.
    const bool highBitDepth = bits.flag();
    // Each condition on the left decides whether the next bit is present, so changing the order of
    // the operands would shift all reads after it.
    const bool twelveBits = profile == 2 && highBitDepth && bits.flag();
    const bool monochrome = profile != 1 && bits.flag();
    uint32_t primaries = 2, transfer = 2, matrix = 2;
    if (bits.flag()) {
        primaries = bits.read(8);
        transfer = bits.read(8);
        matrix = bits.read(8);
    }
    if (!monochrome && !(primaries == 1 && transfer == 13 && matrix == 0)) {
        bits.read(1); // color_range
        // subsampling_x, then subsampling_y when it is set: stated at 12 bits only.
        if (twelveBits && bits.flag())
            bits.read(1);
    }
    // One check covers every read above, as the reader never becomes ok again.
    if (!bits.ok())
        return false;
    // Compared by area in 64 bits, since 65536 x 65536 does not fit an int. The size kept is that
    // of a single header, not a mix of the greatest width and height.
    if (qint64(width) * height > qint64(m_largest.width()) * m_largest.height())
        m_largest = QSize(width, height);
    return true;
}

int Av1Sample::mostFramesInALayer() const
{
    // For counts of 2, 1, 0 and 0 this gives 2, where frames() gives 3.
    return *std::max_element(std::begin(m_framesByLayer), std::end(m_framesByLayer));
}

int Av1Sample::frames() const
{
    int sum = 0;
    for (int frames : m_framesByLayer)
        sum += frames;
    return sum;
}

bool Av1Sample::hasLayer(int spatialId) const
{
    // The range is tested before the array is indexed, so any number may be asked for.
    return spatialId >= 0 && spatialId < 4 && m_framesByLayer[spatialId] > 0;
}
