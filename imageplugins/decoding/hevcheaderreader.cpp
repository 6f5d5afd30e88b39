/*
 * Reads the headers of HEVC NAL units (sequence parameter sets, picture parameter sets and slice
 * segments) without decoding picture data. The bytes of a unit are first unescaped by rbspOf, then
 * a BitReader walks them field by field, each read refusing to pass the end and recording itself
 * in the trace when one is set. The order is fixed by dependence: a picture set is parsed against
 * the sequence set it names, and a slice segment against both, so those must already be in the
 * maps handed in. Syntax is coded without lengths, so even values nobody keeps have to be read to
 * reach the next one. Ranges follow what libde265 accepts, and anything outside them ends the
 * parse.
 */
#include "hevcheaderreader.h"

#include <algorithm>
#include <string>

namespace {

using Field = HevcHeaderReader::Field;
using ReferenceSet = HevcHeaderReader::ReferenceSet;

// Reads an RBSP bit by bit, most significant bit first; a read past the end fails. Each
// named field goes to the trace, when there is one.
class BitReader
{
public:
    // Keeps a reference to the bytes and a plain pointer to the trace, so both must outlive the
    // reader. The trace may be null.
    BitReader(const std::vector<uint8_t> &bytes, std::vector<Field> *trace) : m_bytes(bytes), m_trace(trace)
    {}

    // Passes over bits without a trace entry. The position never exceeds the size in bits, so the
    // subtraction in the check cannot wrap; a count too large leaves the position where it was.
    bool skip(size_t count)
    {
        if (count > m_bytes.size() * 8 - m_at)
            return false;
        m_at += count;
        return true;
    }

    // u(count); the indices, when not negative, follow the name in brackets.
    bool u(int count, const char *name, uint64_t *value, int i = -1, int j = -1, int k = -1)
    {
        // The position is taken before the read, since the trace records where a field starts
        // rather than where it ends.
        const size_t at = m_at;
        if (!bits(count, value))
            return false;
        note(at, name, int64_t(*value), i, j, k);
        return true;
    }

    // On failure the target keeps its earlier value, so a caller's default survives until the bit
    // has really been read.
    bool flag(const char *name, bool *value, int i = -1, int j = -1)
    {
        uint64_t v = 0;
        if (!u(1, name, &v, i, j))
            return false;
        *value = v != 0;
        return true;
    }

    // ue(v).
    bool ue(const char *name, uint64_t *value, int i = -1, int j = -1, int k = -1)
    {
        const size_t at = m_at;
        if (!expGolomb(value))
            return false;
        note(at, name, int64_t(*value), i, j, k);
        return true;
    }

    // se(v).
    bool se(const char *name, int64_t *value, int i = -1, int j = -1, int k = -1)
    {
        // Maps the unsigned code to a signed value in the order 0, 1, -1, 2, -2: odd codes are
        // positive, even ones zero or negative. Code 3 gives 3 / 2 + 1 = 2, and code 4 gives -2.
        const size_t at = m_at;
        uint64_t code = 0;
        if (!expGolomb(&code))
            return false;
        *value = code % 2 ? int64_t(code / 2 + 1) : -int64_t(code / 2);
        note(at, name, *value, i, j, k);
        return true;
    }

    // In bits from the start of the unescaped data, which excludes the two bytes of the NAL unit
    // header.
    size_t position() const { return m_at; }

private:
    // A count of zero succeeds with the value 0, which fixed-length fields rely on when there is a
    // single choice to code. The whole count is checked before anything is consumed, so a failed
    // read moves nothing. Bit 10, for example, is taken from byte 1 shifted right by 5.
    bool bits(int count, uint64_t *value)
    {
        if (count < 0 || size_t(count) > m_bytes.size() * 8 - m_at)
            return false;
        uint64_t v = 0;
        for (int n = 0; n < count; ++n, ++m_at)
            v = v << 1 | uint64_t(m_bytes[m_at / 8] >> (7 - m_at % 8) & 1);
        *value = v;
        return true;
    }

    // At most 31 leading zeros, as libde265 reads them.
    bool expGolomb(uint64_t *value)
    {
        // Counts the zeros before the first one bit, then reads that many bits after it. For 00101
        // there are two zeros and the rest is 01, so the value is 4 - 1 + 1 = 4.
        int zeros = 0;
        uint64_t bit = 0;
        // The loop ends either on a one bit or on the end of the data; in the second case bit is
        // still 0, which the test after the loop turns into a failure.
        while (bits(1, &bit) && bit == 0) {
            if (++zeros > 31)
                return false;
        }
        uint64_t rest = 0;
        if (bit != 1 || !bits(zeros, &rest))
            return false;
        *value = (uint64_t(1) << zeros) - 1 + rest;
        return true;
    }

    // Adds a trace entry with its name built as name[i][j][k], leaving out negative indices.
    // Without a trace it returns before building any string, so ordinary parsing pays nothing for
    // it.
    void note(size_t at, const char *name, int64_t value, int i, int j, int k)
    {
        if (!m_trace)
            return;
        std::string full(name);
        for (int index : {i, j, k}) {
            if (index >= 0)
                full += '[' + std::to_string(index) + ']';
        }
        // The NAL unit's header takes the first 16 bits.
        m_trace->push_back({at + 16, std::move(full), value});
    }

