#include "heifboxreader.h"

#include <algorithm>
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
    : m_data(reinterpret_cast<const uint8_t *>(file.constData())), m_size(size_t(file.size()))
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

// Big-endian unsigned of 0 to 8 bytes at at, advancing at; false past end.
bool HeifBoxReader::number(size_t &at, size_t end, int bytes, uint64_t *value) const
{
    if (bytes < 0 || bytes > 8 || at > end || end - at < size_t(bytes))
        return false;
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | m_data[at + size_t(i)];
    at += size_t(bytes);
    *value = v;
    return true;
}

bool HeifBoxReader::readBox(size_t at, size_t end, Box *box) const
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

void HeifBoxReader::readMeta(size_t at, size_t end)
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
    for (size_t p = at; readBox(p, end, &box); p = box.end) {
        if (box.type == fourcc("iprp")) {
            m_iprp = {box.body, box.end};
            break;
        }
    }
    bool seen[4] = {};
    const uint32_t kinds[4] = {fourcc("pitm"), fourcc("iinf"), fourcc("iref"), fourcc("iloc")};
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
        }
    }
}

void HeifBoxReader::readItemInfos(size_t at, size_t end)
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

// libheif reads the references one after another, each from where the one before ended:
// a reference box's stated size does not say where the next one starts.
void HeifBoxReader::readReferences(size_t at, size_t end, int idBytes)
{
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
        const bool inputs = type == fourcc("dimg");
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
            if (++extentCount > m_size / fileBytesPerExtent) {
                m_unsound = true;
                return;
            }
            // libheif reads no data by other construction methods.
            if (method != 0 && method != 1)
                continue;
            Range range;
            if (offset > UINT64_MAX - base || !rangeOf(method, base + offset, length, &range)) {
                m_unsound = true;
                return;
            }
            referenced += range.second - range.first;
            if (referenced > referencedPerFileByte * m_size) {
                m_unsound = true;
                return;
            }
            ranges.push_back(range);
        }
        if (first)
            m_locations.emplace(uint32_t(id), std::move(ranges));
    }
}

// The canvas a grid or overlay states at the start of its data, all of its extents joined.
bool HeifBoxReader::canvasOf(uint32_t item, bool grid, uint64_t *width, uint64_t *height,
                             uint64_t *tiles) const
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
        uint64_t rows = 0;
        uint64_t columns = 0;
        if (!read(1, &rows) || !read(1, &columns))
            return false;
        *tiles = (rows + 1) * (columns + 1);
    } else {
        uint64_t fill = 0;
        if (!read(8, &fill))
            return false;
    }
    const size_t field = (flags & 1) ? 4 : 2;
    return read(field, width) && read(field, height);
}

// The canvases of an item, the items it is derived from and, at every level, its auxiliary
// images (libheif decodes an alpha image with its master, a grid's tiles with theirs, an
// alpha's own alpha).
qint64 HeifBoxReader::canvasArea(uint32_t item, int depth)
{
    if (depth < 0)
        return -1;
    const auto known = m_areas.find({item, depth});
    if (known != m_areas.end())
        return known->second;
    qint64 total = ownCanvasArea(item, depth);
    const auto found = m_auxiliaries.find(item);
    if (found != m_auxiliaries.end()) {
        for (auto auxiliary = found->second.begin(); auxiliary != found->second.end() && total >= 0;
             ++auxiliary) {
            const qint64 part = canvasArea(*auxiliary, depth - 1);
            total = part < 0 ? -1 : plus(total, part);
        }
    }
    m_areas[{item, depth}] = total;
    return total;
}

// The item without its auxiliary images; a coded picture has no canvas (its decoding is
// charged where it is decoded).
qint64 HeifBoxReader::ownCanvasArea(uint32_t item, int depth)
{
    const auto typeFound = m_types.find(item);
    const uint32_t type = typeFound == m_types.end() ? 0 : typeFound->second;
    const bool grid = type == fourcc("grid");
    const bool overlay = type == fourcc("iovl");
    const bool identity = type == fourcc("iden");
    if (!grid && !overlay && !identity)
        return 0;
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
        const qint64 part = canvasArea(input, depth - 1);
        if (part < 0)
            return -1;
        total = plus(total, part);
    }
    return total;
}

// The boxes of iprp's first ipco, by index from 1, and the first association entry of each
// item in its ipma boxes, read once for every item asked for.
void HeifBoxReader::readProperties() const
{
    m_propertiesRead = true;
    m_propertiesSound = false;
    bool haveIpco = false;
    Box box;
    for (size_t at = m_iprp.first; readBox(at, m_iprp.second, &box); at = box.end) {
        if (box.type == fourcc("ipco") && !haveIpco) {
            haveIpco = true;
            size_t p = box.body;
            Box property;
            while (p < box.end) {
                // A box whose stated size does not take in its header cannot be followed.
                uint64_t stated = 0;
                size_t q = p;
                if (!number(q, box.end, 4, &stated) || stated == 0 || !readBox(p, box.end, &property))
                    return;
                m_properties.push_back(property);
                p = property.end;
            }
        } else if (box.type == fourcc("ipma")) {
            size_t p = box.body;
            uint64_t version = 0;
            uint64_t flags = 0;
            uint64_t count = 0;
            if (!number(p, box.end, 1, &version) || !number(p, box.end, 3, &flags) ||
                !number(p, box.end, 4, &count))
                return;
            for (uint64_t i = 0; i < count && p < box.end; ++i) {
                uint64_t id = 0;
                uint64_t associations = 0;
                if (!number(p, box.end, version < 1 ? 2 : 4, &id) || !number(p, box.end, 1, &associations))
                    return;
                std::vector<uint16_t> indices;
                for (uint64_t k = 0; k < associations; ++k) {
                    uint64_t index = 0;
                    if (!number(p, box.end, (flags & 1) ? 2 : 1, &index))
                        return;
                    indices.push_back(uint16_t(index & ((flags & 1) ? 0x7fff : 0x7f)));
                }
                m_associations.emplace(uint32_t(id), std::move(indices));
            }
        }
    }
    m_propertiesSound = true;
}

bool HeifBoxReader::propertiesOf(uint32_t item, const std::vector<uint32_t> &types,
                                 std::vector<Property> *out) const
{
    out->clear();
    if (!m_propertiesRead)
        readProperties();
    const auto found = m_associations.find(item);
    if (!m_propertiesSound || found == m_associations.end())
        return false;
    for (const uint16_t index : found->second) {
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
