#pragma once

// Shared pieces of the Face Clean panel tests: an image source that logs every run it
// is asked for with the record and faces the controller holds at that moment, pictures
// with faces for the stand-in detector, and the editor page with its dock and the real
// Face Clean panel current.
#include "adjustpanelfixture.h"
#include "iqfaceenginecontroller.h"
#include "iqfaceframe.h"
#include "qonoffwidget.h"
#include "testutil.h"

#include <QCheckBox>
#include <QLabel>

namespace editortest {

// The record and face count of a Face controller when a run was asked for.
struct FaceRunCall
{
    std::shared_ptr<IQBaseEngineController> controller;
    IQFaceParams params;
    size_t faces = 0;
};

// Logs each run call (GUI thread), then queues it as usual.
class FaceCountingSource : public IQEngineDataSource
{
public:
    void run(std::shared_ptr<IQBaseEngineController> controller) override
    {
        FaceRunCall call;
        call.controller = controller;
        if (const auto face = std::dynamic_pointer_cast<IQFaceEngineController>(controller)) {
            call.params = face->faceParams();
            call.faces = face->faces().size();
        }
        calls.push_back(call);
        IQEngineDataSource::run(std::move(controller));
    }

    // How many receivers a signal of this object has, e.g. SIGNAL(dataRestored()).
    int receiverCount(const char *signal) const { return receivers(signal); }

    std::vector<FaceRunCall> calls;
};

// The nine fields the panel writes, compared in one go.
struct FaceFields
{
    bool blemish;
    int eyeBagLevel, eyeBagEnable;
    int softenLevel, softenEnable;
    int whitenLevel, whitenEnable;
    int shineLevel, shineEnable;
    int shineLevel2;

    static FaceFields of(const IQFaceParams &p)
    {
        return {p.blemish,         p.eyeBagLevel, p.eyeBagEnable, p.softenLevel, p.softenEnable,
                p.whitenLevel,     p.whitenEnable, p.shineLevel,  p.shineEnable, p.shineLevel2};
    }
    bool operator==(const FaceFields &o) const
    {
        return blemish == o.blemish && eyeBagLevel == o.eyeBagLevel && eyeBagEnable == o.eyeBagEnable &&
               softenLevel == o.softenLevel && softenEnable == o.softenEnable &&
               whitenLevel == o.whitenLevel && whitenEnable == o.whitenEnable &&
               shineLevel == o.shineLevel && shineEnable == o.shineEnable && shineLevel2 == o.shineLevel2;
    }
};

inline std::ostream &operator<<(std::ostream &os, const FaceFields &f)
{
    return os << "blemish " << f.blemish << ", eye bags " << f.eyeBagLevel << "/" << f.eyeBagEnable
              << ", soften " << f.softenLevel << "/" << f.softenEnable << ", whiten " << f.whitenLevel << "/"
              << f.whitenEnable << ", shine " << f.shineLevel << "/" << f.shineEnable << " (" << f.shineLevel2
              << ")";
}

// The editor page and the dock in a shown window with the image opened and Face Clean
// chosen. Tools in `recorded` get recording panels.
struct FaceRig
{
    explicit FaceRig(std::shared_ptr<FaceCountingSource> opened, QList<int> recorded = {IQToolFilters},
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
        choose(IQToolFaceClean);
        // The faces are searched for on the job thread unless already known.
        settle();
        panel = qobject_cast<IQFaceFrame *>(dock->frame(IQToolFaceClean));
        EXPECT_NE(panel, nullptr);
        EXPECT_EQ(dock->currentFrame(), int(IQToolFaceClean));
    }

    ~FaceRig()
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
    QOnOffWidget *blemishRow() const { return panel->findChild<QOnOffWidget *>(QStringLiteral("blemishWidget")); }
    QCheckBox *blemishSwitch() const { return blemishRow()->findChild<QCheckBox *>(QStringLiteral("onoffChckButn")); }
    QToolBoxWidget *group() const { return panel->findChild<QToolBoxWidget *>(); }
    PixmapButton *restoreButton() const { return group()->findChild<PixmapButton *>(QStringLiteral("actionButn")); }
    QHistogramWidget *histogram() const
    {
        return panel->findChild<QHistogramWidget *>(QStringLiteral("histWidget"));
    }
    QWidget *child(const char *name) const { return panel->findChild<QWidget *>(QLatin1String(name)); }

    // A finished value entry in the row's spin box: one propertyValueChanged.
    void enter(const char *key, int value) const { spin(key)->setValue(value); }
    // A real click on the Blemish Removal switch.
    void clickBlemish() const
    {
        QCheckBox *box = blemishSwitch();
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, box->rect().center());
    }
    void clickRestore() const
    {
        PixmapButton *button = restoreButton();
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    }

    // Lets every asked run (and face search) end and delivers the results.
    void settle()
    {
        source->waitForDone();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    size_t runs() const { return source->calls.size(); }
    const FaceRunCall &lastRun() const { return source->calls.back(); }
    FaceFields lastFields() const { return FaceFields::of(lastRun().params); }

    QStringList log;
    std::shared_ptr<FaceCountingSource> source;
    QObject context;
    std::vector<QImage> results;
    QWidget window;
    IQEditingFrame *page = nullptr;
    IQToolsFrame *dock = nullptr;
    IQFaceFrame *panel = nullptr;
};

} // namespace editortest