    // Not a copy: the vector must stay alive and unchanged while the reader is used.
    const std::vector<uint8_t> &m_bytes;
    std::vector<Field> *m_trace;
    // Next bit to read; at most eight times the number of bytes, which the end checks depend on.
    size_t m_at = 0;
};

// Bits needed to tell value different numbers apart: 5 gives 3, since 4 is too few and 8 is
// enough. Both 0 and 1 give 0, so a field with one possible value takes no bits.
int ceilLog2(uint64_t value)
{
    int bits = 0;
    while ((uint64_t(1) << bits) < value)
        ++bits;
    return bits;
}

// Pictures a short-term set may name on each side (libde265's MAX_NUM_REF_PICS), and the
// largest POC delta it reads.
constexpr size_t maxReferences = 16;
// Bounds the coded "minus 1" value, so a single step is at most 65536. Sixteen steps, shifted once
// more by each of at most 64 further predicted sets, stay near five million and fit an int.
constexpr uint64_t maxPocDelta = uint64_t(1) << 16;

// st_ref_pic_set(index) as libde265 reads it, predicted sets derived from the set they name.
bool readReferenceSet(BitReader &r, size_t index, const std::vector<ReferenceSet> &sets, bool inSlice,
                      ReferenceSet *out)
{
    // The first set has nothing to be predicted from, so its flag is not coded. The output must
    // come in empty, since pictures are appended to it.
    bool predicted = false;
    if (index != 0 && !r.flag("inter_ref_pic_set_prediction_flag", &predicted))
        return false;
    if (!predicted) {
        uint64_t negatives = 0;
        uint64_t positives = 0;
        if (!r.ue("num_negative_pics", &negatives) || !r.ue("num_positive_pics", &positives) ||
            negatives > maxReferences || positives > maxReferences)
            return false;
        for (int side = 0; side < 2; ++side) {
            // Distances are coded from one picture to the next, moving away from the current one.
            // Coded values 0 and 1 on the negative side give -1 and then -1 - 2 = -3.
            int poc = 0;
            const char *deltaName = side == 0 ? "delta_poc_s0_minus1" : "delta_poc_s1_minus1";
            const char *usedName = side == 0 ? "used_by_curr_pic_s0_flag" : "used_by_curr_pic_s1_flag";
            for (uint64_t i = 0; i < (side == 0 ? negatives : positives); ++i) {
                uint64_t delta = 0;
                bool used = false;
                // The used flag is read to advance but not kept: a picture counts as a reference
                // of the set whether or not the current picture uses it.
                if (!r.ue(deltaName, &delta, int(i)) || !r.flag(usedName, &used, int(i)) ||
                    delta >= maxPocDelta)
                    return false;
                poc += side == 0 ? -int(delta + 1) : int(delta + 1);
                (side == 0 ? out->before : out->after).push_back(poc);
            }
        }
        return true;
    }
    // Within a sequence parameter set the distance is not coded and stays 0, which selects the set
    // just before. A slice's own set may reach further back: with index 4 and a coded 1 the source
    // is sets[2]. Requiring the value to be below index keeps the subscript from wrapping.
    uint64_t deltaIndex = 0;
    if (inSlice && (!r.ue("delta_idx_minus1", &deltaIndex) || deltaIndex >= index))
        return false;
    const ReferenceSet &source = sets[index - size_t(deltaIndex) - 1];
    uint64_t sign = 0;
    uint64_t magnitude = 0;
    if (!r.u(1, "delta_rps_sign", &sign) || !r.ue("abs_delta_rps_minus1", &magnitude) ||
        magnitude >= maxPocDelta)
        return false;
    // Distance from the source set's picture to the one being described; it is added to each of
    // the source's entries and also stands as an entry itself.
    const int deltaRps = sign ? -int(magnitude + 1) : int(magnitude + 1);
    // One flag for each picture of the source set, then one for the source picture itself.
    std::vector<bool> useDelta(source.size() + 1);
    // Flags are ordered as the source's before list, then its after list, then the source picture,
    // hence the inclusive bound and the offset of negatives used below.
    for (size_t j = 0; j <= source.size(); ++j) {
        bool used = false;
        // The second flag is coded only for a picture that is not used; a used one is kept without
        // asking, so the default must be true.
        bool use = true;
        if (!r.flag("used_by_curr_pic_flag", &used, int(j)) ||
            (!used && !r.flag("use_delta_flag", &use, int(j))))
            return false;
        useDelta[j] = use;
    }
    const size_t negatives = source.before.size();
    // A predicted set can be one larger than its source, so the limit is enforced on the derived
    // lists, not just on coded counts.
    const auto add = [](std::vector<int> &list, int poc) {
        if (list.size() >= maxReferences)
            return false;
        list.push_back(poc);
        return true;
    };
    // Builds the before list nearest first: source entries after the current picture from the
    // farthest inwards, then the source picture, then the earlier ones. With before {-1, -3},
    // after {2}, a delta of -1 and all kept, before becomes {-1, -2, -4} and after {1}. The order
    // matters, as later sets index these lists by position. An entry that lands on 0 is the
    // current picture and goes into neither list.
    for (size_t j = source.after.size(); j-- > 0;) {
        const int poc = source.after[j] + deltaRps;
        if (poc < 0 && useDelta[negatives + j] && !add(out->before, poc))
            return false;
    }
    if (deltaRps < 0 && useDelta[source.size()] && !add(out->before, deltaRps))
        return false;
    for (size_t j = 0; j < negatives; ++j) {
        const int poc = source.before[j] + deltaRps;
        if (poc < 0 && useDelta[j] && !add(out->before, poc))
            return false;
    }
    // The same walk mirrored for the after list: earlier entries that the shift moved past the
    // current picture come first, from the farthest inwards.
    for (size_t j = negatives; j-- > 0;) {
        const int poc = source.before[j] + deltaRps;
        if (poc > 0 && useDelta[j] && !add(out->after, poc))
            return false;
    }
    if (deltaRps > 0 && useDelta[source.size()] && !add(out->after, deltaRps))
        return false;
    for (size_t j = 0; j < source.after.size(); ++j) {
        const int poc = source.after[j] + deltaRps;
        if (poc > 0 && useDelta[negatives + j] && !add(out->after, poc))
            return false;
    }
    return true;
}

// scaling_list_data() with libde265's ranges.
bool readScalingLists(BitReader &r)
{
    for (int sizeId = 0; sizeId < 4; ++sizeId) {
        // The largest size has lists for two matrices, numbered 0 and 3, where the others have
        // six.
        for (int matrixId = 0; matrixId < 6; matrixId += sizeId == 3 ? 3 : 1) {
            bool explicitList = false;
            if (!r.flag("scaling_list_pred_mode_flag", &explicitList, sizeId, matrixId))
                return false;
            if (!explicitList) {
                uint64_t delta = 0;
                // The delta counts back to the list to copy, in steps of 3 at the largest size.
                // There matrix 3 accepts a delta of 0 or 1, while 2 would mean 6 places back and
                // is refused.
                if (!r.ue("scaling_list_pred_matrix_id_delta", &delta, sizeId, matrixId) ||
                    delta * (sizeId == 3 ? 3 : 1) > uint64_t(matrixId))
                    return false;
                continue;
            }
            int64_t value = 0;
            // Sizes above 8x8 carry a separate DC value. Its range of -7 to 247 is that of 1 to
            // 255 once the 8 is added back.
            if (sizeId > 1 && (!r.se("scaling_list_dc_coef_minus8", &value, sizeId - 2, matrixId) ||
                               value < -7 || value > 247))
                return false;
            // A 4x4 list has 16 coefficients. Larger sizes code 64, which are spread over the
            // bigger block.
            const int coefficients = sizeId == 0 ? 16 : 64;
            for (int i = 0; i < coefficients; ++i) {
                if (!r.se("scaling_list_delta_coeff", &value, sizeId, matrixId, i) || value < -128 ||
                    value > 127)
                    return false;
            }
        }
    }
    return true;
}

// profile_tier_level() with its profile present, skipped.
bool skipProfileTierLevel(BitReader &r, uint64_t subLayers)
{
    // 88 bits of general profile and tier data, then 8 bits of general level.
    if (!r.skip(88 + 8))
        return false;
    // Indexed by sub-layer; the caller has to reject a count above 6 before calling, as it does.
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (uint64_t i = 0; i < subLayers; ++i) {
        if (!r.flag("sub_layer_profile_present_flag", &profilePresent[i], int(i)) ||
            !r.flag("sub_layer_level_present_flag", &levelPresent[i], int(i)))
            return false;
    }
    // The flag pairs are padded to eight entries whenever there is at least one sub-layer. For two
    // sub-layers that leaves 2 * (8 - 2) = 12 bits to pass.
    if (subLayers > 0 && !r.skip(2 * (8 - subLayers)))
        return false;
    // The data of the sub-layers follows all of the flags, so it takes a second loop; a part whose
    // flag was off takes up no bits.
    for (uint64_t i = 0; i < subLayers; ++i) {
        if ((profilePresent[i] && !r.skip(88)) || (levelPresent[i] && !r.skip(8)))
            return false;
    }
    return true;
}

} // namespace

