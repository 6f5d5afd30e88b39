#pragma once

#include "iqbaseenginecontroller.h"
#include "iqparameterslot.h"

#include <QByteArray>
#include <QImage>

#include <opencv2/core.hpp>

#include <cstdint>

// The AI Cartoonization (modes 1 and 2) and AI Style Transfer (modes 3 to 8) tools.
// The cartoon models are embedded, the style models encrypted files of the Models
// folder decrypted at each run; every run builds its network anew. process runs on
// the data source's pool thread, processImage on the GUI thread for the tool-button
// previews; both hold the controller's mutex for the whole pass. Results are
// IQNetworkResult codes: a missing model or a failing network leaves the destination
// as it was and gives a non-zero code.
class IQStylizeEngineController : public IQBaseEngineController
{
public:
    enum Mode
    {
        ModeNone = 0,
        ModePortrait = 1,
        ModeLifestyle = 2,
        ModeCandy = 3,
        ModeMosaic = 4,
        ModePointilism = 5,
        ModeRainPrincess = 6,
        ModeUdnie = 7,
        ModeStarry = 8
    };

    // The lifestyle and style networks see at most about this many pixels.
    static constexpr int64_t kPixelLimit = 4000000;
    // Images with a side up to this take the small portrait network.
    static constexpr int kSmallSide = 96;

    explicit IQStylizeEngineController(QObject *parent = nullptr);
    ~IQStylizeEngineController() override;

    // For the next run or preview; never waits for a running one.
    void setMode(int mode);
    int mode() const;

    // The model of mode (the 512 portrait network for mode 1); empty for mode 0, an
    // unknown mode, or a file that is missing or does not decrypt.
    QByteArray modelBytes(int mode);

    // What the lifestyle and style networks see of an image of size: the size itself
    // up to kPixelLimit pixels, else each side divided by m = ceil(pixels / limit).
    static cv::Size networkSize(cv::Size size);

    // processBuffer from the source into dst (the source's size).
    int process(IQBGRData *dst, const IQImageTransform *transform) override;
    // Mode 0 copies src to dst, modes 1 to 8 run their network, other modes leave dst
    // alone. Both buffers are 8-bit B, G, R of equal size, rows at their own stride.
    virtual int processBuffer(const uchar *src, int width, int height, int stride, uchar *dst, int dstWidth,
                              int dstHeight, int dstStride);
    // Waits for a running pass; the networks live only during one.
    void releaseEngines() override;

    // The image through processBuffer, as a BGR888 image of its size; the image's
    // pixels unchanged when the mode does nothing or fails.
    QImage processImage(const QImage &image);

private:
    IQParameterSlot<int> m_mode{ModeNone};
};
