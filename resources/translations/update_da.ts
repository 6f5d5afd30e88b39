<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="da" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">Opdatering</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">Henter opdatering</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">Resterende tid: 0 minutter</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">Åbn</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">Stop</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">Resterende tid</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">ukendt</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">Henter opdatering</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">Resterende tid</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">Ukendt</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished">%1 byte</translation>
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
        <translation type="unfinished">af</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation type="unfinished">cirka %1 timer</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 minut</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 minutter</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished">%1 sekunder</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation type="unfinished">1 sekund</translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished">Fejl</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">Den hentede pakke kan ikke køres!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Luk</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">Hentningen er fuldført!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">Installationsprogrammet åbnes separat</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">Klik på &quot;OK&quot; for at installere opdateringen</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">For at installere opdateringen skal du muligvis afslutte programmet.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">For at installere opdateringen skal du muligvis afslutte programmet. Dette er en obligatorisk opdatering; afbryder du nu, lukkes programmet</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">Klik på knappen &quot;Åbn&quot; for at anvende opdateringen</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">Den hentede opdatering blev ikke fundet!</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">Opdateringen kunne ikke skrives til %1.</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">Den hentede fil kunne ikke bekræftes og blev ikke startet. Den ligger i %1.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">Er du sikker på, at du vil annullere hentningen?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Er du sikker på, at du vil annullere hentningen? Dette er en obligatorisk opdatering; afbryder du nu, lukkes programmet</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">Version %1 af %2 er udkommet!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">Vil du hente opdateringen nu?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">Vil du hente opdateringen nu? Dette er en obligatorisk opdatering; afbryder du nu, lukkes programmet.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">Der er ingen opdateringer i øjeblikket</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">Tillykke! Du bruger den nyeste version af %1</translation>
    </message>
</context>
</TS>
