// The before/after pair: forwarding to both panes, scale and scroll synchronisation
// while the sizes match, and what a hidden pair or a hidden before pane reports.
#include "baimageviewerwidget.h"
#include "testutil.h"
#include "viewertesthelpers.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTimeLine>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace viewertest;

namespace {

// 1 + 1 + 1 pixels of margins and spacing leave two panes of 600 x 800.
const QSize kSize(1203, 802);
// Lies inside a 600 x 800 pane, and serves for both the hover and the wheel event, so the wheel
// turns where the pointer already is.
const QPoint kHover(200, 150);

QPoint scrollOf(const GraphicsImageViewer *v)
{
    return {v->horizontalScrollBar()->value(), v->verticalScrollBar()->value()};
}

// A shown window holding one pair, with pointers to its two panes. The window owns the pair
// through the layout, so the pointers are valid only as long as the host lives.
struct PairHost
{
    explicit PairHost(bool beforeShown = true)
    {
        window.resize(kSize);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        pair = new BAImageViewerWidget;
        layout->addWidget(pair);
        // Set before the window is shown, so the first layout already has the wanted number of
        // panes.
        pair->setBeforeVisible(beforeShown);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, testutil::waitBound(5000)));
        after = pair->afterViewer();
        // The pair is asked only for its after pane; the before pane is the other viewer among its
        // children. findChildren also returns hidden widgets, so this works when the before pane
        // is not shown.
        for (auto *v : pair->findChildren<GraphicsImageViewer *>())
            if (v != after)
                before = v;
        settle();
    }

    // Lets the layout give the panes their sizes.
    void settle() { QTest::qWait(20); }

    // Sizes are given as before, then after. Equal sizes put the panes in step, different ones
    // leave them independent, which is how the tests choose between the two behaviours.
    bool load(QSize beforeSize, QSize afterSize)
    {
        const bool ok = pair->setImages(picture(beforeSize.width(), beforeSize.height()),
                                        picture(afterSize.width(), afterSize.height()));
        settle();
        return ok;
    }

    QWidget window;
    BAImageViewerWidget *pair = nullptr;
    GraphicsImageViewer *after = nullptr;
    GraphicsImageViewer *before = nullptr;
};

// Tells an animated scroll from a finished one by looking for a running QTimeLine among the
// viewer's children, so it has to be asked before the event loop lets the animation end.
bool scrolling(const GraphicsImageViewer *v)
{
    for (QTimeLine *timeLine : v->findChildren<QTimeLine *>())
        if (timeLine->state() == QTimeLine::Running)
            return true;
    return false;
}

} // namespace

TEST(BAImageViewerWidget, LaysOutTwoEqualPanesWithTheBeforePaneHiddenAtFirst)
{
    PairHost h(false);
    EXPECT_FALSE(h.pair->isBeforeVisible());
    EXPECT_FALSE(h.before->isVisible());
    EXPECT_TRUE(h.after->isVisible());
    // With one pane hidden only the two outer margins remain: 1203 - 2 = 1201 pixels.
    EXPECT_EQ(h.after->width(), kSize.width() - 2);

    h.pair->setBeforeVisible(true);
    h.settle();
    EXPECT_TRUE(h.pair->isBeforeVisible());
    EXPECT_EQ(h.before->size(), QSize(600, 800));
    EXPECT_EQ(h.after->size(), QSize(600, 800));
    // Before stands to the left of after.
    EXPECT_LT(h.before->x(), h.after->x());
}

