#pragma once

#include <QString>

class QSettings;
class QVariant;

// The per-user store "IQSettings.ini" in the application-data folder. Every setter writes
// the file at once; the folder getters fall back to the Pictures folder (never stored).
// GUI thread only.
class IQSettings
{
public:
    // Created on first use and never destroyed.
    static IQSettings *instance();

    // Drops the store and "Settings.ini" so that the next use opens them again from the
    // current application-data folder and working directory. For tests that move the
    // home folder; any pointer from instance() or settingsIni() is invalid afterwards.
    static void reopen();

    // Where instance() keeps its file.
    static QString fileName();

    QString lastOpenDir() const;
    void setLastOpenDir(const QString &dir);
    QString lastSaveDir() const;
    void setLastSaveDir(const QString &dir);
    QString lastBatchDir() const;
    void setLastBatchDir(const QString &dir);

    // A QLocale::Language value; 0 follows the system language.
    int language() const;
    void setLanguage(int language);

    int jpegQuality() const;
    void setJpegQuality(int quality);
    int webpQuality() const;
    void setWebpQuality(int quality);
    int tiffCompression() const;
    void setTiffCompression(int compression);

    IQSettings(const IQSettings &) = delete;
    IQSettings &operator=(const IQSettings &) = delete;

private:
    IQSettings();
    ~IQSettings();

    QString folder(const QString &key) const;
    void store(const QString &key, const QVariant &value);

    QSettings *m_settings;
};

// "Settings.ini" in the working directory at first use; read-only for the application.
QSettings *settingsIni();

// "checkupdate/url" of "Settings.ini", or the built-in feed address when it is absent.
QString updateFeedUrl();

// "FaceKit/LandmarkModel" of "Settings.ini": the face kit's landmark model file, or ""
// for the kit's default (Debian's libdlib-data).
QString landmarkModelPath();

// The built-in update-feed address.
QString defaultUpdateFeedUrl();
