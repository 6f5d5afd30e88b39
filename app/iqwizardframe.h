#pragma once

#include <QFrame>

#include <memory>

namespace Ui {
class IQWizardFrame;
}

// The start page, shown while the browser holds no photo: an Import button and the hint
// that photos can be dropped on the window. Drops are the main window's; this page only
// asks for the file dialog.
class IQWizardFrame : public QFrame
{
    Q_OBJECT
public:
    explicit IQWizardFrame(QWidget *parent = nullptr);
    ~IQWizardFrame() override;

signals:
    void select_file();

private slots:
    void on_importButn_clicked();

private:
    std::unique_ptr<Ui::IQWizardFrame> ui;
};
