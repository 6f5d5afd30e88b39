#include "heifboxreader.h"

#include "heifhevcdecoder.h"

#include "hevcheaderreader.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace {

uint32_t fourcc(const char *text)
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

// Sums of areas, held below a bound far above any area that is accepted.
constexpr qint64 areaBound = qint64(1) << 61;

qint64 plus(qint64 a, qint64 b)
{
    return std::min(a + b, areaBound);
}

qint64 area(uint64_t width, uint64_t height)
{
    return qint64(std::min<uint64_t>(width, 1u << 30)) * qint64(std::min<uint64_t>(height, 1u << 30));
}

// libheif reads an iloc offset, length, base offset or extent index only when its size is 4
// or 8 bytes; for any other size it reads nothing and takes 0.
int ilocFieldBytes(uint64_t size)
{
    return size == 4 || size == 8 ? int(size) : 0;
}

} // namespace

HeifBoxReader::HeifBoxReader(const QByteArray &file)
    : IsoBoxFile(file)
{
    size_t at = 0;
    Box box;
    int metas = 0;
    int boxes = 0;
    while (readBox(at, m_size, &box)) {
        if (++boxes > Limits::childrenPerBox) {
            fail("The file has more boxes than an image file has");
            return;
        }
        if (box.type == fourcc("meta") && ++metas == 1)
            readMeta(box.body + 4, box.end);
        at = box.end;
    }
    if (metas > 1)
        fail("The file has two meta boxes");
}

void HeifBoxReader::fail(const char *why)
{
    if (!m_unsound)
        m_reason = why;
    m_unsound = true;
}

void HeifBoxReader::countChildren(size_t at, size_t end, int limit)
{
    Box box;
    int children = 0;
    for (size_t p = at; readBox(p, end, &box); p = box.end) {
        if (++children > limit) {
            fail("A box of the file holds more boxes or items than an image file has");
            return;
        }
    }
}

void HeifBoxReader::readMeta(size_t at, size_t end)
{
    countChildren(at, end, Limits::childrenPerBox);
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
            // libheif takes the first ipco and every ipma, their entries in order.
            countChildren(box.body, box.end, Limits::childrenPerBox);
            bool properties = false;
            Box child;
            for (size_t c = box.body; readBox(c, box.end, &child); c = child.end) {
                if (child.type == fourcc("ipco") && !std::exchange(properties, true))
                    readProperties(child.body, child.end);
                else if (child.type == fourcc("ipma"))
                    readAssociations(child.body, child.end);
            }
        }
    }
}

