#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Reads the headers of HEVC NAL units as libde265 1.0.11 reads them: sequence and picture
// parameter sets as far as slice segment headers depend on them, and slice segment headers
// of intra pictures with their entry points. Each read fails where libde265 would refuse the
// unit, and on fields no image needs (a picture naming reference pictures, slices that are
// not intra).
class HevcHeaderReader
{
public:
    // A field as read: its first bit, counted from the start of the NAL unit (its two-byte
    // header included) with emulation-prevention bytes removed, its name as the standard
    // writes it, with the indices of the loops it is read in, and its value.
    struct Field
    {
        size_t bit = 0;
        std::string name;
        int64_t value = 0;
    };

    // A short-term reference picture set: the POC deltas before and after the picture.
    struct ReferenceSet
    {
        std::vector<int> before;
        std::vector<int> after;
        size_t size() const { return before.size() + after.size(); }
    };

    struct SequenceSet
    {
        std::vector<uint8_t> bytes; // the whole NAL unit, to tell a restatement from a change
        uint64_t width = 0;         // coded luma samples
        uint64_t height = 0;
        // What the conformance window crops from each side, in luma samples.
        uint64_t cropLeft = 0;
        uint64_t cropRight = 0;
        uint64_t cropTop = 0;
        uint64_t cropBottom = 0;
        uint64_t chroma = 1; // chroma_format_idc
        bool separatePlanes = false;
        uint64_t lumaBits = 8;
        uint64_t chromaBits = 8;
        uint64_t pocBits = 4;
        int minCbLog2 = 3;
        int ctbLog2 = 4;
        uint64_t widthInCtbs = 1;
        uint64_t heightInCtbs = 1;
        uint64_t ctbs = 1; // coding tree blocks of a picture
        bool scalingLists = false;
        bool sampleAdaptiveOffset = false;
        std::vector<ReferenceSet> referenceSets;
        bool longTermPresent = false;
        uint64_t longTermInSps = 0;
        bool temporalMvp = false;
    };

    struct PictureSet
    {
        std::vector<uint8_t> bytes;
        uint64_t sequenceSet = 0;
        bool dependentSlices = false;
        bool outputFlag = false;
        uint64_t extraBits = 0;
        int64_t initQp = 26;
        bool sliceChromaQpOffsets = false;
        bool tiles = false;
        bool wavefront = false; // entropy_coding_sync_enabled_flag
        // Tile boundaries in coding tree blocks: columnBounds[i] is the first column of tile
        // column i, and the last entry the picture's width; likewise rows. One tile without
        // tiles.
        std::vector<uint64_t> columnBounds;
        std::vector<uint64_t> rowBounds;
        bool loopFilterAcrossSlices = false;
        bool deblockingOverride = false;
        bool deblockingDisabled = false;
        bool headerExtension = false;
        bool chromaQpOffsetList = false;
    };

    struct SliceSegment
    {
        bool first = true;
        bool dependent = false;
        uint64_t address = 0; // of its first coding tree block, in raster scan
        uint64_t pictureSet = 0;
        int64_t qp = 26;          // SliceQpY; a dependent segment's is its independent segment's
        uint64_t entryPoints = 0; // num_entry_point_offsets
        size_t dataByte = 0;      // where the slice data starts in the RBSP after the NAL header
    };

    enum class SliceResult
    {
        Read,
        Unreadable, // cannot be read, or libde265 would not read it
        UnknownSet, // names a parameter set that was not sent
        References, // names reference pictures
        NotIntra,   // a P or B slice
    };

    // Fields read go to trace when given.
    explicit HevcHeaderReader(std::vector<Field> *trace = nullptr) : m_trace(trace) {}

    bool readSequenceSet(const uint8_t *nal, size_t size, uint64_t *id, SequenceSet *sps) const;
    // A picture parameter set is read with the sequence parameter set it names, which must
    // have been read.
    bool readPictureSet(const uint8_t *nal, size_t size, const std::map<uint64_t, SequenceSet> &sequenceSets,
                        uint64_t *id, PictureSet *pps) const;
    // A dependent segment takes the fields of the independent one before it, independent.
    SliceResult readSliceSegment(const uint8_t *nal, size_t size,
                                 const std::map<uint64_t, SequenceSet> &sequenceSets,
                                 const std::map<uint64_t, PictureSet> &pictureSets,
                                 const SliceSegment *independent, SliceSegment *slice) const;

    // The RBSP of a NAL unit: its bytes after the two-byte header without emulation-prevention
    // bytes, at most limit of them.
    static std::vector<uint8_t> rbspOf(const uint8_t *nal, size_t size, size_t limit);

    // Bytes of a slice segment header's RBSP read at most: 1024 rows of entry points of 32
    // bits and the 1000 bytes of extension libde265 allows fit in it.
    static constexpr size_t maxSliceHeaderBytes = 8192;

private:
    std::vector<Field> *m_trace;
};
