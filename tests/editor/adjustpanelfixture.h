#pragma once

// Shared pieces of the Adjust panel tests: an image source that logs every run it is asked
// for with the records the controller holds at that moment, the editor page with its dock
// and the real Adjust panel, and slider drags with real mouse events.
#include "editorpagefixture.h"
#include "iqadjustingframe.h"
#include "iqcvenginecontroller.h"
#include "pixmapbutton.h"
#include "qcontinuesslider.h"
#include "qhistogramwidget.h"
#include "qsliderwidget.h"
#include "qtoolboxwidget.h"
#include "sliderhandle.h"
#include "testutil.h"

#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionSlider>

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace editortest {

// The records of an Adjust controller when a run was asked for.
struct RunCall
{
    std::shared_ptr<IQBaseEngineController> controller;
    IQAdjustParams adjust;
    IQDenoiseParams denoise;
    IQDehazeParams dehaze;
};

inline bool sameRecords(const RunCall &a, const RunCall &b)
{
    return a.adjust == b.adjust && a.denoise == b.denoise && a.dehaze.highlight == b.dehaze.highlight &&
           a.dehaze.shadow == b.dehaze.shadow && a.dehaze.hazeRadius == b.dehaze.hazeRadius;
}

// Logs each run call (GUI thread), then queues it as usual.
class CountingSource : public IQEngineDataSource
{
public:
    void run(std::shared_ptr<IQBaseEngineController> controller) override
    {
        RunCall call;
        call.controller = controller;
        if (const auto adjust = std::dynamic_pointer_cast<IQCVEngineController>(controller)) {
            call.adjust = adjust->adjustParams();
            call.denoise = adjust->denoiseParams();
            call.dehaze = adjust->dehazeParams();
        }
        calls.push_back(call);
        IQEngineDataSource::run(std::move(controller));
    }

    // How many receivers a signal of this object has, e.g. SIGNAL(dataRestored()).
    int receiverCount(const char *signal) const { return receivers(signal); }

    std::vector<RunCall> calls;
};

// Where a press or move at x lands on a horizontal slider whose handle was grabbed
// clickOffset pixels right of its left edge, as QSlider computes it.
inline int sliderValueAt(QSlider *slider, int x, int clickOffset)
{
    const QStyleOptionSlider option = testutil::sliderStyleOption(slider);
    const QRect groove =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, slider);
    const QRect handle =
        slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    const int sliderMin = groove.x();
    const int sliderMax = groove.right() - handle.width() + 1;
    return QStyle::sliderValueFromPosition(slider->minimum(), slider->maximum(), x - clickOffset - sliderMin,
                                           sliderMax - sliderMin, option.upsideDown);
}

using testutil::sliderHandle;

// A drag of a slider's handle with real mouse events: press on the handle, one move for
// each target (to the pixel whose value is nearest to it), release where the last move
// ended. Returns the values reached; a target of 0 must be reached exactly.
inline std::vector<int> dragSlider(QSlider *slider, const std::vector<int> &targets)
{
    std::vector<int> reached;
    const QRect handle = sliderHandle(slider);
    QPoint pos(handle.center().x(), slider->height() / 2);
    const int clickOffset = pos.x() - handle.left();
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, pos);
    EXPECT_TRUE(slider->isSliderDown()) << "the press missed the handle";
    for (const int target : targets) {
        int best = pos.x();
        for (int x = 0; x < slider->width(); ++x) {
            if (std::abs(sliderValueAt(slider, x, clickOffset) - target) <
                std::abs(sliderValueAt(slider, best, clickOffset) - target))
                best = x;
        }
        pos.setX(best);
        QTest::mouseMove(slider, pos);
        reached.push_back(slider->sliderPosition());
        if (target == 0) {
            EXPECT_EQ(reached.back(), 0) << "0 cannot be reached on this slider";
        }
    }
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, pos);
    return reached;
}

// The editor page and the dock in a shown window with the image opened; Adjust is the
// real panel and current. Tools in `recorded` get recording panels.
struct AdjustRig
{
    explicit AdjustRig(std::shared_ptr<CountingSource> opened, QList<int> recorded = {IQToolFilters},
                       QSize size = QSize(1100, 760))
        : source(std::move(opened))
    {
        auto *layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        page = new IQEditingFrame();
        dock = new IQToolsFrame(recordingFactory(&log, recorded));
        layout->addWidget(page, 1);
        layout->addWidget(dock);
        page->setToolsFrame(dock);
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window, testutil::waitBound(5000)));
        QObject::connect(source.get(), &IQEngineDataSource::runFinished, &context,
                         [this](QImage image, int) { results.push_back(image); });
        page->setDataSource(source);
        panel = qobject_cast<IQAdjustingFrame *>(dock->frame(IQToolAdjust));
        EXPECT_NE(panel, nullptr);
        EXPECT_EQ(dock->currentFrame(), int(IQToolAdjust));
    }

    ~AdjustRig()
    {
        source->waitForDone();
        page->closeImage();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void choose(int tool) const { dock->toolButton(tool)->click(); }

    QSliderWidget *row(const char *key) const
    {
        for (QSliderWidget *widget : panel->findChildren<QSliderWidget *>()) {
            if (widget->propertyName == QLatin1String(key))
                return widget;
        }
        ADD_FAILURE() << "no row " << key;
        return nullptr;
    }
    QContinuesSlider *slider(const char *key) const
    {
        return row(key)->findChild<QContinuesSlider *>(QStringLiteral("valueSlider"));
    }
    QSpinBox *spin(const char *key) const
    {
        return row(key)->findChild<QSpinBox *>(QStringLiteral("valueSpinBox"));
    }
    QToolBoxWidget *group(const char *action) const
    {
        for (QToolBoxWidget *box : panel->findChildren<QToolBoxWidget *>()) {
            if (box->actionName == QLatin1String(action))
                return box;
        }
        ADD_FAILURE() << "no group " << action;
        return nullptr;
    }
    PixmapButton *restoreButton(const char *action) const
    {
        return group(action)->findChild<PixmapButton *>(QStringLiteral("actionButn"));
    }
    QHistogramWidget *histogram() const
    {
        return panel->findChild<QHistogramWidget *>(QStringLiteral("histWidget"));
    }

    // A finished value entry in the row's spin box: one propertyValueChanged.
    void enter(const char *key, int value) const { spin(key)->setValue(value); }

    // Lets every asked run end and delivers the results.
    void settle()
    {
        source->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    size_t runs() const { return source->calls.size(); }
    const RunCall &lastRun() const { return source->calls.back(); }

    QStringList log;
    std::shared_ptr<CountingSource> source;
    QObject context;
    std::vector<QImage> results;
    QWidget window;
    IQEditingFrame *page = nullptr;
    IQToolsFrame *dock = nullptr;
    IQAdjustingFrame *panel = nullptr;
};

} // namespace editortest
