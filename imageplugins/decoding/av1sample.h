#pragma once

#include <QByteArray>
#include <QSize>

// What dav1d 1.0 decodes of one AV1 sample (the data libavif hands one decoder for one
// image), read from its OBU headers and sequence headers alone: the frames it holds in each
// spatial layer, and the largest frame its sequence headers declare.
// OBUs that dav1d skips for the operating point are not counted. A frame is counted for
// each frame OBU, each frame header OBU that does not show an existing frame, and each
// redundant frame header (dav1d takes one as a new frame once the frame before is complete),
// so the count is what dav1d may decode, never less.
class Av1Sample
{
public:
    // operatingPoint: the index libavif passes dav1d (the item's a1op, 0 without one).
    Av1Sample(const QByteArray &data, int operatingPoint);

    // Whether every OBU lies within the data and a sequence header comes before the first
    // frame.
    bool isValid() const { return m_valid; }
    // The frames of the spatial layer that holds the most.
    int mostFramesInALayer() const;
    int frames() const;
    bool hasLayer(int spatialId) const;
    // The highest spatial layer the operating point names (dav1d's max_spatial_id); 0 when it
    // names none.
    int topLayer() const { return m_topLayer; }
    // The largest frame the sequence headers declare.
    QSize largestFrame() const { return m_largest; }

private:
    bool readSequenceHeader(const QByteArray &payload, int operatingPoint);

    bool m_valid = false;
    bool m_reduced = false;
    unsigned m_operatingPointIdc = 0;
    int m_topLayer = 0;
    int m_framesByLayer[4] = {0, 0, 0, 0};
    QSize m_largest{0, 0};
};
