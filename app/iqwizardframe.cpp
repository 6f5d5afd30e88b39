/*
 * Sets the start page's translated texts and forwards Import clicks as select_file; setupUi
 * connects on_importButn_clicked by its name, so renaming either breaks the link.
 */
#include "iqwizardframe.h"

#include "ui_iqwizardframe.h"

IQWizardFrame::IQWizardFrame(QWidget *parent) : QFrame(parent), ui(std::make_unique<Ui::IQWizardFrame>())
{
    ui->setupUi(this);
    ui->importButn->setText(tr("Import"));
    ui->orLabel->setText(tr("IDS_OR"));
    ui->dragLabel->setText(tr("IDS_DARGDROP"));
}

IQWizardFrame::~IQWizardFrame() = default;

void IQWizardFrame::on_importButn_clicked()
{
    emit select_file();
}
