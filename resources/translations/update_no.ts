<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nb" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">Oppdatering</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">Laster ned oppdatering</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">Gjenstående tid: 0 minutter</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">Åpne</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">Stopp</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">Gjenstående tid</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">ukjent</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">Laster ned oppdatering</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">Gjenstående tid</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">Ukjent</translation>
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
        <translation type="unfinished">omtrent %1 timer</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 minutt</translation>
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
        <translation type="unfinished">Feil</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">Den nedlastede pakken kan ikke kjøres!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Lukk</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">Nedlastingen er fullført!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">Installasjonsprogrammet åpnes separat</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">Klikk på &quot;OK&quot; for å installere oppdateringen</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">For å installere oppdateringen må du kanskje avslutte programmet.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">For å installere oppdateringen må du kanskje avslutte programmet. Dette er en obligatorisk oppdatering; avbryter du nå, lukkes programmet</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">Klikk på knappen &quot;Åpne&quot; for å ta i bruk oppdateringen</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">Finner ikke den nedlastede oppdateringen!</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">Oppdateringen kunne ikke skrives til %1.</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">Den nedlastede filen kunne ikke bekreftes og ble ikke startet. Den ligger i %1.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">Er du sikker på at du vil avbryte nedlastingen?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Er du sikker på at du vil avbryte nedlastingen? Dette er en obligatorisk oppdatering; avbryter du nå, lukkes programmet</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">Versjon %1 av %2 er lansert!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">Vil du laste ned oppdateringen nå?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">Vil du laste ned oppdateringen nå? Dette er en obligatorisk oppdatering; avbryter du nå, lukkes programmet.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">Ingen oppdateringer er tilgjengelige for øyeblikket</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">Gratulerer! Du bruker den nyeste versjonen av %1</translation>
    </message>
</context>
</TS>
