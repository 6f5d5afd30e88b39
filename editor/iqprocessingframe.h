#pragma once

#include <QFrame>
#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

class IQBaseEngineController;
class IQEngineDataSource;
class IQToolsFrame;
class QHistogramWidget;

// Base of the tool panels. The tool dock binds the current panel to the opened image in
// three steps: attachDataSource, activate, detachDataSource. A panel makes its controller
// lazily from the attached image and drops it on detach; while detached it does nothing.
// GUI thread only.
class IQProcessingFrame : public QFrame
{
    Q_OBJECT
public:
    explicit IQProcessingFrame(QWidget *parent = nullptr);
    ~IQProcessingFrame() override;

    // The dock that owns the panel; set by the dock.
    IQToolsFrame *toolsFrame = nullptr;

    // Hands over the panel's controller, which it no longer holds (null when none).
    std::shared_ptr<IQBaseEngineController> takeController();

public slots:
    // The base keeps the pointer, releasing any previous one.
    virtual void attachDataSource(std::shared_ptr<IQEngineDataSource> dataSource);
    virtual void activate();
    // Must be accepted when nothing is attached.
    virtual void detachDataSource();
    virtual bool isAvailable();

protected:
    // The histogram that follows the results the editor page shows: a result the page
    // drops (its run began before a revert, a close or another image) is never drawn.
    // Drawn only while an image is attached. Set once by the panel.
    void setResultHistogram(QHistogramWidget *histogram);

    // The panel's controller: made by make on first use and given a copy of the attached
    // image's working buffer and mask as they are now; it ends in this thread wherever its
    // last reference goes (IQBaseEngineController::endingInOwnThread). Null while nothing
    // is attached.
    std::shared_ptr<IQBaseEngineController>
    ensureController(const std::function<std::shared_ptr<IQBaseEngineController>()> &make);
    // The same, but the copies are made on the data source's queue, after the running job
    // and before any run: for panels that never read their controller's buffers in the
    // GUI thread.
    std::shared_ptr<IQBaseEngineController>
    ensureQueuedController(const std::function<std::shared_ptr<IQBaseEngineController>()> &make);

    // ensureController for the face tools, whose controllers also get the faces inside
    // the current crop: at once when the data source keeps a search of the same pixels,
    // else by a search on its job thread, ahead of every run. Until that search ends
    // facesPending() is true and the controller's faces must not be read; then
    // facesFound() is called.
    std::shared_ptr<IQBaseEngineController>
    ensureFaceController(const std::function<std::shared_ptr<IQBaseEngineController>()> &make);
    bool facesPending() const { return controller && pendingSearch != 0; }
    // The held controller's faces are known (GUI thread, from the event loop).
    virtual void facesFound() {}

    std::shared_ptr<IQBaseEngineController> controller;
    std::shared_ptr<IQEngineDataSource> dataSource;

private slots:
    void onResultShown(QImage image);
    void onFacesSearched(quint64 ticket);

private:
    QPointer<QHistogramWidget> resultHistogram;
    // The ticket of the held controller's face search; 0 when none is under way.
    quint64 pendingSearch = 0;
};
