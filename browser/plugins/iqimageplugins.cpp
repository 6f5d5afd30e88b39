/*
 * Adds the four linked-in image plug-ins to Qt's static list and then the program's folder to its
 * plug-in paths, all within the initialiser of one function-local static.
 */
#include "iqimageplugins.h"

#include "workerprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QtPlugin>

extern const QStaticPlugin qt_static_plugin_QHeifPlugin();
extern const QStaticPlugin qt_static_plugin_QRawPlugin();
extern const QStaticPlugin qt_static_plugin_QAvifPlugin();
extern const QStaticPlugin qt_static_plugin_QWorkerFormatsPlugin();

void registerImagePlugins()
{
    // C++ runs this initialiser once, and a second thread calling meanwhile waits for it to
    // finish.
    static const bool registered = [] {
        qRegisterStaticPluginFunction(qt_static_plugin_QHeifPlugin());
        qRegisterStaticPluginFunction(qt_static_plugin_QRawPlugin());
        qRegisterStaticPluginFunction(qt_static_plugin_QAvifPlugin());
        qRegisterStaticPluginFunction(qt_static_plugin_QWorkerFormatsPlugin());
        const QString folder = WorkerProcess::programFolder();
        // Without an imageformats subfolder the library paths stay unchanged.
        if (!folder.isEmpty() && QDir(folder).exists(QStringLiteral("imageformats")))
            QCoreApplication::addLibraryPath(folder);
        return true;
    }();
    Q_UNUSED(registered);
}
