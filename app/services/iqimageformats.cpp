/*
 * Sorts image files into families by their suffix and runs the dialogs that pick images or
 * folders. The four suffix lists are the single source: the family tests, isSupported() and the
 * dialog filter all draw on them, so a suffix added to a list takes effect in each. The dialogs
 * share runDialog(), return its result and change the caller's variable only after acceptance.
 * File contents are not looked at.
 */
#include "iqimageformats.h"

#include <QDialog>
#include <QFileInfo>
#include <QObject>

namespace IQImageFormats {

namespace {

// Takes the text after the last dot, so "a.tar.JPG" gives "JPG" and matches "jpg" whatever the
// case. A name without a suffix belongs to no family.
bool suffixIn(const QString &path, const QList<QByteArray> &family)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    for (const QByteArray &entry : family) {
        if (QString::compare(QString::fromUtf8(entry), suffix, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Qt's own widget dialog: native ones hide upper-case suffixes from a lower-case filter on
// case-sensitive file systems.
int runDialog(QFileDialog &dialog, const QString &startDir)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setModal(true);
    // An empty startDir leaves the choice of folder to QFileDialog.
    if (!startDir.isEmpty())
        dialog.setDirectory(startDir);
    return dialog.exec();
}

int runFolderDialog(QWidget *parent, const QString &caption, QString &folder, const QString &startDir)
{
    QFileDialog dialog(parent, caption);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    const int result = runDialog(dialog, startDir);
    if (result == QDialog::Accepted) {
        const QStringList selected = dialog.selectedFiles();
        if (!selected.isEmpty())
            folder = selected.first();
    }
    return result;
}

} // namespace

QList<QByteArray> commonFormats()
{
    return {"jpg", "jpeg", "bmp", "png", "tif", "tiff", "webp"};
}

QList<QByteArray> heifFormats()
{
    static const QList<QByteArray> formats{"heic", "heif"};
    return formats;
}

QList<QByteArray> rawFormats()
{
    static const QList<QByteArray> formats{"arw", "sr2", "srf", "nef", "nrw", "dng", "orf", "raf",
                                           "mrw", "pef", "x3f", "crw", "cr2", "cr3", "raw", "rw2"};
    return formats;
}

QList<QByteArray> avifFormats()
{
    static const QList<QByteArray> formats{"avif"};
    return formats;
}

QString nameFilter()
{
    // Built once, on the first call, as "( *.jpg *.jpeg" and so on up to "*.avif)". QFileDialog
    // reads the patterns between the parentheses, separated by blanks.
    static const QString filter = [] {
        QString text = QStringLiteral("(");
        for (const QList<QByteArray> &family :
             {commonFormats(), heifFormats(), rawFormats(), avifFormats()}) {
            for (const QByteArray &suffix : family)
                text += QLatin1Char(' ') +
                        QStringLiteral("%1.%2").arg(QStringLiteral("*"), QString::fromUtf8(suffix));
        }
        return text + QLatin1Char(')');
    }();
    return filter;
}

bool isCommonFormat(const QString &path)
{
    return suffixIn(path, commonFormats());
}

bool isHeifFormat(const QString &path)
{
    return suffixIn(path, heifFormats());
}

bool isRawFormat(const QString &path)
{
    return suffixIn(path, rawFormats());
}

bool isAvifFormat(const QString &path)
{
    return suffixIn(path, avifFormats());
}

bool isSupported(const QString &path)
{
    return isCommonFormat(path) || isHeifFormat(path) || isRawFormat(path) || isAvifFormat(path);
}

// The mode decides whether one or several files can be chosen; an accepted choice replaces the
// list rather than adding to it.
int openImageFiles(QWidget *parent, QStringList &files, const QString &startDir, QFileDialog::FileMode mode)
{
    QFileDialog dialog(parent, QObject::tr("Open File"));
    dialog.setNameFilter(nameFilter());
    dialog.selectNameFilter(nameFilter());
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(mode);
    const int result = runDialog(dialog, startDir);
    if (result == QDialog::Accepted)
        files = dialog.selectedFiles();
    return result;
}

// Like selectFolder(), but the empty caption leaves the title to Qt.
int pickDirectory(QWidget *parent, QString &dir, const QString &startDir)
{
    return runFolderDialog(parent, QString(), dir, startDir);
}

int selectFolder(QWidget *parent, QString &folder, const QString &startDir)
{
    return runFolderDialog(parent, QObject::tr("Select Folder"), folder, startDir);
}

} // namespace IQImageFormats
