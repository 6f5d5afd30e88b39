#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class IQBatchDenoiseFrame;
class QCloseEvent;

namespace Ui {
class IQBatchDenoiseDialog;
}

// The "Batch Noise Reduction" window around IQBatchDenoiseFrame. While a batch runs (until
// its result message is closed) the window stays: the close button, Cancel and Escape are
// all refused.
class IQBatchDenoiseDialog : public QDialog
{
    Q_OBJECT
public:
    explicit IQBatchDenoiseDialog(const QStringList &files, QWidget *parent = nullptr);
    ~IQBatchDenoiseDialog() override;

    IQBatchDenoiseFrame *frame() const { return panel; }

    // Cancel and Escape end here; ignored while a batch runs.
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::IQBatchDenoiseDialog> ui;
    IQBatchDenoiseFrame *panel = nullptr;
};
