#pragma once

#include "iqpreviewframe.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class IQStylizeEngineController;

namespace Ui {
class IQCartoonFrame;
}

// The AI Cartoonization panel: Original, Classic and Portrait, modes 0, 2 and 1 of its
// IQStylizeEngineController (the button ids). GUI thread only.
class IQCartoonFrame : public IQPreviewFrame
{
    Q_OBJECT
public:
    explicit IQCartoonFrame(QWidget *parent = nullptr);
    ~IQCartoonFrame() override;

    // The caption of a mode; empty for an id without a button.
    static QString effectName(int id);
    // The modes in button order.
    static QList<int> effectIds();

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

    std::unique_ptr<Ui::IQCartoonFrame> ui;
};
