#pragma once

#include <QFrame>
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <memory>

class FileInfoFrame;
class IQThumbsViewer;

namespace Ui {
class IQBrowserFrame;
}

// The browser page: the imported files as thumbnails with the file-information panel on the
// right. Imports (skipping files already listed), removes the selection, starts batch noise
// reduction and turns a double click into fileTriggered. GUI thread only.
class IQBrowserFrame : public QFrame
{
    Q_OBJECT
public:
    explicit IQBrowserFrame(QWidget *parent = nullptr);
    ~IQBrowserFrame() override;

    // IQImageFormats::isSupported for the path.
    virtual bool isSupportedFile(const QString &path);

    // Adds an item for each path not listed when the call began; callers pass supported
    // paths only.
    void appendFiles(const QStringList &paths);
    // From the most recently selected row back to the earliest.
    QStringList selectedFiles() const;
    // In the order they were added, less the removed ones.
    QStringList allFiles() const;
    void refreshCount();
    int count() const;

    IQThumbsViewer *thumbsViewer() const;
    FileInfoFrame *infoPanel() const { return information; }

signals:
    void fileTriggered(QString file);
    void selectionCountChanged(int count);
    void countChanged(int count);

public slots:
    void addFiles();
    void removeSelectedFiles();
    void batchDenoise();

private slots:
    void onListDoubleClicked(const QModelIndex &index);
    void onSelectionCountChanged(int count);

private:
    std::unique_ptr<Ui::IQBrowserFrame> ui;
    // Owned through the page's layout.
    FileInfoFrame *information = nullptr;
};
