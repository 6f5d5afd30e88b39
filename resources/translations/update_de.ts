<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">Aktualisierung</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">Aktualisierung wird heruntergeladen</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">Verbleibende Zeit: 0 Minuten</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">Öffnen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">Anhalten</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">Verbleibende Zeit</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">unbekannt</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">Aktualisierung wird heruntergeladen</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">Verbleibende Zeit</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">Unbekannt</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished">%1 Bytes</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished">%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished">%1 MB</translation>
    </message>
    <message>
        <source>of</source>
        <translation type="unfinished">von</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation type="unfinished">etwa %1 Stunden</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 Minute</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 Minuten</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished">%1 Sekunden</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation type="unfinished">1 Sekunde</translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished">Fehler</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">Das heruntergeladene Paket kann nicht ausgeführt werden!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Schließen</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">Download abgeschlossen!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">Das Installationsprogramm öffnet sich separat</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">Klicken Sie auf &quot;OK&quot;, um die Installation zu beginnen</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">Zum Installieren der Aktualisierung müssen Sie die Anwendung möglicherweise beenden.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Zum Installieren der Aktualisierung müssen Sie die Anwendung möglicherweise beenden. Dies ist eine Pflichtaktualisierung, ein Abbruch schließt die Anwendung</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">Klicken Sie auf &quot;Öffnen&quot;, um die Aktualisierung anzuwenden</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">Die heruntergeladene Aktualisierung wurde nicht gefunden!</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">Die Aktualisierung konnte nicht nach %1 geschrieben werden.</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">Die heruntergeladene Datei konnte nicht überprüft werden und wurde nicht gestartet. Sie liegt in %1.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">Möchten Sie den Download wirklich abbrechen?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Möchten Sie den Download wirklich abbrechen? Dies ist eine Pflichtaktualisierung, ein Abbruch schließt die Anwendung</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">Version %1 von %2 ist erschienen!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">Möchten Sie die Aktualisierung jetzt herunterladen?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">Möchten Sie die Aktualisierung jetzt herunterladen? Dies ist eine Pflichtaktualisierung, ein Abbruch schließt die Anwendung.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">Derzeit sind keine Aktualisierungen verfügbar</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">Glückwunsch! Sie verwenden die neueste Version von %1</translation>
    </message>
</context>
</TS>
