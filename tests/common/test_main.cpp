// Shared test entry: an offscreen QApplication for the tests that need one, the program's
// image plug-in folder first, and a message handler that turns a failed signal/slot connection into a test failure.
#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

QtMessageHandler previousHandler = nullptr;

void failOnConnectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.contains(QLatin1String("QObject::connect")))
        ADD_FAILURE() << "Qt connection warning: " << message.toStdString();
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    // The program's formats plug-in comes before Qt's own, as in the program.
    QCoreApplication::addLibraryPath(QStringLiteral(GLOSSMERE_FORMATS_DIR));
    previousHandler = qInstallMessageHandler(failOnConnectWarnings);
    QApplication app(argc, argv);
    QDir().mkpath(QStringLiteral(GLOSSMERE_TEST_OUTPUT));
    return RUN_ALL_TESTS();
}