TEST(BAImageViewerWidget, CommandsReachBothPanesAfterFirst)
{
    PairHost h;
    // Different sizes, so that nothing reaches a pane through the synchronisation.
    ASSERT_TRUE(h.load(QSize(5000, 3000), QSize(6000, 4000)));
    // Collects the panes in the order in which they announce a new scale, as the final scales
    // alone would not show which was served first.
    std::vector<const GraphicsImageViewer *> order;
    for (GraphicsImageViewer *v : {h.after, h.before})
        QObject::connect(v, &GraphicsImageViewer::scaleChanged, &h.window,
                         [&order, v] { order.push_back(v); });

    emit h.pair->fitOriginal();
    EXPECT_EQ(h.after->fitMode(), FitOriginal);
    EXPECT_EQ(h.before->fitMode(), FitOriginal);
    // Exactly two entries: one announcement from each pane and no echo of either.
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], h.after);

    emit h.pair->zoom(2.0);
    EXPECT_EQ(h.after->currentScale(), 2.0);
    EXPECT_EQ(h.before->currentScale(), 2.0);
    emit h.pair->fitWidth();
    EXPECT_EQ(h.after->fitMode(), FitWidth);
    EXPECT_EQ(h.before->fitMode(), FitWidth);
    emit h.pair->fitWindow();
    EXPECT_EQ(h.after->fitMode(), FitWindow);
    EXPECT_EQ(h.before->fitMode(), FitWindow);
    EXPECT_EQ(h.pair->fitMode(), FitWindow);

    // Back to original size first: a picture fitted to the window leaves nothing to scroll, while
    // 6000 x 4000 in a 600 x 800 pane has a long way to go.
    emit h.pair->fitOriginal();
    emit h.pair->scrollDown();
    // Checked straight after the command, with no event processing in between, while both
    // animations are still running.
    EXPECT_TRUE(scrolling(h.after));
    EXPECT_TRUE(scrolling(h.before));

    emit h.pair->toggleLockZoom();
    EXPECT_TRUE(h.after->lockZoomEnabled());
    EXPECT_TRUE(h.before->lockZoomEnabled());
    emit h.pair->toggleLockView();
    EXPECT_TRUE(h.after->lockViewEnabled());
    EXPECT_TRUE(h.before->lockViewEnabled());

    emit h.pair->setFilterNearest();
    EXPECT_EQ(h.after->scalingFilter(), FilterNearest);
    EXPECT_EQ(h.before->scalingFilter(), FilterNearest);
    emit h.pair->setFilterBilinear();
    EXPECT_EQ(h.before->scalingFilter(), FilterBilinear);

    // The other direction: signals of the panes come out of the pair. One from each pane makes
    // two, so neither is filtered.
    QSignalSpy out(h.pair, &BAImageViewerWidget::draggedOut);
    emit h.after->draggedOut();
    emit h.before->draggedOut();
    EXPECT_EQ(out.count(), 2);

    QSignalSpy requests(h.pair, &BAImageViewerWidget::scalingRequested);
    // Called on the before pane itself, so the request has to travel up from the pane and not down
    // from a command.
    h.before->zoom(0.5f);
    EXPECT_EQ(requests.count(), 1);

    // setFitMode acts through the pair's own command signals: FitFree has no fitWindow command to
    // send, while FitWindow sends it once.
    QSignalSpy fits(h.pair, &BAImageViewerWidget::fitWindow);
    h.pair->setFitMode(FitFree);
    EXPECT_EQ(fits.count(), 0);
    h.pair->setFitMode(FitWindow);
    EXPECT_EQ(fits.count(), 1);
}

