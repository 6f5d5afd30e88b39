#pragma once

#include "iqfaceparams.h"
#include "iqprocessingframe.h"

#include <QImage>
#include <QString>

#include <atomic>
#include <memory>

class IQFaceEngineController;
class QSliderWidget;
class QToolBoxWidget;

namespace Ui {
class IQFaceFrame;
}

// Property names of the Face Clean rows, sent with every value of a row.
inline constexpr char SKINSOFTEN_NAME[] = "SKINSOFTEN_NAME";
inline constexpr char SKINWHITEN_NAME[] = "SKINWHITEN_NAME";
inline constexpr char SHINE_REMOVAL_NAME[] = "SHINE_REMOVAL_NAME";
inline constexpr char DEPOUCH_NAME[] = "DEPOUCH_NAME";
inline constexpr char DEBLEMISH_NAME[] = "DEBLEMISH_NAME";

// The Face Clean tool's panel: four slider rows and an on/off row edit one IQFaceParams
// record that the panel's IQFaceEngineController applies to every face it found inside
// the crop when it was made (searched on the image source's job thread unless they are
// known; the rows wait for the search). Every change runs at once, without a waiting
// dialog; the image source drops the runs still waiting. Without a face the rows give
// way to a warning and nothing runs. GUI thread only.
class IQFaceFrame : public IQProcessingFrame
{
    Q_OBJECT
public:
    explicit IQFaceFrame(QWidget *parent = nullptr);
    ~IQFaceFrame() override;

    void attachDataSource(std::shared_ptr<IQEngineDataSource> dataSource) override;
    void detachDataSource() override;

    // Stores the index of a double-clicked face; it has no effect on processing.
    Q_INVOKABLE void selectFace(int index);
    int selectedFace() const { return selected; }

private slots:
    void onPropertyValueChanged(QString, int);
    void onPropertyValueChanging(QString, int);
    void onPropertyActionTrigged(QString actionName);
    void onDataSourceRestored();

private:
    struct Row;
    static const Row rows[];

    std::shared_ptr<IQFaceEngineController> controller();
    void applyParams();
    void buildPanel();
    void addSliderRow(QSliderWidget *row, const QString &text, int min, int max, int value,
                      const QString &key);
    void updateRows(const IQFaceParams &params);
    void updateFaceState(int faceCount);

    // The row whose key is key; null for the on/off row and unknown keys.
    const Row *sliderRow(const QString &key) const;
    // Stores a slider's value with its feature on and runs, unless the value is already
    // the stored level and not 0.
    void takeLevel(const Row &row, int value);
    int faceCount() const;
    void disconnectSource();
    void facesFound() override;
    // While the faces of a new controller are searched for.
    void showSearching();
    // Queues, after the controller's face search, the making of what its first run
    // needs (its beauty context and result record, the data source's scratch buffer
    // and the result's pixmap block), for a controller that found faces.
    void prepareFirstRun();
    // Stops the preparations not yet done.
    void cancelPreparations();
    // Also frees what they made and no run has used.
    void dropPreparations();

    std::unique_ptr<Ui::IQFaceFrame> form;
    IQFaceParams parameters;
    int selected = -1;
    QToolBoxWidget *toolBox = nullptr;
    // Cleared when the controller the preparations were queued for is replaced or dropped.
    std::shared_ptr<std::atomic<bool>> preparing;
};
