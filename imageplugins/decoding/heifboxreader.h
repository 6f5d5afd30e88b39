#pragma once

#include "hevcheaderreader.h"
#include "isoboxfile.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

// Reads what a HEIF file's meta box states that decoding cannot be judged by, before libheif
// parses the file: how many items, references and properties it states (libheif 1.15's parse
// takes time that grows with the square of the item count), where the items' data lies
// (libheif copies the data of metadata items while it parses the file), the canvases of the
// derived images (grids, overlays) that libheif composes, which it takes from the file
// without checking them against the size it reports (libheif's own size limit bounds the
// sides of a canvas, not its area), and the crops and turns it applies on the way. The boxes
// are read as libheif 1.15 reads them: an item's data is all of its extents joined, an extent
// of length 0 holding nothing; where the meta box states a box or an entry twice, the first
// (the first pitm, iinf, iref, iloc, iprp, ipco and idat, the first infe, iloc and ipma entry
// of an item, the first property of a kind among an item's); of two meta boxes libheif takes
// the last, and such a file is not sound.
class HeifBoxReader : private IsoBoxFile
{
public:
    // What the meta box may state. Each count is far above what an honest file states: a
    // 12-megapixel phone picture as a grid of 48 tiles with a thumbnail, alpha and depth
    // pictures and Exif has about 60 items (twice that with an alpha grid), 10 properties,
    // 3 of them for one item, and 6 references naming 53 items. libheif 1.15's parse copies
    // the whole iloc list and goes over every reference and property association for each
    // item, so 1000 items cost it about a million steps (tens of milliseconds); later libheif
    // releases refuse files past the same item, extent and child counts by default.
    struct Limits
    {
        // infe, iloc and ipma entries, each: later libheif's default item limit.
        static constexpr int items = 1000;
        // iref entries (one for each item and kind of reference it makes; an honest file has
        // fewer than it has items, grid tiles making none), and the items they name in all
        // (a grid names its tiles, every other reference one item).
        static constexpr int references = items;
        static constexpr int referenceTargets = 2 * items;
        // Thumbnails of one image: encoders store one or two sizes.
        static constexpr int thumbnails = 16;
        // ipco children: one hvcC, ispe, colr or pixi for each kind of picture, not for each
        // picture; phones store a few dozen.
        static constexpr int properties = 1000;
        // Properties associated with one item: an hvcC, ispe, colr, pixi, irot, imir, clap,
        // auxC and a few more.
        static constexpr int associationsPerItem = 32;
        // Extents of one item: libheif 1.15 refuses more itself.
        static constexpr int extentsPerItem = 32;
        // Children of the file and of meta and iprp boxes, which hold a box of each kind.
        static constexpr int childrenPerBox = 100;
        // Tiles of one grid: each is an item of its own.
        static constexpr int gridTiles = items - 1;
        static constexpr int overlayInputs = 256;
        // Derived and auxiliary images nested below the primary image.
        static constexpr int depth = 3;
        // Samples a clean aperture may crop from each side of an image: the padding of a
        // coding tree block of 64 x 64 samples, the largest HEVC has (heif-enc crops one pixel
        // of an odd side, the eight of a coding unit at most).
        static constexpr int cropPerSide = 64;
        // Extents may name this many times the file's bytes in all.
        static constexpr size_t referencedPerFileByte = 2;
        // A real file spends more than this many bytes on each extent (its entry and its data).
        static constexpr size_t fileBytesPerExtent = 8;
    };

    explicit HeifBoxReader(const QByteArray &file);

    // Whether the file has one meta box, states counts within Limits, every extent of the
    // item locations lies within the file (or idat), and the extents together name no more
    // than a small multiple of the file.
    bool isSound() const { return !m_unsound; }
    // Why the file is not sound.
    const char *reason() const { return m_reason; }

    uint32_t primary() const { return m_primary; }

