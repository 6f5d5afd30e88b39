#pragma once

#include "iqadjustparams.h"
#include "iqdehazeparams.h"
#include "iqdenoiseparams.h"
#include "iqimagetransform.h"
#include "iqprocessingframe.h"

#include <QImage>
#include <QString>

#include <memory>

class IQCVEngineController;
class QSliderWidget;
class QToolBoxWidget;

namespace Ui {
class IQAdjustingFrame;
}

// Property names of the Adjust rows, sent with every value of a row.
inline constexpr char EXPOSURE_NAME[] = "exposure";
inline constexpr char CONTRAST_NAME[] = "contrast";
inline constexpr char HIGHLIGHT_NAME[] = "highlight";
inline constexpr char SHADOW_NAME[] = "shadow";
inline constexpr char SATURATION_NAME[] = "saturation";
inline constexpr char VIBRANCE_NAME[] = "vibrance";
inline constexpr char TEMPERATURE_NAME[] = "temperature";
inline constexpr char TINT_NAME[] = "tint";
inline constexpr char SHARPNESS_NAME[] = "sharpness";
inline constexpr char COLOR_FILTER_R_NAME[] = "colorFilterR";
inline constexpr char COLOR_FILTER_G_NAME[] = "colorFilterG";
inline constexpr char COLOR_FILTER_B_NAME[] = "colorFilterB";
inline constexpr char COLOR_FILTER_OPACITY_NAME[] = "colorFilterOpacity";
inline constexpr char VIGNETTING_NAME[] = "vignetting";
inline constexpr char LUMINANCE_NAME[] = "luminance";
inline constexpr char CHROMINANCE_NAME[] = "chrominance";

// The Adjust tool's panel: a histogram over three groups of slider rows (Enhancement,
// Color Adjustment, Noise Reduction), each group with a Restore button. Every value that
// changes a record hands all three records to the panel's IQCVEngineController and runs
// it on the attached image, with no waiting dialog; the image source drops the runs still
// waiting, so a drag queues at most one run behind the running one. The controller copies
// the working image when it is made (at attach and revert), so Adjust runs replace each
// other and start from the result of the tool used before. GUI thread only.
class IQAdjustingFrame : public IQProcessingFrame
{
    Q_OBJECT
public:
    explicit IQAdjustingFrame(QWidget *parent = nullptr);
    ~IQAdjustingFrame() override;

    void attachDataSource(std::shared_ptr<IQEngineDataSource> dataSource) override;
    void activate() override;
    void detachDataSource() override;

private slots:
    void onPropertyValueChanged(QString, int);
    void onPropertyValueChanging(QString, int);
    void onPropertyActionTrigged(QString actionName);
    void onDataSourceRestored();

private:
    enum Group
    {
        Enhancement,
        ColorAdjustment,
        NoiseReduction
    };
    struct Row;
    static const Row rows[];

    void buildPanel();
    std::shared_ptr<IQCVEngineController> controller();
    void applyParams();
    void resetParams();

    // Stores a row's value and runs, unless the value is already stored (an unchanged 0
    // is applied again when zeroAgain).
    void takeValue(const QString &key, int value, bool zeroAgain);
    // The record field behind a row; null for an unknown key.
    int32_t *field(const QString &key);
    int32_t *field(const Row &row);
    // The rows of group shown from their fields, without signals.
    void showFields(Group group);
    QSliderWidget *rowWidget(const Row &row) const;
    void disconnectSource();
    // The histogram of the attached image's working buffer as the controller shows it.
    void showSourceHistogram(const IQImageTransform &transform);

    std::unique_ptr<Ui::IQAdjustingFrame> form;
    IQAdjustParams adjustParams;
    IQDenoiseParams denoiseParams;
    IQDehazeParams dehazeParams;
    QToolBoxWidget *colorGroup = nullptr;
    QToolBoxWidget *enhancementGroup = nullptr;
    QToolBoxWidget *noiseGroup = nullptr;
};
