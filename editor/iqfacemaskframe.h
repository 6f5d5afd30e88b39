#pragma once

#include "iqfacemask.h"
#include "iqprocessingframe.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <memory>

class IQFaceEngineController;
class QButtonGroup;
class QToolBoxWidget;

namespace Ui {
class IQFaceMaskFrame;
}

// The Face Mosaic panel. Each face found inside the crop when the controller is made gets
// a mask (None, Mosaic or Blur; Low, Medium or High; Rounded Box or Ellipse); the faces
// are drawn as boxes in the editor's result pane, a double click on one picks the face the
// buttons show, and every change runs the controller at once, without a dialog. Every
// attach and restore takes the faces again (searched on the image source's job thread
// unless they are known for its pixels; the options wait for the search) and starts them
// all at None. GUI thread only.
class IQFaceMaskFrame : public IQProcessingFrame
{
    Q_OBJECT
public:
    explicit IQFaceMaskFrame(QWidget *parent = nullptr);
    ~IQFaceMaskFrame() override;

    void attachDataSource(std::shared_ptr<IQEngineDataSource> dataSource) override;
    void activate() override;
    void detachDataSource() override;

    // The face whose settings the buttons show; the dock calls it by name.
    Q_INVOKABLE void selectFace(int index);

    const QList<IQFaceMask> &faceMasks() const { return masks; }
    int selectedFace() const { return selected; }
    std::shared_ptr<IQFaceEngineController> faceController() const;

private slots:
    void onPropertyActionTrigged(QString actionName);
    void onDataSourceRestored();
    void onDataSourceTransformChanged();
    void onMaskTypeToggled(int id, bool checked);
    void onMaskStrengthToggled(int id, bool checked);
    void onMaskShapeToggled(int id, bool checked);

private:
    std::shared_ptr<IQFaceEngineController> controller();
    void applyMasks();
    void buildPanel();
    void showMask(const IQFaceMask &mask);
    void resetButtons();
    void updateFaceState(int faceCount);
    // The face boxes in pixels of the image as shown: cropped, then rotated.
    QList<QRect> mapFaceRects();
    void setOptionsEnabled(bool enabled);
    void disconnectSource();
    void facesFound() override;
    void showFaceRects(const QList<QRect> &rects, bool visible, int marked);

    std::unique_ptr<Ui::IQFaceMaskFrame> form;
    QList<IQFaceMask> masks;
    int selected = 0;
    QToolBoxWidget *toolBox = nullptr;
    QButtonGroup *typeGroup = nullptr;
    QButtonGroup *strengthGroup = nullptr;
    QButtonGroup *shapeGroup = nullptr;
};