// Drops the two header bytes and the emulation prevention bytes, so 00 00 03 01 comes out as 00 00
// 01. The limit counts bytes produced, not bytes read. A unit of two bytes or fewer gives an empty
// result, on which the first field read fails.
std::vector<uint8_t> HevcHeaderReader::rbspOf(const uint8_t *nal, size_t size, size_t limit)
{
    std::vector<uint8_t> rbsp;
    rbsp.reserve(std::min(size, limit));
    int zeros = 0;
    for (size_t i = 2; i < size && rbsp.size() < limit; ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            // The count restarts after a dropped byte, so zeros before it do not combine with
            // those after it.
            zeros = 0;
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        rbsp.push_back(nal[i]);
    }
    return rbsp;
}

// Fills sps as it goes, so after a false return its contents are partial and must not be used.
// Fields whose syntax is absent, such as the crop or the separate planes flag, keep the value they
// came in with, so the caller should pass a fresh set. Reading ends at the last field the other
// parsers need.
bool HevcHeaderReader::readSequenceSet(const uint8_t *nal, size_t size, uint64_t *id, SequenceSet *sps) const
{
    const std::vector<uint8_t> rbsp = rbspOf(nal, size, size);
    BitReader r(rbsp, m_trace);
    // Receives fields that are read just to reach the next one; flag is reused in the same way, so
    // its value holds only until the next read into it.
    uint64_t value = 0;
    uint64_t subLayers = 0;
    bool flag = false;
    if (!r.u(4, "sps_video_parameter_set_id", &value) || !r.u(3, "sps_max_sub_layers_minus1", &subLayers) ||
        subLayers > 6 || !r.flag("sps_temporal_id_nesting_flag", &flag) ||
        !skipProfileTierLevel(r, subLayers))
        return false;
    if (!r.ue("sps_seq_parameter_set_id", id) || *id >= 16 || !r.ue("chroma_format_idc", &sps->chroma) ||
        sps->chroma > 3)
        return false;
    if (sps->chroma == 3 && !r.flag("separate_colour_plane_flag", &sps->separatePlanes))
        return false;
    if (!r.ue("pic_width_in_luma_samples", &sps->width) ||
        !r.ue("pic_height_in_luma_samples", &sps->height) || sps->width == 0 || sps->height == 0 ||
        sps->width > (1u << 16) || sps->height > (1u << 16) || !r.flag("conformance_window_flag", &flag))
        return false;
    if (flag) {
        uint64_t offsets[4] = {};
        if (!r.ue("conf_win_left_offset", &offsets[0]) || !r.ue("conf_win_right_offset", &offsets[1]) ||
            !r.ue("conf_win_top_offset", &offsets[2]) || !r.ue("conf_win_bottom_offset", &offsets[3]))
            return false;
        // In chroma samples; a colour plane coded on its own has none.
        const uint64_t chroma = sps->separatePlanes ? 0 : sps->chroma;
        // Offsets become luma samples here. With 4:2:0 a right offset of 4 crops 8 columns; with
        // 4:4:4 it crops 4.
        const uint64_t subWidth = chroma == 1 || chroma == 2 ? 2 : 1;
        const uint64_t subHeight = chroma == 1 ? 2 : 1;
        sps->cropLeft = offsets[0] * subWidth;
        sps->cropRight = offsets[1] * subWidth;
        sps->cropTop = offsets[2] * subHeight;
        sps->cropBottom = offsets[3] * subHeight;
    }
    if (!r.ue("bit_depth_luma_minus8", &sps->lumaBits) ||
        !r.ue("bit_depth_chroma_minus8", &sps->chromaBits) ||
        !r.ue("log2_max_pic_order_cnt_lsb_minus4", &sps->pocBits))
        return false;
    // The coded values leave out these bases. The sums cannot wrap, as a coded value has at most
    // 32 bits and the fields are checked right after.
    sps->lumaBits += 8;
    sps->chromaBits += 8;
    sps->pocBits += 4;
    if (sps->lumaBits > 16 || sps->chromaBits > 16 || sps->pocBits > 16 ||
        !r.flag("sps_sub_layer_ordering_info_present_flag", &flag))
        return false;
    // With the flag off just the entry of the highest sub-layer is coded, so the loop starts at
    // its last index.
    for (uint64_t i = flag ? 0 : subLayers; i <= subLayers; ++i) {
        if (!r.ue("sps_max_dec_pic_buffering_minus1", &value, int(i)) || value + 1 > maxReferences ||
            !r.ue("sps_max_num_reorder_pics", &value, int(i)) ||
            !r.ue("sps_max_latency_increase_plus1", &value, int(i)))
            return false;
    }
    uint64_t minCb = 0;
    uint64_t cbRange = 0;
    uint64_t minTb = 0;
    uint64_t tbRange = 0;
    // Block sizes are powers of two coded as a smallest size and a range above it. A smallest of 0
    // with a range of 3 means coding blocks from 8 to 64 samples, the largest allowed; transform
    // blocks end at 32.
    if (!r.ue("log2_min_luma_coding_block_size_minus3", &minCb) ||
        !r.ue("log2_diff_max_min_luma_coding_block_size", &cbRange) ||
        !r.ue("log2_min_luma_transform_block_size_minus2", &minTb) ||
        !r.ue("log2_diff_max_min_luma_transform_block_size", &tbRange) ||
        !r.ue("max_transform_hierarchy_depth_inter", &value) ||
        !r.ue("max_transform_hierarchy_depth_intra", &value) || minCb + 3 + cbRange > 6 ||
        minTb + 2 + tbRange > 5)
        return false;
    sps->minCbLog2 = int(minCb + 3);
    sps->ctbLog2 = int(minCb + 3 + cbRange);
    if (sps->ctbLog2 < 4) // libde265 decodes nothing with smaller blocks
        return false;
    if (!r.flag("scaling_list_enabled_flag", &sps->scalingLists))
        return false;
    if (sps->scalingLists &&
        (!r.flag("sps_scaling_list_data_present_flag", &flag) || (flag && !readScalingLists(r))))
        return false;
    if (!r.flag("amp_enabled_flag", &flag) ||
        !r.flag("sample_adaptive_offset_enabled_flag", &sps->sampleAdaptiveOffset) ||
        !r.flag("pcm_enabled_flag", &flag))
        return false;
    // The fields for PCM blocks are passed over; leaving them out would shift all that is read
    // after them.
    if (flag && (!r.u(4, "pcm_sample_bit_depth_luma_minus1", &value) ||
                 !r.u(4, "pcm_sample_bit_depth_chroma_minus1", &value) ||
                 !r.ue("log2_min_pcm_luma_coding_block_size_minus3", &value) ||
                 !r.ue("log2_diff_max_min_pcm_luma_coding_block_size", &value) ||
                 !r.flag("pcm_loop_filter_disabled_flag", &flag)))
        return false;
    uint64_t sets = 0;
    if (!r.ue("num_short_term_ref_pic_sets", &sets) || sets > 64)
        return false;
    // Sized before the loop because each set may be predicted from the one before it, which is
    // already complete when its successor is read.
    sps->referenceSets.resize(size_t(sets));
    for (size_t i = 0; i < sets; ++i) {
        if (!readReferenceSet(r, i, sps->referenceSets, false, &sps->referenceSets[i]))
            return false;
    }
    if (!r.flag("long_term_ref_pics_present_flag", &sps->longTermPresent))
        return false;
    if (sps->longTermPresent) {
        if (!r.ue("num_long_term_ref_pics_sps", &sps->longTermInSps) || sps->longTermInSps > 32)
            return false;
        for (uint64_t i = 0; i < sps->longTermInSps; ++i) {
            // The width of this field is the sequence's own picture order count length, from 4 to
            // 16 bits.
            if (!r.u(int(sps->pocBits), "lt_ref_pic_poc_lsb_sps", &value, int(i)) ||
                !r.flag("used_by_curr_pic_lt_sps_flag", &flag, int(i)))
                return false;
        }
    }
    if (!r.flag("sps_temporal_mvp_enabled_flag", &sps->temporalMvp))
        return false;
    // Partial blocks at the right and bottom count as whole ones. With blocks of 64, a picture of
    // 4000 x 3000 has 63 x 47 = 2961 of them. This total sets the range and the bit width of slice
    // addresses.
    const uint64_t ctbSide = uint64_t(1) << sps->ctbLog2;
    sps->widthInCtbs = (sps->width + ctbSide - 1) / ctbSide;
    sps->heightInCtbs = (sps->height + ctbSide - 1) / ctbSide;
    sps->ctbs = sps->widthInCtbs * sps->heightInCtbs;
    // The unit as it came, header and escapes included, which allows a later set with the same id
    // to be compared byte for byte.
    sps->bytes.assign(nal, nal + size);
    return true;
}

