/*
 * Turns the box structure of an AVIF file into the list of AV1 decodes behind its first image. The
 * constructor does all the work in two passes: the scan of the boxes only collects tables of
 * items, properties and tracks as the file states them, then readItems() or readTracks() resolves
 * these into decodes and checks their byte ranges against the file. The order matters because
 * boxes refer to each other by id or index and may come in different orders. m_readable is set
 * last, so an early return leaves the reader unreadable even if some decodes were already
 * appended.
 */
#include "avifboxreader.h"

#include <algorithm>
#include <cstring>

namespace {

// Packs four characters with the first in the top byte, the order in which the file stores a box
// type: "ftyp" gives 0x66747970. The uint8_t casts keep a negative char from sign-extending over
// the other bytes.
constexpr uint32_t fourcc(const char *text)
{
    return uint32_t(uint8_t(text[0])) << 24 | uint32_t(uint8_t(text[1])) << 16 |
           uint32_t(uint8_t(text[2])) << 8 | uint32_t(uint8_t(text[3]));
}

} // namespace

// m_file is a reference, so the array passed in must outlive the reader and any data taken from it
// with dataOf().
AvifBoxReader::AvifBoxReader(const QByteArray &file, int maxAlphaItems)
    : IsoBoxFile(file), m_file(file), m_maxAlphaItems(maxAlphaItems)
{
    // The top-level boxes, until libavif has what the brands ask for: a meta box for avif, a
    // moov box for avis. Of each it reads the first (a second fails its parse).
    bool ftypSeen = false;
    bool moovSeen = false;
    bool needsMeta = false;
    bool needsMoov = false;
    Box box;
    for (size_t at = 0; readBox(at, m_size, &box); at = box.end) {
        if (box.type == fourcc("ftyp") && !ftypSeen) {
            size_t field = box.body;
            uint64_t brand = 0;
            if (!number(field, box.end, 4, &brand))
                return;
            m_major = uint32_t(brand);
            needsMeta = m_major == fourcc("avif");
            needsMoov = m_major == fourcc("avis");
            field += 4; // minor version
            // The compatible brands fill the rest of the box, up to the last whole four bytes.
            // They can only add demands: a major brand avif with avis among the compatible ones
            // makes the scan go on until both a meta and a moov box are found.
            while (number(field, box.end, 4, &brand)) {
                needsMeta = needsMeta || brand == fourcc("avif");
                needsMoov = needsMoov || brand == fourcc("avis");
            }
            ftypSeen = true;
        } else if (box.type == fourcc("meta") && !m_metaSeen) {
            readMeta(box);
            m_metaSeen = true;
        } else if (box.type == fourcc("moov") && !moovSeen) {
            readMovie(box);
            moovSeen = true;
        }
        // Tested after each box, since meta or moov may come before ftyp. When ftyp names neither
        // brand, nothing is demanded and the scan stops as soon as ftyp has been read.
        if (ftypSeen && (!needsMeta || m_metaSeen) && (!needsMoov || moovSeen))
            break;
    }
    if (!ftypSeen)
        return;
    // libavif's automatic choice of source.
    m_tracks = m_major == fourcc("avis") || (m_major != fourcc("avif") && !m_trackList.empty());
    if (m_tracks)
        readTracks();
    else
        readItems();
}

