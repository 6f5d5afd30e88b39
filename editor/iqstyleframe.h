#pragma once

#include "iqpreviewframe.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class IQStylizeEngineController;

namespace Ui {
class IQStyleFrame;
}

// The AI Style Transfer panel: Original and six painting styles, modes 0 and 3 to 8 of
// its IQStylizeEngineController (the button ids). GUI thread only.
class IQStyleFrame : public IQPreviewFrame
{
    Q_OBJECT
public:
    explicit IQStyleFrame(QWidget *parent = nullptr);
    ~IQStyleFrame() override;

    // The caption of a mode; empty for an id without a button.
    static QString styleName(int id);
    // The modes in button order.
    static QList<int> styleIds();

protected:
    std::shared_ptr<IQBaseEngineController> makeController() override;
    void setControllerMode(int mode) override;
    QImage renderPreview(const QImage &image) override;

private slots:
    void onEffectToggled(int id, bool checked);
    void onDataSourceBegan();
    void onDataSourceRunFinished(QImage image, int code);
    void onDataSourceRestored();
    void onDataSourceTransformChanged();

private:
    void buildPanel();
    std::shared_ptr<IQStylizeEngineController> controller();

    std::unique_ptr<Ui::IQStyleFrame> ui;
};
