/*
 * Keeps thumbnail rows in a source model, shows them through a sorting and filtering proxy, and
 * finds a row's item in a map by the id stored in the row. New rows carry the loading icon. A
 * scroll, show, resize or addition leads to followVisibleRange, which widens the visible rows to a
 * band, stores it in m_rangeFirst and m_rangeLast and has loadThumbsRange decode it row by row.
 * Setting both to -1 makes the next pass load even an unchanged band. Events processed between
 * steps may destroy the list, so the code continuing after them tests a QPointer first.
 */
#include "iqthumbsviewer.h"

#include "fx_rand.h"
#include "iqthumbnailitem.h"
#include "sortfiltermodel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QIcon>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTime>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

const QColor RowBackground(39, 39, 39);
const QColor ListBackground(0x22, 0x22, 0x22);
const QColor ListText(Qt::white);

// Events are processed after this many added rows.
constexpr int AddBatch = 100;
// Rows added below the visible ones when scrolling up.
constexpr int UpwardsBelow = 10;

// The last scroll-bar value seen by any list; tells the direction of the next scroll.
int s_previousScrollValue = 0;

} // namespace

IQThumbsViewer::IQThumbsViewer(QWidget *parent) : QListView(parent)
{
    setViewMode(QListView::IconMode);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setResizeMode(QListView::Adjust);
    setWordWrap(false);
    setDragEnabled(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(false);
    setSpacing(0);
    setTextElideMode(Qt::ElideMiddle);

    m_model = new QStandardItemModel(this);
    m_model->setSortRole(NameRole);

    m_proxy = new SortFilterModel(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSortRole(NameRole);
    m_proxy->setFilterRole(Qt::DisplayRole);
    // Setting the model already runs reset(), which uses m_model and m_proxy, so both must exist
    // by now.
    setModel(m_proxy);

    // qOverload picks the version taking the scroll value, since loadVisibleThumbs also exists
    // without arguments.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
            qOverload<int>(&IQThumbsViewer::loadVisibleThumbs));
    // Has to come after setModel, which gives the view a new selection model.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &IQThumbsViewer::onSelectionChanged);

    fx_srand(static_cast<unsigned>(QTime::currentTime().msec()));

    reset();
}

// Loops further down the stack see the deletion through their guards.
IQThumbsViewer::~IQThumbsViewer() = default;

// Called directly, this empties the list; called through the proxy's reset signal, it only runs
// the base class's part. m_inReset catches the calls that clearing the model sets off from in
// here, which would otherwise start the whole procedure again.
void IQThumbsViewer::reset()
{
    if (m_inReset || sender() == m_proxy) {
        QListView::reset();
        return;
    }
    m_inReset = true;
    m_model->clear();
    m_proxy->setFilterText(QString());
    m_proxy->invalidate();
    m_inReset = false;

    setIconSize(QSize(m_thumbSize, m_thumbSize));
    setSpacing(fontMetrics().height());
    if (m_scrollToTopOnReset)
        scrollToTop();
    m_abort = false;
    // No real band equals (-1, -1), so the next pass cannot take its rows for loaded ones.
    m_rangeFirst = m_rangeLast = -1;
}

// One and a half text lines are added below the picture for the label: with a font height of 16, a
// side of 120 gives 120 x 144.
QSize IQThumbsViewer::rowSize() const
{
    return QSize(m_thumbSize, m_thumbSize + static_cast<int>(1.5 * fontMetrics().height()));
}

// The row belongs to the caller until appendRow hands it to the model. Its id is the only link
// back to the item.
QStandardItem *IQThumbsViewer::makeRow(IQThumbnailItem &item, const QSize &size) const
{
    auto *row = new QStandardItem;
    const QString text = item.text();
    row->setData(false, ThumbLoadedRole);
    row->setData(text, NameRole);
    row->setData(item.suffix(), SuffixRole);
    row->setData(item.createdTime(), CreatedRole);
    row->setData(item.addedTime(), AddedRole);
    row->setData(item.id(), IdRole);
    row->setData(int(Qt::AlignHCenter | Qt::AlignTop), Qt::TextAlignmentRole);
    row->setData(size, Qt::SizeHintRole);
    row->setData(text, Qt::DisplayRole);
    row->setData(QBrush(RowBackground), Qt::BackgroundRole);
    row->setData(QIcon(m_loadingPixmap), Qt::DecorationRole);
    return row;
}

void IQThumbsViewer::addItems(const QList<std::shared_ptr<IQThumbnailItem>> &items)
{
    // Our own copy: event processing below may change the caller's list.
    const QList<std::shared_ptr<IQThumbnailItem>> toAdd = items;
    QPointer<IQThumbsViewer> self(this);
    const QSize size = rowSize();
    int added = 0;
    for (const auto &item : toAdd) {
        if (!item)
            continue;
        // The map is filled before the row appears, so whatever reacts to the new row can already
        // find its item.
        m_items.insert(item->id(), item);
        m_model->appendRow(makeRow(*item, size));
        // Null items are not counted: 250 valid ones give two pauses, after rows 100 and 200.
        if (++added % AddBatch == 0) {
            QCoreApplication::processEvents();
            if (!self)
                return;
        }
    }
    emit countChanged(m_proxy->rowCount());

    // The new rows may fall inside the band loaded last, which would otherwise be taken as done.
    m_rangeFirst = m_rangeLast = -1;
    loadVisibleThumbs(0);
    if (!self)
        return;

    // setCurrentRow only notes the first proxy row; ensureCurrentVisible makes it the view's
    // current index, which also selects it.
    if (!m_items.isEmpty() && !selectionModel()->hasSelection()) {
        setCurrentRow(0);
        ensureCurrentVisible();
        emit selectionCountChanged(selectedCount());
    }
}

void IQThumbsViewer::setItems(const QList<std::shared_ptr<IQThumbnailItem>> &items)
{
    reset();
    // reset() leaves the item map alone, so the old items are let go here.
    m_items.clear();
    addItems(items);
}

void IQThumbsViewer::appendItem(const std::shared_ptr<IQThumbnailItem> &item)
{
    if (!item)
        return;
    m_items.insert(item->id(), item);
    m_model->appendRow(makeRow(*item, rowSize()));
    // An appended row is the last one of the source model, wherever the proxy's sorting shows it.
    loadThumbnail(m_model->rowCount() - 1);
}

// Takes an index of either model, because the id is read through the role and not by row number.
// An unknown id gives a null pointer.
std::shared_ptr<IQThumbnailItem> IQThumbsViewer::itemOfIndex(const QModelIndex &modelIndex) const
{
    return m_items.value(modelIndex.data(IdRole).toString());
}

QList<std::shared_ptr<IQThumbnailItem>> IQThumbsViewer::items(bool proxyOrder) const
{
    QList<std::shared_ptr<IQThumbnailItem>> result;
    const QAbstractItemModel *source = proxyOrder ? static_cast<QAbstractItemModel *>(m_proxy) : m_model;
    const int rows = source->rowCount();
    result.reserve(rows);
    for (int row = 0; row < rows; ++row) {
        // A row whose item left the map (the same item added twice, one row removed) is
        // skipped rather than handed back empty.
        if (auto item = m_items.value(source->index(row, 0).data(IdRole).toString()))
            result.append(std::move(item));
    }
    return result;
}

// Selections are made on the proxy; the result holds source-model indexes, which removeSelected
// needs to remove rows from m_model.
QItemSelection IQThumbsViewer::modelSelection() const
{
    return m_proxy->mapSelectionToSource(selectionModel()->selection());
}

QList<std::shared_ptr<IQThumbnailItem>> IQThumbsViewer::selectedItems() const
{
    const QModelIndexList indexes = modelSelection().indexes();
    QList<std::shared_ptr<IQThumbnailItem>> result;
    for (auto it = indexes.crbegin(); it != indexes.crend(); ++it) {
        if (auto item = itemOfIndex(*it))
            result.append(std::move(item));
    }
    return result;
}

std::shared_ptr<IQThumbnailItem> IQThumbsViewer::item(const QString &id) const
{
    return m_items.value(id);
}

// The row counts in the source model, whereas setCurrentRow takes a proxy row.
std::shared_ptr<IQThumbnailItem> IQThumbsViewer::itemAtRow(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return nullptr;
    return itemOfIndex(m_model->index(row, 0));
}

QStandardItem *IQThumbsViewer::standardItem(int row) const
{
    return m_model->item(row, 0);
}

void IQThumbsViewer::removeSelected(const RemoveCallback &callback)
{
    // Persistent indexes follow their rows while events processed below add or remove
    // others, so each step removes the row it was meant to, or skips it when it is gone.
    QList<QPersistentModelIndex> rows;
    const QModelIndexList indexes = modelSelection().indexes();
    rows.reserve(indexes.size());
    for (const QModelIndex &index : indexes)
        rows.append(QPersistentModelIndex(index));
    // Sorted upwards and walked backwards below: a selection of rows 7, 2 and 5 is removed as 7,
    // 5, 2.
    std::sort(rows.begin(), rows.end(), [](const QPersistentModelIndex &a, const QPersistentModelIndex &b) {
        return a.row() < b.row();
    });

    QPointer<IQThumbsViewer> self(this);
    // Restored rather than cleared, so that a removal nested in another keeps it blocked.
    const bool wasBlocked = blockSignals(true);
    // Blocking silences only what this view emits; onSelectionChanged is still called and keeps
    // m_currentRow up to date.
    int removed = 0;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (!it->isValid())
            continue;
        const QString id = it->data(IdRole).toString();
        const std::shared_ptr<IQThumbnailItem> item = m_items.value(id);
        bool stop = false;
        if (callback && item && !callback(item, removed, &stop))
            break;
        if (!self)
            return;
        // The callback may have let events run, so the row is checked again before anything is
        // removed.
        if (!it->isValid())
            continue;
        m_items.remove(id);
        m_model->removeRows(it->row(), 1);
        if (stop)
            break;
        ++removed;
        QCoreApplication::processEvents();
        if (!self)
            return;
    }

    m_rangeFirst = m_rangeLast = -1;
    blockSignals(wasBlocked);
    loadVisibleThumbs(0);
    if (!self)
        return;
    // Reported once for the whole removal, as the signals sent meanwhile were blocked.
    emit selectionCountChanged(selectedCount());
    emit countChanged(m_proxy->rowCount());
}

