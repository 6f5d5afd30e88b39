#pragma once

#include "iqbaimageframe.h"
#include "iqimagetransform.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>

#include <atomic>
#include <functional>
#include <memory>

class EditingGraphicsImageViewer;
class IQEngineDataSource;
class IQToolsFrame;

namespace Ui {
class IQEditingFrame;
}

// The editor page: the opened image before and after, every tool result, quarter-turn
// rotation, crop editing for the Crop panel, face rectangles for Face Mosaic, revert and
// the comparisons. Rotation and crop previews are composed from the working buffer under
// the data source's lock. Results of runs that began before the image was reverted,
// closed or replaced are dropped; those that began before a rotation or crop change are
// not shown (their edit stays in the working buffer). GUI thread only.
class IQEditingFrame : public IQBAImageFrame
{
    Q_OBJECT
public:
    explicit IQEditingFrame(QWidget *parent = nullptr);
    ~IQEditingFrame() override;

    void createViewers(QLayout *layout) override;

    void setDataSource(std::shared_ptr<IQEngineDataSource> dataSource);
    // Also makes this page the dock's editor.
    void setToolsFrame(IQToolsFrame *toolsFrame);
    void closeImage();
    bool isBeforeVisible() const;

    // Crop editing: rect is in pixels of the rotated image.
    void beginCrop(QRect rect);
    void endCrop();
    void setCropRect(QRect rect, bool fixedRatio);
    bool isCropping() const { return cropping; }

    void setFaceRects(const QList<QRect> &rects);
    void showFaceItems(bool visible, int selected);

    // Whether a save would keep something: a tool changed the image, or its rotation or
    // crop differs from the opened image's.
    bool isModified() const;
    std::shared_ptr<IQEngineDataSource> currentDataSource() const { return dataSource; }
    EditingGraphicsImageViewer *resultViewer() const;

    // Makes, on the data source's queue ahead of the next run, the block the pixmap of an
    // opaque result of the current crop and rotation needs and touches its pages there,
    // while wanted (called on the pool thread) holds; the next result of that size takes
    // it. One block at a time; dropPreparedResultPixmap, another picture, revert and close
    // drop it.
    void prepareResultPixmap(std::function<bool()> wanted);
    void dropPreparedResultPixmap();

signals:
    void imageChanged(QImage image);
    void imageProcessing();
    void imageProcessed(QImage image);

public slots:
    // Save As: asks for folder, name and format and writes the result pane's image. 1 when
    // the file was written, 0 when the dialog was cancelled or writing failed (the user has
    // been told; an existing file at the target is left as it was).
    int saveAs();
    void toggleBeforeAndAfter();
    void toggleOriginalAndResult();
    void rotateLeft();
    void rotateRight();
    void restore();

private slots:
    void onProcessFinished(QImage image, int errorCode);
    void onFaceItemDoubleClicked(int index, int status);
    void onCropRectChaned(QRect cropRect);
    // Pool thread: stamps a result with the generations current when the run ended.
    void stampRunResult(QImage image, int errorCode);
    void onDataSourceRestored();

private:
    // onProcessFinished with the result's pixmap picture made on the pool thread.
    void showResult(QImage image, int errorCode, const QImage &ready);
    void rotateBy(int degrees);
    // Stores the transform under the data source's lock, so that a run delivers either
    // the old transform before the change or the new one after it.
    void applyTransform(const IQImageTransform &transform);
    void release();
    // The working buffer (mask, crop when withCrop, rotation) as an image of its own.
    QImage composeResult(const IQImageTransform &transform, bool withCrop) const;
    QImage composeBefore(const IQImageTransform &transform, bool withCrop) const;
    QRect rotatedCrop(const IQImageTransform &transform) const;

    std::unique_ptr<Ui::IQEditingFrame> ui;
    QPointer<IQToolsFrame> toolsFrame;
    std::shared_ptr<IQEngineDataSource> dataSource;
    // A tool result was shown (or landed in the working buffer) since opening or reverting.
    bool modified = false;
    bool cropping = false;

    // View Original held down: the result set aside.
    bool showingResult = true;
    QImage keptResult;

    // Bumped by opening, reverting and closing (results dropped), and by rotation and crop
    // changes (results not shown). Read on the pool thread.
    std::atomic<quint64> documentGeneration{0};
    std::atomic<quint64> viewGeneration{0};

    // The block prepareResultPixmap made; taken on the pool thread.
    struct PreparedPixmap;
    std::shared_ptr<PreparedPixmap> preparedPixmap;
};
