/*
 * Adds two kinds of overlay to an image viewer: face boxes and a crop frame. Face boxes are
 * created hidden from rectangles in image pixels and share their index with m_faceRects; a double
 * click selects one box and is passed on by index. The crop overlay is created on first use,
 * replaced when it was built for another image, and its changes are relayed as cropRectChanged
 * until removeCropItem tears it down.
 */
#include "editinggraphicsimageviewer.h"

#include "iqcropitem.h"
#include "iqgraphicsrectitem.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>

EditingGraphicsImageViewer::EditingGraphicsImageViewer(QWidget *parent) : GraphicsImageViewer(parent) {}

EditingGraphicsImageViewer::~EditingGraphicsImageViewer()
{
    // The boxes and the overlay are connected to this viewer; they go first.
    removeCropItem();
    qDeleteAll(m_faceItems);
    m_faceItems.clear();
}

void EditingGraphicsImageViewer::showImage(std::unique_ptr<QPixmap> pixmap)
{
    GraphicsImageViewer::showImage(std::move(pixmap));
    clearFaceItems();
}

void EditingGraphicsImageViewer::setScale(float scale)
{
    GraphicsImageViewer::setScale(scale);
    // The overlay's shading is painted in item units; a new scale repaints all of it.
    if (m_cropItem && m_cropItem->isVisible())
        m_scene->update(QRectF());
}

void EditingGraphicsImageViewer::setFaceRects(const QList<QRect> &rects)
{
    clearFaceItems();
    if (rects.isEmpty() || !hasImage())
        return;

    const QPixmap shown = pixmapItem->pixmap();
    // Item units per image pixel: a 2000-pixel pixmap shown 1000 units wide gives 0.5.
    const double s = pixmapItem->boundingRect().width() / shown.width();
    const QPointF offset = pixmapItem->offset();
    for (const QRect &rect : rects) {
        const QRect grown = rect.adjusted(-2, -2, 2, 2);
        m_faceRects.append(grown);
        // The + 1 makes up for QRect::right() being left + width - 1. A face 20 pixels wide at x =
        // 10 grows to 24 pixels from x = 8, so at s = 0.5 the box starts at 4 plus the offset and
        // is 12 wide.
        auto *box = new IQGraphicsRectItem(grown.left() * s + offset.x(), grown.top() * s + offset.y(),
                                           (grown.right() - grown.left() + 1) * s,
                                           (grown.bottom() - grown.top() + 1) * s, pixmapItem);
        box->setAcceptHoverEvents(true);
        box->setAcceptedMouseButtons(Qt::LeftButton);
        connect(box, &IQGraphicsRectItem::doubleClick, this,
                &EditingGraphicsImageViewer::onFaceItemDoubleClicked);
        box->setVisible(false);
        m_faceItems.append(box);
    }
}

// A selected value outside the list, such as -1, leaves no box marked.
void EditingGraphicsImageViewer::showFaceItems(bool visible, int selected)
{
    for (int i = 0; i < m_faceItems.size(); ++i) {
        m_faceItems[i]->setVisible(visible);
        m_faceItems[i]->setFaceSelected(i == selected);
    }
}

void EditingGraphicsImageViewer::clearFaceItems()
{
    for (IQGraphicsRectItem *box : std::as_const(m_faceItems)) {
        m_scene->removeItem(box);
        // Deletion waits for the event loop because a receiver of faceItemDoubleClicked may end up
        // here while the box is still emitting its own signal.
        box->deleteLater();
    }
    m_faceItems.clear();
    m_faceRects.clear();
}

void EditingGraphicsImageViewer::onFaceItemDoubleClicked(IQGraphicsRectItem *item)
{
    // For an unlisted box indexOf gives -1; then nothing is selected and -1 is emitted.
    const int index = m_faceItems.indexOf(item);
    for (int i = 0; i < m_faceItems.size(); ++i)
        m_faceItems[i]->setFaceSelected(i == index);
    emit faceItemDoubleClicked(index, 1);
}

void EditingGraphicsImageViewer::ensureCropItem()
{
    // The overlay keeps the geometry of the image it was built over; a different image
    // (revert after a rotation) gets a new one.
    if (m_cropItem && !m_cropItem->isBuiltFor(pixmapItem))
        removeCropItem();
    if (m_cropItem)
        return;
    m_cropItem = new IQCropItem(pixmapItem);
    // String-based connections are resolved only at run time, so the result is tested; the warning
    // remains where Q_ASSERT is compiled out.
    const bool connected =
        connect(m_cropItem, SIGNAL(cropChanged(QRect)), this, SIGNAL(cropRectChanged(QRect)));
    if (!connected)
        qWarning("EditingGraphicsImageViewer: the crop overlay's reports are not relayed");
    Q_ASSERT(connected);
}

void EditingGraphicsImageViewer::beginCrop(QRect rect)
{
    setCropRect(rect, false);
}

void EditingGraphicsImageViewer::setCropRect(QRect rect, bool fixedRatio)
{
    ensureCropItem();
    m_cropItem->setCropRect(QRectF(rect), fixedRatio);
    m_cropItem->setVisible(true);
}

void EditingGraphicsImageViewer::removeCropItem()
{
    if (!m_cropItem)
        return;
    const bool disconnected =
        disconnect(m_cropItem, SIGNAL(cropChanged(QRect)), this, SIGNAL(cropRectChanged(QRect)));
    if (!disconnected)
        qWarning("EditingGraphicsImageViewer: the crop overlay was not connected");
    Q_ASSERT(disconnected);
    m_cropItem->setVisible(false);
    m_scene->removeItem(m_cropItem);
    // removeItem hands ownership to the caller, so the overlay must be deleted here. Clearing the
    // pointer lets a later call, such as the destructor's, return early.
    delete m_cropItem;
    m_cropItem = nullptr;
    m_scene->update(QRectF());
}

QRect EditingGraphicsImageViewer::cropRect() const
{
    return m_cropItem ? m_cropItem->imageCropRect().toRect() : QRect();
}
