#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// Reads what a HEIF file's meta box states that decoding cannot be judged by: where the
// items' data lies (libheif copies the data of metadata items while it parses the file),
// and the canvases of the derived images (grids, overlays) that libheif composes, which it
// takes from the file without checking them against the size it reports (libheif's own size
// limit bounds the sides of a canvas, not its area). The boxes are read as libheif 1.15 reads
// them: an item's data is all of its extents joined, an extent of length 0 holding nothing;
// where the meta box states a box or an entry twice, the first (the first pitm, iinf, iref,
// iloc and idat, the first infe and iloc entry of an item); of two meta boxes libheif takes
// the last, and such a file is not sound.
class HeifBoxReader
{
public:
    explicit HeifBoxReader(const QByteArray &file);

    // Whether the file has one meta box, every extent of the item locations lies within the
    // file (or idat), and the extents together name no more than a small multiple of the file.
    bool isSound() const { return !m_unsound; }

    uint32_t primary() const { return m_primary; }

    // Luma samples of the canvases composed to deliver the primary image, or -1 when the file
    // states them in a way that cannot be judged (a derived image without readable data,
    // images derived or auxiliary more than maxDepth levels deep, too many inputs).
    qint64 primaryCanvasArea() { return canvasArea(m_primary, maxDepth); }

    // The item's own properties of these types (a type and the bytes after its box header),
    // in the order libheif 1.15 applies them: its first entry in the association boxes of
    // the first iprp (the first ipma's entries, then a later one's), indices into the boxes of
    // iprp's first ipco. False when there is no such entry or an index or box cannot be
    // followed as libheif follows it.
    using Property = std::pair<uint32_t, QByteArray>;
    bool propertiesOf(uint32_t item, const std::vector<uint32_t> &types, std::vector<Property> *out) const;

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
    using Range = std::pair<size_t, size_t>; // [start, end) within the file

    bool number(size_t &at, size_t end, int bytes, uint64_t *value) const;
    bool readBox(size_t at, size_t end, Box *box) const;
    void readMeta(size_t at, size_t end);
    void readItemInfos(size_t at, size_t end);
    void readReferences(size_t at, size_t end, int idBytes);
    bool rangeOf(uint64_t method, uint64_t offset, uint64_t length, Range *range) const;
    void readLocations(size_t at, size_t end);
    bool canvasOf(uint32_t item, bool grid, uint64_t *width, uint64_t *height, uint64_t *tiles) const;
    qint64 canvasArea(uint32_t item, int depth);
    qint64 ownCanvasArea(uint32_t item, int depth);
    void readProperties() const;

    const uint8_t *m_data;
    size_t m_size;
    bool m_unsound = false;
    uint32_t m_primary = 0;
    size_t m_idat = 0;
    size_t m_idatSize = 0;
    Range m_iprp{0, 0}; // the first iprp's body
    mutable bool m_propertiesRead = false;
    mutable bool m_propertiesSound = false;
    mutable std::vector<Box> m_properties;
    mutable std::map<uint32_t, std::vector<uint16_t>> m_associations; // by item
    std::map<uint32_t, uint32_t> m_types;
    std::map<uint32_t, std::vector<uint32_t>> m_inputs;
    std::map<uint32_t, std::vector<uint32_t>> m_auxiliaries; // by master
    std::map<uint32_t, std::vector<Range>> m_locations;
    std::map<std::pair<uint32_t, int>, qint64> m_areas; // by item and depth
};
