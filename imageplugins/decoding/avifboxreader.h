#pragma once

#include "isoboxfile.h"

#include <QByteArray>
#include <QSize>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// Reads from an AVIF file what libavif 0.11 hands dav1d for the first image, as libavif reads
// it: the source it takes (the items, or the tracks of an image sequence), and for each AV1
// decoder it opens (one for the picture or each tile of a grid, and as many again for the
// alpha picture) the data of the sample decoded, the size the file states for it, and how
// the file says it is coded. Where libavif could take one of several alpha items, each of
// them is listed, up to maxAlphaItems of them. Reads nothing that libavif would not find,
// and copies no data.
class AvifBoxReader : private IsoBoxFile
{
public:
    AvifBoxReader(const QByteArray &file, int maxAlphaItems);

    struct Decode
    {
        // Where its data lies in the file: the item's extents, or the track's first sample.
        std::vector<std::pair<size_t, size_t>> extents; // start, length
        QSize size;      // ispe (the colour item's for an alpha item without one), or tkhd's
        int operatingPoint = 0; // a1op
        int layer = -1;         // lsel's layer; -1 without one
        bool alpha = false;
        uint32_t alphaOf = 0; // for an alpha decode, the alpha item (or track) it belongs to
    };

    // Whether the data of every decode was found within the file, and no more alpha items
    // than maxAlphaItems.
    bool isReadable() const { return m_readable; }
    // The data of a decode, all its extents joined (a copy only for more than one).
    QByteArray dataOf(const Decode &decode) const;
    bool fromTracks() const { return m_tracks; }
    const std::vector<Decode> &decodes() const { return m_decodes; }
    // Decoders libavif opens for the colour image, and at most for the alpha image.
    int colourDecoders() const { return m_colourDecoders; }
    int alphaDecoders() const { return m_alphaDecoders; }

private:
    struct Item
    {
        uint32_t type = 0;
        std::vector<std::pair<uint64_t, uint64_t>> extents; // offset, length
        bool inIdat = false;
        std::vector<uint32_t> properties; // 1-based indices into ipco
        uint32_t auxForId = 0;
        uint32_t dimgForId = 0;
        uint32_t thumbnailForId = 0;
    };
    struct Property
    {
        uint32_t type = 0;
        size_t body = 0;
        size_t end = 0;
    };
    struct Track
    {
        uint32_t id = 0;
        QSize size;
        uint32_t auxForId = 0;
        bool av01 = false;
        bool hasChunk = false;
        uint64_t firstChunk = 0;
        bool hasSampleSize = false;
        uint64_t firstSampleSize = 0;
    };

    void readMeta(const Box &meta);
    void readMovie(const Box &moov);
    void readTrack(const Box &trak);
    void readSampleTable(const Box &stbl, Track *track);
    const Property *property(const Item &item, const char *type) const;
    bool extentsOf(const Item &item, std::vector<std::pair<size_t, size_t>> *extents) const;
    // Appends the decodes of an item (its tiles for a grid); false when the item cannot be
    // read. fallback is the size of an item without ispe.
    bool addItem(uint32_t id, bool alpha, uint32_t alphaOf, QSize fallback, int *decoders);
    void readItems();
    void readTracks();

    const QByteArray &m_file;
    const int m_maxAlphaItems;
    bool m_readable = false;
    bool m_tracks = false;
    uint32_t m_major = 0;
    bool m_metaSeen = false;
    uint32_t m_primary = 0;
    size_t m_idat = 0;
    size_t m_idatSize = 0;
    std::vector<uint32_t> m_itemOrder;
    std::map<uint32_t, Item> m_items;
    std::vector<Property> m_properties;
    std::vector<Track> m_trackList;
    std::vector<Decode> m_decodes;
    int m_colourDecoders = 0;
    int m_alphaDecoders = 0;
};