void HeifBoxReader::readItemInfos(size_t at, size_t end)
{
    countChildren(at, end, Limits::items);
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

// libheif reads the references one after another, each from where the one before ended:
// a reference box's stated size does not say where the next one starts.
void HeifBoxReader::readReferences(size_t at, size_t end, int idBytes)
{
    int references = 0;
    for (;;) {
        uint64_t size = 0;
        uint64_t type = 0;
        uint64_t from = 0;
        uint64_t count = 0;
        uint64_t extended = 0;
        // A box header: a 64-bit size after a size of 1, a user type after uuid.
        if (!number(at, end, 4, &size) || !number(at, end, 4, &type) ||
            (size == 1 && !number(at, end, 8, &size)) ||
            (type == fourcc("uuid") && (!number(at, end, 8, &extended) || !number(at, end, 8, &extended))))
            return;
        if (!number(at, end, idBytes, &from) || !number(at, end, 2, &count))
            return;
        if (++references > Limits::references ||
            (m_referenceTargets += int(count)) > Limits::referenceTargets) {
            fail("The file states more item references than an image file has");
            return;
        }
        const bool inputs = type == fourcc("dimg");
        const bool thumbnail = type == fourcc("thmb");
        // An auxiliary image (alpha, which is decoded with its master) names its master.
        const bool auxiliary = type == fourcc("auxl");
        for (uint64_t i = 0; i < count; ++i) {
            uint64_t to = 0;
            if (!number(at, end, idBytes, &to))
                return;
            if (inputs)
                m_inputs[uint32_t(from)].push_back(uint32_t(to));
            else if (auxiliary)
                m_auxiliaries[uint32_t(to)].push_back(uint32_t(from));
            else if (thumbnail && ++m_thumbnails[uint32_t(to)] > Limits::thumbnails) {
                fail("An image has more thumbnails than an image file has");
                return;
            }
        }
    }
}

// The bytes an extent names in the file (method 0) or in idat (method 1); a length of 0
// names none. False when any of it lies outside them, or it starts at their end or beyond.
bool HeifBoxReader::rangeOf(uint64_t method, uint64_t offset, uint64_t length, Range *range) const
{
    const size_t base = method == 0 ? 0 : m_idat;
    const size_t size = method == 0 ? m_size : m_idatSize;
    if (offset >= size || length > size - offset)
        return false;
    range->first = base + size_t(offset);
    range->second = base + size_t(offset + length);
    return true;
}

// As libheif 1.15 reads iloc: 32-bit item ids and counts from version 2 on, a construction
// method from version 1 on, an extent index from version 2 on; any version above 2 as 2.
void HeifBoxReader::readLocations(size_t p, size_t end)
{
    uint64_t version = 0;
    uint64_t sizes = 0;
    uint64_t baseAndIndex = 0;
    uint64_t count = 0;
    if (!number(p, end, 1, &version))
        return;
    p += 3;
    const int countBytes = version < 2 ? 2 : 4;
    if (!number(p, end, 1, &sizes) || !number(p, end, 1, &baseAndIndex) ||
        !number(p, end, countBytes, &count))
        return;
    if (count > uint64_t(Limits::items)) {
        fail("The file states more item locations than an image file has");
        return;
    }
    const int offsetSize = ilocFieldBytes(sizes >> 4);
    const int lengthSize = ilocFieldBytes(sizes & 15);
    const int baseSize = ilocFieldBytes(baseAndIndex >> 4);
    const int indexSize = version >= 2 ? ilocFieldBytes(baseAndIndex & 15) : 0;
    size_t extentCount = 0;
    size_t referenced = 0;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t id = 0;
        uint64_t method = 0;
        uint64_t reference = 0;
        uint64_t base = 0;
        uint64_t extents = 0;
        if (!number(p, end, countBytes, &id) || (version >= 1 && !number(p, end, 2, &method)) ||
            !number(p, end, 2, &reference) || !number(p, end, baseSize, &base) ||
            !number(p, end, 2, &extents))
            return;
        if (extents > uint64_t(Limits::extentsPerItem)) {
            fail("An item has more data extents than an image file has");
            return;
        }
        method &= 15;
        // libheif reads an item's data from its first entry.
        const bool first = m_locations.find(uint32_t(id)) == m_locations.end();
        std::vector<Range> ranges;
        for (uint64_t e = 0; e < extents; ++e) {
            uint64_t index = 0;
            uint64_t offset = 0;
            uint64_t length = 0;
            if (!number(p, end, indexSize, &index) || !number(p, end, offsetSize, &offset) ||
                !number(p, end, lengthSize, &length))
                return;
            if (++extentCount > m_size / Limits::fileBytesPerExtent) {
                fail("The item locations state more extents than the file has bytes for");
                return;
            }
            // libheif reads no data by other construction methods.
            if (method != 0 && method != 1)
                continue;
            Range range;
            if (offset > UINT64_MAX - base || !rangeOf(method, base + offset, length, &range)) {
                fail("An item's data lies outside the file");
                return;
            }
            referenced += range.second - range.first;
            if (referenced > Limits::referencedPerFileByte * m_size) {
                fail("The item locations name the file's data over and over");
                return;
            }
            ranges.push_back(range);
        }
        if (first)
            m_locations.emplace(uint32_t(id), std::move(ranges));
    }
}

// ipco's children, each a property, indexed from 1 by the associations.
void HeifBoxReader::readProperties(size_t at, size_t end)
{
    Box box;
    for (size_t p = at; readBox(p, end, &box); p = box.end) {
        if (m_properties.size() >= size_t(Limits::properties)) {
            fail("The file states more item properties than an image file has");
            return;
        }
        m_properties.push_back(box);
    }
}

