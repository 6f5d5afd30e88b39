#pragma once

#include "fk_records.h"
#include "iqface.h"
#include "iqoffscreenimage.h"

#include <QRecursiveMutex>

#include <memory>
#include <vector>

struct fb_engine;
struct fb_face_params;
struct fb_face_status;

// The front of the beauty engine over a fixed list of at most 32 faces: one engine
// handle and one parameter record per face. Use: locateOutlines on the picture,
// setFaceParams for every face, then process(src, dst) with YUYV records of the
// same size. Every member takes the context's recursive mutex; one context serves
// one controller. Not copyable.
class IQFaceBeautyContext
{
public:
    // Keeps the first 32 faces' rectangles (right and bottom exclusive) and roll
    // angles (truncated toward zero) with default parameters; the faces themselves
    // are not kept. engineMemory: the engine's memory handle, null (the C heap)
    // except in tests.
    explicit IQFaceBeautyContext(const std::vector<std::shared_ptr<IQFace>> &faces,
                                 void *engineMemory = nullptr);
    ~IQFaceBeautyContext();
    IQFaceBeautyContext(const IQFaceBeautyContext &) = delete;
    IQFaceBeautyContext &operator=(const IQFaceBeautyContext &) = delete;

    // Fits every face's outline on image (the picture process will retouch; it must
    // stay valid until the next call). Nothing without faces or engine. Returns 0.
    int locateOutlines(const IQOffscreenImage *image);
    // Copies params into face's record; an index outside 0 to faceCount() - 1 is
    // ignored.
    void setFaceParams(const IQFaceParams &params, int face);
    // Copies src into dst and retouches every face in place on dst. src and dst may
    // be the same record. With no faces: 0 and dst untouched. Without an engine (out
    // of memory at construction): src copied into dst and -201. Otherwise the
    // engine's status (0; -2, -101, -102 for unusable records).
    int process(const IQOffscreenImage *src, IQOffscreenImage *dst);

    int faceCount() const;
    bool hasEngine() const;
    // The rectangle (left, top, right, bottom) and roll angle kept for face; false
    // for an index outside the face list.
    bool faceEntry(int face, int32_t rect[4], int32_t *roll) const;
    // Diagnostics: face's per-feature statuses of the last process (false for an
    // index outside the face list or before the first run).
    bool featureStatuses(int face, fb_face_status *out) const;

private:
    mutable QRecursiveMutex m_mutex;
    fk_face_set m_faceSet{};
    std::vector<std::unique_ptr<IQFaceParams>> m_params;
    fb_engine *m_engine = nullptr;
};

// The engine record of face's parameters: record is cleared, then byte face of the
// enable arrays and the value fields are written from params (colours as
// R | G << 8 | B << 16, at most four blush and eye-shadow colours, template
// pointers null). face: 0 to 31.
void fillEngineParams(const IQFaceParams &params, int face, fb_face_params *record);

// Faces found by the face kit's detector in a YUYV record (at most 32); empty when
// the detector cannot be created or finds nothing. The record's size is unchanged.
// status, when given, receives FK_OK when the detector ran, else the kit's failure
// code (creation or search), which tells "no face" from "no detector".
std::vector<std::shared_ptr<IQFace>> detectFacesInOffscreen(const IQOffscreenImage *image,
                                                            int *status = nullptr);
