#pragma once

#include <QLocale>
#include <QMap>
#include <QString>

class OrbEnv;

// Page paths of one product on the vendor's web site, relative to a language's base.
struct IQWebPaths
{
    QString guide;
    QString faq;
    QString support;
};

// Composes the addresses of the online guide, the FAQ and the help desk in the user's
// language: the language's site base followed by the page path.
class IQWebLinks
{
public:
    IQWebLinks(OrbEnv *owner, const QMap<QLocale::Language, QString> &webCodes);

    // Set once at start-up to the stored language; 0 follows the default locale.
    void setLanguageOverride(QLocale::Language language);
    QLocale::Language language() const;

    // "https://www.<domain>/" for "en", "https://<code>.<domain>/" for any other code.
    static QString siteBase(const QString &webCode);

    QString guideLink() const;
    QString faqLink() const;
    QString supportLink() const;

private:
    QString link(QString IQWebPaths::*page) const;

    OrbEnv *m_owner;
    quint16 m_languageOverride = 0;
    QMap<QLocale::Language, QString> m_webCodes;
    QMap<int, IQWebPaths> m_webPaths; // by product index
};