// An ipma box: 32-bit item ids from version 1 on, 15-bit property indices when flag 1 is
// set, 7-bit ones otherwise; the top bit of an index marks the property essential.
void HeifBoxReader::readAssociations(size_t p, size_t end)
{
    uint64_t version = 0;
    uint64_t flags = 0;
    uint64_t count = 0;
    if (!number(p, end, 1, &version) || !number(p, end, 3, &flags) || !number(p, end, 4, &count))
        return;
    const int indexBytes = (flags & 1) ? 2 : 1;
    const uint64_t indexMask = (flags & 1) ? 0x7fff : 0x7f;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t id = 0;
        uint64_t associations = 0;
        if (!number(p, end, version < 1 ? 2 : 4, &id) || !number(p, end, 1, &associations))
            return;
        if (++m_associationEntries > Limits::items || associations > uint64_t(Limits::associationsPerItem)) {
            fail("The file states more property associations than an image file has");
            return;
        }
        std::vector<uint32_t> indices;
        for (uint64_t k = 0; k < associations; ++k) {
            uint64_t index = 0;
            if (!number(p, end, indexBytes, &index))
                return;
            indices.push_back(uint32_t(index & indexMask));
        }
        // libheif reads an item's properties from its first entry.
        m_associated.emplace(uint32_t(id), std::move(indices));
    }
}

// The item's first associated property of that type; null for none.
const HeifBoxReader::Box *HeifBoxReader::property(uint32_t item, uint32_t type) const
{
    const auto found = m_associated.find(item);
    if (found == m_associated.end())
        return nullptr;
    for (const uint32_t index : found->second) {
        if (index >= 1 && index <= m_properties.size() && m_properties[index - 1].type == type)
            return &m_properties[index - 1];
    }
    return nullptr;
}

// The item's ispe: a full box of a 32-bit width and height.
bool HeifBoxReader::extentOf(uint32_t item, Size *size) const
{
    const Box *ispe = property(item, fourcc("ispe"));
    if (!ispe)
        return false;
    size_t p = ispe->body + 4;
    return number(p, ispe->end, 4, &size->width) && number(p, ispe->end, 4, &size->height) &&
           size->width > 0 && size->height > 0;
}

namespace {

constexpr int rotation = 1;
constexpr int mirroring = 2;
constexpr int crop = 4;

} // namespace

// The transformations libheif applies to the item's picture, one pass over it each: a set of
// rotation, mirroring and crop; -1 for one stated twice.
int HeifBoxReader::transformsOf(uint32_t item) const
{
    const auto found = m_associated.find(item);
    if (found == m_associated.end())
        return 0;
    int kinds = 0;
    for (const uint32_t index : found->second) {
        if (index < 1 || index > m_properties.size())
            continue;
        const uint32_t type = m_properties[index - 1].type;
        const int kind = type == fourcc("irot")   ? rotation
                         : type == fourcc("imir") ? mirroring
                         : type == fourcc("clap") ? crop
                                                  : 0;
        if (kinds & kind)
            return -1;
        kinds |= kind;
    }
    return kinds;
}

// Whether the item's clean aperture lies within a picture of that size and crops at most
// Limits::cropPerSide samples from each side of it. libheif centres the aperture on the
// picture's centre moved by the offsets, and rounds its sides to whole samples, which a
// half a sample of slack either way takes in.
bool HeifBoxReader::cropWithinPadding(uint32_t item, Size size) const
{
    const Box *clap = property(item, fourcc("clap"));
    if (!clap)
        return true;
    // libheif crops the picture as the properties ahead of the clap leave it: turned by a
    // quarter by an irot of an odd number of quarter turns listed before it.
    for (const uint32_t index : m_associated.find(item)->second) {
        if (index < 1 || index > m_properties.size())
            continue;
        const Box &ahead = m_properties[index - 1];
        if (&ahead == clap)
            break;
        size_t q = ahead.body;
        uint64_t turn = 0;
        if (ahead.type == fourcc("irot") && number(q, ahead.end, 1, &turn) && (turn & 1))
            std::swap(size.width, size.height);
    }
    size_t p = clap->body;
    uint64_t v[8] = {};
    for (uint64_t &value : v) {
        if (!number(p, clap->end, 4, &value))
            return false;
    }
    for (int i : {1, 3, 5, 7}) {
        if (v[i] == 0 || v[i] > uint64_t(INT32_MAX))
            return false;
    }
    const long double apertureWidth = (long double)(v[0]) / (long double)(v[1]);
    const long double apertureHeight = (long double)(v[2]) / (long double)(v[3]);
    const long double horizontal = (long double)(int32_t(uint32_t(v[4]))) / (long double)(v[5]);
    const long double vertical = (long double)(int32_t(uint32_t(v[6]))) / (long double)(v[7]);
    const auto sides = [](long double picture, long double aperture, long double offset) {
        const long double before = offset + (picture - aperture) / 2;
        const long double after = (picture - aperture) / 2 - offset;
        const long double slack = 0.5;
        return aperture >= 1 && before >= -slack && after >= -slack &&
               before <= Limits::cropPerSide + slack && after <= Limits::cropPerSide + slack;
    };
    return sides((long double)(size.width), apertureWidth, horizontal) &&
           sides((long double)(size.height), apertureHeight, vertical);
}