int IQThumbsViewer::count() const
{
    return m_model->rowCount();
}

int IQThumbsViewer::visibleCount() const
{
    return m_proxy->rowCount();
}

int IQThumbsViewer::selectedCount() const
{
    return modelSelection().indexes().size();
}

// Changes the number only; m_currentIndex and the view's selection stay as they are.
void IQThumbsViewer::storeCurrentRow(int row)
{
    m_currentRow = std::max(0, row);
}

// A row outside the proxy changes nothing. The persistent index follows its row when others come
// or go; m_currentRow is a plain number and does not.
bool IQThumbsViewer::setCurrentRow(int row)
{
    if (row < 0 || row >= m_proxy->rowCount())
        return false;
    m_currentIndex = m_proxy->index(row, 0);
    m_currentRow = row;
    return true;
}

void IQThumbsViewer::ensureCurrentVisible()
{
    if (!m_currentIndex.isValid() || m_proxy->rowCount() == 0)
        return;
    const QModelIndex index = m_currentIndex;
    scrollTo(index, QAbstractItemView::EnsureVisible);
    setCurrentIndex(index);
}

// With a row out of range, the former current row is kept and shown again.
void IQThumbsViewer::selectRow(int row)
{
    setCurrentRow(row);
    ensureCurrentVisible();
}

