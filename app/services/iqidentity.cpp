#include "iqidentity.h"

#include <QDate>

QString productDisplayName()
{
    return QStringLiteral("Corvane AI Glossmere");
}

QString productVersion()
{
    return QStringLiteral(GLOSSMERE_VERSION);
}

int updateChannel()
{
    return 1;
}

QString copyrightLine()
{
    return QStringLiteral("Copyright \u00A9 %1 Corvane Ltd. All rights reserved.")
        .arg(QDate::currentDate().year());
}
