#pragma once

#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class QOnOffWidget;
}

// A row with a caption and an on/off switch, reporting the switch state with a key.
// A click on the caption toggles the switch like a click on the switch itself.
class QOnOffWidget : public QWidget
{
    Q_OBJECT
public:
    explicit QOnOffWidget(QWidget *parent = nullptr);
    ~QOnOffWidget() override;

    void setDescription(const QString &text);
    // With blockSignals set nothing is reported; otherwise a change reports like a click.
    void setCheckState(Qt::CheckState state, bool blockSignals);

    // The key sent with the state; assigned by the owning panel.
    QString propertyName;

signals:
    // state is a Qt::CheckState: 0 off, 2 on.
    void onOffStateChanged(QString propertyName, int state);

private slots:
    void on_onoffChckButn_stateChanged(int arg1);
    void onLabelClicked();

private:
    std::unique_ptr<Ui::QOnOffWidget> ui;
};
