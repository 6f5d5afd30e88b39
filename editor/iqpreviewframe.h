#pragma once

#include "iqmodelfallback.h"
#include "iqprocessingframe.h"

#include <QFutureWatcher>
#include <QImage>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

struct IQImageTransform;
class PixmapTextButton;
class QButtonGroup;
class QHistogramWidget;
class QToolBoxWidget;
class QVBoxLayout;
class QWaitingDialog;

// Base of the preview-button panels (AI Retouch, AI Cartoonization, AI Style Transfer,
// Filters): a histogram over titled groups of checkable 210 × 56 buttons, one per
// controller mode, all in one exclusive button group, each showing a 96 × 96 preview of
// the image in its mode. Checking a button runs
// that mode on the image behind a modal waiting dialog. Every run starts from the
// controller's copy of the image made at attach or revert, so the modes replace each
// other. The previews are rendered again at attach, revert and every rotation or crop
// change: in the GUI thread, or on worker threads for a panel with a previewRenderer, a
// newer request superseding an older one. Attached to another picture, the buttons show
// blank previews until that picture's arrive. GUI thread only.
class IQPreviewFrame : public IQProcessingFrame
{
    Q_OBJECT
public:
    static constexpr int kPreviewSide = 96;
    static constexpr int kButtonWidth = 210;
    static constexpr int kButtonHeight = 56;

    ~IQPreviewFrame() override;

    // The preview of one mode from the preview input (the picture cut, turned and fitted
    // into kPreviewSide × kPreviewSide), callable from any thread and for several modes
    // at once.
    using PreviewRenderer = std::function<QImage(int mode, const QImage &input)>;

    void attachDataSource(std::shared_ptr<IQEngineDataSource> dataSource) override;
    void detachDataSource() override;

    // The mode of the button checked last, handed to every run; 0 after attach and revert.
    int chosenMode() const { return chosen; }
    PixmapTextButton *button(int id) const { return buttons.value(id); }
    // Whether previews are being rendered off the GUI thread for buttons to show.
    bool previewsPending() const { return previewJob != nullptr; }

    // The mask as it lies under a preview of previewSize: cut to the crop, turned by the
    // rotation (smooth) and scaled to previewSize (smooth). Null for a null mask.
    static QImage previewMask(const QImage &mask, const IQImageTransform &transform, QSize previewSize);

    // One titled group of buttons, ids in button order.
    struct Section
    {
        QString title;
        QList<int> ids;
    };

signals:
    // Every button shows the preview of the picture and transform of the last request.
    void previewsShown();

protected:
    explicit IQPreviewFrame(QWidget *parent = nullptr);

    // The group titled title at the top of layout, one button per id in the order given,
    // captioned by name; histogram is the panel's. The group's idToggled(int, bool) goes
    // to toggledSlot, a SLOT() signature of the panel.
    void buildButtons(const QString &title, QVBoxLayout *layout, QHistogramWidget *histogram,
                      const QList<int> &ids, const std::function<QString(int)> &name,
                      const char *toggledSlot);
    // The same for several groups, one under the other in the order given; their buttons
    // share one exclusive button group.
    void buildButtons(const QList<Section> &sections, QVBoxLayout *layout, QHistogramWidget *histogram,
                      const std::function<QString(int)> &name, const char *toggledSlot);

    // The controller of the panel's tool, new and without data, made with
    // makeFallbackController; the base gives it the image.
    virtual std::shared_ptr<IQBaseEngineController> makeController() = 0;
    virtual void setControllerMode(int mode) = 0;
    // The mode of the preview of a button; setControllerMode unless a panel previews a
    // mode with other settings than its run.
    virtual void setPreviewMode(int mode) { setControllerMode(mode); }
    // A controller just made and given the image; for panels that look at it first.
    virtual void controllerMade(IQBaseEngineController &) {}
    // Whether the panel's controllers take the faces inside the crop (ensureFaceController).
    virtual bool takesFaces() const { return false; }
    // The image in the controller's current mode, in the calling thread; for panels
    // without a previewRenderer.
    virtual QImage renderPreview(const QImage &image) { return image; }
    // Non-empty for panels whose previews are rendered on worker threads, from the
    // panel's values at the request; it must not touch the panel or its controller.
    virtual PreviewRenderer previewRenderer() const { return {}; }

    // The panel's controller, made from the attached image on first use; null when
    // nothing is attached.
    std::shared_ptr<IQBaseEngineController> engineController();
    // A Controller whose runs without a usable model give the source unchanged and make
    // the panel say so.
    template <class Controller> std::shared_ptr<IQBaseEngineController> makeFallbackController()
    {
        auto made = std::make_shared<IQModelFallback<Controller>>();
        const QPointer<IQPreviewFrame> panel(this);
        const IQBaseEngineController *from = made.get();
        made->modelUnavailable = [panel, from] {
            if (panel)
                panel->reportModelUnavailable(from);
        };
        return made;
    }

    // The bodies of the panels' slots.
    void modeToggled(int id, bool checked);
    void runBegan();
    void runFinished(const QImage &image);
    void sourceRestored();
    void updatePreviews();
    // After a run that left the image in mode: checks its button without a run, makes it
    // the chosen mode and shows message as a toast over the window.
    void showAppliedMode(int mode, const QString &message);

private:
    // A toast over the window, when from is still the panel's controller.
    void reportModelUnavailable(const IQBaseEngineController *from);
    void disconnectSource();
    // Every button's preview replaced by a transparent one of its size.
    void blankPreviews();
    void closeWaitingDialog();
    // The previews off the GUI thread: the input read from engine's source under its
    // mutex, then every button's mode through render.
    void startPreviewJob(std::shared_ptr<IQBaseEngineController> engine, const IQImageTransform &transform,
                         PreviewRenderer render);
    void previewJobFinished(QFutureWatcher<QList<QImage>> *job);
    // Drops the job under way; it stops at its next step and its result goes nowhere.
    void cancelPreviews();

    QButtonGroup *buttonGroup = nullptr;
    QList<QToolBoxWidget *> toolBoxes;
    QMap<int, PixmapTextButton *> buttons;
    // The picture the buttons' previews were asked for last.
    std::weak_ptr<IQEngineDataSource> previewedSource;
    QHistogramWidget *histogram = nullptr;
    // The dialog of the run in progress; null otherwise.
    QPointer<QWaitingDialog> waitingDialog;
    // The preview job whose result the buttons will show; null when none runs.
    QFutureWatcher<QList<QImage>> *previewJob = nullptr;
    // The modes of that job, in the order of its images.
    QList<int> previewModes;
    int chosen = 0;
    // The mode whose result the image shows: 0 after attach and revert.
    int applied = 0;
};