int IQThumbsViewer::nextRow() const
{
    return m_currentRow >= lastRow() ? -1 : m_currentRow + 1;
}

// m_currentRow is never negative, so row 0 gives -1, the same answer nextRow gives at the end.
int IQThumbsViewer::previousRow() const
{
    return m_currentRow - 1;
}

int IQThumbsViewer::lastRow() const
{
    return m_model->rowCount() - 1;
}

int IQThumbsViewer::randomRow() const
{
    const int rows = m_model->rowCount();
    // The test also keeps the remainder from dividing by zero in an empty list.
    return rows > 0 ? fx_rand() % rows : -1;
}

// Only raises a flag: a running loop finishes the row it is decoding, stops before the next and
// lowers the flag as it ends.
void IQThumbsViewer::abortLoading()
{
    m_abort = true;
}

void IQThumbsViewer::setScrollToTopOnReset(bool scroll)
{
    m_scrollToTopOnReset = scroll;
}

void IQThumbsViewer::emitCountChanged()
{
    emit countChanged(m_proxy->rowCount());
}

void IQThumbsViewer::applyBackgroundStyle()
{
    // The style sheet and palette set below also reach the scroll bar, so its own colours are
    // saved here and put back last.
    const QPalette scrollBarPalette = verticalScrollBar()->palette();
    setStyleSheet(QStringLiteral("QListView { ") +
                  QStringLiteral("background: rgb(%1, %2, %3); ")
                      .arg(ListBackground.red())
                      .arg(ListBackground.green())
                      .arg(ListBackground.blue()) +
                  QStringLiteral("background-attachment: fixed; }"));
    QPalette pal = palette();
    pal.setBrush(QPalette::All, QPalette::Text, ListText);
    setPalette(pal);
    verticalScrollBar()->setPalette(scrollBarPalette);
}

