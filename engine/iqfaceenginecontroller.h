#pragma once

#include "iqbaseenginecontroller.h"
#include "iqfacemask.h"
#include "iqfaceparams.h"
#include "iqparameterslot.h"

#include <QList>

#include <memory>
#include <optional>

class IQFaceBeautyContext;
class IQMosaicEngine;

// Both face tools. One run: the beauty pass (Face Clean) on the YUYV copy of the
// source into the result record, back to BGR in the destination only where it changed
// a sample (every other pixel keeps the source's bytes; with nothing to retouch the
// destination is the source itself), then the mosaic pass (Face Mosaic) in place on
// it. The beauty context is made once from the first 32 faces of the face list; the
// mosaic takes every entry of its list. process holds the controller's mutex for the
// whole run and takes one snapshot of the face parameters and of the mask list when it
// starts; the setters never wait for a run.
class IQFaceEngineController : public IQBaseEngineController
{
    Q_OBJECT
public:
    // Non-zero results of a run that wrote nothing.
    enum Result
    {
        ResultOk = 0,
        ResultBadBuffer = -2,   // no source, or a destination of another size or layout
        ResultNoMemory = -201   // a record or work image could not be made
    };
    // The beauty engine's face set.
    static constexpr int kMaxBeautyFaces = 32;

    explicit IQFaceEngineController(QObject *parent = nullptr);
    ~IQFaceEngineController() override;

    // For the next run (or the running one, when it has not started its snapshot).
    void setFaceParams(const IQFaceParams &params);
    void setFaceMasks(const QList<IQFaceMask> &masks);
    // What the next run takes.
    IQFaceParams faceParams() const;
    QList<IQFaceMask> faceMasks() const;

    // Made on first use from the first 32 faces, with the outlines located on the YUYV
    // source; null when it cannot be made.
    IQFaceBeautyContext *beautyContext();
    // Made on first use.
    IQMosaicEngine *mosaicEngine();
    // Makes what the first retouching run would make, so that it finds them ready: the
    // beauty context with its outlines and the result record, filled from the YUYV
    // source. Nothing without faces. For a job ahead of the first run; a run waits.
    void prepareBeautyRun();

    // The run above; dst must have the source's size. Returns the mosaic pass's result
    // (0), or a Result code when nothing was written.
    int process(IQBGRData *dst, const IQImageTransform *transform) override;
    // The mosaic pass from src into dst (8-bit B, G, R of equal size, their own strides;
    // they may be the same buffer). Returns 0, or a Result code.
    virtual int processBuffer(const uchar *src, int width, int height, int stride, uchar *dst, int dstWidth,
                              int dstHeight, int dstStride);
    // The beauty pass from src into dst (YUYV records of equal size): a copy when there
    // are no faces, the parameters are the defaults or no context can be made; else the
    // beauty context's result.
    virtual int processOffscreen(const IQOffscreenImage *src, IQOffscreenImage *dst);
    // Deletes the beauty context and the mosaic engine; waits for a running pass.
    void releaseEngines() override;

private:
    // The result record, made from the YUYV source when missing; false when out of memory.
    bool ensureResult();
    IQFaceParams runFaceParams() const;
    QList<IQFaceMask> runFaceMasks() const;

    std::unique_ptr<IQFaceBeautyContext> m_beautyContext;
    IQParameterSlot<IQFaceParams> m_faceParams;
    std::unique_ptr<IQMosaicEngine> m_mosaicEngine;
    IQParameterSlot<QList<IQFaceMask>> m_faceMasks;
    // The records a run took when it started; set only while process runs.
    std::optional<IQFaceParams> m_runParams;
    std::optional<QList<IQFaceMask>> m_runMasks;
};
