#pragma once

#include <QHash>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class IQDocumentInfo;
class ImageViewerWidget;
class QHistogramWidget;
class QLabel;

namespace Ui {
class FileInfoFrame;
}

// The browser's side panel describing one file: a preview, its luminance histogram and
// thirteen property rows (file data and Exif fields). The browser calls setFile when its
// selection changes and clear when nothing is selected; the panel does not watch the file.
// Everything is read synchronously in the GUI thread, anew on every setFile.
class FileInfoFrame : public QWidget
{
    Q_OBJECT
public:
    explicit FileInfoFrame(QWidget *parent = nullptr);
    ~FileInfoFrame() override;

    void setFile(const QString &path);
    void clear();

    // Empty when no file is shown.
    QString currentFile() const { return m_currentFile; }

protected:
    // Elided values are elided again whenever their label is shown or resized.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSections();
    void buildPropertyRows(QWidget *content);
    // Null resets every row to "---".
    void showDocumentInfo(IQDocumentInfo *info);
    // A null image empties the preview.
    void setPreviewImage(const QImage &image);

    QLabel *valueLabel(int row) const;
    // Shows the text elided in the middle to the label's width, now and after each layout;
    // the tool tip holds the whole text when it was shortened.
    void setElidedText(QLabel *label, const QString &text);
    void elide(QLabel *label) const;

    QString m_currentFile;
    // The row names as translated when the rows were built, and the value labels under them.
    QStringList rowNames;
    QMap<QString, QLabel *> valueLabels;
    // The whole text of each value shown elided.
    QHash<QLabel *, QString> wholeTexts;
    std::unique_ptr<Ui::FileInfoFrame> ui;
    // Owned through the parent chain.
    ImageViewerWidget *preview = nullptr;
    QHistogramWidget *histogram = nullptr;
};