// Device pixels, so that thumbnails stay sharp on scaled screens: 120 at a ratio of 1.5 gives 180.
int IQThumbsViewer::thumbnailPixels() const
{
    return static_cast<int>(m_thumbSize * devicePixelRatioF());
}

QPixmap IQThumbsViewer::framed(const QPixmap &source) const
{
    const qreal ratio = devicePixelRatioF();
    const int side = static_cast<int>(m_thumbSize * ratio);
    // At ratio 1 the frame is 120 wide and the inner square 100, drawn at (10, 0), which leaves 20
    // free below. The margin is not scaled: at ratio 2 the sizes are 240 and 220.
    const int inner = static_cast<int>(m_thumbSize * ratio - 2 * FrameMargin);
    QPixmap frame(side, side);
    frame.fill(Qt::transparent);
    QPainter painter(&frame);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture rests on the bottom of the inner square, centred between the margins.
    QIcon(source).paint(&painter, QRect(FrameMargin, 0, inner, inner), Qt::AlignHCenter | Qt::AlignBottom,
                        QIcon::Normal, QIcon::Off);
    return frame;
}

// A row takes this picture when it is made, so set it before adding items; existing rows keep
// theirs.
void IQThumbsViewer::setLoadingIcon(const QString &path)
{
    m_loadingPixmap = framed(QPixmap(path));
}

void IQThumbsViewer::setErrorIcon(const QString &path)
{
    m_errorPixmap = framed(QPixmap(path));
}

double IQThumbsViewer::fitScale(const QSize &size, const QRect &rect, double *width, double *height)
{
    if (size.width() <= rect.width() && size.height() <= rect.height()) {
        if (width)
            *width = size.width();
        if (height)
            *height = size.height();
        return 1.0;
    }
    // The tighter side decides: 400 x 200 into 100 x 100 gives min(0.25, 0.5) = 0.25, out values
    // 100 and 50, and a returned factor of 0.249.
    const double scale = std::min(double(rect.width()) / size.width(), double(rect.height()) / size.height());
    if (width)
        *width = size.width() * scale;
    if (height)
        *height = size.height() * scale;
    return scale - 0.001;
}

