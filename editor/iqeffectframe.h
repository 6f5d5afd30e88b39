#pragma once

#include "iqeffectparams.h"
#include "iqpreviewframe.h"

#include <QImage>
#include <QList>
#include <QString>

#include <memory>

class IQEffectEngineController;

namespace Ui {
class IQEffectFrame;
}

// The Filters panel: Original, thirteen classic looks and nine black-and-white films in
// three groups, the button ids being the effect ids of its IQEffectEngineController. Its
// controller takes the faces inside the crop when it is made (searched on the image
// source's job thread unless they are known; a Painterly click waits for them, as its
// size depends on them); Super Nature, Painterly and Super B/W smooth them in the full
// run. Its previews are rendered on worker threads, each by a controller of its own, so
// the panel's controller keeps the mode of its runs. GUI thread only.
class IQEffectFrame : public IQPreviewFrame
{
    Q_OBJECT
public:
    enum Group
    {
        GroupFilters = 0,
        GroupClassic = 1,
        GroupFilm = 2
    };

    explicit IQEffectFrame(QWidget *parent = nullptr);
    ~IQEffectFrame() override;

    // The caption of an effect; empty for an id without a name. Film names stay English.
    static QString effectName(int id);
    // The ids of a group in button order; empty for another group number.
    static QList<int> effectIds(int group);
    // The oil-painting size Painterly hands for a source of width × height.
    static int painterlySize(int width, int height, bool hasFaces);

    // What the next run is handed.
    IQEffectParams effectParams() const { return params; }

protected:
    std::shared_ptr<IQBaseEngineController> makeController() override;
    bool takesFaces() const override { return true; }
    void facesFound() override;
    void setControllerMode(int mode) override;
    PreviewRenderer previewRenderer() const override;

private slots:
    void onEffectToggled(int id, bool checked);
    void onDataSourceBegan();
    void onDataSourceRunFinished(QImage image, int code);
    void onDataSourceRestored();
    void onDataSourceTransformChanged();

private:
    void buildPanel();
    std::shared_ptr<IQEffectEngineController> controller();
    void reportLookFailed(const IQBaseEngineController *from);

    std::unique_ptr<Ui::IQEffectFrame> ui;
    IQEffectParams params;
    // The controller whose faces a Painterly click waits for.
    std::weak_ptr<IQBaseEngineController> painterlyWaits;
};
