<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">Mise à jour</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">Téléchargement de la mise à jour</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">Temps restant : 0 minute</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">Ouvrir</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">Arrêter</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">Temps restant</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">inconnu</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">Téléchargement de la mise à jour</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">Temps restant</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">Inconnu</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished">%1 octets</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished">%1 Ko</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished">%1 Mo</translation>
    </message>
    <message>
        <source>of</source>
        <translation type="unfinished">sur</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation type="unfinished">environ %1 heures</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 minute</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 minutes</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished">%1 secondes</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation type="unfinished">1 seconde</translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished">Erreur</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">Impossible d'exécuter le paquet téléchargé !</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Fermer</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">Téléchargement terminé !</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">Le programme d'installation s'ouvrira séparément</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">Cliquez sur &quot;OK&quot; pour installer la mise à jour</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">Pour installer la mise à jour, vous devrez peut-être quitter l'application.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Pour installer la mise à jour, vous devrez peut-être quitter l'application. Cette mise à jour est obligatoire ; l'abandonner fermera l'application</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">Cliquez sur le bouton &quot;Ouvrir&quot; pour appliquer la mise à jour</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">Mise à jour téléchargée introuvable !</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">Impossible d'écrire la mise à jour dans %1.</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">Le fichier téléchargé n'a pas pu être vérifié et n'a pas été lancé. Il se trouve dans %1.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">Voulez-vous vraiment annuler le téléchargement ?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Voulez-vous vraiment annuler le téléchargement ? Cette mise à jour est obligatoire ; l'abandonner fermera l'application</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">La version %1 de %2 est disponible !</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">Voulez-vous télécharger la mise à jour maintenant ?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">Voulez-vous télécharger la mise à jour maintenant ? Cette mise à jour est obligatoire ; l'abandonner fermera l'application.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">Aucune mise à jour n'est disponible pour le moment</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">Félicitations ! Vous utilisez la dernière version de %1</translation>
    </message>
</context>
</TS>