// Records what the children of the meta box state, without checking that it fits together. Entries
// of m_items are created on first mention, whichever child that is, so an item may keep type 0;
// addItem() refuses such an item.
void AvifBoxReader::readMeta(const Box &meta)
{
    Box child;
    // The 4 bytes skipped are the version and flags of the meta box itself.
    for (size_t next = meta.body + 4; readBox(next, meta.end, &child); next = child.end) {
        size_t at = child.body;
        uint64_t versionAndFlags = 0;
        // iprp and idat have no version and flags of their own; reading them there would swallow
        // the first 4 bytes of their content.
        if (child.type != fourcc("iprp") && child.type != fourcc("idat") &&
            !number(at, child.end, 4, &versionAndFlags))
            continue;
        const int version = int(versionAndFlags >> 24);
        uint64_t value = 0;
        if (child.type == fourcc("pitm")) {
            if (number(at, child.end, version == 0 ? 2 : 4, &value))
                m_primary = uint32_t(value);
        } else if (child.type == fourcc("idat")) {
            // Only the place is noted. Extents that count from idat are resolved in extentsOf(),
            // so iloc may come before idat.
            m_idat = child.body;
            m_idatSize = child.end - child.body;
        } else if (child.type == fourcc("iinf")) {
            uint64_t count = 0;
            if (!number(at, child.end, version == 0 ? 2 : 4, &count))
                continue;
            Box entry;
            // Ends at the stated count or at the last box that fits, whichever comes first. An
            // entry passed over still uses up one of the count.
            for (; count > 0 && readBox(at, child.end, &entry); --count, at = entry.end) {
                size_t field = entry.body;
                uint64_t entryVersion = 0;
                uint64_t id = 0;
                uint64_t type = 0;
                // Entries below version 2 have no four-character item type at this position. The
                // two bytes read into value are the protection index, which is only stepped over.
                if (entry.type != fourcc("infe") || !number(field, entry.end, 4, &entryVersion) ||
                    (entryVersion >> 24) < 2 || !number(field, entry.end, (entryVersion >> 24) == 2 ? 2 : 4, &id) ||
                    !number(field, entry.end, 2, &value) || !number(field, entry.end, 4, &type))
                    continue;
                if (!m_items.count(uint32_t(id)))
                    m_itemOrder.push_back(uint32_t(id));
                m_items[uint32_t(id)].type = uint32_t(type);
            }
        } else if (child.type == fourcc("iloc")) {
            uint64_t sizes = 0;
            uint64_t baseAndIndex = 0;
            uint64_t count = 0;
            if (version > 2 || !number(at, child.end, 1, &sizes) || !number(at, child.end, 1, &baseAndIndex) ||
                !number(at, child.end, version < 2 ? 2 : 4, &count))
                continue;
            // Each half byte gives the width of a field in bytes: sizes of 0x48 means 4-byte
            // offsets and 8-byte lengths.
            const int offsetSize = int(sizes >> 4);
            const int lengthSize = int(sizes & 15);
            const int baseSize = int(baseAndIndex >> 4);
            for (; count > 0; --count) {
                uint64_t id = 0;
                uint64_t method = 0;
                uint64_t reference = 0;
                uint64_t base = 0;
                uint64_t extents = 0;
                // A truncated entry ends the whole loop: entries have no length of their own, so
                // the start of the next one would be unknown. Version 0 has no construction
                // method, which leaves method at 0, an offset into the file.
                if (!number(at, child.end, version < 2 ? 2 : 4, &id) ||
                    (version >= 1 && !number(at, child.end, 2, &method)) || !number(at, child.end, 2, &reference) ||
                    !number(at, child.end, baseSize, &base) || !number(at, child.end, 2, &extents))
                    break;
                if (!m_items.count(uint32_t(id)))
                    m_itemOrder.push_back(uint32_t(id));
                Item &item = m_items[uint32_t(id)];
                item.inIdat = (method & 15) == 1;
                for (; extents > 0; --extents) {
                    uint64_t offset = 0;
                    uint64_t length = 0;
                    if (!number(at, child.end, offsetSize, &offset) || !number(at, child.end, lengthSize, &length))
                        break;
                    // Stored unchecked, relative to the file or to idat: a base of 1000 with an
                    // offset of 24 and a length of 500 becomes (1024, 500).
                    item.extents.emplace_back(base + offset, length);
                }
            }
        } else if (child.type == fourcc("iref")) {
            const int idBytes = version == 0 ? 2 : 4;
            Box reference;
            for (; readBox(at, child.end, &reference); at = reference.end) {
                size_t field = reference.body;
                uint64_t from = 0;
                uint64_t count = 0;
                if (!number(field, reference.end, idBytes, &from) || !number(field, reference.end, 2, &count))
                    continue;
                for (uint64_t to = 0; count > 0 && number(field, reference.end, idBytes, &to); --count) {
                    // The directions differ. dimg points from the grid to its tiles, so the mark
                    // goes on the targets: from 1 to 2 and 3 sets dimgForId to 1 on items 2 and 3.
                    // auxl and thmb point from the auxiliary item or thumbnail to its master, so
                    // the mark goes on the source.
                    if (reference.type == fourcc("dimg"))
                        m_items[uint32_t(to)].dimgForId = uint32_t(from);
                    else if (reference.type == fourcc("auxl"))
                        m_items[uint32_t(from)].auxForId = uint32_t(to);
                    else if (reference.type == fourcc("thmb"))
                        m_items[uint32_t(from)].thumbnailForId = uint32_t(to);
                }
            }
        } else if (child.type == fourcc("iprp")) {
            Box part;
            for (size_t in = child.body; readBox(in, child.end, &part); in = part.end) {
                if (part.type == fourcc("ipco")) {
                    Box property;
                    // Every property box is kept, including kinds that are not used here, because
                    // ipma refers to them by position; leaving one out would shift the indices
                    // after it.
                    for (size_t p = part.body; readBox(p, part.end, &property); p = property.end)
                        m_properties.push_back({property.type, property.body, property.end});
                } else if (part.type == fourcc("ipma")) {
                    size_t field = part.body;
                    uint64_t header = 0;
                    uint64_t entries = 0;
                    if (!number(field, part.end, 4, &header) || !number(field, part.end, 4, &entries))
                        continue;
                    // The version sets the width of the item ids, the lowest flag bit that of the
                    // property indices.
                    const int idBytes = (header >> 24) < 1 ? 2 : 4;
                    const int indexBytes = header & 1 ? 2 : 1;
                    for (; entries > 0; --entries) {
                        uint64_t id = 0;
                        uint64_t associations = 0;
                        if (!number(field, part.end, idBytes, &id) || !number(field, part.end, 1, &associations))
                            break;
                        Item &item = m_items[uint32_t(id)];
                        for (; associations > 0; --associations) {
                            uint64_t index = 0;
                            if (!number(field, part.end, indexBytes, &index))
                                break;
                            // The top bit marks a property as essential and is not part of the
                            // index: 0x83 in one byte is property 3. Index 0 stands for no
                            // property and must not be stored, since property() subtracts 1.
                            index &= indexBytes == 2 ? 0x7fff : 0x7f;
                            if (index > 0)
                                item.properties.push_back(uint32_t(index));
                        }
                    }
                }
            }
        }
    }
}