bool IQThumbsViewer::isRowVisible(int row) const
{
    if (!isVisible())
        return false;
    const QRect rect = visualRect(m_proxy->index(row, 0));
    if (!rect.isValid())
        return false;
    // With x fixed at 0, only the height counts, whichever column of the grid the item stands in.
    return viewport()->rect().contains(QPoint(0, rect.bottom() + 2));
}

int IQThumbsViewer::firstVisibleRow() const
{
    const int rows = m_proxy->rowCount();
    for (int row = 0; row < rows; ++row) {
        if (isRowVisible(row))
            return row;
    }
    return -1;
}

int IQThumbsViewer::lastVisibleRow() const
{
    for (int row = m_proxy->rowCount() - 1; row >= 0; --row) {
        if (isRowVisible(row))
            return row;
    }
    return -1;
}

void IQThumbsViewer::loadVisibleThumbs(int scrollBarValue)
{
    // Equal values count as downwards. Callers that pass 0 take part too: after a scroll to 500, a
    // call with 0 counts as upwards.
    m_downwards = s_previousScrollValue <= scrollBarValue;
    s_previousScrollValue = scrollBarValue;
    m_viewFollowed = true;
    followVisibleRange();
}

void IQThumbsViewer::queueViewReload()
{
    // Cleared even when a reload is already queued, so that the queued one also serves this later
    // request. Several shows and resizes thus share one timer.
    m_viewFollowed = false;
    if (m_viewReloadQueued)
        return;
    m_viewReloadQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_viewReloadQueued = false;
        if (m_viewFollowed)
            return;
        followVisibleRange();
    });
}

void IQThumbsViewer::showEvent(QShowEvent *event)
{
    QListView::showEvent(event);
    queueViewReload();
}

void IQThumbsViewer::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    queueViewReload();
}

// With rows 10 to 19 visible, span is 3 * 9 = 27. Downwards the band becomes 10 to 46; upwards it
// becomes 0 to 29, as 10 - 27 is raised to 0. The end is then cut to the last row.
void IQThumbsViewer::followVisibleRange()
{
    QPointer<IQThumbsViewer> self(this);
    // Loading processes events, which may move the view, so the visible rows are looked up again
    // until the band matches the stored one.
    for (;;) {
        int first = firstVisibleRow();
        int last = lastVisibleRow();
        if (m_abort || first < 0 || last < 0)
            return;
        const int span = (LookAhead + 1) * (last - first);
        if (m_downwards) {
            last += span;
        } else {
            last += UpwardsBelow;
            first = std::max(0, first - span);
        }
        const int rows = m_model->rowCount();
        if (last >= rows)
            last = rows - 1;
        if (first == m_rangeFirst && last == m_rangeLast)
            return;
        m_rangeFirst = first;
        m_rangeLast = last;
        loadThumbsRange();
        // A loop that ran to its end has lowered m_abort; it is still set when loadThumbsRange
        // found this list's loop running and only left a request.
        if (!self || m_abort)
            return;
    }
}

void IQThumbsViewer::loadThumbsRange()
{
    if (m_loopRunning) {
        // Asked from this list's own event processing: end the running loop after its
        // current row, then follow the view once more. Nothing waits in a timer, so a
        // loop suspended under a modal dialog costs no processor time meanwhile.
        m_abort = true;
        m_reloadPending = true;
        return;
    }
    // Another list's loop may be suspended further down the stack (its event processing
    // opened a dialog with this list); it reads only its own rows, so this one runs now.
    m_loopRunning = true;
    QPointer<IQThumbsViewer> self(this);
    // A changed row count means that row numbers may have shifted, so the loop stops.
    const int noted = m_model->rowCount();
    // Direction and band are copied because a scroll handled inside the loop overwrites the
    // members.
    const bool downwards = m_downwards;
    const int first = m_rangeFirst;
    const int last = m_rangeLast;
    int row = downwards ? first : last;
    while ((downwards ? row <= last : row >= first) && !m_abort) {
        if (m_model->rowCount() != noted || row < 0)
            break;
        QStandardItem *cell = m_model->item(row, 0);
        // Rows tried before are passed over without a pause, so overlapping bands cost little.
        if (cell && !cell->data(ThumbLoadedRole).toBool()) {
            loadThumbnail(row);
            QCoreApplication::processEvents();
            if (!self)
                return;
        }
        row += downwards ? 1 : -1;
    }
    m_loopRunning = false;
    // Lowered here so that an abort ends this run only and the reload below can start.
    m_abort = false;
    if (m_reloadPending) {
        m_reloadPending = false;
        // The timer lets the calls on the stack return first; with this list as its context, it is
        // dropped if the list is destroyed.
        QTimer::singleShot(0, this, [this] {
            // The interrupted range may be incomplete: take the visible one even when
            // it has not changed.
            m_rangeFirst = m_rangeLast = -1;
            followVisibleRange();
        });
    }
}