// Needs the sequence set it names to be in the map already, since tile bounds and several ranges
// come from it. The result is therefore tied to that set's contents: if they change, this has to
// be parsed again. On false, pps may be partly filled.
bool HevcHeaderReader::readPictureSet(const uint8_t *nal, size_t size,
                                      const std::map<uint64_t, SequenceSet> &sequenceSets, uint64_t *id,
                                      PictureSet *pps) const
{
    const std::vector<uint8_t> rbsp = rbspOf(nal, size, size);
    BitReader r(rbsp, m_trace);
    uint64_t value = 0;
    int64_t signedValue = 0;
    bool flag = false;
    if (!r.ue("pps_pic_parameter_set_id", id) || *id >= 64 ||
        !r.ue("pps_seq_parameter_set_id", &pps->sequenceSet) || pps->sequenceSet >= 16 ||
        !r.flag("dependent_slice_segments_enabled_flag", &pps->dependentSlices) ||
        !r.flag("output_flag_present_flag", &pps->outputFlag) ||
        !r.u(3, "num_extra_slice_header_bits", &pps->extraBits) ||
        !r.flag("sign_data_hiding_enabled_flag", &flag) || !r.flag("cabac_init_present_flag", &flag) ||
        !r.ue("num_ref_idx_l0_default_active_minus1", &value) ||
        !r.ue("num_ref_idx_l1_default_active_minus1", &value))
        return false;
    // Looked up this early because the tile layout, scaling lists and block size limits further on
    // cannot be judged without it.
    const auto found = sequenceSets.find(pps->sequenceSet);
    if (found == sequenceSets.end())
        return false;
    const SequenceSet &sps = found->second;
    bool qpDelta = false;
    bool transformSkip = false;
    if (!r.se("init_qp_minus26", &pps->initQp) || !r.flag("constrained_intra_pred_flag", &flag) ||
        !r.flag("transform_skip_enabled_flag", &flag) || !r.flag("cu_qp_delta_enabled_flag", &qpDelta) ||
        (qpDelta && !r.ue("diff_cu_qp_delta_depth", &value)) || !r.se("pps_cb_qp_offset", &signedValue) ||
        !r.se("pps_cr_qp_offset", &signedValue) ||
        !r.flag("pps_slice_chroma_qp_offsets_present_flag", &pps->sliceChromaQpOffsets) ||
        !r.flag("weighted_pred_flag", &flag) || !r.flag("weighted_bipred_flag", &flag) ||
        !r.flag("transquant_bypass_enabled_flag", &flag) || !r.flag("tiles_enabled_flag", &pps->tiles) ||
        !r.flag("entropy_coding_sync_enabled_flag", &pps->wavefront))
        return false;
    // Coded relative to 26; slices add their own delta to this sum.
    pps->initQp += 26;
    // Without tiles the picture is handled as a single one, giving bounds of 0 and the full size.
    uint64_t columns = 1;
    uint64_t rows = 1;
    std::vector<uint64_t> widths;
    std::vector<uint64_t> heights;
    if (pps->tiles) {
        bool uniform = true;
        // libde265 takes at most 10 x 10 tiles.
        if (!r.ue("num_tile_columns_minus1", &columns) || columns + 1 > 10 ||
            !r.ue("num_tile_rows_minus1", &rows) || rows + 1 > 10 ||
            !r.flag("uniform_spacing_flag", &uniform))
            return false;
        // Until here both variables hold the coded "minus 1" values.
        ++columns;
        ++rows;
        if (!uniform) {
            // Columns still to be shared out. All widths but the last are coded, and the check
            // leaves at least one block for that last one, which takes the remainder. Rows below
            // work the same way.
            uint64_t left = sps.widthInCtbs;
            for (uint64_t i = 0; i + 1 < columns; ++i) {
                if (!r.ue("column_width_minus1", &value, int(i)) || value + 1 >= left)
                    return false;
                widths.push_back(value + 1);
                left -= value + 1;
            }
            widths.push_back(left);
            left = sps.heightInCtbs;
            for (uint64_t i = 0; i + 1 < rows; ++i) {
                if (!r.ue("row_height_minus1", &value, int(i)) || value + 1 >= left)
                    return false;
                heights.push_back(value + 1);
                left -= value + 1;
            }
            heights.push_back(left);
        }
        if (!r.flag("loop_filter_across_tiles_enabled_flag", &flag))
            return false;
    }
    // Bounds start at 0 and end at the picture's size, so there is one more entry than there are
    // tiles in that direction. Uniform spacing rounds down at each bound: 10 blocks over 3 columns
    // give 0, 3, 6, 10. Readers get the number of tiles from the length of these vectors.
    pps->columnBounds.assign(1, 0);
    pps->rowBounds.assign(1, 0);
    for (uint64_t i = 0; i < columns; ++i)
        pps->columnBounds.push_back(widths.empty() ? (i + 1) * sps.widthInCtbs / columns
                                                   : pps->columnBounds.back() + widths[size_t(i)]);
    for (uint64_t i = 0; i < rows; ++i)
        pps->rowBounds.push_back(heights.empty() ? (i + 1) * sps.heightInCtbs / rows
                                                 : pps->rowBounds.back() + heights[size_t(i)]);
    bool deblockingControl = false;
    if (!r.flag("pps_loop_filter_across_slices_enabled_flag", &pps->loopFilterAcrossSlices) ||
        !r.flag("deblocking_filter_control_present_flag", &deblockingControl))
        return false;
    // The two offsets are coded only while the filter is left on, so the disabled flag has to be
    // read first.
    if (deblockingControl && (!r.flag("deblocking_filter_override_enabled_flag", &pps->deblockingOverride) ||
                              !r.flag("pps_deblocking_filter_disabled_flag", &pps->deblockingDisabled) ||
                              (!pps->deblockingDisabled && (!r.se("pps_beta_offset_div2", &signedValue) ||
                                                            !r.se("pps_tc_offset_div2", &signedValue)))))
        return false;
    // libde265 takes lists only where the sequence parameter set enables them.
    if (!r.flag("pps_scaling_list_data_present_flag", &flag) ||
        (flag && (!sps.scalingLists || !readScalingLists(r))))
        return false;
    // The merge level may not exceed the coding tree block. The subtraction stays positive, as a
    // sequence set with a block size exponent below 4 has been refused.
    if (!r.flag("lists_modification_present_flag", &flag) ||
        !r.ue("log2_parallel_merge_level_minus2", &value) || value > uint64_t(sps.ctbLog2 - 2) ||
        !r.flag("slice_segment_header_extension_present_flag", &pps->headerExtension) ||
        !r.flag("pps_extension_present_flag", &flag))
        return false;
    pps->bytes.assign(nal, nal + size);
    // The range extension is the first of the extensions, so it can be read without knowing how to
    // parse the rest.
    bool range = false;
    if (flag && (!r.flag("pps_range_extension_flag", &range) ||
                 !r.flag("pps_multilayer_extension_flag", &flag) || !r.u(6, "pps_extension_6bits", &value)))
        return false;
    // Nothing after this point affects how slice headers are read unless the range extension is
    // there.
    if (!range)
        return true;
    // pps_range_extension() with libde265's ranges.
    if ((transformSkip && !r.ue("log2_max_transform_skip_block_size_minus2", &value)) ||
        !r.flag("cross_component_prediction_enabled_flag", &flag) ||
        !r.flag("chroma_qp_offset_list_enabled_flag", &pps->chromaQpOffsetList))
        return false;
    if (pps->chromaQpOffsetList) {
        uint64_t length = 0;
        if (!r.ue("diff_cu_chroma_qp_offset_depth", &value) ||
            value > uint64_t(sps.ctbLog2 - sps.minCbLog2) ||
            !r.ue("chroma_qp_offset_list_len_minus1", &length) || length > 5)
            return false;
        // The length is coded minus one, hence the inclusive bound: one to six pairs.
        for (uint64_t i = 0; i <= length; ++i) {
            if (!r.se("cb_qp_offset_list", &signedValue, int(i)) || signedValue < -12 || signedValue > 12 ||
                !r.se("cr_qp_offset_list", &signedValue, int(i)) || signedValue < -12 || signedValue > 12)
                return false;
        }
    }
    // Largest shift allowed for the sample depth: 12 bits allow 2, while 10 or fewer allow 0. The
    // comparison avoids wrapping below zero.
    const auto above10 = [](uint64_t bits) { return bits > 10 ? bits - 10 : 0; };
    return r.ue("log2_sao_offset_scale_luma", &value) && value <= above10(sps.lumaBits) &&
           r.ue("log2_sao_offset_scale_chroma", &value) && value <= above10(sps.chromaBits);
}