// The first sequence parameter set of the item's hvcC. libheif hands a decoder the hvcC's
// parameter sets before the item's data, and the decoder refuses later sets of another size,
// so the pictures decoded for the item are of the size this one codes.
bool HeifBoxReader::sequenceSetOf(uint32_t item, HevcHeaderReader::SequenceSet *sps) const
{
    const Box *configuration = property(item, fourcc("hvcC"));
    if (!configuration)
        return false;
    // 22 bytes of configuration, then arrays of NAL units, each of a type and a count, each
    // unit after its 16-bit length.
    size_t p = configuration->body + 22;
    uint64_t arrays = 0;
    if (!number(p, configuration->end, 1, &arrays))
        return false;
    for (uint64_t a = 0; a < arrays; ++a) {
        uint64_t type = 0;
        uint64_t units = 0;
        if (!number(p, configuration->end, 1, &type) || !number(p, configuration->end, 2, &units))
            return false;
        for (uint64_t u = 0; u < units; ++u) {
            uint64_t length = 0;
            if (!number(p, configuration->end, 2, &length) || length > configuration->end - p)
                return false;
            const uint8_t *nal = m_data + p;
            p += size_t(length);
            if (length < 2 || (nal[0] >> 1 & 0x3f) != 33)
                continue;
            uint64_t id = 0;
            return HevcHeaderReader().readSequenceSet(nal, size_t(length), &id, sps) &&
                   sps->cropLeft + sps->cropRight < sps->width && sps->cropTop + sps->cropBottom < sps->height;
        }
    }
    return false;
}

// Whether the item's hvcC codes a picture of the item's stated size once its conformance
// window is cropped. A picture delivered as it is (not a grid's tile, an overlay's input or
// an alpha picture, which libheif places by their stated size) may be coded larger, by less
// than a coding tree block a side and without a window, as cameras code thumbnails; it is
// cropped to its stated size when it is delivered.
bool HeifBoxReader::codedAsStated(uint32_t item, Size stated, bool delivered) const
{
    HevcHeaderReader::SequenceSet sps;
    if (!sequenceSetOf(item, &sps))
        return false;
    const uint64_t width = sps.width - sps.cropLeft - sps.cropRight;
    const uint64_t height = sps.height - sps.cropTop - sps.cropBottom;
    if (width == stated.width && height == stated.height)
        return true;
    const uint64_t padding = Limits::cropPerSide;
    return delivered && width >= stated.width && height >= stated.height && width - stated.width < padding &&
           height - stated.height < padding;
}

bool HeifBoxReader::isMonochrome(uint32_t item) const
{
    return chromaFormat(item) == 0;
}

int HeifBoxReader::chromaFormat(uint32_t item) const
{
    for (int level = 0; level <= Limits::depth; ++level) {
        const auto typeFound = m_types.find(item);
        const uint32_t type = typeFound == m_types.end() ? 0 : typeFound->second;
        if (type == fourcc("grid") || type == fourcc("iden")) {
            const auto inputs = m_inputs.find(item);
            if (inputs == m_inputs.end() || inputs->second.empty())
                return -1;
            item = inputs->second.front();
            continue;
        }
        // hvcC: the chroma format in the low two bits of its 17th byte.
        const Box *configuration = type == fourcc("hvc1") ? property(item, fourcc("hvcC")) : nullptr;
        size_t p = configuration ? configuration->body + 16 : 0;
        uint64_t chroma = 1;
        if (!configuration || !number(p, configuration->end, 1, &chroma))
            return -1;
        return int(chroma & 3);
    }
    return -1;
}

