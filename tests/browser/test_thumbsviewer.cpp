/*
 * Exercises IQThumbsViewer in real, shown widgets: lazy thumbnail decoding, selection, removal,
 * row lookup, filtering, wheel and mouse input. Fake items record each decode request in a shared
 * log, and a hook inside the request lets a test post events that the viewer's loading loop then
 * runs between rows. The fixture supplies a red loading icon and a blue error icon beside the
 * green fake thumbnails, so a single pixel tells a row's state. Tests that begin with loadedList
 * start with rows 0 to 28 decoded and an empty log, so later entries are due to their own steps.
 */
#include "browser_test_support.h"
#include "iqimagefileitem.h"
#include "iqthumbnailitem.h"
#include "iqthumbsviewer.h"
#include "testutil.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QIcon>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QStandardItem>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <vector>

using namespace browsertest;

namespace {

using ItemList = QList<std::shared_ptr<IQThumbnailItem>>;

// Counts and logs its thumbnail requests; answers a green picture of 4:3 or, when
// unreadable, a null image. A hook runs inside the request.
class CountingItem : public IQThumbnailItem
{
public:
    CountingItem(const QString &name, QStringList *log) : m_name(name), m_log(log) {}

    // The call is counted and logged before the hook runs, so a hook sees its own row in the log,
    // and an unreadable item still counts as asked. For a 120 x 120 request the picture is 120 x
    // 90.
    QImage thumbnail(const QSize &size) override
    {
        ++calls;
        requested = size;
        if (m_log)
            m_log->append(m_name);
        if (onThumbnail)
            onThumbnail();
        if (unreadable)
            return QImage();
        QImage image(size.width(), size.height() * 3 / 4, QImage::Format_RGB32);
        image.fill(Qt::green);
        return image;
    }
    QString text() override { return m_name; }
    QString suffix() override { return QStringLiteral("jpg"); }
    QDateTime createdTime() override { return created; }
    QDateTime addedTime() override { return added; }
    QString id() override { return m_id; }
    QString toolTip() override { return QStringLiteral("tip:") + m_name; }

    int calls = 0;
    QSize requested;
    bool unreadable = false;
    // Runs inside the viewer's request for a thumbnail. The tests post a zero timer from here
    // rather than act directly, so that the action happens when the viewer processes events, after
    // this row's request has returned.
    std::function<void()> onThumbnail;
    QDateTime created{QDate(2020, 1, 2), QTime(3, 4, 5)};
    QDateTime added{QDate(2024, 6, 7), QTime(8, 9, 10)};

private:
    // A fresh id for each object, so two items with the same name are still different items when
    // looked up by id.
    QString m_id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString m_name;
    // Not owned and may be null, in which case nothing is logged. A log that is given has to
    // outlive the item's last request.
    QStringList *m_log;
};

// Row numbers of logged names "r07" and the like.
std::vector<int> rowsOf(const QStringList &names)
{
    // Drops the first character and reads the rest as a number: r07 gives 7. The order and any
    // repeats of the log are kept, so a comparison also checks decode order and double requests.
    std::vector<int> rows;
    for (const QString &name : names)
        rows.push_back(name.mid(1).toInt());
    return rows;
}

// Counts from one end to the other, both included, and downwards when from is the larger:
// sequence(47, 29) gives 47, 46 and so on to 29. Equal ends give that single number, so an
// expected empty log has to be written as {} instead.
std::vector<int> sequence(int from, int to)
{
    std::vector<int> rows;
    for (int r = from; from <= to ? r <= to : r >= to; r += from <= to ? 1 : -1)
        rows.push_back(r);
    return rows;
}

// Tells the state of a row by colour: red is the loading icon, blue the error icon, green the
// thumbnail of a CountingItem.
QRgb iconPixel(const QVariant &decoration)
{
    // The picture of a framed icon rests on the bottom of the inner square; this pixel is
    // inside a square icon and inside a 4:3 thumbnail alike.
    return decoration.value<QIcon>().pixmap(QSize(120, 120)).toImage().pixel(60, 70);
}

// Processor time of the whole process over a stretch of wall time, as a fraction.
double cpuShareWhileIdle(int ms)
{
    // The timer ends the nested loop after ms. A loop that keeps finding work burns processor time
    // for the whole stretch and gives a share near 1, while one that sleeps gives a share near 0;
    // 30 ms of processor time in 300 ms of wall time is 0.1.
    QEventLoop idle;
    QTimer::singleShot(ms, &idle, &QEventLoop::quit);
    QElapsedTimer wall;
    wall.start();
    const std::clock_t before = std::clock();
    idle.exec();
    const double cpu = double(std::clock() - before) / CLOCKS_PER_SEC;
    return cpu / (wall.elapsed() / 1000.0);
}

// Holds what a test's viewers share: the icon files and the list of fakes created so far. SetUp
// runs once per test and not once per case, so a test that loops over cases has to clear counting
// itself and, when it depends on the scroll position, reset the shared scroll value too.
class ThumbsViewerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(iconDir.isValid());
        // Saved as PNG, which is lossless, so a pixel read back from the icon can be compared with
        // the exact colour.
        QImage red(100, 100, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(loadingIcon()));
        QImage blue(100, 100, QImage::Format_RGB32);
        blue.fill(Qt::blue);
        ASSERT_TRUE(blue.save(errorIcon()));
        // The last scroll value is shared by every list: start from the top.
        IQThumbsViewer().loadVisibleThumbs(0);
    }

    QString loadingIcon() const { return iconDir.filePath(QStringLiteral("loading.png")); }
    QString errorIcon() const { return iconDir.filePath(QStringLiteral("error.png")); }

    // Icons are set before the viewer has rows, and events are processed after show so that the
    // layout has settled before a test measures it. At the default width of 200 pixels the
    // 120-pixel cells form one column, which geometryOf relies on.
    void prepare(IQThumbsViewer &viewer, int width = 200)
    {
        viewer.setLoadingIcon(loadingIcon());
        viewer.setErrorIcon(errorIcon());
        viewer.resize(width, 400);
        viewer.show();
        QCoreApplication::processEvents();
    }

    // Names carry at least two digits and count from firstNumber, so number 7 is r07. Each item
    // also goes into counting, and counting[n] is the item numbered n only if counting was empty
    // at the first call and later calls carry on the numbers without a gap.
    ItemList makeItems(int count, QStringList *log, int firstNumber = 0)
    {
        ItemList list;
        for (int i = 0; i < count; ++i) {
            auto item = std::make_shared<CountingItem>(
                QStringLiteral("r%1").arg(firstNumber + i, 2, 10, QLatin1Char('0')), log);
            counting.push_back(item);
            list.append(item);
        }
        return list;
    }

    static void setViewportHeight(IQThumbsViewer &viewer, int height)
    {
        // The part of the widget outside the viewport keeps its height when the widget is resized,
        // so adding this difference to the wanted viewport height gives the widget height to ask
        // for.
        const int chrome = viewer.height() - viewer.viewport()->height();
        viewer.resize(viewer.width(), height + chrome);
        QCoreApplication::processEvents();
        // A failed assertion returns from this helper only; the calling test is marked as failed
        // but goes on.
        ASSERT_EQ(viewer.viewport()->height(), height);
    }

    // Row geometry of a one-column list: pitch, top of row 0 in content, row height.
    struct Geometry
    {
        // The top is a content coordinate and does not change with scrolling. With pitch 160, top
        // 10 and height 140, scrollFor(2) is 10 + 320 + 140 + 1 - 80 = 391. Row 1 is first up to
        // 311 and row 2 up to 471, so 391 lies midway and a rounding pixel does not change the
        // first row.
        int pitch = 0;
        int top = 0;
        int height = 0;

        // Scroll value with the given row first visible, half a pitch of slack each way.
        int scrollFor(int row) const { return top + row * pitch + height + 1 - pitch / 2; }
    };

    // Needs at least two rows in one column; with several columns rows 0 and 1 would lie side by
    // side and the pitch would come out as 0.
    static Geometry geometryOf(IQThumbsViewer &viewer)
    {
        const QRect r0 = viewer.visualRect(viewer.model()->index(0, 0));
        const QRect r1 = viewer.visualRect(viewer.model()->index(1, 0));
        Geometry g;
        g.pitch = r1.top() - r0.top();
        // visualRect answers in viewport coordinates, which move with scrolling; adding the scroll
        // value turns the top into a content position.
        g.top = r0.top() + viewer.verticalScrollBar()->value();
        g.height = r0.height();
        EXPECT_EQ(r0.left(), r1.left()) << "expected one column";
        return g;
    }

    // A one-column list of n rows that shows 8 rows and has loaded them with the look-ahead
    // band below, rows 0 to 28, as a list does once it is shown; the log starts empty.
    // Scrolled by half a pitch, so that row 7 is whole on screen.
    Geometry loadedList(IQThumbsViewer &viewer, int n, QStringList *log)
    {
        prepare(viewer);
        viewer.addItems(makeItems(n, log));
        const Geometry g = geometryOf(viewer);
        // The row height depends on the font, so the viewport is sized in pitches and not in fixed
        // pixels.
        setViewportHeight(viewer, 8 * g.pitch);
        viewer.verticalScrollBar()->setValue(g.scrollFor(0));
        // The expected range is the visible rows 0 to 7 plus 21 rows ahead, 7 + 21 = 28. The list
        // needs at least 29 rows for this, because a range stops at the last row.
        EXPECT_TRUE(
            testutil::waitFor([&] { return viewer.rangeFirst() == 0 && viewer.rangeLast() == 28; }, 5000));
        QCoreApplication::processEvents();
        EXPECT_EQ(rowsOf(*log), sequence(0, 28)) << "the shown rows and the band below are loaded";
        EXPECT_EQ(viewer.lastVisibleRow(), 7);
        // From here on the log holds only the requests caused by the calling test's own steps.
        log->clear();
        return g;
    }

    QTemporaryDir iconDir;
    // Holds a share in each fake, so a test can still read calls and ids after a viewer has
    // dropped the item or is gone.
    std::vector<std::shared_ptr<CountingItem>> counting;
};

