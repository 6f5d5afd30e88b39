#pragma once

#include <QLoggingCategory>
#include <QString>

// The image plug-ins' messages: a file they do not read, and why. Shown by default, so that a
// user who starts the program from a terminal sees them; QT_LOGGING_RULES can mute them
// ("glossmere.imageplugins.warning=false").
Q_DECLARE_LOGGING_CATEGORY(imagePluginsLog)

// Says once for each file (by name, or by contents for one held in memory) that it is not
// read, and why.
void logRefusal(const QString &file, const QString &reason);
// The same of a file's metadata: "<file>'s metadata is not read: <reason>".
void logMetadataRefusal(const QString &file, const QString &reason);
