#pragma once

#include <QString>

#include <functional>

class QTranslator;

// The embedded translations of one interface language, as resource names without ".qm"
// (the translator's loading appends it).
struct IQTranslationFiles
{
    QString application; // ":/qm/language_de"
    QString qt;          // ":/qt/qtbase_de"
    QString update;      // ":/update/update_de"
};

// The files of a QLocale::Language value; a value outside the language table gets English.
IQTranslationFiles translationFiles(int language);

// The language the interface runs in: the stored one, or the system's when none is stored.
int interfaceLanguage();

// Loads the three translations of the interface language and installs them in the order
// application texts, Qt's own texts, update texts (Qt looks in the last installed first).
// A translation that does not load stays uninstalled and its texts show their sources. A
// stored language also steers the help links. Call before any widget that translates at
// construction; GUI thread. A later call replaces what an earlier one installed.
void installTranslators();

// The same with the installation step handed in; it receives each loaded translator in
// installation order. For tests.
using IQTranslatorInstaller = std::function<void(QTranslator *)>;
void installTranslators(const IQTranslatorInstaller &install);
