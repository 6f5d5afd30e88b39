#pragma once

#include "iqthumbnailitem.h"

#include <QDateTime>
#include <QImage>
#include <QString>

// The file-backed part of a thumbnail item: identifier, path and time added. Every
// file-system query is made anew on each call, so a moved or deleted file shows at once.
class IQFileItem : public IQThumbnailItem
{
public:
    explicit IQFileItem(const QString &filePath);

    QString suffix() override;
    QDateTime createdTime() override;
    QDateTime addedTime() override;
    QString id() override;
    QString toolTip() override;

    // Identifier and time added stay.
    virtual void setFilePath(const QString &filePath);
    // The whole picture; null here, subclasses that can read one override it.
    virtual QImage image();
    virtual QString filePath();

    // How file names compare on this platform's file systems: ignoring case on Windows
    // and macOS, exactly elsewhere, where a.jpg and A.jpg are two files.
    static Qt::CaseSensitivity pathCaseSensitivity();
    // Whether two paths name the same file, by text alone.
    static bool isSamePath(const QString &a, const QString &b);

private:
    QString m_id;
    QString m_filePath;
    QDateTime m_addedTime;
};
