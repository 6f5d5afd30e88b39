#pragma once

#include <functional>

class QAction;
class QActionGroup;
class QMenu;
class QWidget;

// The Language menu of the main window: one checkable action per language of the table, in
// ascending QLocale::Language value, showing the language's own name and holding the value
// as its data (an int); the interface language is checked, and none when it is not in the
// table. The menu has no parent: the caller adds it as a submenu and deletes it. The
// exclusive action group is a child of window and is returned through group; triggering an
// action runs switchLanguage for window.
QMenu *createLanguageMenu(QWidget *window, QActionGroup **group);

// Stores the action's language and tells the user to restart. OK closes every window and
// restarts the program through restartApplication(); Cancel keeps the new language for the
// next start. The running program keeps its texts either way.
void switchLanguage(QWidget *window, QAction *action);

// Starts the program again. By default a detached new process of this executable, started
// at once; start-up replaces it with one that starts the new process only after this one
// has released its single-instance guard. An empty function restores the default.
using IQRestartFunction = std::function<void()>;
void setRestartFunction(IQRestartFunction restart);
void restartApplication();
