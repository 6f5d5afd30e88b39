#pragma once

#include "modalanswerer.h"
#include "qstringprinter.h"
#include "testutil.h"

#include <QApplication>
#include <QByteArray>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>
#include <sodium.h>

#include <ostream>

namespace updatetest {

// Takes the addresses handed to QDesktopServices::openUrl for some schemes while it lives,
// so that no test opens a real browser or file manager.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    explicit UrlCatcher(const QStringList &schemes = {QStringLiteral("http"), QStringLiteral("https"),
                                                      QStringLiteral("file")})
        : m_schemes(schemes)
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::setUrlHandler(scheme, this, "open");
    }
    ~UrlCatcher() override
    {
        for (const QString &scheme : m_schemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }

    QList<QUrl> urls;

public slots:
    void open(const QUrl &url) { urls.append(url); }

private:
    QStringList m_schemes;
};

// What a message box showed.
struct Box
{
    QString title;
    QString text;
    QString informative;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// A handler for testutil::ModalAnswerer that notes the box and presses one of its buttons.
inline testutil::ModalAnswerer::Handler press(QMessageBox::StandardButton button, Box *seen = nullptr)
{
    return [button, seen](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (!box) {
            ADD_FAILURE() << "expected a message box, got " << widget->metaObject()->className();
            widget->close();
            return;
        }
        if (seen) {
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->informative = box->informativeText();
            seen->icon = box->icon();
            seen->buttons = box->standardButtons();
            seen->defaultButton =
                box->defaultButton() ? box->standardButton(box->defaultButton()) : QMessageBox::NoButton;
        }
        QAbstractButton *target = box->button(button);
        if (!target) {
            ADD_FAILURE() << "the box has no such button: " << box->text().toStdString();
            box->reject();
            return;
        }
        target->click();
    };
}

// An Ed25519 key pair made for one test.
struct SigningKey
{
    QByteArray publicKey;
    QByteArray secretKey;

    static SigningKey generate()
    {
        if (sodium_init() < 0)
            ADD_FAILURE() << "sodium_init failed";
        SigningKey key;
        key.publicKey.resize(crypto_sign_PUBLICKEYBYTES);
        key.secretKey.resize(crypto_sign_SECRETKEYBYTES);
        crypto_sign_keypair(reinterpret_cast<unsigned char *>(key.publicKey.data()),
                            reinterpret_cast<unsigned char *>(key.secretKey.data()));
        return key;
    }

    QByteArray sign(const QByteArray &message) const
    {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char *>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             quint64(message.size()),
                             reinterpret_cast<const unsigned char *>(secretKey.constData()));
        return signature;
    }
};

// Bytes that look like no text, so that a truncated or re-encoded copy shows.
inline QByteArray installerBytes(int size)
{
    QByteArray data(size, '\0');
    quint32 state = 0x2545f491u;
    for (char &c : data) {
        state = state * 1664525u + 1013904223u;
        c = char(state >> 24);
    }
    return data;
}

// Runs the event loop until no modal dialog is open.
inline bool waitForNoModal(int timeoutMs = 5000)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < testutil::waitBound(timeoutMs)) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!QApplication::activeModalWidget())
            return true;
    }
    return false;
}

// The module the update feeds of the tests name.
inline const QString moduleName = QStringLiteral("Corvane AI Glossmere");

// An update feed offering the entries for one platform.
inline QByteArray feed(const QJsonArray &entries, const QString &platform = QStringLiteral("windows"))
{
    return QJsonDocument(QJsonObject{{platform, entries}}).toJson();
}

} // namespace updatetest
