#pragma once

#include "iqbaseenginecontroller.h"
#include "iqeffectparams.h"
#include "iqfaceparams.h"
#include "iqparameterslot.h"

#include <QImage>

#include <functional>
#include <memory>
#include <vector>

class IQEffectFilter;
class IQFaceBeautyContext;

// The Filters tool: ids 0 to 13 are the classic effects of IQEffectFilter, 14 to 24 the
// film emulations of IQFilmEngine. Super Nature (5), Painterly (8) and Super B/W (12)
// first smooth every face of the face list with the beauty context and work on that
// smoothed copy. process runs on the data source's pool thread, processImage in any one
// thread for the tool-button previews (which never smooth faces); both hold the
// controller's mutex. setEffect never waits for either: each pass takes one snapshot of
// the record.
class IQEffectEngineController : public IQBaseEngineController
{
public:
    enum Effect
    {
        EffectOriginal = 0,
        EffectLomo = 1,
        EffectSoftLight = 2,
        EffectDarkLight = 3,
        EffectVivid = 4,
        EffectSuperNature = 5,
        EffectFrostedGlass = 6,
        EffectOldPhoto = 7,
        EffectPainterly = 8,
        EffectPencilSketch = 9,
        EffectDetailGrey = 10,
        EffectComic = 11,
        EffectSuperBlackWhite = 12,
        EffectColorSuperimpose = 13,
        EffectChill = 14,
        EffectPsychedelic = 15,
        EffectFirstFilm = 14,
        EffectLastFilm = 24
    };

    // The film settings of ids 14 to 24.
    struct Film
    {
        int type;
        int table;
        int grain; // 0: none
    };
    // False for an id outside 14 to 24.
    static bool filmOf(int id, Film *film);
    // Whether id smooths the faces before its effect.
    static bool smoothsFaces(int id);
    // The most faces the beauty context takes.
    static constexpr int kMaxFaces = 32;

    explicit IQEffectEngineController(QObject *parent = nullptr);
    ~IQEffectEngineController() override;

    // For the next run or preview.
    void setEffect(const IQEffectParams &params);
    IQEffectParams effect() const { return m_effect.snapshot(); }

    // Called in the controller's thread after a run whose look could not be applied
    // (the run then gave the source back); posted before the data source posts the run's
    // result. Set before the first run.
    std::function<void()> lookFailed;

    // Made on first use from the first kMaxFaces faces; null when it cannot be made.
    IQFaceBeautyContext *beautyContext();
    // The face parameters of the beauty pass.
    IQFaceParams faceParams() const;

    // A film run over 8-bit B, G, R rows with its own IQFilmEngine; the engine's code.
    static int runFilm(int type, int film, int grain, const uchar *src, int width, int height, int stride,
                       uchar *dst, int dstWidth, int dstHeight, int dstStride);

    // The effect from the source (or its face-smoothed copy) into dst, the source's size.
    // A look that cannot be applied writes the source into dst and reports lookFailed;
    // an id outside 0 to 24 leaves dst as it was. 0, or non-zero without a usable source
    // or destination (dst then untouched).
    int process(IQBGRData *dst, const IQImageTransform *transform) override;
    // The current effect from src into dst, both 8-bit B, G, R of equal size with their
    // own strides. 0 when applied or for an id outside 0 to 24 (dst untouched); non-zero
    // when the effect failed (dst untouched).
    virtual int processBuffer(const uchar *src, int width, int height, int stride, uchar *dst, int dstWidth,
                              int dstHeight, int dstStride);
    // The beauty pass from src to dst (YUYV records of one size): a copy when there are
    // no faces or the face parameters change nothing, otherwise the context's result.
    virtual int processOffscreen(const IQOffscreenImage *src, IQOffscreenImage *dst);
    void releaseBuffers() override;
    void releaseEngines() override;

    // The image through processBuffer as a BGR888 image of its size; its pixels unchanged
    // when the effect does nothing or fails.
    QImage processImage(const QImage &image);

protected:
    // Makes the beauty context for faces (at most kMaxFaces); null when it cannot.
    virtual std::unique_ptr<IQFaceBeautyContext>
    makeBeautyContext(const std::vector<std::shared_ptr<IQFace>> &faces);

private:
    int applyEffect(const IQEffectParams &params, const uchar *src, int width, int height, int stride,
                    uchar *dst, int dstWidth, int dstHeight, int dstStride);
    // The face-smoothed copy of the source; the source itself when it cannot be made.
    const IQBGRData *beautifiedSource();
    void reportLookFailed();

    std::unique_ptr<IQEffectFilter> m_filter;
    IQParameterSlot<IQEffectParams> m_effect;
    std::unique_ptr<IQFaceBeautyContext> m_beautyContext;
    bool m_beautyContextFailed = false;
    IQFaceParams m_faceParams;
    std::unique_ptr<IQBGRData> m_beautified;
};
