<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">Aggiornamento</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">Download dell'aggiornamento</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">Tempo rimanente: 0 minuti</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">Apri</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">Interrompi</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">Tempo rimanente</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">sconosciuto</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">Download dell'aggiornamento</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">Tempo rimanente</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">Sconosciuto</translation>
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
        <translation type="unfinished">di</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation type="unfinished">circa %1 ore</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 minuto</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 minuti</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished">%1 secondi</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation type="unfinished">1 secondo</translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished">Errore</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">Impossibile eseguire il pacchetto scaricato!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Chiudi</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">Download completato!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">Il programma di installazione si aprirà separatamente</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">Fai clic su &quot;OK&quot; per installare l'aggiornamento</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">Per installare l'aggiornamento potrebbe essere necessario chiudere l'applicazione.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Per installare l'aggiornamento potrebbe essere necessario chiudere l'applicazione. Questo aggiornamento è obbligatorio: rinunciando, l'applicazione verrà chiusa</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">Fai clic sul pulsante &quot;Apri&quot; per applicare l'aggiornamento</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">Impossibile trovare l'aggiornamento scaricato!</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">Impossibile scrivere l'aggiornamento in %1.</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">Non è stato possibile verificare il file scaricato, che non è stato avviato. Si trova in %1.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">Vuoi davvero annullare il download?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Vuoi davvero annullare il download? Questo aggiornamento è obbligatorio: rinunciando, l'applicazione verrà chiusa</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">È disponibile la versione %1 di %2!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">Vuoi scaricare l'aggiornamento adesso?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">Vuoi scaricare l'aggiornamento adesso? Questo aggiornamento è obbligatorio: rinunciando, l'applicazione verrà chiusa.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">Al momento non sono disponibili aggiornamenti</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">Complimenti! Stai usando la versione più recente di %1</translation>
    </message>
</context>
</TS>