TEST(BAImageViewerWidget, EqualSizesZoomAndScrollInStepWithOneSignalPerAction)
{
    PairHost h;
    ASSERT_TRUE(h.load(QSize(6000, 4000), QSize(6000, 4000)));
    // Both panes change scale in a synchronised zoom, so a pair that passed on both signals would
    // count 2 where 1 is expected.
    QSignalSpy scales(h.pair, &BAImageViewerWidget::scaleChanged);

    // A wheel turn over the after pane.
    hover(h.after->viewport(), kHover);
    sendWheel(h.after->viewport(), kHover, QPoint(0, 120));
    EXPECT_EQ(scales.count(), 1);
    EXPECT_EQ(h.before->currentScale(), h.after->currentScale());
    EXPECT_EQ(scrollOf(h.before), scrollOf(h.after));

    // A zoom drag on the before pane.
    scales.clear();
    QWidget *port = h.before->viewport();
    // The right button zooms: 20 pixels upward with it held change the scale, where the left
    // button further down pans.
    press(port, QPoint(300, 400), Qt::RightButton);
    move(port, QPoint(300, 380), Qt::RightButton);
    release(port, QPoint(300, 380), Qt::RightButton);
    EXPECT_EQ(scales.count(), 1);
    // The value announced must be that of the pane being dragged, even though this is the before
    // pane.
    EXPECT_EQ(scales.last().at(0).toDouble(), h.before->currentScale());
    EXPECT_EQ(h.after->currentScale(), h.before->currentScale());
    EXPECT_EQ(scrollOf(h.after), scrollOf(h.before));

    // Panning either pane moves the other.
    h.after->setFitOriginal();
    // The second round starts where the first left both panes, so start is read anew for each
    // pane.
    for (GraphicsImageViewer *dragged : {h.after, h.before}) {
        QWidget *p = dragged->viewport();
        const QPoint start = scrollOf(dragged);
        press(p, QPoint(300, 400), Qt::LeftButton);
        move(p, QPoint(250, 330), Qt::LeftButton);
        release(p, QPoint(250, 330), Qt::LeftButton);
        // The picture follows the pointer, so the scroll values move the other way: 300 to 250 and
        // 400 to 330 add 50 and 70.
        EXPECT_EQ(scrollOf(dragged), start + QPoint(50, 70));
        EXPECT_EQ(scrollOf(h.before), scrollOf(h.after));
    }

    // The slider's absolute zoom: one announcement, both panes at the value.
    scales.clear();
    h.pair->slotZoom(0.5);
    EXPECT_EQ(scales.count(), 1);
    // 0.5 is exact in float as well as in double, so no cast is needed for the comparison.
    EXPECT_EQ(h.before->currentScale(), 0.5);
    EXPECT_EQ(h.pair->currentScale(), 0.5);
}

TEST(BAImageViewerWidget, RelativeZoomCommandsMoveOneStep)
{
    // Three situations: in step with both panes shown, in step with the before pane hidden, and
    // independent panes of different sizes. The scales must come out the same in all three.
    struct Case
    {
        QSize beforeSize;
        bool beforeShown;
    } cases[] = {{{6000, 4000}, true}, {{6000, 4000}, false}, {{5000, 3000}, true}};
    for (const Case &c : cases) {
        PairHost h(c.beforeShown);
        ASSERT_TRUE(h.load(c.beforeSize, QSize(6000, 4000)));
        emit h.pair->fitOriginal();
        QSignalSpy scales(h.pair, &BAImageViewerWidget::scaleChanged);
        h.pair->slotZoomIn();
        // One step from 1.0 is 1.2. If a pane in step took both the command and its neighbour's
        // change as steps, it would reach 1.44.
        EXPECT_FLOAT_EQ(float(h.after->currentScale()), 1.2f) << c.beforeSize.width() << c.beforeShown;
        EXPECT_FLOAT_EQ(float(h.before->currentScale()), 1.2f) << c.beforeSize.width() << c.beforeShown;
        // Equal sizes: one announcement. Different sizes: each visible pane announces its own.
        const bool same = c.beforeSize == QSize(6000, 4000);
        // Two announcements are due only for different sizes with the before pane shown; a hidden
        // before pane is not reported.
        EXPECT_EQ(scales.count(), same || !c.beforeShown ? 1 : 2);
        h.pair->slotZoomOut();
        // Zooming out multiplies by 0.8 and does not undo the step in: 1.2 x 0.8 = 0.96.
        EXPECT_FLOAT_EQ(float(h.after->currentScale()), 0.96f);
        EXPECT_FLOAT_EQ(float(h.before->currentScale()), 0.96f);
        emit h.pair->zoomInCursor();
        emit h.pair->zoomOutCursor();
        // The two cursor steps multiply by 1.2 and 0.8 again, giving 0.96 x 0.96 = 0.9216; the
        // tolerance covers float rounding.
        EXPECT_NEAR(h.after->currentScale(), 0.96 * 0.96, 1e-5);
        EXPECT_EQ(h.before->currentScale(), h.after->currentScale());
    }
}

