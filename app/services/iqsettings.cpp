/*
 * Keeps the user's choices in one INI file and opens a second one, "Settings.ini", for optional
 * overrides. Both are created lazily behind global pointers, which reopen() deletes and clears so
 * that the next access builds them again. Setters go through store(), which writes to disk at
 * once, and the folder getters go through folder(), which replaces a stored path that no longer
 * exists.
 */
#include "iqsettings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

namespace {

// QSettings drops the leading slash, so these are the keys of the INI section "app".
const QString keyLastOpenDir = QStringLiteral("/app/lastOpenDir");
const QString keyLastSaveDir = QStringLiteral("/app/lastSaveDir");
const QString keyLastBatchDir = QStringLiteral("/app/lastBatchDir");
const QString keyLanguage = QStringLiteral("/app/language");
const QString keyJpegQuality = QStringLiteral("/app/jpegquality");
const QString keyWebpQuality = QStringLiteral("/app/webpquality");
const QString keyTiffCompression = QStringLiteral("/app/tiffcompression");

constexpr int defaultQuality = 90;

// Process-wide objects, intentionally never destroyed (reopen() replaces them in tests).
IQSettings *g_store = nullptr;
QSettings *g_settingsIni = nullptr;

// A quality that is stored but no number reads as the default rather than 0.
int readQuality(const QSettings &settings, const QString &key)
{
    // An absent key takes the same path through the text "90". A stored "75" gives 75 and "high"
    // gives 90; a number is returned as it stands, without a range check.
    bool ok = false;
    const int value = settings.value(key, QString::number(defaultQuality)).toInt(&ok);
    return ok ? value : defaultQuality;
}

} // namespace

IQSettings *IQSettings::instance()
{
    if (!g_store)
        g_store = new IQSettings;
    return g_store;
}

void IQSettings::reopen()
{
    // Clearing the pointers matters as much as deleting: instance() and settingsIni() create a new
    // object only when they find null.
    delete g_store;
    g_store = nullptr;
    delete g_settingsIni;
    g_settingsIni = nullptr;
}

QString IQSettings::fileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/IQSettings.ini");
}

IQSettings::IQSettings()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    m_settings = new QSettings(folder + QStringLiteral("/IQSettings.ini"), QSettings::IniFormat);
    // The file is replaced as a whole and never overwritten in place, so an interrupted write
    // leaves the previous settings intact.
    m_settings->setAtomicSyncRequired(true);
}

IQSettings::~IQSettings()
{
    delete m_settings;
}

// Tries the stored folder, then Pictures, then home, then the working directory, and returns the
// first that exists. The substitute is not written back, so a folder on a removable drive is used
// again once the drive returns.
QString IQSettings::folder(const QString &key) const
{
    const QString text = m_settings->value(key).toString();
    if (!text.isEmpty() && QDir(text).exists())
        return text;
    // A fresh home may have no Pictures folder yet: a folder that is not there would only
    // make the first dialog fail.
    const QStringList pictures = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QDir(pictures.last()).exists())
        return pictures.last();
    const QString home = QDir::homePath();
    return QDir(home).exists() ? home : QDir::currentPath();
}

void IQSettings::store(const QString &key, const QVariant &value)
{
    m_settings->setValue(key, value);
    // Waiting for QSettings to write later would be too late for switchLanguage, whose newly
    // started process reads this file for its language.
    m_settings->sync();
}

QString IQSettings::lastOpenDir() const
{
    return folder(keyLastOpenDir);
}

void IQSettings::setLastOpenDir(const QString &dir)
{
    store(keyLastOpenDir, dir);
}

QString IQSettings::lastSaveDir() const
{
    return folder(keyLastSaveDir);
}

void IQSettings::setLastSaveDir(const QString &dir)
{
    store(keyLastSaveDir, dir);
}

QString IQSettings::lastBatchDir() const
{
    return folder(keyLastBatchDir);
}

void IQSettings::setLastBatchDir(const QString &dir)
{
    store(keyLastBatchDir, dir);
}

int IQSettings::language() const
{
    // A missing or non-numeric entry also reads as 0, and so follows the system.
    return m_settings->value(keyLanguage, 0).toInt();
}

void IQSettings::setLanguage(int language)
{
    store(keyLanguage, language);
}

int IQSettings::jpegQuality() const
{
    return readQuality(*m_settings, keyJpegQuality);
}

void IQSettings::setJpegQuality(int quality)
{
    store(keyJpegQuality, QString::number(quality, 10));
}

int IQSettings::webpQuality() const
{
    return readQuality(*m_settings, keyWebpQuality);
}

void IQSettings::setWebpQuality(int quality)
{
    store(keyWebpQuality, QString::number(quality, 10));
}

int IQSettings::tiffCompression() const
{
    // Unlike the qualities, an unreadable entry needs no special case here, because the default is
    // 0 as well.
    return m_settings->value(keyTiffCompression, 0).toInt();
}

void IQSettings::setTiffCompression(int compression)
{
    store(keyTiffCompression, QString::number(compression, 10));
}

QSettings *settingsIni()
{
    if (!g_settingsIni)
        g_settingsIni = new QSettings(QStringLiteral("Settings.ini"), QSettings::IniFormat);
    return g_settingsIni;
}

QString defaultUpdateFeedUrl()
{
    // The pieces are joined at compile time, so GLOSSMERE_WEB_DOMAIN has to be a string literal.
    return QStringLiteral("https://www." GLOSSMERE_WEB_DOMAIN "/update/update.json");
}

QString updateFeedUrl()
{
    // The built-in address stands in only for a missing key; a key that is present with an empty
    // value yields an empty address.
    return settingsIni()->value(QStringLiteral("checkupdate/url"), defaultUpdateFeedUrl()).toString();
}

QString landmarkModelPath()
{
    return settingsIni()->value(QStringLiteral("FaceKit/LandmarkModel")).toString();
}
