#pragma once

// Shared by the translation tests: the Linguist sources as data, the texts a widget tree
// puts on screen, and translators installed for one test.

#include "qstringprinter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <ostream>

class QTranslator;
class QWidget;

namespace translationtest {

struct TsMessage
{
    QString context;
    QString source;
    QString translation;
    bool unfinished = false;
};

// The interface-language suffixes of the translation files, in table order.
QStringList languageSuffixes();

// "language" (application texts) or "update"; the source file of one language.
QString tsPath(const QString &kind, const QString &suffix);

// Every message of a .ts file; fails the test when the file cannot be read.
QList<TsMessage> readTs(const QString &path);

// The texts a widget and its descendants that would show with it present: window titles,
// tool tips, label, button, line edit, combo box, group box and tab texts, and the texts of
// their actions and menus. Each entry is "<class> <objectName>: <text>".
QStringList screenTexts(QWidget *root);

// Installs the interface translators for the language in the settings (or the system's)
// and removes them again when it goes, so that later tests see untranslated sources.
class ScopedTranslators
{
public:
    ScopedTranslators();
    ~ScopedTranslators();
    ScopedTranslators(const ScopedTranslators &) = delete;
    ScopedTranslators &operator=(const ScopedTranslators &) = delete;

    // Installed translators in installation order.
    const QList<QTranslator *> &installed() const { return m_installed; }
    // Their files (":/qm/language_de.qm" ...), in installation order.
    QStringList files() const;

private:
    QList<QTranslator *> m_installed;
};

} // namespace translationtest