TEST(BAImageViewerWidget, DifferentSizesStayIndependent)
{
    PairHost h;
    ASSERT_TRUE(h.load(QSize(5000, 3000), QSize(6000, 4000)));
    // Taken after loading, as the reference that the before pane must still match once the after
    // pane has been zoomed and scrolled.
    const double beforeScale = h.before->currentScale();
    const QPoint beforeScroll = scrollOf(h.before);
    QSignalSpy scales(h.pair, &BAImageViewerWidget::scaleChanged);

    hover(h.after->viewport(), kHover);
    sendWheel(h.after->viewport(), kHover, QPoint(0, 120));
    EXPECT_EQ(scales.count(), 1);
    EXPECT_EQ(h.before->currentScale(), beforeScale);
    h.after->scrollByPixels(40, 40);
    EXPECT_EQ(scrollOf(h.before), beforeScroll);

    // Replacing the after image with one of the before size brings them in step.
    h.pair->setAfterImage(picture(5000, 3000), true);
    h.pair->slotZoom(0.7);
    // The scale passes through float, and 0.7 has no exact float value, so the expected number is
    // rounded the same way before the exact comparison.
    EXPECT_EQ(h.before->currentScale(), double(0.7f));
}

TEST(BAImageViewerWidget, AHiddenPairIsSilentAndAnnouncesTheNewImageWhenShownAgain)
{
    PairHost h;
    ASSERT_TRUE(h.load(QSize(6000, 4000), QSize(6000, 4000)));
    // Gives both panes a known scale, so that the 0.5 found in the before pane later proves that
    // it did not follow.
    h.pair->slotZoom(0.5);
    QSignalSpy scales(h.pair, &BAImageViewerWidget::scaleChanged);
    QSignalSpy ranges(h.pair, &BAImageViewerWidget::scaleRangeChanged);

    h.pair->hide();
    // Goes to the pane directly. While the pair is hidden this neither reaches the other pane nor
    // is announced.
    h.after->zoom(0.8f);
    EXPECT_EQ(h.before->currentScale(), 0.5); // not synchronised
    // Another image, of another size, while hidden.
    ASSERT_TRUE(h.load(QSize(500, 300), QSize(500, 300)));
    EXPECT_EQ(scales.count(), 0);
    EXPECT_EQ(ranges.count(), 0);

    h.pair->show();
    h.settle();
    // Layout on showing may cause more than one announcement, so only a minimum is required and
    // the last values are compared with the pair's state.
    ASSERT_GE(ranges.count(), 1);
    ASSERT_GE(scales.count(), 1);
    EXPECT_EQ(ranges.last().at(0).toDouble(), h.pair->minScale());
    EXPECT_EQ(ranges.last().at(1).toDouble(), h.pair->maxScale());
    EXPECT_EQ(scales.last().at(0).toDouble(), h.pair->currentScale());
    // 500 x 300 is smaller than a 600 x 800 pane in both directions.
    EXPECT_EQ(h.pair->currentScale(), 1.0); // fits in a pane, never enlarged

    // Shown again with nothing new: no announcement.
    h.pair->hide();
    scales.clear();
    ranges.clear();
    h.pair->show();
    h.settle();
    EXPECT_EQ(scales.count(), 0);
}

