#pragma once

#include "iqdenoiseparams.h"

#include <QFrame>
#include <QString>
#include <QStringList>

#include <memory>

class QButtonGroup;

namespace Ui {
class IQBatchDenoiseFrame;
}

// The batch noise reduction panel: the files as thumbnails, the mode (classical with two
// levels, or AI) and Start and Cancel. Start asks for an output folder and runs one
// IQBatchThread behind a window-modal progress dialog, then reports how many files were
// written and how many failed. One batch at a time: from Start until the result message is
// closed the panel counts as running and refuses another Start. GUI thread only.
class IQBatchDenoiseFrame : public QFrame
{
    Q_OBJECT
public:
    IQBatchDenoiseFrame(const QStringList &files, QWidget *parent);
    ~IQBatchDenoiseFrame() override;

    // Adds a thumbnail for each path not yet listed; always true.
    bool appendFiles(const QStringList &paths);

    // Exactly the files a batch processes: those given to the constructor.
    const QStringList &files() const { return m_files; }
    // 0 classical, 1 AI.
    int mode() const { return m_mode; }
    // The levels of the last Start.
    const IQDenoiseParams &params() const { return m_params; }
    bool isRunning() const { return m_running; }

signals:
    void cancel();

private slots:
    void on_startButn_clicked();

private:
    void onModeToggled(int id, bool checked);
    void onBatchFinished(const QStringList &finished, const QStringList &failed);

    std::unique_ptr<Ui::IQBatchDenoiseFrame> ui;
    QButtonGroup *modeGroup = nullptr;
    IQDenoiseParams m_params;
    QStringList m_files;
    int m_mode = 0;
    bool m_running = false;
    // The running batch said its network cannot be used.
    bool m_modelUnavailable = false;
};