void AvifBoxReader::readMovie(const Box &moov)
{
    Box trak;
    for (size_t at = moov.body; readBox(at, moov.end, &trak); at = trak.end) {
        if (trak.type == fourcc("trak"))
            readTrack(trak);
    }
}

// Adds the track even if its boxes are missing or cut short; the fields then keep their defaults,
// and readTracks() decides whether it can be used.
void AvifBoxReader::readTrack(const Box &trak)
{
    Track track;
    Box child;
    for (size_t at = trak.body; readBox(at, trak.end, &child); at = child.end) {
        if (child.type == fourcc("tkhd")) {
            size_t field = child.body;
            uint64_t versionAndFlags = 0;
            uint64_t id = 0;
            uint64_t width = 0;
            uint64_t height = 0;
            if (!number(field, child.end, 4, &versionAndFlags))
                continue;
            const bool wide = (versionAndFlags >> 24) == 1;
            // Creation and modification time, 8 bytes each in version 1 and 4 each otherwise.
            field += wide ? 16 : 8;
            if (!number(field, child.end, 4, &id))
                continue;
            // Four reserved bytes and the duration, which is 8 bytes in version 1 and 4 otherwise.
            field += wide ? 12 : 8;
            // Reserved fields, layer, alternate group and volume take 16 bytes, the matrix 36.
            field += 52;
            // The id is stored only together with the size, so a tkhd cut short leaves it at 0,
            // which readTracks() passes over. Width and height are 16.16 fixed point: 0x07800000
            // is 1920.
            if (number(field, child.end, 4, &width) && number(field, child.end, 4, &height)) {
                track.id = uint32_t(id);
                track.size = QSize(int(width >> 16), int(height >> 16));
            }
        } else if (child.type == fourcc("tref")) {
            Box reference;
            for (size_t r = child.body; readBox(r, child.end, &reference); r = reference.end) {
                size_t field = reference.body;
                uint64_t to = 0;
                if (reference.type == fourcc("auxl") && number(field, reference.end, 4, &to))
                    track.auxForId = uint32_t(to);
            }
        } else if (child.type == fourcc("mdia")) {
            Box minf;
            for (size_t m = child.body; readBox(m, child.end, &minf); m = minf.end) {
                if (minf.type != fourcc("minf"))
                    continue;
                Box stbl;
                for (size_t s = minf.body; readBox(s, minf.end, &stbl); s = stbl.end) {
                    if (stbl.type == fourcc("stbl"))
                        readSampleTable(stbl, &track);
                }
            }
        }
    }
    m_trackList.push_back(track);
}