TEST(BAImageViewerWidget, AHiddenBeforePaneIsSynchronisedButNotReported)
{
    PairHost h(false);
    ASSERT_TRUE(h.load(QSize(6000, 4000), QSize(6000, 4000)));
    QSignalSpy scales(h.pair, &BAImageViewerWidget::scaleChanged);
    // The hidden pane drives the visible one, but the pair stays silent; below, the same change
    // made from the after pane is announced once.
    h.before->zoom(0.6f);
    EXPECT_EQ(h.after->currentScale(), double(0.6f));
    EXPECT_EQ(scales.count(), 0);
    h.after->zoom(0.7f);
    EXPECT_EQ(h.before->currentScale(), double(0.7f));
    EXPECT_EQ(scales.count(), 1);
}

TEST(BAImageViewerWidget, ShowingTheBeforePaneAlignsItsScrollAtOnce)
{
    // The before pane is hidden from the start and the pair itself is hidden later; the two are
    // separate states, and only the second stops synchronisation.
    PairHost h(false);
    ASSERT_TRUE(h.load(QSize(6000, 4000), QSize(6000, 4000)));
    emit h.pair->fitOriginal();
    // Scrolled while the pair was hidden, so the before pane did not follow.
    h.pair->hide();
    h.after->scrollByPixels(-700, 350);
    h.pair->show();
    h.settle();
    // Makes sure the panes really differ, since otherwise the comparisons after setBeforeVisible
    // would hold without any alignment.
    ASSERT_NE(scrollOf(h.before), scrollOf(h.after));
    h.pair->setBeforeVisible(true);
    // Compared before the layout has run, then again after settle, because the after pane shrinks
    // from 1201 to 600 pixels in between and that could move its scroll position.
    EXPECT_EQ(scrollOf(h.before), scrollOf(h.after));
    h.settle();
    EXPECT_EQ(scrollOf(h.before), scrollOf(h.after));
    EXPECT_EQ(h.before->imageArea(), h.after->imageArea());
}

