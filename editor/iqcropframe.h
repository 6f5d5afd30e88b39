#pragma once

#include "iqprocessingframe.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <memory>

class IQEditingFrame;
class QToolBoxWidget;

namespace Ui {
class IQCropFrame;
}

// Entries of the ratio list.
enum IQCropRatio : int
{
    IQCropRatioFree = 0,
    IQCropRatioSquare = 1,
    IQCropRatio3x2 = 2,
    IQCropRatio2x3 = 3,
    IQCropRatio4x3 = 4,
    IQCropRatio3x4 = 5,
    IQCropRatio7x5 = 6,
    IQCropRatio5x7 = 7,
    IQCropRatio16x9 = 8,
    IQCropRatio16x10 = 9
};

// The Crop tool's panel. While attached the editor page shows the rotated, uncropped image
// with the crop overlay; the overlay writes the crop into the image's transform, and the
// panel shows it (rotated image pixels) with a histogram. A ratio fits the crop to that
// ratio; Restore takes the whole image. Runs nothing and holds no controller: the size and
// the histogram come from the data source itself. GUI thread only.
class IQCropFrame : public IQProcessingFrame
{
    Q_OBJECT
public:
    explicit IQCropFrame(QWidget *parent = nullptr);
    ~IQCropFrame() override;

    void attachDataSource(std::shared_ptr<IQEngineDataSource> dataSource) override;
    void activate() override;
    void detachDataSource() override;

    // The crop in rotated image pixels; (0, 0, -1, -1) until first set.
    QRect cropRect() const { return m_cropRect; }

    // The crop of the given size and top-left fitted to ratioWidth : ratioHeight, no wider
    // than it and reaching at most the bottom right of a rotated image of imageSize.
    static QRect fittedToRatio(const QRect &crop, int ratioWidth, int ratioHeight, QSize imageSize);

private slots:
    void onPropertyActionTrigged(QString actionName);
    void onCropRatioChanged(int index);
    void onDataSourceRestored();
    void onDataSourceTransformChanged();

private:
    void buildPanel();
    IQEditingFrame *editor() const;
    // The working image's size as shown, at the transform's rotation.
    QSize rotatedSize() const;
    void disconnectSource();
    void resetRatio();

    std::unique_ptr<Ui::IQCropFrame> ui;
    QToolBoxWidget *cropGroup = nullptr;
    QRect m_cropRect{0, 0, -1, -1};
};
