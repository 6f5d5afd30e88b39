#include "heifiohandler.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QVariant>

#include <libheif/heif.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

struct ContextDeleter
{
    void operator()(heif_context *context) const { heif_context_free(context); }
};
struct HandleDeleter
{
    void operator()(heif_image_handle *handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter
{
    void operator()(heif_image *image) const { heif_image_release(image); }
};
struct OptionsDeleter
{
    void operator()(heif_decoding_options *options) const { heif_decoding_options_free(options); }
};

bool isHevcBrand(const uint8_t *data, int size)
{
    const heif_brand2 brand = heif_read_main_brand(data, size);
    for (const char *hevc : {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs"}) {
        if (brand == heif_fourcc_to_brand(hevc))
            return true;
    }
    // Generic image brands: an HEVC brand among the compatible ones.
    if (brand == heif_fourcc_to_brand("mif1") || brand == heif_fourcc_to_brand("msf1"))
        return heif_has_compatible_brand(data, size, "heic") == 1 ||
               heif_has_compatible_brand(data, size, "heix") == 1;
    return false;
}

// Reads an RBSP bit by bit, most significant bit first; a read past the end fails.
class BitReader
{
public:
    explicit BitReader(const std::vector<uint8_t> &bytes) : m_bytes(bytes) {}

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

    bool skip(size_t count)
    {
        if (count > m_bytes.size() * 8 - m_at)
            return false;
        m_at += count;
        return true;
    }

    // Unsigned exp-Golomb code; at most 31 leading zeros.
    bool ue(uint64_t *value)
    {
        int zeros = 0;
        uint64_t bit = 0;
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

private:
    const std::vector<uint8_t> &m_bytes;
    size_t m_at = 0;
};

// Luma samples of the picture that an HEVC NAL unit (two-byte header first) declares
// when it is a sequence parameter set, or -1. The decoder allocates and decodes the
// whole picture; a conformance window only crops what it delivers.
qint64 spsPictureArea(const uint8_t *nal, size_t size)
{
    constexpr int spsType = 33;
    if (size < 3 || (nal[0] >> 1 & 0x3f) != spsType)
        return -1;
    // The fields up to the picture size fit in far fewer bytes than this.
    const size_t end = std::min<size_t>(size, 256);
    std::vector<uint8_t> rbsp;
    rbsp.reserve(end);
    int zeros = 0;
    for (size_t i = 2; i < end; ++i) {
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0; // an emulation-prevention byte
            continue;
        }
        zeros = nal[i] == 0 ? zeros + 1 : 0;
        rbsp.push_back(nal[i]);
    }
    BitReader r(rbsp);
    uint64_t subLayers = 0;
    if (!r.skip(4) || !r.bits(3, &subLayers) || !r.skip(1) || !r.skip(96)) // to the general level
        return -1;
    bool profilePresent[8] = {};
    bool levelPresent[8] = {};
    for (uint64_t i = 0; i < subLayers; ++i) {
        uint64_t profile = 0;
        uint64_t level = 0;
        if (!r.bits(1, &profile) || !r.bits(1, &level))
            return -1;
        profilePresent[i] = profile != 0;
        levelPresent[i] = level != 0;
    }
    if (subLayers > 0 && !r.skip(2 * (8 - subLayers)))
        return -1;
    for (uint64_t i = 0; i < subLayers; ++i) {
        if ((profilePresent[i] && !r.skip(88)) || (levelPresent[i] && !r.skip(8)))
            return -1;
    }
    uint64_t id = 0;
    uint64_t chroma = 0;
    uint64_t width = 0;
    uint64_t height = 0;
    if (!r.ue(&id) || !r.ue(&chroma) || (chroma == 3 && !r.skip(1)) || !r.ue(&width) || !r.ue(&height))
        return -1;
    return qint64(std::min<uint64_t>(width, 1u << 30)) * qint64(std::min<uint64_t>(height, 1u << 30));
}

// Reads the items of a HEIF file's meta box as libheif 1.15 reads them, enough to know what
// decoding its primary image costs: libheif composes derived images (grids, overlays) on a
// canvas whose size and whose inputs it takes from the file without checking them against
// the size it reports. Where the meta box states a box or an entry twice, libheif takes
// the first (the first pitm, iinf, iref, iloc, iprp and idat, the first infe and iloc
// entry of an item, the first ipco), and so does this reader; of two meta boxes libheif
// takes the last, and such a file is not sound.
class HeifItems
{
public:
    explicit HeifItems(const QByteArray &file) : m_data(reinterpret_cast<const uint8_t *>(file.constData())),
                                                   m_size(size_t(file.size()))
    {
        size_t at = 0;
        Box box;
        int metas = 0;
        while (readBox(at, m_size, &box)) {
            if (box.type == fourcc("meta") && ++metas == 1)
                readMeta(box.body + 4, box.end);
            at = box.end;
        }
        if (metas > 1)
            m_unsound = true;
    }

    // Whether every extent of the item locations lies within the file (or idat), and the
    // extents together name no more than a small multiple of the file: libheif copies the
    // data of metadata items while it parses the file, once for every extent.
    bool isSound() const { return !m_unsound; }

    uint32_t primary() const { return m_primary; }

    // Pixels decoded and composed to deliver the primary image, or -1 when the file states
    // it in a way that cannot be judged (a derived image without readable data, pictures
    // derived or auxiliary more than maxDepth levels deep, too many inputs, coded data
    // longer than the file).
    qint64 primaryCost() { return cost(m_primary, maxDepth); }

    static constexpr int maxGridTiles = 4096;
    static constexpr int maxOverlayInputs = 256;
    static constexpr int maxDepth = 3;
    // Extents may name this many times the file's bytes in all.
    static constexpr size_t referencedPerFileByte = 2;
    // A real file spends more than this many bytes on each extent (its entry and its data).
    static constexpr size_t fileBytesPerExtent = 8;

private:
    struct Box
    {
        uint32_t type = 0;
        size_t body = 0; // first byte after the header
        size_t end = 0;
    };
    struct Location
    {
        int method = 0;
        std::vector<std::pair<size_t, size_t>> ranges; // [start, end) within the file
    };
    // What the NAL units of coded data declare: the largest picture their sequence
    // parameter sets declare, and how many coded pictures they hold.
    struct Coded
    {
        qint64 area = 0;
        qint64 pictures = 0;
    };

    static uint32_t fourcc(const char *text)
    {
        return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
               uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
    }

    // Sums and products of costs, held below a bound far above any cost that is accepted.
    static qint64 plus(qint64 a, qint64 b) { return std::min(a + b, costBound); }
    static qint64 times(qint64 a, qint64 b)
    {
        return a == 0 || b <= costBound / a ? std::min(a * b, costBound) : costBound;
    }
    static constexpr qint64 costBound = qint64(1) << 61;

    // Big-endian unsigned of 0 to 8 bytes of data at at, advancing at; false past end.
    static bool number(const uint8_t *data, size_t &at, size_t end, int bytes, uint64_t *value)
    {
        if (bytes < 0 || bytes > 8 || at > end || end - at < size_t(bytes))
            return false;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | data[at + size_t(i)];
        at += size_t(bytes);
        *value = v;
        return true;
    }
    bool number(size_t &at, size_t end, int bytes, uint64_t *value) const
    {
        return number(m_data, at, end, bytes, value);
    }

    bool readBox(size_t at, size_t end, Box *box) const
    {
        uint64_t size = 0;
        uint64_t type = 0;
        const size_t start = at;
        if (!number(at, end, 4, &size) || !number(at, end, 4, &type))
            return false;
        if (size == 1 && !number(at, end, 8, &size))
            return false;
        if (size == 0)
            size = end - start;
        if (size < at - start || size > end - start)
            return false;
        box->type = uint32_t(type);
        box->body = at;
        box->end = start + size_t(size);
        return true;
    }

    void readMeta(size_t at, size_t end)
    {
        // The item locations are read against idat, wherever it lies.
        Box box;
        for (size_t p = at; readBox(p, end, &box); p = box.end) {
            if (box.type == fourcc("idat")) {
                m_idat = box.body;
                m_idatSize = box.end - box.body;
                break;
            }
        }
        bool seen[5] = {};
        const uint32_t kinds[5] = {fourcc("pitm"), fourcc("iinf"), fourcc("iref"), fourcc("iloc"),
                                   fourcc("iprp")};
        while (readBox(at, end, &box)) {
            const auto kind = std::find(std::begin(kinds), std::end(kinds), box.type);
            at = box.end;
            if (kind == std::end(kinds) || std::exchange(seen[kind - std::begin(kinds)], true))
                continue;
            size_t p = box.body;
            uint64_t version = 0;
            if (box.type == fourcc("pitm") && number(p, box.end, 1, &version)) {
                p += 3;
                uint64_t id = 0;
                if (number(p, box.end, version == 0 ? 2 : 4, &id))
                    m_primary = uint32_t(id);
            } else if (box.type == fourcc("iinf") && number(p, box.end, 1, &version)) {
                p += 3 + (version == 0 ? 2 : 4);
                readItemInfos(p, box.end);
            } else if (box.type == fourcc("iref") && number(p, box.end, 1, &version)) {
                readReferences(p + 3, box.end, version == 0 ? 2 : 4);
            } else if (box.type == fourcc("iloc")) {
                readLocations(p, box.end);
            } else if (box.type == fourcc("iprp")) {
                readProperties(p, box.end);
            }
        }
    }

    void readItemInfos(size_t at, size_t end)
    {
        Box box;
        while (readBox(at, end, &box)) {
            size_t p = box.body;
            uint64_t version = 0;
            uint64_t id = 0;
            uint64_t type = 0;
            if (box.type == fourcc("infe") && number(p, box.end, 1, &version) && version >= 2) {
                p += 3;
                if (number(p, box.end, version == 2 ? 2 : 4, &id) && (p += 2, number(p, box.end, 4, &type)))
                    m_types.emplace(uint32_t(id), uint32_t(type));
            }
            at = box.end;
        }
    }

    void readReferences(size_t at, size_t end, int idBytes)
    {
        Box box;
        while (readBox(at, end, &box)) {
            size_t p = box.body;
            uint64_t from = 0;
            uint64_t count = 0;
            const bool inputs = box.type == fourcc("dimg");
            // An auxiliary image (alpha, which is decoded with its master) names its master.
            const bool auxiliary = box.type == fourcc("auxl");
            if ((inputs || auxiliary) && number(p, box.end, idBytes, &from) &&
                number(p, box.end, 2, &count)) {
                for (uint64_t i = 0; i < count; ++i) {
                    uint64_t to = 0;
                    if (!number(p, box.end, idBytes, &to))
                        break;
                    if (inputs)
                        m_inputs[uint32_t(from)].push_back(uint32_t(to));
                    else
                        m_auxiliaries[uint32_t(to)].push_back(uint32_t(from));
                }
            }
            at = box.end;
        }
    }

    // The bytes an extent names in the file (method 0) or in idat (method 1), with length
    // 0 for all to their end; false when any of it lies outside them.
    bool rangeOf(int method, uint64_t offset, uint64_t length, std::pair<size_t, size_t> *range) const
    {
        const size_t base = method == 0 ? 0 : m_idat;
        const size_t size = method == 0 ? m_size : m_idatSize;
        if (offset >= size || (length != 0 && length > size - offset))
            return false;
        range->first = base + size_t(offset);
        range->second = base + (length == 0 ? size : size_t(offset + length));
        return true;
    }

    void readLocations(size_t p, size_t end)
    {
        uint64_t version = 0;
        uint64_t sizes = 0;
        uint64_t baseAndIndex = 0;
        uint64_t count = 0;
        if (!number(p, end, 1, &version) || version > 2)
            return;
        p += 3;
        if (!number(p, end, 1, &sizes) || !number(p, end, 1, &baseAndIndex) ||
            !number(p, end, version < 2 ? 2 : 4, &count))
            return;
        const int offsetSize = int(sizes >> 4);
        const int lengthSize = int(sizes & 15);
        const int baseSize = int(baseAndIndex >> 4);
        const int indexSize = version == 0 ? 0 : int(baseAndIndex & 15);
        size_t extentCount = 0;
        size_t referenced = 0;
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t id = 0;
            uint64_t method = 0;
            uint64_t reference = 0;
            uint64_t base = 0;
            uint64_t extents = 0;
            if (!number(p, end, version < 2 ? 2 : 4, &id) || (version > 0 && !number(p, end, 2, &method)) ||
                !number(p, end, 2, &reference) || !number(p, end, baseSize, &base) ||
                !number(p, end, 2, &extents))
                return;
            // libheif reads an item's data from its first entry.
            const bool first = m_locations.find(uint32_t(id)) == m_locations.end();
            Location location{int(method & 15), {}};
            for (uint64_t e = 0; e < extents; ++e) {
                uint64_t index = 0;
                uint64_t offset = 0;
                uint64_t length = 0;
                if (!number(p, end, indexSize, &index) || !number(p, end, offsetSize, &offset) ||
                    !number(p, end, lengthSize, &length))
                    return;
                if (++extentCount > m_size / fileBytesPerExtent) {
                    m_unsound = true;
                    return;
                }
                // libheif reads no data by other construction methods.
                if (location.method != 0 && location.method != 1)
                    continue;
                std::pair<size_t, size_t> range;
                if (offset > UINT64_MAX - base || !rangeOf(location.method, base + offset, length, &range)) {
                    m_unsound = true;
                    return;
                }
                referenced += range.second - range.first;
                if (referenced > referencedPerFileByte * m_size) {
                    m_unsound = true;
                    return;
                }
                if (first)
                    location.ranges.push_back(range);
            }
            if (first)
                m_locations.emplace(uint32_t(id), std::move(location));
        }
    }

    void readProperties(size_t at, size_t end)
    {
        // By property index from 1, from the first ipco: the size an ispe states, invalid
        // for other properties, and what an hvcC's NAL units declare, nothing for others.
        std::vector<QSize> extents;
        std::vector<std::optional<Coded>> coded;
        Box box;
        for (size_t p = at; readBox(p, end, &box); p = box.end) {
            if (box.type != fourcc("ipco"))
                continue;
            size_t q = box.body;
            Box property;
            while (readBox(q, box.end, &property)) {
                QSize extent;
                size_t r = property.body + 4;
                uint64_t w = 0;
                uint64_t h = 0;
                if (property.type == fourcc("ispe") && number(r, property.end, 4, &w) &&
                    number(r, property.end, 4, &h) && w <= INT_MAX && h <= INT_MAX)
                    extent = QSize(int(w), int(h));
                extents.push_back(extent);
                coded.push_back(property.type == fourcc("hvcC")
                                    ? std::optional<Coded>(configured(property.body, property.end))
                                    : std::nullopt);
                q = property.end;
            }
            break;
        }
        // The associations, wherever they lie in iprp.
        for (size_t p = at; readBox(p, end, &box); p = box.end) {
            if (box.type != fourcc("ipma"))
                continue;
            size_t q = box.body;
            uint64_t version = 0;
            uint64_t flags = 0;
            uint64_t count = 0;
            if (!number(q, box.end, 1, &version) || !number(q, box.end, 3, &flags) ||
                !number(q, box.end, 4, &count))
                continue;
            for (uint64_t i = 0; i < count; ++i) {
                uint64_t id = 0;
                uint64_t associations = 0;
                if (!number(q, box.end, version < 1 ? 2 : 4, &id) || !number(q, box.end, 1, &associations))
                    break;
                for (uint64_t a = 0; a < associations; ++a) {
                    uint64_t entry = 0;
                    if (!number(q, box.end, (flags & 1) ? 2 : 1, &entry))
                        break;
                    const uint64_t index = entry & ((flags & 1) ? 0x7fff : 0x7f);
                    if (index < 1 || index > extents.size())
                        continue;
                    if (extents[index - 1].isValid())
                        m_extents[uint32_t(id)] = extents[index - 1];
                    if (coded[index - 1]) {
                        Coded &known = m_configured[uint32_t(id)];
                        known.area = std::max(known.area, coded[index - 1]->area);
                        known.pictures = std::max(known.pictures, coded[index - 1]->pictures);
                    }
                }
            }
        }
    }

    static qint64 area(uint64_t width, uint64_t height)
    {
        return qint64(std::min<uint64_t>(width, 1u << 30)) * qint64(std::min<uint64_t>(height, 1u << 30));
    }

    // Adds what one NAL unit (two-byte header first) declares: a sequence parameter set's
    // picture, or the start of a coded picture (a VCL unit whose first_slice_segment_in_pic_flag,
    // the first bit after the header, is set), each of which the decoder decodes in full.
    static void add(const uint8_t *nal, size_t size, Coded *coded)
    {
        coded->area = std::max(coded->area, spsPictureArea(nal, size));
        if (size >= 3 && (nal[0] >> 1 & 0x3f) < 32 && (nal[2] & 0x80) != 0)
            ++coded->pictures;
    }

    // What the NAL units of an hvcC box body declare; libheif hands them to the decoder
    // ahead of the coded data.
    Coded configured(size_t p, size_t end) const
    {
        Coded coded;
        uint64_t arrays = 0;
        p += 22; // the fixed part of the configuration record
        if (!number(p, end, 1, &arrays))
            return coded;
        for (uint64_t a = 0; a < arrays; ++a) {
            uint64_t count = 0;
            p += 1; // completeness and the array's NAL unit type, which the decoder does not read
            if (!number(p, end, 2, &count))
                break;
            for (uint64_t i = 0; i < count; ++i) {
                uint64_t length = 0;
                if (!number(p, end, 2, &length) || length > end - p)
                    return coded;
                add(m_data + p, size_t(length), &coded);
                p += size_t(length);
            }
        }
        return coded;
    }

    // What the NAL units within an item's coded data declare, or false when the data is
    // longer than the file could hold. The data is read as the decoder reads it: NAL units
    // each after a four-byte length, over all extents in turn.
    bool inBand(uint32_t item, Coded *coded)
    {
        const auto location = m_locations.find(item);
        if (location == m_locations.end())
            return true;
        const std::vector<std::pair<size_t, size_t>> &ranges = location->second.ranges;
        const auto known = m_inBand.find(ranges);
        if (known != m_inBand.end()) {
            *coded = known->second;
            return true;
        }
        size_t length = 0;
        for (const auto &range : ranges)
            length += range.second - range.first;
        // The pictures' data lie apart in a file: more than the file in all is a range named
        // over and over, which the decoder would be fed in full each time.
        m_codedBytes += length;
        if (length > m_size || m_codedBytes > 2 * m_size)
            return false;
        // One piece points into the file; pieces are joined in a copy.
        std::vector<uint8_t> joined;
        const uint8_t *data = m_data + (ranges.empty() ? 0 : ranges[0].first);
        if (ranges.size() > 1) {
            joined.reserve(length);
            for (const auto &range : ranges)
                joined.insert(joined.end(), m_data + range.first, m_data + range.second);
            data = joined.data();
        }
        size_t p = 0;
        uint64_t unit = 0;
        while (number(data, p, length, 4, &unit) && unit <= length - p) {
            add(data + p, size_t(unit), coded);
            p += size_t(unit);
        }
        m_inBand[ranges] = *coded;
        return true;
    }

    // The canvas a grid or overlay states in its data, or an invalid size.
    bool canvasOf(uint32_t item, bool grid, uint64_t *width, uint64_t *height, uint64_t *tiles) const
    {
        const auto location = m_locations.find(item);
        if (location == m_locations.end() || location->second.ranges.empty())
            return false;
        size_t p = location->second.ranges[0].first;
        const size_t end = location->second.ranges[0].second;
        uint64_t version = 0;
        uint64_t flags = 0;
        if (grid) {
            uint64_t rows = 0;
            uint64_t columns = 0;
            if (!number(p, end, 1, &version) || !number(p, end, 1, &flags) || !number(p, end, 1, &rows) ||
                !number(p, end, 1, &columns))
                return false;
            *tiles = (rows + 1) * (columns + 1);
        } else {
            if (!number(p, end, 1, &version) || !number(p, end, 1, &flags))
                return false;
            p += 8; // the fill colour
        }
        const int field = (flags & 1) ? 4 : 2;
        return number(p, end, field, width) && number(p, end, field, height);
    }

    // Pixels decoded and composed to deliver an item: its coded pictures or its canvas, the
    // items it is derived from and, at every level, its auxiliary images (libheif decodes
    // an alpha image with its master, a grid's tiles with theirs, an alpha's own alpha).
    qint64 cost(uint32_t item, int depth)
    {
        if (depth < 0)
            return -1;
        const auto known = m_costs.find({item, depth});
        if (known != m_costs.end())
            return known->second;
        qint64 total = ownCost(item, depth);
        const auto found = m_auxiliaries.find(item);
        if (found != m_auxiliaries.end()) {
            for (auto auxiliary = found->second.begin(); auxiliary != found->second.end() && total >= 0;
                 ++auxiliary) {
                const qint64 part = cost(*auxiliary, depth - 1);
                total = part < 0 ? -1 : plus(total, part);
            }
        }
        m_costs[{item, depth}] = total;
        return total;
    }

    // The item without its auxiliary images.
    qint64 ownCost(uint32_t item, int depth)
    {
        const auto typeFound = m_types.find(item);
        const uint32_t type = typeFound == m_types.end() ? 0 : typeFound->second;
        const bool grid = type == fourcc("grid");
        const bool overlay = type == fourcc("iovl");
        const bool identity = type == fourcc("iden");
        if (!grid && !overlay && !identity) {
            // A coded picture costs what its parameter sets declare when that is more than
            // its stated size, once for each coded picture its data holds.
            const auto extent = m_extents.find(item);
            const auto configured = m_configured.find(item);
            Coded data;
            if (!inBand(item, &data))
                return -1;
            const Coded header = configured == m_configured.end() ? Coded() : configured->second;
            qint64 largest = std::max(data.area, header.area);
            if (extent != m_extents.end())
                largest = std::max(largest,
                                   area(uint64_t(extent->second.width()), uint64_t(extent->second.height())));
            return times(largest, std::max<qint64>(1, data.pictures + header.pictures));
        }
        if (depth <= 0)
            return -1;
        const auto found = m_inputs.find(item);
        const std::vector<uint32_t> none;
        const std::vector<uint32_t> &inputs = found == m_inputs.end() ? none : found->second;
        qint64 total = 0;
        if (identity) {
            if (inputs.size() != 1)
                return -1;
        } else {
            uint64_t width = 0;
            uint64_t height = 0;
            uint64_t tiles = 0;
            if (!canvasOf(item, grid, &width, &height, &tiles))
                return -1;
            if (grid && (inputs.size() != tiles || tiles > uint64_t(maxGridTiles)))
                return -1;
            if (overlay && inputs.size() > size_t(maxOverlayInputs))
                return -1;
            total = area(width, height);
        }
        for (uint32_t input : inputs) {
            const qint64 part = cost(input, depth - 1);
            if (part < 0)
                return -1;
            total = plus(total, part);
        }
        return total;
    }

    const uint8_t *m_data;
    size_t m_size;
    bool m_unsound = false;
    uint32_t m_primary = 0;
    size_t m_idat = 0;
    size_t m_idatSize = 0;
    std::map<uint32_t, uint32_t> m_types;
    std::map<uint32_t, std::vector<uint32_t>> m_inputs;
    std::map<uint32_t, std::vector<uint32_t>> m_auxiliaries; // by master
    std::map<uint32_t, Location> m_locations;
    std::map<uint32_t, QSize> m_extents;
    std::map<uint32_t, Coded> m_configured;                           // from the hvcC properties
    std::map<std::vector<std::pair<size_t, size_t>>, Coded> m_inBand; // by the coded data's ranges
    size_t m_codedBytes = 0;                                          // of the ranges read so far
    std::map<std::pair<uint32_t, int>, qint64> m_costs;               // by item and depth
};

// The longest side libheif may decode or compose; larger files are refused.
constexpr int maxImageSide = 16384;

// Decoding may touch this many pixels, inputs and canvas together, for each pixel delivered
// (a grid's tiles overhang its canvas a little, a crop delivers less than is decoded),
// and a small image at least this many.
constexpr qint64 decodedPerDelivered = 4;
constexpr qint64 decodedFloor = qint64(1) << 20;

} // namespace

class HeifIOHandler::Private
{
public:
    // Reads and parses the file once; false when it is not a readable HEIF file.
    bool load(QIODevice *device);
    // Decodes the loaded file's primary image.
    bool decode(QImage *image);