TEST(BAImageViewerWidget, SetImagesRefusesANullPictureAndCloseImageClearsBoth)
{
    PairHost h;
    ASSERT_TRUE(h.load(QSize(300, 200), QSize(300, 200)));
    // Either argument may be the bad one, and a pixmap object without pixels counts as null too.
    // The sizes below show that a refusal leaves both old pictures in place, including the one
    // whose replacement was valid.
    EXPECT_FALSE(h.pair->setImages(picture(10, 10), nullptr));
    EXPECT_FALSE(h.pair->setImages(nullptr, picture(10, 10)));
    EXPECT_FALSE(h.pair->setImages(picture(10, 10), std::make_unique<QPixmap>()));
    EXPECT_EQ(h.pair->afterImage().size(), QSize(300, 200));
    EXPECT_EQ(h.pair->beforeImage().size(), QSize(300, 200));

    // The before picture is shown as a copy of its own.
    auto source = filled(40, 30, Qt::red);
    // Read before the move, after which source no longer holds the pixmap.
    const qint64 key = source->cacheKey();
    ASSERT_TRUE(h.pair->setImages(std::move(source), filled(40, 30, Qt::green)));
    EXPECT_NE(h.before->pixmap().cacheKey(), key);
    EXPECT_EQ(h.pair->beforeImage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(h.pair->afterImage().pixelColor(0, 0), QColor(Qt::green));

    h.pair->closeImage();
    EXPECT_TRUE(h.pair->afterImage().isNull());
    EXPECT_TRUE(h.pair->beforeImage().isNull());
    // The pane itself must be empty as well, not just the images that the pair returns.
    EXPECT_FALSE(h.before->hasImage());
}

TEST(BAImageViewerWidget, SetSameImageShowsOnePictureInStepAndRefusesNull)
{
    PairHost h;
    ASSERT_TRUE(h.load(QSize(300, 200), QSize(300, 200)));
    // Refused like the null pictures of setImages, with the loaded picture kept.
    EXPECT_FALSE(h.pair->setSameImage(nullptr));
    EXPECT_FALSE(h.pair->setSameImage(std::make_unique<QPixmap>()));
    EXPECT_EQ(h.pair->afterImage().size(), QSize(300, 200));

    auto picture = filled(6000, 4000, Qt::red);
    // Giving a pixmap its device pixel ratio changes its cache key but keeps its pixels
    // where they are, unless the pixmap is shared: then they are copied.
    const uchar *pixels = picture->toImage().constBits();
    // The pair must take the pixmap over while nothing else shares it. Equal addresses below prove
    // that neither setting the device pixel ratio nor giving it to two panes copied the pixels.
    ASSERT_TRUE(h.pair->setSameImage(std::move(picture)));
    h.settle();
    // Held once at any ratio: both viewers' pixmaps are the one picture, at the ratio.
    EXPECT_EQ(h.before->pixmap().cacheKey(), h.after->pixmap().cacheKey());
    EXPECT_EQ(h.before->pixmap().toImage().constBits(), pixels);
    EXPECT_EQ(h.after->pixmap().toImage().constBits(), pixels);
    EXPECT_EQ(h.before->pixmap().devicePixelRatio(), pixelRatio(h.before));
    EXPECT_EQ(h.after->pixmap().devicePixelRatio(), pixelRatio(h.after));
    EXPECT_EQ(h.pair->beforeImage().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(h.before->currentScale(), h.after->currentScale());
    // The same size: a zoom of the result pane reaches the other.
    h.pair->slotZoom(0.7);
    EXPECT_EQ(h.before->currentScale(), double(0.7f));
    // A new result leaves the before pane's picture alone.
    h.pair->setAfterImage(filled(6000, 4000, Qt::blue), false);
    // Both panes held the same picture until now; red before and blue after shows that the
    // replacement did not write through to the shared one.
    EXPECT_EQ(h.pair->beforeImage().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(h.pair->afterImage().pixelColor(5, 5), QColor(Qt::blue));
}

TEST(BAImageViewerWidget, SetAfterImageWithoutResetKeepsTheView)
{
    PairHost h;
    ASSERT_TRUE(h.load(QSize(6000, 4000), QSize(6000, 4000)));
    h.pair->slotZoom(0.8);
    h.after->scrollByPixels(100, -60);
    // Read back instead of computed, since the position after the zoom depends on the view and the
    // scroll may be limited by its range.
    const QPoint scroll = scrollOf(h.after);
    // The false asks for no reset, so scale and scroll must outlive the new picture.
    h.pair->setAfterImage(filled(6000, 4000, Qt::blue), false);
    EXPECT_EQ(scrollOf(h.after), scroll);
    EXPECT_EQ(h.after->currentScale(), double(0.8f));
    EXPECT_EQ(h.pair->afterImage().pixelColor(5, 5), QColor(Qt::blue));
    // Still the same size: still in step.
    h.pair->slotZoom(0.6);
    EXPECT_EQ(h.before->currentScale(), double(0.6f));
}

TEST(BAImageViewerWidget, TakesOwnershipOfTheViewersItIsGiven)
{
    auto *before = new GraphicsImageViewer;
    auto *after = new GraphicsImageViewer;
    // QPointer turns null when its object is destroyed, so the viewers' end can be checked without
    // touching freed memory.
    QPointer<GraphicsImageViewer> watchBefore(before), watchAfter(after);
    {
        // The inner scope ends the pair's life before the checks below. The viewers are created
        // without a parent, and the pair becomes their parent and so deletes them.
        BAImageViewerWidget pair(before, after);
        EXPECT_EQ(pair.afterViewer(), after);
        EXPECT_EQ(before->parentWidget(), &pair);
        EXPECT_EQ(after->parentWidget(), &pair);
    }
    EXPECT_TRUE(watchBefore.isNull());
    EXPECT_TRUE(watchAfter.isNull());
}
