#pragma once

#include <QLocale>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

class IQWebLinks;
class OrbOnline;

// The process-wide environment: the product's identity, the help-link builder and the
// client of the vendor's online service. GUI thread only.
class OrbEnv : public QObject
{
    Q_OBJECT

public:
    // Created on first use with this product's identity and never destroyed.
    static OrbEnv *instance();

    OrbEnv(int productIndex, const QString &productName, int channel,
           const QMap<QLocale::Language, QString> &webCodes, QObject *parent = nullptr);
    ~OrbEnv() override;

    // This product's number among the vendor's products; selects its help pages and its
    // application identifier.
    int productIndex() const { return m_productIndex; }
    QString productName() const { return m_productName; }
    int channel() const { return m_channel; }
    QMap<QLocale::Language, QString> webCodes() const { return m_webCodes; }
    IQWebLinks *webLinks() const { return m_webLinks.get(); }
    OrbOnline *online() const { return m_online; }

private:
    int m_productIndex;
    QString m_productName;
    int m_channel;
    QMap<QLocale::Language, QString> m_webCodes;
    std::unique_ptr<IQWebLinks> m_webLinks;
    OrbOnline *m_online; // child of this
};
