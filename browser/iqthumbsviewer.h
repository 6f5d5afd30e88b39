#pragma once

#include <QItemSelection>
#include <QListView>
#include <QMap>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QString>

#include <functional>
#include <memory>

class IQThumbnailItem;
class QStandardItem;
class QStandardItemModel;
class SortFilterModel;

// The icon-mode thumbnail list of the browser page and of the batch dialog. Rows are
// added at once with the loading icon; thumbnails are decoded later in the GUI thread,
// only for the rows on screen and a look-ahead band around them, one row at a time with
// event processing in between, so that thousands of rows stay responsive.
//
// Event processing inside addItems, the thumbnail loop and removeSelected lets a scroll,
// an import, a removal or a selection change run in the middle of them; each loop notes
// what it depends on and stops when it changes.
class IQThumbsViewer : public QListView
{
    Q_OBJECT
public:
    enum ItemRole
    {
        IdRole = Qt::UserRole + 1, // QString: item id, the key of the item map
        NameRole,                  // QString: item text; the sort role
        SuffixRole,                // QString
        CreatedRole,               // QDateTime
        AddedRole,                 // QDateTime
        ThumbLoadedRole            // bool: the thumbnail has been tried
    };

    // Side of the square thumbnail in logical pixels; also the wheel's scroll step.
    static constexpr int ThumbnailSize = 120;
    // Side margin of a picture inside its frame; twice it stays free at the bottom.
    static constexpr int FrameMargin = 10;
    // The decoded band reaches (LookAhead + 1) visible spans beyond the visible rows.
    static constexpr int LookAhead = 2;

    // Called for each row to remove with the item, the number removed so far and a stop
    // flag; answering false keeps the row and ends the removal, setting the flag removes
    // the row and then ends it.
    using RemoveCallback = std::function<bool(std::shared_ptr<IQThumbnailItem>, int, bool *)>;

    explicit IQThumbsViewer(QWidget *parent = nullptr);
    ~IQThumbsViewer() override;

    // Appends one row per item, placeholder icon only; emits countChanged and, when no
    // row was selected, selects the first row and emits selectionCountChanged.
    void addItems(const QList<std::shared_ptr<IQThumbnailItem>> &items);
    // reset, empty the item map, then addItems.
    void setItems(const QList<std::shared_ptr<IQThumbnailItem>> &items);
    // Appends one row and decodes its thumbnail at once; emits nothing.
    void appendItem(const std::shared_ptr<IQThumbnailItem> &item);

    // Every item, in proxy row order or in model row order.
    QList<std::shared_ptr<IQThumbnailItem>> items(bool proxyOrder) const;
    // The selected items from the most recently selected row back to the earliest.
    QList<std::shared_ptr<IQThumbnailItem>> selectedItems() const;
    std::shared_ptr<IQThumbnailItem> item(const QString &id) const;
    std::shared_ptr<IQThumbnailItem> itemAtRow(int row) const;
    QStandardItem *standardItem(int row) const;

    // Removes the selected rows from the highest up; callback may be empty.
    void removeSelected(const RemoveCallback &callback = RemoveCallback());

    int count() const;
    int visibleCount() const;
    int selectedCount() const;

    int currentRow() const { return m_currentRow; }
    void storeCurrentRow(int row);
    bool setCurrentRow(int row);
    void ensureCurrentVisible();
    void selectRow(int row);
    int nextRow() const;
    int previousRow() const;
    int lastRow() const;
    int randomRow() const;

    // A row is visible once the pixel row two below its bottom edge is on screen; -1 when
    // no row is, as always while the list is hidden.
    int firstVisibleRow() const;
    int lastVisibleRow() const;
    // The rows last handed to the thumbnail loop; (-1, -1) after a reset.
    int rangeFirst() const { return m_rangeFirst; }
    int rangeLast() const { return m_rangeLast; }

    void abortLoading();
    void setScrollToTopOnReset(bool scroll);
    void emitCountChanged();
    void applyBackgroundStyle();

    // Load the picture at path and keep it framed like a thumbnail.
    void setLoadingIcon(const QString &path);
    void setErrorIcon(const QString &path);

    // The factor that fits size into rect (slightly under, so that rounding stays
    // inside), or 1 when it fits already; the fitted width and height go to the out values.
    static double fitScale(const QSize &size, const QRect &rect, double *width = nullptr,
                           double *height = nullptr);

    // Empties the list (rows, filter, range). Also the base class's slot for the model's
    // reset, which then gets only the view's own handling.
    void reset() override;

signals:
    void selectionCountChanged(int selection);
    void countChanged(int count);
    void contextMenu(QModelIndex index);

public slots:
    void loadVisibleThumbs(int scrollBarValue);
    void loadVisibleThumbs() { loadVisibleThumbs(0); }
    void onSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void invertSelection();
    void applyFilter(const QString &filter);

private slots:
    void loadThumbsRange();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    // Rows filled while hidden or while the view was too small to show them load here.
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QStandardItem *makeRow(IQThumbnailItem &item, const QSize &rowSize) const;
    QSize rowSize() const;
    QPixmap framed(const QPixmap &source) const;
    int thumbnailPixels() const;
    bool isRowVisible(int row) const;
    // Steps 2 on of loadVisibleThumbs: widen the visible rows, load them when they differ
    // from the stored range and follow the view until they stop changing.
    void followVisibleRange();
    // Follows the view once events have been processed and the layout is final, unless a
    // scroll looks at the view first.
    void queueViewReload();
    // Decodes one row's thumbnail and sets its icon, tool tip and loaded flag.
    void loadThumbnail(int row);
    QItemSelection modelSelection() const;
    std::shared_ptr<IQThumbnailItem> itemOfIndex(const QModelIndex &modelIndex) const;

    QStandardItemModel *m_model = nullptr;
    SortFilterModel *m_proxy = nullptr;
    int m_thumbSize = ThumbnailSize;
    QMap<QString, std::shared_ptr<IQThumbnailItem>> m_items;
    // Persistent, so that it never points at a removed row.
    QPersistentModelIndex m_currentIndex;
    bool m_abort = false;
    bool m_scrollToTopOnReset = false;
    int m_currentRow = 0;
    bool m_downwards = true;
    int m_rangeFirst = -1;
    int m_rangeLast = -1;
    QPixmap m_loadingPixmap;
    QPixmap m_errorPixmap;

    // This list's thumbnail loop is running (further down the stack).
    bool m_loopRunning = false;
    // A request came while the loop ran: follow the view again once it has ended.
    bool m_reloadPending = false;
    bool m_inReset = false;
    bool m_viewReloadQueued = false;
    // A scroll or an addition has followed the view since the last queued reload.
    bool m_viewFollowed = false;
};
