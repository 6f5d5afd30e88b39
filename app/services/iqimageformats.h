#pragma once

#include <QByteArray>
#include <QFileDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

// The image files the application accepts, told apart by the file name's suffix alone
// (case-insensitive, the text after the last dot), and the file dialogs that choose them.
// The suffix lists and tests are safe to call from any thread; the dialogs are GUI-thread only.
namespace IQImageFormats {

// Lower-case suffixes without the dot, one family each.
QList<QByteArray> commonFormats(); // read by Qt's own plug-ins; built anew at every call
QList<QByteArray> heifFormats();
QList<QByteArray> rawFormats();
QList<QByteArray> avifFormats();

// "( *.jpg *.jpeg ... *.avif)": every suffix of the four families in family order.
QString nameFilter();

bool isCommonFormat(const QString &path);
bool isHeifFormat(const QString &path);
bool isRawFormat(const QString &path);
bool isAvifFormat(const QString &path);
bool isSupported(const QString &path);

// Modal dialogs; each returns QDialog::Accepted or QDialog::Rejected and writes its output
// only when accepted. An empty start folder leaves the dialog in its own default folder.
int openImageFiles(QWidget *parent, QStringList &files, const QString &startDir,
                   QFileDialog::FileMode mode = QFileDialog::ExistingFiles);
int pickDirectory(QWidget *parent, QString &dir, const QString &startDir);
int selectFolder(QWidget *parent, QString &folder, const QString &startDir);

} // namespace IQImageFormats
