<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">Update</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">Update wordt gedownload</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">Resterende tijd: 0 minuten</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">Openen</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">Stoppen</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">Resterende tijd</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">onbekend</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">Update wordt gedownload</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">Resterende tijd</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">Onbekend</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished">%1 bytes</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished">%1 kB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished">%1 MB</translation>
    </message>
    <message>
        <source>of</source>
        <translation type="unfinished">van</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation type="unfinished">ongeveer %1 uur</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 minuut</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 minuten</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished">%1 seconden</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation type="unfinished">1 seconde</translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished">Fout</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">Kan het gedownloade pakket niet uitvoeren!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Sluiten</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">Download voltooid!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">Het installatieprogramma wordt apart geopend</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">Klik op &quot;OK&quot; om de update te installeren</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">Om de update te installeren moet u de toepassing mogelijk afsluiten.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Om de update te installeren moet u de toepassing mogelijk afsluiten. Dit is een verplichte update; afbreken sluit de toepassing</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">Klik op de knop &quot;Openen&quot; om de update toe te passen</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">Kan de gedownloade update niet vinden!</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">De update kon niet naar %1 worden geschreven.</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">Het gedownloade bestand kon niet worden geverifieerd en is niet gestart. Het staat in %1.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">Weet u zeker dat u de download wilt annuleren?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Weet u zeker dat u de download wilt annuleren? Dit is een verplichte update; afbreken sluit de toepassing</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">Versie %1 van %2 is verschenen!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">Wilt u de update nu downloaden?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">Wilt u de update nu downloaden? Dit is een verplichte update; afbreken sluit de toepassing.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">Er zijn momenteel geen updates beschikbaar</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">Gefeliciteerd! U gebruikt de nieuwste versie van %1</translation>
    </message>
</context>
</TS>
