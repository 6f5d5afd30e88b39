#pragma once

#include <QObject>
#include <QString>

class OrbEnv;

// Client of the vendor's online service: asks at start-up whether the application may run.
// GUI thread only.
class OrbOnline : public QObject
{
    Q_OBJECT

public:
    explicit OrbOnline(OrbEnv *env, QObject *parent = nullptr);

    // queryAppStatus for the environment's product name and channel; false: end the program.
    bool checkAppStatus();

    // Blocks in a local event loop (no user input) until the service answers, the transfer
    // stalls for transferTimeout() or overallTimeout() passes. True unless the body is a
    // well-formed refusal: {"code": 200, "data": {"status": <not 1>, ...}}.
    bool queryAppStatus(const QString &appName, int channel);

    // The longest answer read; a longer body is aborted and counts as no answer.
    static constexpr qint64 maxAnswerBytes = 64 * 1024;

    // The identifier that names a product for the vendor's services; empty for an unknown one.
    static QString applicationId(int productIndex);

    // Base address of the status service, ending in "/"; empty sends no query.
    QString serviceAddress() const { return m_serviceAddress; }
    void setServiceAddress(const QString &address) { m_serviceAddress = address; }

    // Milliseconds without progress after which the transfer is aborted (30000).
    int transferTimeout() const { return m_transferTimeout; }
    void setTransferTimeout(int ms) { m_transferTimeout = ms; }

    // Upper bound in milliseconds for the whole query, so a trickling peer cannot hold
    // start-up (60000).
    int overallTimeout() const { return m_overallTimeout; }
    void setOverallTimeout(int ms) { m_overallTimeout = ms; }

private:
    OrbEnv *m_env;
    QString m_serviceAddress;
    int m_transferTimeout = 30000;
    int m_overallTimeout = 60000;
};
