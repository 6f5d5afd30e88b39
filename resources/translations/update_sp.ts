<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">Actualización</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">Descargando la actualización</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">Tiempo restante: 0 minutos</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">Abrir</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">Detener</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">Tiempo restante</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">desconocido</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">Descargando la actualización</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">Tiempo restante</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">Desconocido</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished">%1 bytes</translation>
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
        <translation type="unfinished">de</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation type="unfinished">unas %1 horas</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 minuto</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 minutos</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished">%1 segundos</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation type="unfinished">1 segundo</translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished">Error</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">¡No se puede ejecutar el paquete descargado!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Cerrar</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">¡Descarga completada!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">El instalador se abrirá por separado</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">Pulse &quot;Aceptar&quot; para empezar a instalar la actualización</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">Para instalar la actualización, es posible que deba cerrar la aplicación.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Para instalar la actualización, es posible que deba cerrar la aplicación. Esta actualización es obligatoria; si la cancela, la aplicación se cerrará</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">Pulse el botón &quot;Abrir&quot; para aplicar la actualización</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">¡No se encuentra la actualización descargada!</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">No se pudo escribir la actualización en %1.</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">No se pudo verificar el archivo descargado y no se ha iniciado. Se conserva en %1.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">¿Seguro que desea cancelar la descarga?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">¿Seguro que desea cancelar la descarga? Esta actualización es obligatoria; si la cancela, la aplicación se cerrará</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">¡Ya está disponible la versión %1 de %2!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">¿Desea descargar la actualización ahora?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">¿Desea descargar la actualización ahora? Esta actualización es obligatoria; si la cancela, la aplicación se cerrará.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">No hay actualizaciones disponibles por el momento</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">¡Enhorabuena! Está usando la versión más reciente de %1</translation>
    </message>
</context>
</TS>
