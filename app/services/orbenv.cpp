/*
 * Creates the shared environment on first use and ties the link builder and the online client to
 * it.
 */
#include "orbenv.h"

#include "iqidentity.h"
#include "iqlanguagetable.h"
#include "iqweblinks.h"
#include "orbonline.h"

OrbEnv *OrbEnv::instance()
{
    static OrbEnv *env =
        new OrbEnv(glossmereProductIndex, productDisplayName(), updateChannel(), webLanguageCodes(), nullptr);
    return env;
}

// Both helpers receive this before construction has finished, so their constructors may only store
// the pointer.
OrbEnv::OrbEnv(int productIndex, const QString &productName, int channel,
               const QMap<QLocale::Language, QString> &webCodes, QObject *parent)
    : QObject(parent), m_productIndex(productIndex), m_productName(productName), m_channel(channel),
      m_webCodes(webCodes), m_webLinks(std::make_unique<IQWebLinks>(this, webCodes)),
      m_online(new OrbOnline(this, this))
{}

// Defined here because destroying the unique_ptr needs the complete IQWebLinks type.
OrbEnv::~OrbEnv() = default;