void IQThumbsViewer::loadThumbnail(int row)
{
    // Persistent, so that the result reaches the right row even if others move during decoding,
    // and is discarded if this one is gone.
    const QPersistentModelIndex index(m_model->index(row, 0));
    const std::shared_ptr<IQThumbnailItem> item = itemOfIndex(index);
    const int side = thumbnailPixels();
    const QImage thumb = item ? item->thumbnail(QSize(side, side)) : QImage();
    if (!index.isValid())
        return;
    const QIcon icon(thumb.isNull() ? m_errorPixmap : framed(QPixmap::fromImage(thumb)));
    m_model->setData(index, icon, Qt::DecorationRole);
    m_model->setData(index, item ? item->toolTip() : QString(), Qt::ToolTipRole);
    // Set after a failure too: an unreadable file keeps the error icon and is not read again on
    // each pass.
    m_model->setData(index, true, ThumbLoadedRole);
}

void IQThumbsViewer::onSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    // With several rows or none selected, the last single choice stays the current row.
    if (selected.size() == 1)
        m_currentRow = std::max(0, selected.first().row());
    emit selectionCountChanged(selected.size());
}

void IQThumbsViewer::invertSelection()
{
    const int rows = m_proxy->rowCount();
    if (rows == 0)
        return;
    // One range toggled in a single step; rows hidden by the filter are not in the proxy and stay
    // untouched.
    selectionModel()->select(QItemSelection(m_proxy->index(0, 0), m_proxy->index(rows - 1, 0)),
                             QItemSelectionModel::Toggle);
}

void IQThumbsViewer::applyFilter(const QString &filter)
{
    m_proxy->setFilterText(filter);
    m_proxy->invalidate();
    // Filtering may drop selected rows, so both counts are read after it.
    emit selectionCountChanged(selectedCount());
    emit countChanged(m_proxy->rowCount());
}

void IQThumbsViewer::mousePressEvent(QMouseEvent *event)
{
    QAbstractItemView::mousePressEvent(event);
}

void IQThumbsViewer::mouseDoubleClickEvent(QMouseEvent *event)
{
    // A second press; the base class's double-click handling is not wanted.
    QAbstractItemView::mousePressEvent(event);
    const QModelIndexList selected = modelSelection().indexes();
    // Sends a source-model index, while contextMenu sends a proxy one; receivers must use each
    // with its own model.
    if (selected.size() == 1)
        emit doubleClicked(selected.first());
}

void IQThumbsViewer::wheelEvent(QWheelEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    // Each event moves the list by one thumbnail side, however large its delta. The bar keeps the
    // value in range, and its change signal starts the loading.
    if (event->angleDelta().y() < 0)
        bar->setValue(bar->value() + m_thumbSize);
    else
        bar->setValue(bar->value() - m_thumbSize);
    event->accept();
}

void IQThumbsViewer::contextMenuEvent(QContextMenuEvent *event)
{
    const QModelIndex index = indexAt(event->pos());
    if (index.isValid())
        emit contextMenu(index);
    // Accepted on empty space too, so the parent does not open a menu of its own.
    event->accept();
}

void IQThumbsViewer::startDrag(Qt::DropActions)
{
    // Rows cannot be dragged; dragging stays enabled for how a press keeps a selection.
}