HevcHeaderReader::SliceResult
HevcHeaderReader::readSliceSegment(const uint8_t *nal, size_t size,
                                   const std::map<uint64_t, SequenceSet> &sequenceSets,
                                   const std::map<uint64_t, PictureSet> &pictureSets,
                                   const SliceSegment *independent, SliceSegment *slice) const
{
    // The type sits in the first of two header bytes; anything shorter has no header to read.
    if (size < 2)
        return SliceResult::Unreadable;
    const int type = nal[0] >> 1 & 0x3f;
    // Unescapes no more than a header may take, so a large slice costs little here. A header that
    // runs past the limit fails like any read past the end.
    const std::vector<uint8_t> rbsp = rbspOf(nal, size, maxSliceHeaderBytes);
    BitReader r(rbsp, m_trace);
    bool flag = false;
    uint64_t value = 0;
    int64_t signedValue = 0;
    // Types 16 to 23 are the random access range, whose headers carry one more flag before the
    // picture set id.
    const bool randomAccess = type >= 16 && type <= 23;
    if (!r.flag("first_slice_segment_in_pic_flag", &slice->first) ||
        (randomAccess && !r.flag("no_output_of_prior_pics_flag", &flag)) ||
        !r.ue("slice_pic_parameter_set_id", &slice->pictureSet))
        return SliceResult::Unreadable;
    // A missing set gets a result of its own, so the caller can tell it from a damaged header.
    // Nothing beyond the id can be read without the set, because the presence and width of later
    // fields depend on it.
    const auto pps = pictureSets.find(slice->pictureSet);
    if (pps == pictureSets.end())
        return SliceResult::UnknownSet;
    const auto found = sequenceSets.find(pps->second.sequenceSet);
    if (found == sequenceSets.end())
        return SliceResult::UnknownSet;
    const SequenceSet &sps = found->second;
    const PictureSet &picture = pps->second;
    // Neither field is coded in the first segment of a picture, which starts at block 0 and cannot
    // be dependent.
    slice->dependent = false;
    slice->address = 0;
    if (!slice->first) {
        // The address takes as many bits as the block count requires: 12 for 2961 blocks. Those
        // bits can express up to 4095, so the range is checked as well.
        if ((picture.dependentSlices && !r.flag("dependent_slice_segment_flag", &slice->dependent)) ||
            !r.u(ceilLog2(sps.ctbs), "slice_segment_address", &slice->address) || slice->address >= sps.ctbs)
            return SliceResult::Unreadable;
    }
    if (slice->dependent) {
        // libde265 takes the rest of the header from the segment before.
        if (!independent || slice->address == 0)
            return SliceResult::Unreadable;
        // Of the inherited values this is the one kept in the result; the caller must supply the
        // independent segment that this one continues.
        slice->qp = independent->qp;
    } else {
        uint64_t sliceType = 0;
        for (uint64_t i = 0; i < picture.extraBits; ++i) {
            if (!r.u(1, "slice_reserved_flag", &value, int(i)))
                return SliceResult::Unreadable;
        }
        if (!r.ue("slice_type", &sliceType) || sliceType > 2)
            return SliceResult::Unreadable;
        if ((picture.outputFlag && !r.flag("pic_output_flag", &flag)) ||
            (sps.separatePlanes && !r.u(2, "colour_plane_id", &value)))
            return SliceResult::Unreadable;
        // IDR pictures start a new sequence and carry neither an order count nor reference sets,
        // so that whole part is absent.
        const bool idr = type == 19 || type == 20;
        if (!idr) {
            bool fromSps = false;
            size_t references = 0;
            if (!r.u(int(sps.pocBits), "slice_pic_order_cnt_lsb", &value) ||
                !r.flag("short_term_ref_pic_set_sps_flag", &fromSps))
                return SliceResult::Unreadable;
            if (!fromSps) {
                // A set written in the header is numbered one past those of the sequence set, so
                // prediction can reach any of them.
                ReferenceSet set;
                if (!readReferenceSet(r, sps.referenceSets.size(), sps.referenceSets, true, &set))
                    return SliceResult::Unreadable;
                references = set.size();
            } else if (sps.referenceSets.empty()) {
                return SliceResult::Unreadable;
            } else {
                // With a single set no index is coded and 0 stands for it. With 5 sets 3 bits are
                // read, which could also say 5 to 7, so the range is checked.
                uint64_t index = 0;
                if (sps.referenceSets.size() > 1 &&
                    !r.u(ceilLog2(sps.referenceSets.size()), "short_term_ref_pic_set_idx", &index))
                    return SliceResult::Unreadable;
                if (index >= sps.referenceSets.size())
                    return SliceResult::Unreadable;
                references = sps.referenceSets[size_t(index)].size();
            }
            // Applies to intra slices too: a picture that merely lists references is refused. It
            // comes before the slice type test, so a P slice with references reports References,
            // and one without reports NotIntra.
            if (references > 0)
                return SliceResult::References;
            if (sps.longTermPresent) {
                uint64_t inSps = 0;
                uint64_t inHeader = 0;
                if ((sps.longTermInSps > 0 && !r.ue("num_long_term_sps", &inSps)) ||
                    !r.ue("num_long_term_pics", &inHeader))
                    return SliceResult::Unreadable;
                if (inSps + inHeader > 0)
                    return SliceResult::References;
            }
            if (sps.temporalMvp && !r.flag("slice_temporal_mvp_enabled_flag", &flag))
                return SliceResult::Unreadable;
        }
        // A P or B slice would need a reference picture.
        if (sliceType != 2)
            return SliceResult::NotIntra;
        // Both stay false when the sequence has no sample adaptive offset; together with the
        // deblocking state they decide below whether a further flag is coded.
        bool saoLuma = false;
        bool saoChroma = false;
        if (sps.sampleAdaptiveOffset &&
            (!r.flag("slice_sao_luma_flag", &saoLuma) ||
             (sps.chroma != 0 && !sps.separatePlanes && !r.flag("slice_sao_chroma_flag", &saoChroma))))
            return SliceResult::Unreadable;
        if (!r.se("slice_qp_delta", &signedValue))
            return SliceResult::Unreadable;
        // The slice's starting quantiser: the picture set's value, which already includes the 26,
        // plus the slice's delta.
        slice->qp = picture.initQp + signedValue;
        if (picture.sliceChromaQpOffsets &&
            (!r.se("slice_cb_qp_offset", &signedValue) || !r.se("slice_cr_qp_offset", &signedValue)))
            return SliceResult::Unreadable;
        if (picture.chromaQpOffsetList && !r.flag("cu_chroma_qp_offset_enabled_flag", &flag))
            return SliceResult::Unreadable;
        bool override = false;
        // Starts from the picture set's choice and is replaced when the slice overrides it, so the
        // later tests see the state that applies to this slice.
        bool deblockingDisabled = picture.deblockingDisabled;
        if (picture.deblockingOverride && !r.flag("deblocking_filter_override_flag", &override))
            return SliceResult::Unreadable;
        if (override && !r.flag("slice_deblocking_filter_disabled_flag", &deblockingDisabled))
            return SliceResult::Unreadable;
        if (override && !deblockingDisabled &&
            (!r.se("slice_beta_offset_div2", &signedValue) || !r.se("slice_tc_offset_div2", &signedValue)))
            return SliceResult::Unreadable;
        // Coded only if some loop filter is active in the slice; reading it otherwise would take a
        // bit that belongs to the next field.
        if (picture.loopFilterAcrossSlices && (saoLuma || saoChroma || !deblockingDisabled) &&
            !r.flag("slice_loop_filter_across_slices_enabled_flag", &flag))
            return SliceResult::Unreadable;
    }
    slice->entryPoints = 0;
    if (picture.tiles || picture.wavefront) {
        if (!r.ue("num_entry_point_offsets", &slice->entryPoints))
            return SliceResult::Unreadable;
        // libde265's ranges: rows below the segment's first, or tiles of the picture.
        if (picture.wavefront && slice->address / sps.widthInCtbs + slice->entryPoints >= sps.heightInCtbs)
            return SliceResult::Unreadable;
        // Each bounds vector has one entry more than there are tiles in its direction.
        const uint64_t tiles = (picture.columnBounds.size() - 1) * (picture.rowBounds.size() - 1);
        if (picture.tiles && slice->entryPoints > tiles)
            return SliceResult::Unreadable;
        if (slice->entryPoints > 0) {
            uint64_t length = 0;
            if (!r.ue("offset_len_minus1", &length) || length > 31)
                return SliceResult::Unreadable;
            for (uint64_t i = 0; i < slice->entryPoints; ++i) {
                // Up to 32 bits each. The offsets are read to get past them; the result keeps just
                // their number.
                if (!r.u(int(length + 1), "entry_point_offset_minus1", &value, int(i)))
                    return SliceResult::Unreadable;
            }
        }
    }
    if (picture.headerExtension) {
        uint64_t length = 0;
        // The length is in bytes and is capped, which also bounds the loop below.
        if (!r.ue("slice_segment_header_extension_length", &length) || length > 1000)
            return SliceResult::Unreadable;
        for (uint64_t i = 0; i < length; ++i) {
            if (!r.u(8, "slice_segment_header_extension_data_byte", &value, int(i)))
                return SliceResult::Unreadable;
        }
    }
    // byte_alignment(): a one, then zeros to the byte's end.
    if (!r.u(1, "alignment_bit_equal_to_one", &value) || value != 1)
        return SliceResult::Unreadable;
    // The NAL header left out of the position is two whole bytes, so being aligned here also means
    // being aligned in the unit. A header whose one bit ended a byte has no zeros to read.
    while (r.position() % 8 != 0) {
        if (!r.u(1, "alignment_bit_equal_to_zero", &value))
            return SliceResult::Unreadable;
    }
    // Counted in unescaped bytes after the NAL unit header. To find the same place in the original
    // unit, add the two header bytes and any emulation prevention bytes dropped before it.
    slice->dataByte = r.position() / 8;
    return SliceResult::Read;
}
