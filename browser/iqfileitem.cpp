/*
 * Serves the facts a thumbnail list asks of a file: identifier and time added are fixed at
 * construction, while suffix, creation time and tool tip are worked out from the current path, so
 * setFilePath changes them at once.
 */
#include "iqfileitem.h"

#include <QFileDevice>
#include <QFileInfo>
#include <QUuid>

IQFileItem::IQFileItem(const QString &filePath)
    : m_id(QUuid::createUuid().toString(QUuid::WithoutBraces)), m_filePath(filePath),
      m_addedTime(QDateTime::currentDateTime())
{}

QString IQFileItem::suffix()
{
    // Only the part after the last dot: a.tar.gz gives gz.
    return QFileInfo(m_filePath).suffix();
}

QDateTime IQFileItem::createdTime()
{
    return QFileInfo(m_filePath).fileTime(QFileDevice::FileBirthTime);
}

QDateTime IQFileItem::addedTime()
{
    return m_addedTime;
}

QString IQFileItem::id()
{
    return m_id;
}

QString IQFileItem::toolTip()
{
    return QFileInfo(m_filePath).fileName();
}

void IQFileItem::setFilePath(const QString &filePath)
{
    m_filePath = filePath;
}

QImage IQFileItem::image()
{
    return QImage();
}

QString IQFileItem::filePath()
{
    return m_filePath;
}

Qt::CaseSensitivity IQFileItem::pathCaseSensitivity()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

bool IQFileItem::isSamePath(const QString &a, const QString &b)
{
    // Neither path is normalised first, so pics/a.jpg and pics/./a.jpg count as different.
    return QString::compare(a, b, pathCaseSensitivity()) == 0;
}