    // Luma samples of the canvases composed to deliver the image, or -1 when the file states
    // them in a way that cannot be judged or costs more than the image shows: a derived image
    // without readable data, images derived or auxiliary more than Limits::depth levels deep,
    // too many inputs, a grid whose tiles differ in size or overhang its canvas by a tile or
    // more, a coded picture whose configuration states another size than its item (one that is
    // delivered itself may be coded up to Limits::cropPerSide larger a side), a clean
    // aperture cropping more than Limits::cropPerSide from a side, or a second
    // rotation, mirroring or crop of the same picture on its way to the canvas (libheif makes
    // a pass over the picture for each, level by level).
    qint64 canvasArea(uint32_t item) { return canvasArea(item, Limits::depth, 0); }
    qint64 primaryCanvasArea() { return canvasArea(m_primary); }

    // The bytes libde265 allocates for the coded pictures libheif decodes to deliver the
    // image, by the item graph: each coded picture it is derived from (each grid tile and
    // overlay input, as often as it is named) and, at every level, its auxiliary pictures,
    // at the size, chroma format and bit depths of its hvcC; -1 when an item of the graph
    // has none that can be read. Meant for an item whose canvasArea is known.
    qint64 pictureBytes(uint32_t item) { return pictureBytes(item, Limits::depth); }

    // Whether the pictures decoded for the image are coded without chroma, as the hvcC of its
    // coded picture (a grid's first tile, an identity's input) states it.
    bool isMonochrome(uint32_t item) const;
    // The chroma format that hvcC states (0 monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4); -1 when
    // it cannot be told.
    int chromaFormat(uint32_t item) const;

    // The item's own properties of these types (a type and the bytes after its box header),
    // in the order libheif 1.15 applies them: those of its first association entry, indices
    // into the first ipco's boxes. False when it has no entry or an index names no box.
    using Property = std::pair<uint32_t, QByteArray>;
    bool propertiesOf(uint32_t item, const std::vector<uint32_t> &types, std::vector<Property> *out) const;

private:
    using Range = std::pair<size_t, size_t>; // [start, end) within the file
    struct Size
    {
        uint64_t width = 0;
        uint64_t height = 0;
    };

    void fail(const char *why);
    // Children of the box body [at, end) past the limit make the file unsound.
    void countChildren(size_t at, size_t end, int limit);
    void readMeta(size_t at, size_t end);
    void readItemInfos(size_t at, size_t end);
    void readReferences(size_t at, size_t end, int idBytes);
    bool rangeOf(uint64_t method, uint64_t offset, uint64_t length, Range *range) const;
    void readLocations(size_t at, size_t end);
    void readProperties(size_t at, size_t end);
    void readAssociations(size_t at, size_t end);
    const Box *property(uint32_t item, uint32_t type) const;
    bool extentOf(uint32_t item, Size *size) const;
    int transformsOf(uint32_t item) const;
    bool cropWithinPadding(uint32_t item, Size size) const;
    bool canvasOf(uint32_t item, bool grid, uint64_t *width, uint64_t *height, uint64_t *rows,
                  uint64_t *columns) const;
    bool tilesFit(const std::vector<uint32_t> &tiles, uint64_t rows, uint64_t columns, Size canvas) const;
    bool sequenceSetOf(uint32_t item, HevcHeaderReader::SequenceSet *sps) const;
    bool codedAsStated(uint32_t item, Size stated, bool delivered) const;
    qint64 pictureBytes(uint32_t item, int depth);
    qint64 canvasArea(uint32_t item, int depth, int applied);
    qint64 ownCanvasArea(uint32_t item, int depth, int applied);

    bool m_unsound = false;
    const char *m_reason = "";
    uint32_t m_primary = 0;
    size_t m_idat = 0;
    size_t m_idatSize = 0;
    int m_associationEntries = 0;
    int m_referenceTargets = 0;
    std::map<uint32_t, uint32_t> m_types;
    std::map<uint32_t, std::vector<uint32_t>> m_inputs;
    std::map<uint32_t, std::vector<uint32_t>> m_auxiliaries; // by master
    std::map<uint32_t, int> m_thumbnails;                    // how many, by master
    std::map<uint32_t, std::vector<Range>> m_locations;
    std::vector<Box> m_properties;                            // ipco's children, from index 1
    std::map<uint32_t, std::vector<uint32_t>> m_associated;   // property indices, by item
    std::map<std::tuple<uint32_t, int, int>, qint64> m_areas; // by item, depth, transforms applied
    std::map<std::pair<uint32_t, int>, qint64> m_pictureBytes; // by item, depth
};