TEST_F(ThumbsViewerTest, RowsCarryTheItemValuesAndGetTheirThumbnailWhenShown)
{
    IQThumbsViewer viewer;
    prepare(viewer);
    // No height means that no row is on screen, so the row can be checked in its first state
    // before anything is decoded.
    setViewportHeight(viewer, 0);
    QStringList log;
    viewer.addItems(makeItems(1, &log));
    const auto item = counting.front();
    QStandardItem *row = viewer.standardItem(0);
    ASSERT_NE(row, nullptr);

    const int h = viewer.fontMetrics().height();
    EXPECT_EQ(row->data(IQThumbsViewer::IdRole).toString(), item->id());
    EXPECT_EQ(row->data(IQThumbsViewer::NameRole).toString(), QStringLiteral("r00"));
    EXPECT_EQ(row->data(Qt::DisplayRole).toString(), QStringLiteral("r00"));
    EXPECT_EQ(row->data(IQThumbsViewer::SuffixRole).toString(), QStringLiteral("jpg"));
    EXPECT_EQ(row->data(IQThumbsViewer::CreatedRole).toDateTime(), item->created);
    EXPECT_EQ(row->data(IQThumbsViewer::AddedRole).toDateTime(), item->added);
    EXPECT_EQ(row->data(Qt::TextAlignmentRole).toInt(), 36);
    // The label gets one and a half font heights below the 120-pixel square, cut to a whole
    // number: with h = 15 that is 22, and the cell is 120 x 142.
    EXPECT_EQ(row->data(Qt::SizeHintRole).toSize(), QSize(120, 120 + int(1.5 * h)));
    EXPECT_EQ(row->data(Qt::BackgroundRole).value<QBrush>().color(), QColor(39, 39, 39));
    EXPECT_EQ(viewer.iconSize(), QSize(120, 120));
    EXPECT_EQ(viewer.spacing(), h);

    EXPECT_FALSE(row->data(IQThumbsViewer::ThumbLoadedRole).toBool());
    EXPECT_EQ(iconPixel(row->data(Qt::DecorationRole)), qRgb(255, 0, 0)) << "loading icon";
    // The tool tip comes with the thumbnail and not with the row, so it is unset until the load.
    EXPECT_TRUE(row->data(Qt::ToolTipRole).isNull());
    EXPECT_EQ(item->calls, 0);

    setViewportHeight(viewer, 300);
    viewer.loadVisibleThumbs();
    // Both the growth of the viewport and the explicit call can start a load; a count of 1 shows
    // that a loaded row is not decoded a second time.
    EXPECT_EQ(item->calls, 1);
    EXPECT_EQ(item->requested, QSize(120, 120));
    EXPECT_TRUE(row->data(IQThumbsViewer::ThumbLoadedRole).toBool());
    EXPECT_EQ(iconPixel(row->data(Qt::DecorationRole)), qRgb(0, 255, 0)) << "thumbnail";
    EXPECT_EQ(row->data(Qt::ToolTipRole).toString(), QStringLiteral("tip:r00"));
}