// The first chunk's offset and the first sample's size are enough to locate the first sample,
// because it starts that chunk. The has flags make the first usable box of each kind count.
void AvifBoxReader::readSampleTable(const Box &stbl, Track *track)
{
    Box child;
    for (size_t at = stbl.body; readBox(at, stbl.end, &child); at = child.end) {
        size_t field = child.body + 4; // version and flags
        uint64_t value = 0;
        if ((child.type == fourcc("stco") || child.type == fourcc("co64")) && !track->hasChunk) {
            uint64_t count = 0;
            if (number(field, child.end, 4, &count) && count > 0 &&
                number(field, child.end, child.type == fourcc("co64") ? 8 : 4, &value)) {
                track->hasChunk = true;
                track->firstChunk = value;
            }
        } else if (child.type == fourcc("stsz") && !track->hasSampleSize) {
            uint64_t count = 0;
            // A nonzero value is the size shared by all samples. Zero means that a table of sizes
            // follows the count, and its first entry is taken: 0, 3, 900 gives 900.
            if (number(field, child.end, 4, &value) && number(field, child.end, 4, &count) &&
                (value != 0 || number(field, child.end, 4, &value))) {
                track->hasSampleSize = true;
                track->firstSampleSize = value;
            }
        } else if (child.type == fourcc("stsd")) {
            uint64_t count = 0;
            if (!number(field, child.end, 4, &count))
                continue;
            Box entry;
            for (; count > 0 && readBox(field, child.end, &entry); --count, field = entry.end) {
                if (entry.type != fourcc("av01"))
                    continue;
                track->av01 = true;
            }
        }
    }
}

// Returns the first match in the order of the item's associations, or null. Indices start at 1, so
// index 1 is m_properties[0]; one past the end of the list is passed over.
const AvifBoxReader::Property *AvifBoxReader::property(const Item &item, const char *type) const
{
    for (uint32_t index : item.properties) {
        if (index <= m_properties.size() && m_properties[index - 1].type == fourcc(type))
            return &m_properties[index - 1];
    }
    return nullptr;
}

bool AvifBoxReader::extentsOf(const Item &item, std::vector<std::pair<size_t, size_t>> *extents) const
{
    const size_t origin = item.inIdat ? m_idat : 0;
    const size_t limit = item.inIdat ? m_idatSize : m_size;
    size_t total = 0;
    for (const auto &[offset, length] : item.extents) {
        // Subtracting from limit avoids offset + length, which could wrap around in 64 bits. With
        // a limit of 1000, an offset of 900 leaves 100, so a length of 200 fails.
        if (offset > limit || length > limit - offset)
            return false;
        if (length > 0)
            extents->emplace_back(origin + size_t(offset), size_t(length));
        total += size_t(length);
    }
    // An item without extents, or with only empty ones, has nothing to decode and counts as a
    // failure.
    return total > 0;
}

QByteArray AvifBoxReader::dataOf(const Decode &decode) const
{
    // A single extent is returned as a view into the file's own buffer, so the result must not be
    // used after that array is gone or changed.
    if (decode.extents.size() == 1)
        return QByteArray::fromRawData(m_file.constData() + decode.extents[0].first,
                                       qsizetype(decode.extents[0].second));
    QByteArray data;
    for (const auto &[start, length] : decode.extents)
        data.append(m_file.constData() + start, qsizetype(length));
    return data;
}

bool AvifBoxReader::addItem(uint32_t id, bool alpha, uint32_t alphaOf, QSize fallback, int *decoders)
{
    const auto found = m_items.find(id);
    if (found == m_items.end())
        return false;
    const Item &item = found->second;
    if (item.type == fourcc("grid")) {
        const Property *ispe = property(item, "ispe");
        int tiles = 0;
        // Tiles are the av01 items whose dimg mark names this grid. As no other type passes, the
        // recursion goes only one level deep.
        for (uint32_t tile : m_itemOrder) {
            const Item &candidate = m_items[tile];
            if (candidate.dimgForId != id || candidate.type != fourcc("av01"))
                continue;
            ++tiles;
            // A tile gets no fallback size: the picture's size would be wrong for one tile, so a
            // tile without a usable ispe fails, and the grid with it.
            if (!addItem(tile, alpha, alphaOf, QSize(), decoders))
                return false;
        }
        return tiles > 0 && ispe;
    }
    if (item.type != fourcc("av01"))
        return false;
    Decode decode;
    if (!extentsOf(item, &decode.extents))
        return false;
    decode.alpha = alpha;
    decode.alphaOf = alphaOf;
    decode.size = fallback;
    // The item's own ispe replaces the fallback. The 4 bytes skipped are version and flags, and
    // the cap of 2^30 keeps a 32-bit size within the range of int.
    if (const Property *ispe = property(item, "ispe")) {
        size_t at = ispe->body + 4;
        uint64_t width = 0;
        uint64_t height = 0;
        if (number(at, ispe->end, 4, &width) && number(at, ispe->end, 4, &height))
            decode.size = QSize(int(std::min<uint64_t>(width, 1u << 30)), int(std::min<uint64_t>(height, 1u << 30)));
    }
    if (decode.size.isEmpty())
        return false;
    if (const Property *a1op = property(item, "a1op"); a1op && a1op->end > a1op->body)
        decode.operatingPoint = m_data[a1op->body];
    if (const Property *lsel = property(item, "lsel"); lsel && lsel->end - lsel->body >= 2) {
        const int layer = m_data[lsel->body] << 8 | m_data[lsel->body + 1];
        // 0xffff is the selector's value for no particular layer, treated like a missing lsel.
        decode.layer = layer == 0xffff ? -1 : layer;
    }
    m_decodes.push_back(decode);
    ++*decoders;
    return true;
}

