#pragma once

#include "iqadjustengine.h"
#include "iqadjustparams.h"
#include "iqbaseenginecontroller.h"
#include "iqdehazeengine.h"
#include "iqdehazeparams.h"
#include "iqdenoiseparams.h"
#include "iqdenoiser.h"
#include "iqparameterslot.h"

#include <memory>

// The Adjust tool. One run starts again from the controller's source: noise
// reduction on its YUYV copy, then highlights, shadows and haze on the BGR result
// (with masks of the source, built at the first run that moves highlights or
// shadows), then the colour and tone adjustments. The engines are made at the first
// run and kept, so moving a slider changes only parameters: the denoiser keeps the
// noise profile of the source.
// process, processBuffer, processOffscreen and releaseEngines hold the controller's
// mutex; the parameter setters never wait for a running job.
class IQCVEngineController : public IQBaseEngineController
{
    Q_OBJECT
public:
    explicit IQCVEngineController(QObject *parent = nullptr);
    ~IQCVEngineController() override;

    // For the next run; a run takes a snapshot of each record.
    void setAdjustParams(const IQAdjustParams &params);
    void setDenoiseParams(const IQDenoiseParams &params);
    void setDehazeParams(const IQDehazeParams &params);
    // What the next run takes.
    IQAdjustParams adjustParams() const { return m_adjustParams.snapshot(); }
    IQDenoiseParams denoiseParams() const { return m_denoiseParams.snapshot(); }
    IQDehazeParams dehazeParams() const { return m_dehazeParams.snapshot(); }

    // The engines, made on first use (the adjust engine with the source's size).
    IQAdjustEngine *adjustEngine();
    IQDenoiser *denoiser();
    IQDehazeEngine *dehazeEngine();

    // The base operation, then the dehaze engine pointed at the new source.
    void setImage(const QImage &image) override;
    void setData(const IQBGRData *buffer, const QImage &mask) override;
    // The base operation; the dehaze engine forgets the source it would build masks from.
    void releaseBuffers() override;

    // The source's YUYV copy through processOffscreen into the result record, back to
    // BGR in dst (the source's size), then processBuffer on dst. With every record at
    // its defaults dst is the source, unconverted. Returns 0.
    int process(IQBGRData *dst, const IQImageTransform *transform) override;
    // Highlights, shadows and haze, then the adjustments, in place on buf (8-bit B, G,
    // R rows stride bytes apart); the destination arguments are not used. Returns 0.
    virtual int processBuffer(uchar *buf, int width, int height, int stride, uchar *dst, int dstWidth,
                              int dstHeight, int dstStride);
    // dst = src, then noise reduction from src into dst when a level is not 0;
    // returns the denoiser's status, or 0. The denoiser is made even when both
    // levels are 0.
    virtual int processOffscreen(const IQOffscreenImage *src, IQOffscreenImage *dst);
    // Deletes the three engines; waits for a running pass.
    void releaseEngines() override;

private:
    IQAdjustEngine *adjustEngineFor(int width, int height);

    std::unique_ptr<IQAdjustEngine> m_adjustEngine;
    IQParameterSlot<IQAdjustParams> m_adjustParams;
    std::unique_ptr<IQDenoiser> m_denoiser;
    IQParameterSlot<IQDenoiseParams> m_denoiseParams;
    std::unique_ptr<IQDehazeEngine> m_dehazeEngine;
    IQParameterSlot<IQDehazeParams> m_dehazeParams;
};
