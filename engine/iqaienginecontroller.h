#pragma once

#include "iqbaseenginecontroller.h"
#include "iqparameterslot.h"

#include <QByteArray>
#include <QImage>

// The AI Retouch tool: lowlight recovery, haze removal or noise reduction by an
// embedded network over the controller's source. Each run reads its model and builds
// the network anew. process runs on the data source's pool thread, processImage on
// the GUI thread for the tool-button previews; both hold the controller's mutex for
// the whole pass. Results are IQNetworkResult codes: a missing model or a failing
// network leaves the destination as it was and gives a non-zero code.
class IQAIEngineController : public IQBaseEngineController
{
    Q_OBJECT
public:
    enum Mode
    {
        ModeNone = 0,
        ModeLowlight = 1,
        ModeHazeRemoval = 2,
        ModeNoiseReduction = 3
    };

    explicit IQAIEngineController(QObject *parent = nullptr);
    ~IQAIEngineController() override;

    // For the next run or preview; never waits for a running one.
    void setMode(int mode);
    int mode() const;

    // The embedded model of mode; empty for mode 0, an unknown mode or a missing file.
    QByteArray modelBytes(int mode);

    // processBuffer from the source into dst (the source's size).
    int process(IQBGRData *dst, const IQImageTransform *transform) override;
    // Mode 0 copies src to dst, modes 1 to 3 run their network, other modes leave dst
    // alone. Both buffers are 8-bit B, G, R of equal size, rows at their own stride.
    virtual int processBuffer(const uchar *src, int width, int height, int stride, uchar *dst, int dstWidth,
                              int dstHeight, int dstStride);
    // Copies the record; not used by process.
    virtual int processOffscreen(const IQOffscreenImage *src, IQOffscreenImage *dst);
    // Waits for a running pass; the networks live only during one.
    void releaseEngines() override;

    // The image through processBuffer, as a BGR888 image of its size; the image's
    // pixels unchanged when the mode does nothing or fails.
    QImage processImage(const QImage &image);

private:
    IQParameterSlot<int> m_mode{ModeNone};
};
