#pragma once

#include "iqexportoptions.h"

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class IQExportDialog;
}

// The Save As dialog: output folder, file name, format and the format's quality or
// compression. It opens on JPG, whatever format the options held, and proposes the source
// file's base name. Save is accepted only for an existing, writable folder and, when the
// file is there already, after the user agreed to replace it. GUI thread only.
class IQExportDialog : public QDialog
{
    Q_OBJECT
public:
    IQExportDialog(const QString &sourceFile, const IQExportOptions &options, QWidget *parent = nullptr);
    ~IQExportDialog() override;

    IQExportOptions options() const;

    // "jpg" for 0 and for every unknown value.
    static QString suffixOf(int format);
    // Index of a format name or suffix (any case), or -1.
    static int formatIndex(const QString &text);
    // The name with "." and the format's suffix, unless it already ends with exactly them.
    static QString fileNameFor(const QString &name, int format);
    // The folder, "/" and fileNameFor(name, format).
    static QString targetPath(const IQExportOptions &options);

private slots:
    void on_convertButton_clicked();
    void on_cancelButton_clicked();
    void on_formatComboBox_currentTextChanged(QString text);
    void on_qualitySlider_valueChanged(int value);
    void on_selectButton_clicked();
    void on_nameEdit_textChanged(QString arg1);
    void on_compressionChck_stateChanged(int arg1);

private:
    void showOutputDir();

    std::unique_ptr<Ui::IQExportDialog> ui;
    QString sourceFile;
    int format = IQExportJpg;
    int jpegQuality = 90;
    int webpQuality = 90;
    int tiffCompression = 0;
    QString outputDir;
    QString name;
};
