/*
 * Builds a help address from a site base chosen by language and a page path chosen by product. The
 * three public getters differ only in the IQWebPaths member they hand to link(), which does the
 * work. The product index is asked from the owner at each call, so the owner must outlive this
 * object.
 */
#include "iqweblinks.h"

#include "iqidentity.h"
#include "orbenv.h"

IQWebLinks::IQWebLinks(OrbEnv *owner, const QMap<QLocale::Language, QString> &webCodes)
    : m_owner(owner), m_webCodes(webCodes)
{
    const QString word = QStringLiteral("glossmere");
    m_webPaths.insert(glossmereProductIndex, {word + QStringLiteral("/guide"), QStringLiteral("faq/") + word,
                                              QStringLiteral("support")});
}

void IQWebLinks::setLanguageOverride(QLocale::Language language)
{
    m_languageOverride = static_cast<quint16>(language);
}

QLocale::Language IQWebLinks::language() const
{
    // The override wins even when it has no web code; link() deals with that case.
    if (m_languageOverride != 0)
        return static_cast<QLocale::Language>(m_languageOverride);
    return QLocale().language();
}

QString IQWebLinks::siteBase(const QString &webCode)
{
    const QString domain = QStringLiteral(GLOSSMERE_WEB_DOMAIN);
    if (webCode == QLatin1String("en"))
        return QStringLiteral("https://www.%1/").arg(domain);
    return QStringLiteral("https://%1.%2/").arg(webCode, domain);
}

QString IQWebLinks::link(QString IQWebPaths::*page) const
{
    QLocale::Language lang = language();
    if (!m_webCodes.contains(lang))
        lang = QLocale::English;
    const QString base = siteBase(m_webCodes.value(lang, QStringLiteral("en")));
    // A product without an entry gets the site's front page.
    const IQWebPaths paths = m_webPaths.value(m_owner->productIndex());
    return QStringLiteral("%1%2").arg(base, paths.*page);
}

QString IQWebLinks::guideLink() const
{
    return link(&IQWebPaths::guide);
}

QString IQWebLinks::faqLink() const
{
    return link(&IQWebPaths::faq);
}

QString IQWebLinks::supportLink() const
{
    return link(&IQWebPaths::support);
}
