/*
 * Routes both ways of toggling through the check box: a caption click flips it, and its
 * stateChanged signal reaches on_onoffChckButn_stateChanged, which sends the state on with the
 * key. That slot is connected by its name in setupUi, so renaming it or the check box cuts the
 * report without a compile error.
 */
#include "qonoffwidget.h"

#include "ui_qonoffwidget.h"

#include <QSignalBlocker>

QOnOffWidget::QOnOffWidget(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui::QOnOffWidget>())
{
    ui->setupUi(this);
    // The switch images are 32 × 18 pixels, drawn at half size.
    ui->onoffChckButn->setStyleSheet(
        QStringLiteral("QCheckBox::indicator {width:16px;height:9px;border-radius:0px}"
                       "QCheckBox::indicator:checked {image: url(:/cg/icon/CK_OnOff2.png);}"
                       "QCheckBox::indicator:unchecked {image: url(:/cg/icon/CK_OnOff1.png);}"));
    ui->onoffChckButn->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(ui->descLabel, &ClickableLabel::clicked, this, &QOnOffWidget::onLabelClicked);
}

// Defined here because unique_ptr needs the complete Ui type to delete it.
QOnOffWidget::~QOnOffWidget() = default;

void QOnOffWidget::setDescription(const QString &text)
{
    ui->descLabel->setText(text);
}

void QOnOffWidget::setCheckState(Qt::CheckState state, bool blockSignals)
{
    if (blockSignals) {
        const QSignalBlocker blocker(ui->onoffChckButn);
        ui->onoffChckButn->setCheckState(state);
    } else {
        ui->onoffChckButn->setCheckState(state);
    }
}

void QOnOffWidget::on_onoffChckButn_stateChanged(int arg1)
{
    emit onOffStateChanged(propertyName, arg1);
}

void QOnOffWidget::onLabelClicked()
{
    // setChecked emits stateChanged, so the report needs no extra emit here.
    ui->onoffChckButn->setChecked(!ui->onoffChckButn->isChecked());
}