// Nothing scrolls when the rows fit: showing or growing the list alone loads them.
TEST_F(ThumbsViewerTest, RowsFilledOutOfSightLoadOnceTheListIsShownOrGrows)
{
    for (const bool hidden : {true, false}) {
        SCOPED_TRACE(hidden ? "filled on a hidden page, then shown" : "filled at no height, then given room");
        IQThumbsViewer().loadVisibleThumbs(0);
        // Like the browser page behind the start page.
        QStackedWidget pages;
        // The stacked widget takes ownership of both pages, so the list goes with it at the end of
        // the round. The first page added becomes the current one, which leaves the list hidden.
        pages.addWidget(new QWidget);
        auto *list = new IQThumbsViewer;
        pages.addWidget(list);
        // Built in both rounds but shown and filled only in the second.
        IQThumbsViewer alone;
        IQThumbsViewer &viewer = hidden ? *list : alone;
        QStringList log;
        if (hidden) {
            viewer.setLoadingIcon(loadingIcon());
            viewer.setErrorIcon(errorIcon());
            pages.resize(200, 400);
            pages.show();
            QCoreApplication::processEvents();
        } else {
            prepare(viewer);
            setViewportHeight(viewer, 0);
        }
        viewer.addItems(makeItems(20, &log));
        QCoreApplication::processEvents();
        EXPECT_TRUE(log.isEmpty()) << "no row is on screen yet";

        if (hidden)
            pages.setCurrentWidget(list);
        else
            viewer.resize(200, 400);
        // The wait ends only when the list starts at row 0, shows at least two rows and has each
        // shown row marked as loaded. The answer -1 for no row keeps it waiting.
        const auto visibleLoaded = [&] {
            const int first = viewer.firstVisibleRow();
            const int last = viewer.lastVisibleRow();
            if (first != 0 || last < 1)
                return false;
            for (int row = first; row <= last; ++row) {
                if (!viewer.standardItem(row)->data(IQThumbsViewer::ThumbLoadedRole).toBool())
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(testutil::waitFor(visibleLoaded, 5000))
            << "rows " << viewer.firstVisibleRow() << " to " << viewer.lastVisibleRow();
        EXPECT_EQ(viewer.rangeFirst(), 0);
        // Compares the full log, so the check fails on a row decoded twice or out of order and on
        // rows decoded beyond the range.
        EXPECT_EQ(rowsOf(log), sequence(0, viewer.rangeLast()));
        counting.clear();
    }
}

TEST_F(ThumbsViewerTest, VisibleRowsCountFromTwoPixelsBelowTheirBottomEdge)
{
    IQThumbsViewer viewer;
    QStringList log;
    const Geometry g = loadedList(viewer, 60, &log);
    QScrollBar *bar = viewer.verticalScrollBar();
    // Row 10's bottom edge B = top + height - 1 sits at B + 2 = 0 here.
    const int exact = g.top + 10 * g.pitch + g.height + 1;
    // With this value row 10's bottom edge is at -2 in the viewport and the row still counts as
    // first; one pixel more puts it at -3 and row 11 takes over.
    bar->setValue(exact);
    EXPECT_EQ(viewer.firstVisibleRow(), 10);
    bar->setValue(exact + 1);
    EXPECT_EQ(viewer.firstVisibleRow(), 11);
    bar->setValue(g.scrollFor(10));
    EXPECT_EQ(viewer.firstVisibleRow(), 10);
    EXPECT_EQ(viewer.lastVisibleRow(), 17);
}

TEST_F(ThumbsViewerTest, OnlyTheVisibleRowsAndTheLookAheadBandAreDecoded)
{
    struct Case
    {
        const char *name;
        std::vector<int> firstRows; // scroll so that these rows come first, in turn
        int rangeFirst, rangeLast;  // the range of the last step
        std::vector<int> decoded;   // what the last step decodes, in order
    };
    // Eight rows are on screen. Down at row 10 these are 10 to 17, and 21 rows ahead give 17 + 21
    // = 38; from row 40 the sum 47 + 21 = 68 is cut to 59. Scrolling up puts the long band above,
    // 30 - 21 = 9, with 10 rows below, 37 + 10 = 47. Decoding then runs upwards from 47 and ends
    // at 29, because rows 9 to 28 were loaded at the start.
    const Case cases[] = {
        {"down to row 10: rows 0 to 28 are loaded already", {10}, 10, 38, sequence(29, 38)},
        {"down to row 40, clamped to the last row", {40}, 40, 59, sequence(40, 59)},
        {"up from row 50 to row 30", {50, 30}, 9, 47, sequence(47, 29)},
        {"a step inside the same range decodes nothing", {10, 10}, 10, 38, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The scroll value shared by the lists still holds the position of the case before, and
        // loadedList counts on starting from the top.
        IQThumbsViewer().loadVisibleThumbs(0);
        IQThumbsViewer viewer;
        QStringList log;
        const Geometry g = loadedList(viewer, 60, &log);
        for (size_t i = 0; i < c.firstRows.size(); ++i) {
            // Cleared before each step, so that only the requests of the last step are compared.
            log.clear();
            // The repeated row moves one pixel further down, within the same rows.
            const int extra = i > 0 && c.firstRows[i] == c.firstRows[i - 1] ? 1 : 0;
            // The load runs inside this call, so the checks below need no waiting.
            viewer.verticalScrollBar()->setValue(g.scrollFor(c.firstRows[i]) + extra);
        }
        EXPECT_EQ(viewer.firstVisibleRow(), c.firstRows.back());
        EXPECT_EQ(viewer.lastVisibleRow(), c.firstRows.back() + 7);
        EXPECT_EQ(viewer.rangeFirst(), c.rangeFirst);
        EXPECT_EQ(viewer.rangeLast(), c.rangeLast);
        EXPECT_EQ(rowsOf(log), c.decoded);
        counting.clear();
    }
}

TEST_F(ThumbsViewerTest, ScrollDuringTheLoopEndsItAfterTheCurrentRow)
{
    IQThumbsViewer viewer;
    QStringList log;
    const Geometry g = loadedList(viewer, 60, &log);
    QScrollBar *bar = viewer.verticalScrollBar();
    // Like a user's scroll that arrives while row 32 is decoded.
    counting[32]->onThumbnail = [&] { QTimer::singleShot(0, bar, [&] { bar->setValue(g.scrollFor(40)); }); };
    // Asks for rows 10 to 38, of which 29 to 38 are still missing. The posted scroll runs after
    // row 32, so 33 to 38 are given up and the list goes on with 40 to 59.
    bar->setValue(g.scrollFor(10));

    // Row 59 is the last one wanted, so its request marks the end of the second load.
    ASSERT_TRUE(testutil::waitFor([&] { return counting[59]->calls > 0; }, 5000));
    QCoreApplication::processEvents();
    std::vector<int> expected = sequence(29, 32);
    for (int r : sequence(40, 59))
        expected.push_back(r);
    EXPECT_EQ(rowsOf(log), expected);
    // Covers the first load, the broken-off one and the one that replaced it: no item may be asked
    // for more than once.
    for (const auto &item : counting)
        EXPECT_LE(item->calls, 1) << item->text().toStdString();
}

TEST_F(ThumbsViewerTest, UnreadableFileShowsTheErrorIconOnceAndIsNotRetried)
{
    IQThumbsViewer viewer;
    QStringList log;
    const Geometry g = loadedList(viewer, 60, &log);
    // Row 32 is not among the rows loaded so far but lies in the band for row 10, so the scroll
    // below decodes it.
    counting[32]->unreadable = true;
    viewer.verticalScrollBar()->setValue(g.scrollFor(10));
    ASSERT_EQ(counting[32]->calls, 1);

    QStandardItem *failed = viewer.standardItem(32);
    // A failed decode marks the row as loaded too, and the row gets its tool tip just like a
    // readable one.
    EXPECT_TRUE(failed->data(IQThumbsViewer::ThumbLoadedRole).toBool());
    EXPECT_EQ(iconPixel(failed->data(Qt::DecorationRole)), qRgb(0, 0, 255)) << "error icon";
    EXPECT_EQ(failed->data(Qt::ToolTipRole).toString(), QStringLiteral("tip:r32"));
    EXPECT_EQ(iconPixel(viewer.standardItem(33)->data(Qt::DecorationRole)), qRgb(0, 255, 0));
    EXPECT_EQ(iconPixel(viewer.standardItem(50)->data(Qt::DecorationRole)), qRgb(255, 0, 0))
        << "far rows keep the loading icon";

    viewer.verticalScrollBar()->setValue(g.scrollFor(50));
    viewer.verticalScrollBar()->setValue(g.scrollFor(10));
    EXPECT_EQ(counting[32]->calls, 1);
    EXPECT_EQ(counting[33]->calls, 1);
}

TEST_F(ThumbsViewerTest, RealPicturesGetFramedThumbnailsAndBrokenOnesTheErrorIcon)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    // A run of the letter x has no image header, so the file exists under a picture's name but
    // cannot be decoded.
    ASSERT_TRUE(writeFile(broken, QByteArray(2000, 'x')));
    const QString turned = dir.filePath(QStringLiteral("turned.jpg"));
    // The stored picture is 800 x 600. After the quarter turn it is 600 x 800, and dividing both
    // sides by 8 fits it into the 100-pixel square as 75 x 100.
    ASSERT_TRUE(writeFile(turned, withOrientation(jpegBytes(halvesImage(800, 600)), 6)));

    IQThumbsViewer viewer;
    // At 700 pixels several cells stand side by side, which brings all four rows into view; they
    // have to be loaded by the time addItems returns, as nothing below waits.
    prepare(viewer, 700);
    ItemList items;
    for (const QString &path :
         {testutil::dataPath("fruits.jpg"), broken, turned, testutil::dataPath("smarties.png")})
        items.append(std::make_shared<IQImageFileItem>(path));
    viewer.addItems(items);

    const QStringList names = {"fruits.jpg", "broken.jpg", "turned.jpg", "smarties.png"};
    for (int row = 0; row < 4; ++row) {
        QStandardItem *cell = viewer.standardItem(row);
        EXPECT_TRUE(cell->data(IQThumbsViewer::ThumbLoadedRole).toBool()) << row;
        EXPECT_EQ(cell->data(Qt::ToolTipRole).toString(), names[row]);
        // Real pictures have no known colour at this pixel, so the check is only that it equals
        // neither icon colour. The turned picture is sampled in its blue half and passes as long
        // as that blue is not exactly 0, 0, 255.
        const QRgb c = iconPixel(cell->data(Qt::DecorationRole));
        if (row == 1)
            EXPECT_EQ(c, qRgb(0, 0, 255));
        else
            EXPECT_TRUE(c != qRgb(0, 0, 255) && c != qRgb(255, 0, 0)) << row;
    }
    // The quarter-turned picture stands upright in its frame: red on top, blue below,
    // transparent beside it (the 75 x 100 picture is centred in the 100-pixel square).
    const QImage frame =
        viewer.standardItem(2)->data(Qt::DecorationRole).value<QIcon>().pixmap(QSize(120, 120)).toImage();
    // Thresholds are used instead of equal colours, because JPEG compression and scaling shift the
    // values a little.
    EXPECT_GT(qRed(frame.pixel(60, 20)), 180);
    EXPECT_GT(qBlue(frame.pixel(60, 80)), 180);
    EXPECT_EQ(qAlpha(frame.pixel(15, 50)), 0);
    EXPECT_EQ(qAlpha(frame.pixel(60, 110)), 0) << "the bottom band stays free";
}

TEST_F(ThumbsViewerTest, CountChangedComesBeforeSelectionCountChanged)
{
    struct Case
    {
        const char *name;
        QAbstractItemView::SelectionMode mode;
        bool preselect;
        QStringList expected;
        int selected;
    };
    // A list without rows selects its first new row and tells this after the count. Rows added to
    // a list with a selection leave it alone, so 3 + 2 rows give count:5 and no selection signal.
    // Without a selection mode the signal still comes, carrying 0.
    const Case cases[] = {
        {"first rows select the first row",
         QAbstractItemView::ExtendedSelection,
         false,
         {"count:3", "selection:1"},
         1},
        {"a selection is kept", QAbstractItemView::ExtendedSelection, true, {"count:5"}, 1},
        {"no selection mode selects nothing",
         QAbstractItemView::NoSelection,
         false,
         {"count:3", "selection:0"},
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IQThumbsViewer viewer;
        prepare(viewer);
        viewer.setSelectionMode(c.mode);
        if (c.preselect) {
            // Filled before the signals are connected, so that only the second addItems is
            // recorded.
            viewer.addItems(makeItems(3, nullptr));
            viewer.selectRow(1);
        }
        QStringList events;
        QObject::connect(&viewer, &IQThumbsViewer::countChanged,
                         [&](int n) { events << QStringLiteral("count:%1").arg(n); });
        QObject::connect(&viewer, &IQThumbsViewer::selectionCountChanged,
                         [&](int n) { events << QStringLiteral("selection:%1").arg(n); });
        viewer.addItems(makeItems(c.preselect ? 2 : 3, nullptr, 10));
        // Drops repeats but keeps the first occurrence of each event, so the check is about order
        // and values and not about how often a signal comes.
        events.removeDuplicates();
        EXPECT_EQ(events, c.expected);
        EXPECT_EQ(viewer.selectedCount(), c.selected);
        if (c.preselect) {
            EXPECT_EQ(viewer.selectedItems().value(0), viewer.itemAtRow(1));
        } else if (c.selected) {
            EXPECT_EQ(viewer.selectedItems().value(0), viewer.itemAtRow(0));
        }
    }
}

TEST_F(ThumbsViewerTest, AddingProcessesEventsAfterEveryHundredthItem)
{
    IQThumbsViewer viewer;
    prepare(viewer);
    // With no row on screen nothing is decoded, which leaves the adding itself as the thing the
    // probe observes.
    setViewportHeight(viewer, 0);
    std::vector<int> seen;
    // Records the row count when events are processed and posts itself again until there are three
    // values. For 250 items events get through at 100 and at 200, and the third probe runs once
    // all items are in.
    std::function<void()> probe = [&] {
        seen.push_back(viewer.count());
        if (seen.size() < 3)
            QTimer::singleShot(0, &viewer, probe);
    };
    QTimer::singleShot(0, &viewer, probe);
    viewer.addItems(makeItems(250, nullptr));
    ASSERT_TRUE(testutil::waitFor([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen, (std::vector<int>{100, 200, 250}));
}

TEST_F(ThumbsViewerTest, EmptyListAnswersEmpty)
{
    IQThumbsViewer viewer;
    prepare(viewer);
    // Created after prepare, so that the signals counted below come from the calls in this test.
    QSignalSpy counts(&viewer, &IQThumbsViewer::countChanged);
    viewer.loadVisibleThumbs();
    viewer.addItems({});
    viewer.removeSelected();
    // For an empty list -1 stands for no row, and setCurrentRow refuses even row 0. The calls
    // without a result are made to show that they cope with a list that has nothing to act on.
    EXPECT_EQ(viewer.firstVisibleRow(), -1);
    EXPECT_EQ(viewer.lastVisibleRow(), -1);
    EXPECT_EQ(viewer.rangeFirst(), -1);
    EXPECT_TRUE(viewer.selectedItems().isEmpty());
    EXPECT_TRUE(viewer.items(false).isEmpty());
    EXPECT_EQ(viewer.count(), 0);
    EXPECT_EQ(viewer.lastRow(), -1);
    EXPECT_EQ(viewer.nextRow(), -1);
    EXPECT_EQ(viewer.randomRow(), -1);
    EXPECT_FALSE(viewer.setCurrentRow(0));
    viewer.ensureCurrentVisible();
    viewer.invertSelection();
    // The calls above tell the count twice although it stays at 0, so a receiver cannot take the
    // signal to mean that the count has changed.
    ASSERT_EQ(counts.size(), 2);
    EXPECT_EQ(counts.last().at(0).toInt(), 0);
}

TEST_F(ThumbsViewerTest, RemovalRunsFromTheHighestRowAndCallbacksCanStopIt)
{
    enum class Stop
    {
        None,
        RefuseAt5,
        StopFlagAt5
    };
    struct Case
    {
        const char *name;
        bool withCallback;
        Stop stop;
        QStringList calls;     // callback's items, with the count removed so far
        QStringList remaining; // of rows 2, 5 and 9
    };
    // Rows are asked about from 9 down to 2, and the number after the slash is the count removed
    // so far. Answering false at r05 keeps it and ends the run, so r02 is not asked about. Setting
    // the stop flag while answering true still removes r05 and then ends the run.
    const Case cases[] = {
        {"no callback", false, Stop::None, {}, {}},
        {"callback answering true", true, Stop::None, {"r09/0", "r05/1", "r02/2"}, {}},
        {"false keeps row 5 and row 2", true, Stop::RefuseAt5, {"r09/0", "r05/1"}, {"r02", "r05"}},
        {"stop flag removes row 5 and keeps row 2", true, Stop::StopFlagAt5, {"r09/0", "r05/1"}, {"r02"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IQThumbsViewer viewer;
        prepare(viewer);
        viewer.addItems(makeItems(12, nullptr));
        // Adding the items has selected row 0, which must not be among the rows to remove.
        viewer.selectionModel()->clearSelection();
        // The rows are selected in the order 5, 2, 9, so the descending order of the calls has to
        // come from the removal itself.
        for (int row : {5, 2, 9})
            viewer.selectionModel()->select(viewer.model()->index(row, 0), QItemSelectionModel::Select);
        // Created after the selection is made, so that the spies see only what the removal sends.
        QSignalSpy counts(&viewer, &IQThumbsViewer::countChanged);
        QSignalSpy selections(&viewer, &IQThumbsViewer::selectionCountChanged);

        QStringList calls;
        IQThumbsViewer::RemoveCallback callback = [&](std::shared_ptr<IQThumbnailItem> item, int n,
                                                      bool *stop) {
            calls << item->text() + QStringLiteral("/%1").arg(n);
            if (item->text() == QLatin1String("r05") && c.stop == Stop::RefuseAt5)
                return false;
            if (item->text() == QLatin1String("r05") && c.stop == Stop::StopFlagAt5)
                *stop = true;
            return true;
        };
        // With an empty callback the selected rows are removed without being asked about.
        viewer.removeSelected(c.withCallback ? callback : IQThumbsViewer::RemoveCallback());

        EXPECT_EQ(calls, c.calls);
        QStringList left;
        for (const auto &item : viewer.items(false)) {
            if (QStringList{"r02", "r05", "r09"}.contains(item->text()))
                left << item->text();
        }
        EXPECT_EQ(left, c.remaining);
        EXPECT_EQ(viewer.count(), 9 + c.remaining.size());
        // The rows and the lookup by id must shrink together: each row left still has its item,
        // and a removed item's id gives null.
        EXPECT_EQ(viewer.items(false).size(), viewer.count());
        for (const QString &gone : QStringList{"r02", "r05", "r09"}) {
            if (!c.remaining.contains(gone)) {
                EXPECT_EQ(viewer.item(counting[gone.mid(1).toInt()]->id()), nullptr) << gone.toStdString();
            }
        }
        // The counts are told once, at the end.
        ASSERT_EQ(counts.size(), 1);
        EXPECT_EQ(counts.at(0).at(0).toInt(), viewer.count());
        ASSERT_EQ(selections.size(), 1);
        // Rows that were kept stay selected: two after the refusal, one after the stop flag, none
        // otherwise.
        EXPECT_EQ(selections.at(0).at(0).toInt(), c.remaining.size());
        counting.clear();
    }
}

TEST_F(ThumbsViewerTest, RemovalNestedInEventProcessingRemovesTheRightRows)
{
    struct Case
    {
        const char *name;
        int nestedRow; // removed by a second removal while the first processes events
        QStringList calls;
    };
    // In the first case removing r00 moves r05 and r02 up to rows 4 and 1, and they must still be
    // the ones removed. In the second r05 is already gone when its turn comes, and the callback
    // must not be called for it, not even with null.
    const Case cases[] = {
        {"a row above shifts the rest", 0, {"r09", "r05", "r02"}},
        {"a row still to be removed is skipped", 5, {"r09", "r02"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IQThumbsViewer viewer;
        prepare(viewer);
        viewer.addItems(makeItems(12, nullptr));
        viewer.selectionModel()->clearSelection();
        for (int row : {2, 5, 9})
            viewer.selectionModel()->select(viewer.model()->index(row, 0), QItemSelectionModel::Select);

        QStringList calls;
        bool nullSeen = false;
        // Kept as an id and not as a row number, because row numbers shift while rows are being
        // removed.
        const QString nestedId = counting[c.nestedRow]->id();
        viewer.removeSelected([&](std::shared_ptr<IQThumbnailItem> item, int n, bool *) {
            nullSeen = nullSeen || !item;
            calls << (item ? item->text() : QStringLiteral("null"));
            // Posts the nested removal from the first call only. It runs when the outer removal
            // processes events, after r09 has been handled and before r05 is.
            if (n == 0) {
                QTimer::singleShot(0, &viewer, [&] {
                    const int row = viewer.items(false).indexOf(viewer.item(nestedId));
                    // This also drops the outer removal's rows from the selection, yet they still
                    // have to go. The outer run therefore must not read the selection anew to find
                    // its next row.
                    viewer.selectionModel()->select(viewer.model()->index(row, 0),
                                                    QItemSelectionModel::ClearAndSelect);
                    viewer.removeSelected();
                });
            }
            return true;
        });

        EXPECT_FALSE(nullSeen);
        EXPECT_EQ(calls, c.calls);
        QStringList left;
        for (const auto &item : viewer.items(false))
            left << item->text();
        QStringList expected;
        // Both cases lose rows 2, 5 and 9. The first loses row 0 as well, which leaves 8 names; in
        // the second the nested row 5 is already in the set, which leaves 9.
        for (int row = 0; row < 12; ++row) {
            if (row != c.nestedRow && row != 2 && row != 5 && row != 9)
                expected << QStringLiteral("r%1").arg(row, 2, 10, QLatin1Char('0'));
        }
        EXPECT_EQ(left, expected);
        counting.clear();
    }
}

TEST_F(ThumbsViewerTest, SelectedItemsRunFromTheLastSelectedRowBack)
{
    struct Click
    {
        int row;
        Qt::KeyboardModifiers modifiers;
    };
    struct Case
    {
        const char *name;
        std::vector<Click> clicks;
        QStringList expected;
    };
    // The answer goes by row number from high to low and not by the order of the clicks: extending
    // the selection from 7 up to 3 gives the same list as from 3 down to 7.
    const Case cases[] = {
        {"click and ctrl-click", {{1, Qt::NoModifier}, {4, Qt::ControlModifier}}, {"r04", "r01"}},
        {"shift-click downwards",
         {{3, Qt::NoModifier}, {7, Qt::ShiftModifier}},
         {"r07", "r06", "r05", "r04", "r03"}},
        {"shift-click upwards",
         {{7, Qt::NoModifier}, {3, Qt::ShiftModifier}},
         {"r07", "r06", "r05", "r04", "r03"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IQThumbsViewer viewer;
        prepare(viewer);
        viewer.addItems(makeItems(10, nullptr));
        // Simulated clicks only hit rows inside the viewport, and the cases click as far down as
        // row 7.
        setViewportHeight(viewer, 1600);
        for (const Click &click : c.clicks) {
            const QPoint at = viewer.visualRect(viewer.model()->index(click.row, 0)).center();
            QTest::mouseClick(viewer.viewport(), Qt::LeftButton, click.modifiers, at);
        }
        QStringList got;
        for (const auto &item : viewer.selectedItems())
            got << item->text();
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(viewer.selectedCount(), c.expected.size());
        counting.clear();
    }
}

TEST_F(ThumbsViewerTest, DoubleClickTellsTheOnlySelectedRowInModelTerms)
{
    struct Case
    {
        const char *name;
        int shiftTo; // extends the selection from row 1, or -1
        int clicked;
        Qt::KeyboardModifiers modifiers;
        int emittedRow; // or -1 for no signal
    };
    // A shiftTo of 3 means that rows 1 to 3 are selected before the double click. Ctrl on row 5
    // does not clear them, so several rows stay selected and no signal is sent.
    const Case cases[] = {
        {"single selected row", -1, 1, Qt::NoModifier, 1},
        // The first click's release leaves the clicked row alone selected.
        {"inside a multiple selection", 3, 2, Qt::NoModifier, 2},
        {"outside a multiple selection", 3, 5, Qt::NoModifier, 5},
        {"ctrl keeps several rows selected", 3, 5, Qt::ControlModifier, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        IQThumbsViewer viewer;
        prepare(viewer);
        viewer.addItems(makeItems(8, nullptr));
        setViewportHeight(viewer, 1300);
        auto centre = [&](int row) { return viewer.visualRect(viewer.model()->index(row, 0)).center(); };
        QTest::mouseClick(viewer.viewport(), Qt::LeftButton, Qt::NoModifier, centre(1));
        if (c.shiftTo >= 0)
            QTest::mouseClick(viewer.viewport(), Qt::LeftButton, Qt::ShiftModifier, centre(c.shiftTo));

        // The signal is the one of the base class, but the viewer holds it back while more than
        // one row is selected.
        QSignalSpy doubles(&viewer, &QAbstractItemView::doubleClicked);
        QTest::mouseDClick(viewer.viewport(), Qt::LeftButton, c.modifiers, centre(c.clicked));

        if (c.emittedRow < 0) {
            EXPECT_EQ(doubles.size(), 0);
            EXPECT_GT(viewer.selectedCount(), 1);
        } else {
            ASSERT_EQ(doubles.size(), 1);
            const QModelIndex index = doubles.at(0).at(0).value<QModelIndex>();
            EXPECT_EQ(index.row(), c.emittedRow);
            EXPECT_EQ(index.model(), viewer.standardItem(0)->model()) << "an index of the item model";
        }
        // The application keeps the last input's modifiers; leave none behind.
        QTest::mouseClick(viewer.viewport(), Qt::LeftButton, Qt::NoModifier, centre(0));
        counting.clear();
    }
}

TEST_F(ThumbsViewerTest, ContextMenuTellsTheRowUnderThePointer)
{
    IQThumbsViewer viewer;
    prepare(viewer);
    viewer.addItems(makeItems(2, nullptr));
    setViewportHeight(viewer, 600);
    QSignalSpy menus(&viewer, &IQThumbsViewer::contextMenu);

    const QPoint onRow = viewer.visualRect(viewer.model()->index(1, 0)).center();
    // The event is sent to the viewport and carries a position in viewport coordinates, the same
    // system in which visualRect answers.
    QContextMenuEvent onRowEvent(QContextMenuEvent::Mouse, onRow, viewer.viewport()->mapToGlobal(onRow));
    QApplication::sendEvent(viewer.viewport(), &onRowEvent);
    // Five pixels above the viewport's lower edge, below both rows. Blank space gives no signal,
    // so only the one from row 1 is counted.
    const QPoint below(onRow.x(), viewer.viewport()->height() - 5);
    QContextMenuEvent belowEvent(QContextMenuEvent::Mouse, below, viewer.viewport()->mapToGlobal(below));
    QApplication::sendEvent(viewer.viewport(), &belowEvent);

    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus.at(0).at(0).value<QModelIndex>().row(), 1);
}

TEST_F(ThumbsViewerTest, WheelStepsMoveByOneThumbnail)
{
    IQThumbsViewer viewer;
    prepare(viewer);
    viewer.addItems(makeItems(40, nullptr));
    QScrollBar *bar = viewer.verticalScrollBar();
    struct Case
    {
        QPoint angle;
        int change;
    };
    // Only the sign of the vertical angle matters, not its size: -1 and -960 both move from 1000
    // to 1120. Zero is treated like a positive angle, so a purely sideways turn in either
    // direction moves up to 880.
    const Case cases[] = {
        {{0, -120}, 120}, {{0, -1}, 120}, {{0, -960}, 120}, {{0, 120}, -120},
        {{0, 15}, -120},  {{0, 0}, -120}, {{80, 0}, -120},  {{-80, 0}, -120},
    };
    for (const Case &c : cases) {
        // Starting each case from 1000 leaves room for a 120-pixel step both ways; at 0 an upward
        // step would be cut off by the scroll bar's minimum.
        bar->setValue(1000);
        const QPoint at(20, 20);
        QWheelEvent event(at, viewer.viewport()->mapToGlobal(at), QPoint(), c.angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewer.viewport(), &event);
        EXPECT_EQ(bar->value() - 1000, c.change) << c.angle.x() << "," << c.angle.y();
    }
}

TEST_F(ThumbsViewerTest, LookupsOrdersAndReplacement)
{
    IQThumbsViewer viewer;
    prepare(viewer);
    QStringList log;
    const ItemList first = makeItems(3, &log);
    viewer.addItems(first);
    // items(false) lists all rows and items(true) those that pass the filter. Without a filter
    // both give the same items, in the order they were added.
    EXPECT_EQ(viewer.items(false), first);
    EXPECT_EQ(viewer.items(true), first);
    EXPECT_EQ(viewer.item(first[1]->id()), first[1]);
    EXPECT_EQ(viewer.item(QStringLiteral("unknown")), nullptr);
    EXPECT_EQ(viewer.itemAtRow(2), first[2]);
    EXPECT_EQ(viewer.itemAtRow(3), nullptr);
    EXPECT_EQ(viewer.itemAtRow(-1), nullptr);
    EXPECT_EQ(viewer.standardItem(1)->text(), QStringLiteral("r01"));
    EXPECT_EQ(viewer.visibleCount(), 3);

    // Appending one decodes it at once and tells nothing.
    QSignalSpy counts(&viewer, &IQThumbsViewer::countChanged);
    auto extra = std::make_shared<CountingItem>(QStringLiteral("r50"), &log);
    viewer.appendItem(extra);
    EXPECT_EQ(counts.size(), 0);
    EXPECT_EQ(extra->calls, 1);
    EXPECT_TRUE(viewer.standardItem(3)->data(IQThumbsViewer::ThumbLoadedRole).toBool());
    EXPECT_EQ(viewer.standardItem(3)->data(Qt::ToolTipRole).toString(), QStringLiteral("tip:r50"));

    // reset keeps the map; setItems empties it.
    viewer.reset();
    EXPECT_EQ(viewer.count(), 0);
    EXPECT_EQ(viewer.item(first[0]->id()), first[0]);
    const ItemList second = makeItems(2, &log, 20);
    viewer.setItems(second);
    EXPECT_EQ(viewer.items(false), second);
    EXPECT_EQ(viewer.item(first[0]->id()), nullptr);

    // The same item twice, one row removed: the other row hands back nothing rather than
    // an empty pointer.
    viewer.addItems({second[0]});
    // Rows 0 and 2 now carry the same id. Removing row 2 takes that id out of the lookup, so row 0
    // has no item to give, and items and selectedItems must both leave it out of their lists.
    viewer.selectionModel()->select(viewer.model()->index(2, 0), QItemSelectionModel::ClearAndSelect);
    viewer.removeSelected();
    for (const auto &item : viewer.items(false))
        EXPECT_NE(item, nullptr);
    viewer.selectionModel()->select(viewer.model()->index(0, 0), QItemSelectionModel::ClearAndSelect);
    for (const auto &item : viewer.selectedItems())
        EXPECT_NE(item, nullptr);
}

TEST_F(ThumbsViewerTest, RowNavigation)
{
    IQThumbsViewer viewer;
    prepare(viewer);
    viewer.addItems(makeItems(5, nullptr));
    struct Case
    {
        int set;
        bool accepted;
        int current, next, previous;
    };
    // The cases run in order on one viewer. The refused rows 7 and -1 leave the current row at 0
    // from the case before, so next and previous stay 1 and -1. At the last row, 4, next is -1:
    // there is no wrap-around.
    const Case cases[] = {
        {3, true, 3, 4, 2},   {4, true, 4, -1, 3},   {0, true, 0, 1, -1},
        {7, false, 0, 1, -1}, {-1, false, 0, 1, -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(viewer.setCurrentRow(c.set), c.accepted) << c.set;
        EXPECT_EQ(viewer.currentRow(), c.current) << c.set;
        EXPECT_EQ(viewer.nextRow(), c.next) << c.set;
        EXPECT_EQ(viewer.previousRow(), c.previous) << c.set;
    }
    EXPECT_EQ(viewer.lastRow(), 4);
    // A negative row is not taken over as it is; the current row reads 0 afterwards.
    viewer.storeCurrentRow(-5);
    EXPECT_EQ(viewer.currentRow(), 0);
    viewer.storeCurrentRow(2);
    EXPECT_EQ(viewer.currentRow(), 2);
    // The row is random, so the fifty draws check the bounds 0 to 4 and not a particular value.
    for (int i = 0; i < 50; ++i) {
        const int r = viewer.randomRow();
        EXPECT_TRUE(r >= 0 && r < 5) << r;
    }
    viewer.selectRow(3);
    ASSERT_EQ(viewer.selectedItems().size(), 1);
    EXPECT_EQ(viewer.selectedItems().first()->text(), QStringLiteral("r03"));
    EXPECT_EQ(viewer.currentIndex().row(), 3);
    // A click selecting one row makes it current.
    QTest::mouseClick(viewer.viewport(), Qt::LeftButton, Qt::NoModifier,
                      viewer.visualRect(viewer.model()->index(1, 0)).center());
    EXPECT_EQ(viewer.currentRow(), 1);
}

TEST_F(ThumbsViewerTest, FitScale)
{
    struct Case
    {
        QSize size;
        QRect rect;
        double scale, width, height;
    };
    // The scale is the smaller of the two side ratios, at most 1, and 0.001 lower when it shrinks:
    // 400 x 100 in 200 x 200 has min(0.5, 2) = 0.5 and answers 0.499. The width and height handed
    // out use the ratio before that reduction, so they are 200 x 50 and not 199.6 x 49.9. The
    // rectangle's corner plays no part.
    const Case cases[] = {
        {{100, 50}, {0, 0, 200, 200}, 1.0, 100, 50},
        {{200, 200}, {5, 5, 200, 200}, 1.0, 200, 200},
        {{400, 100}, {0, 0, 200, 200}, 0.5 - 0.001, 200, 50},
        {{100, 400}, {0, 0, 200, 200}, 0.5 - 0.001, 50, 200},
        {{300, 300}, {0, 0, 150, 100}, 1.0 / 3 - 0.001, 100, 100},
    };
    for (const Case &c : cases) {
        // Both start at -1, which no case expects, so an out value left unwritten shows up as a
        // failure.
        double w = -1, h = -1;
        EXPECT_DOUBLE_EQ(IQThumbsViewer::fitScale(c.size, c.rect, &w, &h), c.scale);
        EXPECT_DOUBLE_EQ(w, c.width);
        EXPECT_DOUBLE_EQ(h, c.height);
        EXPECT_DOUBLE_EQ(IQThumbsViewer::fitScale(c.size, c.rect), c.scale) << "out values are optional";
    }
}

TEST_F(ThumbsViewerTest, BackgroundStyleSparesTheScrollBar)
{
    IQThumbsViewer viewer;
    // Taken before the style is applied, because the scroll bar is a child of the viewer and could
    // otherwise inherit the new text colour unnoticed.
    const QPalette before = viewer.verticalScrollBar()->palette();
    viewer.applyBackgroundStyle();
    EXPECT_EQ(viewer.styleSheet(),
              QStringLiteral("QListView { background: rgb(34, 34, 34); background-attachment: fixed; }"));
    // The three groups are checked one by one, since text set for the active group alone would
    // change colour when the window loses focus or the list is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(viewer.palette().color(group, QPalette::Text), QColor(Qt::white));
    EXPECT_EQ(viewer.verticalScrollBar()->palette().color(QPalette::Text), before.color(QPalette::Text));
}

TEST_F(ThumbsViewerTest, InvertSelectionAndFilter)
{
    IQThumbsViewer viewer;
    prepare(viewer);
    viewer.addItems(makeItems(4, nullptr));
    // Adding the items has selected the first row; inverting swaps it for the other three.
    ASSERT_EQ(viewer.selectedCount(), 1);
    viewer.invertSelection();
    EXPECT_EQ(viewer.selectedCount(), 3);

    QStringList events;
    QObject::connect(&viewer, &IQThumbsViewer::countChanged,
                     [&](int n) { events << QStringLiteral("count:%1").arg(n); });
    QObject::connect(&viewer, &IQThumbsViewer::selectionCountChanged,
                     [&](int n) { events << QStringLiteral("selection:%1").arg(n); });
    viewer.applyFilter(QStringLiteral("R02"));
    EXPECT_EQ(viewer.visibleCount(), 1);
    EXPECT_EQ(viewer.count(), 4);
    EXPECT_EQ(viewer.items(true).size(), 1);
    EXPECT_EQ(viewer.items(false).size(), 4);
    // r02 is one of the three selected rows and the other two leave the view, hence selection:1.
    // It comes before count:1 here, the reverse of the order when adding items. The signal carries
    // the 1 visible row while count() stays at 4.
    EXPECT_EQ(events, (QStringList{"selection:1", "count:1"}));
    viewer.applyFilter(QString());
    EXPECT_EQ(viewer.visibleCount(), 4);
}

TEST_F(ThumbsViewerTest, ListDeletedWhileItsLoopProcessesEvents)
{
    // Lives on the heap because it is deleted while its own addItems is still running. The
    // QPointer turns null on deletion, which tells the test that this took place.
    QPointer<IQThumbsViewer> viewer = new IQThumbsViewer;
    prepare(*viewer);
    QStringList log;
    const ItemList items = makeItems(20, &log);
    // The deletion runs after row 1, in the event processing of the loop inside addItems. The loop
    // must notice that its viewer is gone and return without touching a member; the log ending at
    // r01 shows that no further row was read.
    counting[1]->onThumbnail = [&] { QTimer::singleShot(0, [&] { delete viewer.data(); }); };
    viewer->addItems(items);
    EXPECT_TRUE(viewer.isNull());
    EXPECT_EQ(log, (QStringList{"r00", "r01"}));
}

// A list's loop processes events; a modal dialog opened there shows a second list, which
// must load while the first loop waits, and nothing may spin meanwhile.
TEST_F(ThumbsViewerTest, SecondListLoadsWhileTheFirstLoopIsSuspended)
{
    IQThumbsViewer browser;
    QStringList browserLog;
    const Geometry g = loadedList(browser, 60, &browserLog);
    IQThumbsViewer dialogList;
    prepare(dialogList);
    QStringList dialogLog;
    // Numbered from 60 on, so these items follow the browser's 60 in counting and their names stay
    // distinct.
    const ItemList dialogItems = makeItems(30, &dialogLog, 60);

    // The starting values fail the checks at the end, in case the hook does not run at all.
    bool dialogLoaded = false;
    double dialogCpu = 1.0;
    int browserDecodedMeanwhile = -1;
    counting[32]->onThumbnail = [&] {
        // Plays the part of the modal dialog. It runs in the event processing of the browser's
        // loop, which cannot go on to row 33 until this function returns.
        QTimer::singleShot(0, [&] {
            const int browserBefore = browserLog.size();
            // Posted and not called, so that the dialog list is filled from within the event
            // processing of waitFor.
            QTimer::singleShot(0, &dialogList, [&] { dialogList.addItems(dialogItems); });
            dialogLoaded = testutil::waitFor(
                [&] {
                    // The dialog list is done when it has a range and its log holds one entry for
                    // each row in it: a range of 0 to 28 needs 29 entries.
                    return dialogList.rangeLast() >= 0 &&
                           dialogLog.size() == dialogList.rangeLast() - dialogList.rangeFirst() + 1;
                },
                5000);
            // Measured while the browser's load is still unfinished, since a suspended loop that
            // kept posting itself reminders would show up here as processor time.
            dialogCpu = cpuShareWhileIdle(300);
            browserDecodedMeanwhile = browserLog.size() - browserBefore;
        });
    };
    browser.verticalScrollBar()->setValue(g.scrollFor(10));

    EXPECT_TRUE(dialogLoaded);
    EXPECT_EQ(browserDecodedMeanwhile, 0);
    EXPECT_LT(dialogCpu, 0.5) << "an idle event loop does not spin";
    // Once the function returns, the browser goes on from row 33 to the end of its range, 17 + 21
    // = 38, without needing another scroll.
    EXPECT_EQ(rowsOf(browserLog), sequence(29, browser.rangeLast())) << "the first list finishes too";
    EXPECT_EQ(browser.rangeLast(), 38);
}

TEST_F(ThumbsViewerTest, RequestWhileTheOwnLoopIsSuspendedWaitsWithoutSpinning)
{
    IQThumbsViewer viewer;
    QStringList log;
    const Geometry g = loadedList(viewer, 60, &log);
    QScrollBar *bar = viewer.verticalScrollBar();
    double cpu = 1.0;
    int decodedMeanwhile = -1;
    counting[32]->onThumbnail = [&] {
        QTimer::singleShot(0, [&] {
            const int before = log.size();
            // This scroll comes from inside the viewer's own loop. Its rows must not be read
            // there, so the request has to be kept until the loop gets control back.
            bar->setValue(g.scrollFor(40));
            // Holds the loop suspended for 300 ms while events are processed. A kept request that
            // retried again and again would use up processor time here.
            cpu = cpuShareWhileIdle(300);
            decodedMeanwhile = log.size() - before;
        });
    };
    bar->setValue(g.scrollFor(10));
    // The wait allows for the kept request being served only after the outer setValue has
    // returned.
    ASSERT_TRUE(testutil::waitFor([&] { return counting[59]->calls > 0; }, 5000));

    EXPECT_LT(cpu, 0.5);
    EXPECT_EQ(decodedMeanwhile, 0) << "the suspended loop's rows are not read meanwhile";
    // Row 32 was the last one read before the scroll. The resumed loop drops rows 33 to 38 and the
    // new range follows, the same result as for a scroll that does not hold the loop up.
    std::vector<int> expected = sequence(29, 32);
    for (int r : sequence(40, 59))
        expected.push_back(r);
    EXPECT_EQ(rowsOf(log), expected);
}

} // namespace
