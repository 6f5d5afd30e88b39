/*
 * Fills the Language menu from the language table and carries a choice through to a restart. The
 * action's data is the link between the two halves: createLanguageMenu puts the QLocale value
 * there and switchLanguage reads it back into IQSettings. Restarting goes through one replaceable
 * function, so whatever setRestartFunction installed last is what an accepted choice runs.
 */
#include "iqlanguageswitch.h"

#include "iqlanguagetable.h"
#include "iqsettings.h"
#include "iqtranslations.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>

namespace {

void startNewProcess()
{
    QProcess::startDetached(QCoreApplication::applicationFilePath(), QStringList());
}

// The holder is a function-local static, so it already has its default when first used, whether
// that is by setRestartFunction or by restartApplication.
IQRestartFunction &restartFunction()
{
    static IQRestartFunction restart = startNewProcess;
    return restart;
}

} // namespace

QMenu *createLanguageMenu(QWidget *window, QActionGroup **group)
{
    const int current = interfaceLanguage();
    auto *menu = new QMenu(QCoreApplication::translate("MainWindow", "Language"));
    auto *actions = new QActionGroup(window);
    actions->setExclusive(true);
    const QMap<QLocale::Language, QString> codes = webLanguageCodes();
    for (auto it = codes.keyBegin(); it != codes.keyEnd(); ++it) {
        const int value = int(*it);
        QAction *action = menu->addAction(languageNativeName(*it));
        action->setData(QVariant(value));
        action->setCheckable(true);
        action->setChecked(value == current);
        actions->addAction(action);
    }
    // With window as the context object the connection ends when window is destroyed, so the
    // lambda cannot run with a dangling pointer.
    QObject::connect(actions, &QActionGroup::triggered, window,
                     [window](QAction *action) { switchLanguage(window, action); });
    if (group)
        *group = actions;
    return menu;
}

void switchLanguage(QWidget *window, QAction *action)
{
    IQSettings::instance()->setLanguage(action->data().toInt());
    const QMessageBox::StandardButton answer = QMessageBox::information(
        window, QGuiApplication::applicationDisplayName(),
        QCoreApplication::translate(
            "MainWindow", "The language is switched successfully, please restart your application."),
        QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    if (answer != QMessageBox::Ok)
        return;
    QApplication::closeAllWindows();
    restartApplication();
}

void setRestartFunction(IQRestartFunction restart)
{
    restartFunction() = restart ? std::move(restart) : IQRestartFunction(startNewProcess);
}

void restartApplication()
{
    restartFunction()();
}