// The canvas a grid or overlay states at the start of its data, all of its extents joined.
bool HeifBoxReader::canvasOf(uint32_t item, bool grid, uint64_t *width, uint64_t *height, uint64_t *rows,
                             uint64_t *columns) const
{
    const auto location = m_locations.find(item);
    if (location == m_locations.end())
        return false;
    // A descriptor takes at most 20 bytes.
    std::vector<uint8_t> head;
    for (const Range &range : location->second) {
        for (size_t p = range.first; p < range.second && head.size() < 20; ++p)
            head.push_back(m_data[p]);
    }
    size_t p = 0;
    const auto read = [&](size_t bytes, uint64_t *value) {
        if (head.size() - p < bytes)
            return false;
        uint64_t v = 0;
        for (size_t i = 0; i < bytes; ++i)
            v = v << 8 | head[p + i];
        p += bytes;
        *value = v;
        return true;
    };
    uint64_t version = 0;
    uint64_t flags = 0;
    if (!read(1, &version) || !read(1, &flags))
        return false;
    if (grid) {
        if (!read(1, rows) || !read(1, columns))
            return false;
        ++*rows;
        ++*columns;
    } else {
        uint64_t fill = 0;
        if (!read(8, &fill))
            return false;
    }
    const size_t field = (flags & 1) ? 4 : 2;
    return read(field, width) && read(field, height);
}

// Whether the tiles of a grid of rows x columns, laid out at the size of each as libheif lays
// them out, cover its canvas and overhang it by less than a tile: all of one size (libheif
// steps by each tile's own), as stated by their ispe (turned by a quarter by irot).
bool HeifBoxReader::tilesFit(const std::vector<uint32_t> &tiles, uint64_t rows, uint64_t columns,
                             Size canvas) const
{
    Size tile;
    for (size_t i = 0; i < tiles.size(); ++i) {
        Size size;
        if (!extentOf(tiles[i], &size))
            return false;
        const Box *irot = property(tiles[i], fourcc("irot"));
        size_t p = irot ? irot->body : 0;
        uint64_t turn = 0;
        if (irot && number(p, irot->end, 1, &turn) && (turn & 1))
            std::swap(size.width, size.height);
        if (i == 0)
            tile = size;
        else if (size.width != tile.width || size.height != tile.height)
            return false;
    }
    const auto fits = [](uint64_t count, uint64_t side, uint64_t canvasSide) {
        return count > 0 && side > 0 && (count - 1) * side < canvasSide && canvasSide <= count * side;
    };
    return !tiles.empty() && fits(columns, tile.width, canvas.width) &&
           fits(rows, tile.height, canvas.height);
}

// The canvases of an item, the items it is derived from and, at every level, its auxiliary
// images (libheif decodes an alpha image with its master, a grid's tiles with theirs, an
// alpha's own alpha). applied: the transformations libheif goes on to apply to the item's
// picture at the levels above it; an auxiliary image is transformed with its master by the
// levels above the master, not by the master's own.
qint64 HeifBoxReader::canvasArea(uint32_t item, int depth, int applied)
{
    if (depth < 0)
        return -1;
    const auto key = std::make_tuple(item, depth, applied);
    const auto known = m_areas.find(key);
    if (known != m_areas.end())
        return known->second;
    qint64 total = ownCanvasArea(item, depth, applied);
    const auto found = m_auxiliaries.find(item);
    if (found != m_auxiliaries.end()) {
        for (auto auxiliary = found->second.begin(); auxiliary != found->second.end() && total >= 0;
             ++auxiliary) {
            const qint64 part = canvasArea(*auxiliary, depth - 1, applied);
            total = part < 0 ? -1 : plus(total, part);
        }
    }
    m_areas[key] = total;
    return total;
}

