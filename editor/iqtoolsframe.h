#pragma once

#include "iqtoolindex.h"

#include <QFrame>
#include <QImage>
#include <QMap>
#include <QPointer>

#include <functional>
#include <memory>

class IQEditingFrame;
class IQEngineDataSource;
class IQProcessingFrame;
class QButtonGroup;
class QRadioButton;
class QStackedLayout;

namespace Ui {
class IQToolsFrame;
}

// The tool dock: a column of icon radio buttons, one per tool, and the chosen tool's panel
// in a stack. Only the current panel is attached to the opened image. Tools whose panel is
// not built yet get an empty page and no button. GUI thread only.
class IQToolsFrame : public QFrame
{
    Q_OBJECT
public:
    // The panel of a tool, or null when the tool has none.
    using PanelFactory = std::function<IQProcessingFrame *(int index)>;

    explicit IQToolsFrame(QWidget *parent = nullptr);
    // Panels made by factory instead of createPanel.
    explicit IQToolsFrame(const PanelFactory &factory, QWidget *parent = nullptr);
    ~IQToolsFrame() override;

    // The one place where each tool's panel is made; null for tools without one yet.
    static IQProcessingFrame *createPanel(int index);

    // Attaches the image to the current panel.
    void setDataSource(std::shared_ptr<IQEngineDataSource> dataSource);
    // Detaches every panel and releases the image; the current tool stays.
    void detachAll();
    // A double-clicked face rectangle, handed to the current face panel's selectFace(int).
    void selectFace(int index);

    IQProcessingFrame *frame(int index) const { return frames.value(index); }
    int currentFrame() const { return current; }
    QRadioButton *toolButton(int index) const;

    // The editor page; written by IQEditingFrame::setToolsFrame.
    QPointer<IQEditingFrame> editor;

signals:
    void frameChanged(int frame);

private slots:
    void onFrameChanged(int index);
    void onRetuchGroupToggled(int idx, bool state);
    void onDataSourceRunFinished(QImage image, int error);
    void onDataSourceRestored();

private:
    void build(const PanelFactory &factory);
    // Runs the image's queued and running work to its end and delivers its results, so
    // that the next panel starts from the last result.
    void finishPendingWork();

    std::unique_ptr<Ui::IQToolsFrame> ui;
    QStackedLayout *stack = nullptr;
    QButtonGroup *buttonGroup = nullptr;
    QMap<int, IQProcessingFrame *> frames;
    int current = IQToolAdjust;
    std::shared_ptr<IQEngineDataSource> dataSource;
};
