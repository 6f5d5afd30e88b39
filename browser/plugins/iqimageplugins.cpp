#include "iqimageplugins.h"

#include <QtPlugin>

extern const QStaticPlugin qt_static_plugin_QHeifPlugin();
extern const QStaticPlugin qt_static_plugin_QRawPlugin();
extern const QStaticPlugin qt_static_plugin_QAvifPlugin();

void registerImagePlugins()
{
    static const bool registered = [] {
        qRegisterStaticPluginFunction(qt_static_plugin_QHeifPlugin());
        qRegisterStaticPluginFunction(qt_static_plugin_QRawPlugin());
        qRegisterStaticPluginFunction(qt_static_plugin_QAvifPlugin());
        return true;
    }();
    Q_UNUSED(registered);
}