// The item without its auxiliary images; a coded picture has no canvas (its decoding is
// charged where it is decoded).
qint64 HeifBoxReader::ownCanvasArea(uint32_t item, int depth, int applied)
{
    const auto typeFound = m_types.find(item);
    const uint32_t type = typeFound == m_types.end() ? 0 : typeFound->second;
    const bool grid = type == fourcc("grid");
    const bool overlay = type == fourcc("iovl");
    const bool identity = type == fourcc("iden");
    const int own = transformsOf(item);
    if (own < 0 || (own & applied) != 0)
        return -1;
    Size stated;
    const bool hasExtent = extentOf(item, &stated);
    if (type == fourcc("hvc1") && !(hasExtent && codedAsStated(item, stated, depth == Limits::depth)))
        return -1;
    if (!grid && !overlay && !identity)
        return (own & crop) && !(hasExtent && cropWithinPadding(item, stated)) ? -1 : 0;
    if (depth <= 0)
        return -1;
    const auto found = m_inputs.find(item);
    const std::vector<uint32_t> none;
    const std::vector<uint32_t> &inputs = found == m_inputs.end() ? none : found->second;
    qint64 total = 0;
    if (identity) {
        if (inputs.size() != 1 || ((own & crop) && !(hasExtent && cropWithinPadding(item, stated))))
            return -1;
    } else {
        uint64_t width = 0;
        uint64_t height = 0;
        uint64_t rows = 0;
        uint64_t columns = 0;
        if (!canvasOf(item, grid, &width, &height, &rows, &columns))
            return -1;
        const uint64_t tiles = rows * columns;
        if (grid && (inputs.size() != tiles || tiles > uint64_t(Limits::gridTiles)))
            return -1;
        if (overlay && inputs.size() > size_t(Limits::overlayInputs))
            return -1;
        const Size canvas{width, height};
        if (grid && !tilesFit(inputs, rows, columns, canvas))
            return -1;
        if ((own & crop) && !cropWithinPadding(item, canvas))
            return -1;
        total = area(width, height);
    }
    for (uint32_t input : inputs) {
        const qint64 part = canvasArea(input, depth - 1, applied | own);
        if (part < 0)
            return -1;
        total = plus(total, part);
    }
    return total;
}

qint64 HeifBoxReader::pictureBytes(uint32_t item, int depth)
{
    if (depth < 0)
        return -1;
    const auto key = std::make_pair(item, depth);
    const auto known = m_pictureBytes.find(key);
    if (known != m_pictureBytes.end())
        return known->second;
    const auto typeFound = m_types.find(item);
    const uint32_t type = typeFound == m_types.end() ? 0 : typeFound->second;
    qint64 total = 0;
    if (type == fourcc("hvc1")) {
        HevcHeaderReader::SequenceSet sps;
        total = sequenceSetOf(item, &sps) ? HeifHevcDecoder::pictureBytes(sps) : -1;
    } else if (type == fourcc("grid") || type == fourcc("iovl") || type == fourcc("iden")) {
        const auto inputs = m_inputs.find(item);
        if (inputs == m_inputs.end())
            return m_pictureBytes[key] = -1;
        for (const uint32_t input : inputs->second) {
            const qint64 part = pictureBytes(input, depth - 1);
            total = part < 0 ? -1 : plus(total, part);
            if (total < 0)
                break;
        }
    }
    const auto auxiliaries = m_auxiliaries.find(item);
    if (auxiliaries != m_auxiliaries.end()) {
        for (auto auxiliary = auxiliaries->second.begin(); auxiliary != auxiliaries->second.end() && total >= 0;
             ++auxiliary) {
            const qint64 part = pictureBytes(*auxiliary, depth - 1);
            total = part < 0 ? -1 : plus(total, part);
        }
    }
    m_pictureBytes[key] = total;
    return total;
}

bool HeifBoxReader::propertiesOf(uint32_t item, const std::vector<uint32_t> &types,
                                 std::vector<Property> *out) const
{
    out->clear();
    const auto found = m_associated.find(item);
    if (found == m_associated.end())
        return false;
    for (const uint32_t index : found->second) {
        if (index == 0)
            continue;
        if (index > m_properties.size())
            return false;
        const Box &property = m_properties[index - 1];
        if (std::find(types.begin(), types.end(), property.type) != types.end())
            out->emplace_back(property.type,
                              QByteArray(reinterpret_cast<const char *>(m_data + property.body),
                                         qsizetype(property.end - property.body)));
    }
    return true;
}