    QByteArray buffer; // libheif reads from it without copying
    std::unique_ptr<heif_context, ContextDeleter> context;
    std::unique_ptr<heif_image_handle, HandleDeleter> handle;
    bool loaded = false;
    bool failed = false;
    QSize size{-1, -1};
    bool hasAlpha = false;
    bool premultiplied = false;
    QSize scaledSize{-1, -1};

private:
    bool parse(QIODevice *device);
};

bool HeifIOHandler::Private::load(QIODevice *device)
{
    if (loaded || failed)
        return loaded;
    failed = true;
    try {
        if (parse(device)) {
            failed = false;
            loaded = true;
            return true;
        }
    } catch (...) {
    }
    size = QSize(-1, -1);
    handle.reset();
    context.reset();
    return false;
}

bool HeifIOHandler::Private::parse(QIODevice *device)
{
    if (!device)
        return false;
    buffer = device->readAll();
    if (buffer.isEmpty())
        return false;
    // libheif reads the data of metadata items while it parses the file, and the item
    // locations are judged before it does.
    HeifItems items(buffer);
    if (!items.isSound())
        return false;
    context.reset(heif_context_alloc());
    if (!context)
        return false;
    heif_context_set_maximum_image_size_limit(context.get(), maxImageSide);
    const heif_error readError = heif_context_read_from_memory_without_copy(context.get(), buffer.constData(),
                                                                            size_t(buffer.size()), nullptr);
    if (readError.code != heif_error_Ok)
        return false;
    heif_item_id primaryId = 0;
    heif_image_handle *primary = nullptr;
    if (heif_context_get_primary_image_ID(context.get(), &primaryId).code != heif_error_Ok ||
        primaryId != items.primary() ||
        heif_context_get_primary_image_handle(context.get(), &primary).code != heif_error_Ok || !primary)
        return false;
    handle.reset(primary);
    const QSize stated(heif_image_handle_get_width(primary), heif_image_handle_get_height(primary));
    if (stated.width() <= 0 || stated.height() <= 0)
        return false;
    // What decoding costs must stay within a small multiple of what it delivers.
    const qint64 cost = items.primaryCost();
    const qint64 delivered = qint64(stated.width()) * qint64(stated.height());
    if (cost < 0 || cost > std::max(decodedPerDelivered * delivered, decodedFloor))
        return false;
    size = stated;
    hasAlpha = heif_image_handle_has_alpha_channel(primary) != 0;
    premultiplied = hasAlpha && heif_image_handle_is_premultiplied_alpha(primary) != 0;
    return true;
}

HeifIOHandler::HeifIOHandler() : d(std::make_unique<Private>()) {}

HeifIOHandler::~HeifIOHandler() = default;

// No exception leaves the handler: every entry point reports one as a file it cannot read.
bool HeifIOHandler::canRead() const
{
    try {
        if (!canRead(device()))
            return false;
        // The whole file is judged, so that a file that cannot be delivered is refused here
        // already; the device is left where it was.
        QIODevice *source = device();
        const qint64 position = source->pos();
        const bool loaded = d->load(source);
        if (!source->isSequential())
            source->seek(position);
        if (!loaded)
            return false;
        setFormat("heif");
        return true;
    } catch (...) {
        return false;
    }
}

bool HeifIOHandler::canRead(QIODevice *device)
{
    try {
        if (!device)
            return false;
        const QByteArray head = device->peek(256);
        if (head.size() < 12)
            return false;
        const auto *data = reinterpret_cast<const uint8_t *>(head.constData());
        if (heif_check_filetype(data, int(head.size())) == heif_filetype_no)
            return false;
        return isHevcBrand(data, int(head.size()));
    } catch (...) {
        return false;
    }
}

bool HeifIOHandler::read(QImage *image)
{
    try {
        return image && d->load(device()) && d->decode(image);
    } catch (...) {
        return false;
    }
}

bool HeifIOHandler::Private::decode(QImage *image)
{
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    if (!options)
        return false;
    options->convert_hdr_to_8bit = 1;

    heif_image *decodedRaw = nullptr;
    const heif_error error = heif_decode_image(
        handle.get(), &decodedRaw, heif_colorspace_RGB,
        hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    std::unique_ptr<heif_image, ImageDeleter> decoded(decodedRaw);
    if (error.code != heif_error_Ok || !decoded)
        return false;

    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int channels = hasAlpha ? 4 : 3;
    // A picture of another size than the one reported is not the file's image.
    if (!plane || QSize(width, height) != size || stride < width * channels ||
        heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved) != 8)
        return false;

    const QImage::Format format = !hasAlpha       ? QImage::Format_RGB888
                                  : premultiplied ? QImage::Format_RGBA8888_Premultiplied
                                                  : QImage::Format_RGBA8888;
    QImage result(width, height, format);
    if (result.isNull())
        return false;
    for (int y = 0; y < height; ++y)
        std::memcpy(result.scanLine(y), plane + size_t(y) * size_t(stride), size_t(width) * size_t(channels));

    if (scaledSize.isValid() && scaledSize != result.size()) {
        result = result.scaled(scaledSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (result.isNull())
            return false;
    }
    *image = result;
    return true;
}

QVariant HeifIOHandler::option(ImageOption option) const
{
    try {
        switch (option) {
        case Size:
            d->load(device());
            return d->size;
        case ScaledSize:
            return d->scaledSize;
        case ImageFormat:
            if (!d->load(device()))
                return QImage::Format_Invalid;
            return !d->hasAlpha       ? QImage::Format_RGB888
                   : d->premultiplied ? QImage::Format_RGBA8888_Premultiplied
                                      : QImage::Format_RGBA8888;
        default:
            return QVariant();
        }
    } catch (...) {
        return QVariant();
    }
}

void HeifIOHandler::setOption(ImageOption option, const QVariant &value)
{
    if (option == ScaledSize)
        d->scaledSize = value.toSize();
}

bool HeifIOHandler::supportsOption(ImageOption option) const
{
    return option == Size || option == ScaledSize || option == ImageFormat;
}