void AvifBoxReader::readItems()
{
    const auto primary = m_items.find(m_primary);
    // Id 0 is the value m_primary keeps when no pitm was read.
    if (m_primary == 0 || primary == m_items.end())
        return;
    QSize colourSize;
    if (const Property *ispe = property(primary->second, "ispe")) {
        size_t at = ispe->body + 4;
        uint64_t width = 0;
        uint64_t height = 0;
        if (number(at, ispe->end, 4, &width) && number(at, ispe->end, 4, &height))
            colourSize = QSize(int(std::min<uint64_t>(width, 1u << 30)), int(std::min<uint64_t>(height, 1u << 30)));
    }
    if (!addItem(m_primary, false, 0, colourSize, &m_colourDecoders))
        return;
    // Every alpha item of the colour item that libavif could take.
    int alphaItems = 0;
    for (uint32_t id : m_itemOrder) {
        const Item &item = m_items[id];
        const Property *auxC = property(item, "auxC");
        if (item.auxForId != m_primary || !auxC || (item.type != fourcc("av01") && item.type != fourcc("grid")))
            continue;
        const QByteArray urn(reinterpret_cast<const char *>(m_data + auxC->body + 4),
                             int(std::min<size_t>(auxC->end - auxC->body - 4, 64)));
        if (!urn.startsWith("urn:mpeg:mpegB:cicp:systems:auxiliary:alpha") &&
            !urn.startsWith("urn:mpeg:hevc:2015:auxid:1"))
            continue;
        int decoders = 0;
        // The count goes up before the test, so exactly m_maxAlphaItems items pass and the next
        // one makes the file unreadable. An alpha item that cannot be read does the same, rather
        // than being left out.
        if (++alphaItems > m_maxAlphaItems || !addItem(id, true, id, colourSize, &decoders))
            return;
        // The largest count, not the sum, since only one of the candidates is decoded: a grid of 4
        // tiles and a single item give 4.
        m_alphaDecoders = std::max(m_alphaDecoders, decoders);
    }
    m_readable = true;
}

void AvifBoxReader::readTracks()
{
    // The colour track and its alpha track, as libavif finds them.
    const auto usable = [](const Track &track) { return track.id != 0 && track.hasChunk && track.av01; };
    // The first usable track that is not auxiliary to another is the colour track.
    const auto colour = std::find_if(m_trackList.begin(), m_trackList.end(),
                                     [&](const Track &track) { return usable(track) && track.auxForId == 0; });
    if (colour == m_trackList.end())
        return;
    const auto alpha = std::find_if(m_trackList.begin(), m_trackList.end(),
                                    [&](const Track &track) { return usable(track) && track.auxForId == colour->id; });
    // The colour track comes first; a null pointer stands for a missing alpha track, which is no
    // error.
    for (const Track *track : {&*colour, alpha == m_trackList.end() ? nullptr : &*alpha}) {
        if (!track)
            continue;
        // The offset is tested first so that the subtraction cannot wrap. A bad alpha track
        // returns here too, leaving the file unreadable although the colour decode was already
        // added.
        if (!track->hasSampleSize || track->firstChunk > m_size || track->firstSampleSize > m_size - track->firstChunk ||
            track->size.isEmpty())
            return;
        Decode decode;
        decode.extents.emplace_back(size_t(track->firstChunk), size_t(track->firstSampleSize));
        decode.size = track->size;
        // Operating point and layer keep their defaults, 0 and -1, as nothing is read for them
        // from a track.
        decode.alpha = track != &*colour;
        decode.alphaOf = decode.alpha ? track->id : 0;
        m_decodes.push_back(decode);
        ++(decode.alpha ? m_alphaDecoders : m_colourDecoders);
    }
    m_readable = !m_decodes.empty();
}
