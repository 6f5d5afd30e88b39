#pragma once

#include "iqpreviewframe.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class IQAIEngineController;

namespace Ui {
class IQAIFrame;
}

// The AI Retouch panel: Original, Lowlight Recovery, Noise Reduction and Haze Removal,
// each a mode of its IQAIEngineController (the button ids). GUI thread only.
class IQAIFrame : public IQPreviewFrame
{
    Q_OBJECT
public:
    explicit IQAIFrame(QWidget *parent = nullptr);
    ~IQAIFrame() override;

    // The caption of a mode; empty for an id without a button.
    static QString modelName(int id);
    // The modes in button order.
    static QList<int> modelIds();

protected:
    std::shared_ptr<IQBaseEngineController> makeController() override;
    void setControllerMode(int mode) override;
    QImage renderPreview(const QImage &image) override;

private slots:
    void onModelToggled(int id, bool checked);
    void onDataSourceBegan();
    void onDataSourceRunFinished(QImage image, int code);
    void onDataSourceRestored();
    void onDataSourceTransformChanged();

private:
    void buildPanel();
    std::shared_ptr<IQAIEngineController> controller();

    std::unique_ptr<Ui::IQAIFrame> ui;
};
