#pragma once

#include "graphicsimageviewer.h"

#include <QList>
#include <QRect>

#include <memory>

class IQCropItem;
class IQGraphicsRectItem;

// The editor's result pane: the zooming viewer plus face boxes and the crop overlay, both
// children of the pixmap item so that they move and scale with the image. Rectangles are
// in pixels of the image shown. GUI thread only.
class EditingGraphicsImageViewer : public GraphicsImageViewer
{
    Q_OBJECT

public:
    explicit EditingGraphicsImageViewer(QWidget *parent = nullptr);
    ~EditingGraphicsImageViewer() override;

    // A new image never carries the old face boxes; replaceImage keeps them.
    void showImage(std::unique_ptr<QPixmap> pixmap) override;
    // Replaces the face boxes by hidden boxes around the rectangles, grown by 2 pixels on
    // every side; none without an image.
    virtual void setFaceRects(const QList<QRect> &rects);
    void showFaceItems(bool visible, int selected);
    void clearFaceItems();

    // Put the crop overlay on the image (made on first use) with the rectangle; beginCrop
    // frees the ratio. The overlay reports at once through cropRectChanged.
    void beginCrop(QRect rect);
    void setCropRect(QRect rect, bool fixedRatio);
    void removeCropItem();
    // The overlay's rectangle, rounded; empty without an overlay.
    QRect cropRect() const;

    const QList<QRect> &faceRects() const { return m_faceRects; }
    const QList<IQGraphicsRectItem *> &faceItems() const { return m_faceItems; }
    IQCropItem *cropItem() const { return m_cropItem; }

signals:
    // index is -1 for a box that is not in the list; status is always 1.
    void faceItemDoubleClicked(int index, int status);
    void cropRectChanged(QRect cropRect);

protected slots:
    void onFaceItemDoubleClicked(IQGraphicsRectItem *item);

protected:
    void setScale(float scale) override;

private:
    void ensureCropItem();

    QList<QRect> m_faceRects;
    // Owned by the scene through the pixmap item.
    QList<IQGraphicsRectItem *> m_faceItems;
    IQCropItem *m_cropItem = nullptr;
};
