<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">Uppdatering</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">Hämtar uppdatering</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">Återstående tid: 0 minuter</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">Öppna</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">Stoppa</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">Återstående tid</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">okänd</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">Hämtar uppdatering</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">Återstående tid</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">Okänd</translation>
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
        <translation type="unfinished">av</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation type="unfinished">cirka %1 timmar</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 minut</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 minuter</translation>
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
        <translation type="unfinished">Fel</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">Det hämtade paketet kan inte köras!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Stäng</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">Hämtningen är klar!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">Installationsprogrammet öppnas separat</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">Klicka på &quot;OK&quot; för att installera uppdateringen</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">För att installera uppdateringen kan du behöva avsluta programmet.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">För att installera uppdateringen kan du behöva avsluta programmet. Detta är en obligatorisk uppdatering; avbryter du nu stängs programmet</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">Klicka på knappen &quot;Öppna&quot; för att tillämpa uppdateringen</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">Den hämtade uppdateringen hittades inte!</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">Uppdateringen kunde inte skrivas till %1.</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">Den hämtade filen kunde inte verifieras och startades inte. Den finns kvar i %1.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">Vill du verkligen avbryta hämtningen?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Vill du verkligen avbryta hämtningen? Detta är en obligatorisk uppdatering; avbryter du nu stängs programmet</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">Version %1 av %2 har släppts!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">Vill du hämta uppdateringen nu?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">Vill du hämta uppdateringen nu? Detta är en obligatorisk uppdatering; avbryter du nu stängs programmet.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">Det finns inga uppdateringar just nu</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">Grattis! Du använder den senaste versionen av %1</translation>
    </message>
</context>
</TS>
