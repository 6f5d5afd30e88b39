<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="el" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">Ενημέρωση</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">Λήψη ενημέρωσης</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">Υπολειπόμενος χρόνος: 0 λεπτά</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">Άνοιγμα</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">Διακοπή</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">Υπολειπόμενος χρόνος</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">άγνωστος</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">Λήψη ενημέρωσης</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">Υπολειπόμενος χρόνος</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">Άγνωστος</translation>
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
        <translation type="unfinished">από</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation type="unfinished">περίπου %1 ώρες</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 λεπτό</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 λεπτά</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished">%1 δευτερόλεπτα</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation type="unfinished">1 δευτερόλεπτο</translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished">Σφάλμα</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">Αδύνατη η εκτέλεση του πακέτου που λήφθηκε!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Κλείσιμο</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">Η λήψη ολοκληρώθηκε!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">Το πρόγραμμα εγκατάστασης θα ανοίξει ξεχωριστά</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">Πατήστε &quot;OK&quot; για να ξεκινήσει η εγκατάσταση της ενημέρωσης</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">Για να εγκαταστήσετε την ενημέρωση, ίσως χρειαστεί να κλείσετε την εφαρμογή.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Για να εγκαταστήσετε την ενημέρωση, ίσως χρειαστεί να κλείσετε την εφαρμογή. Η ενημέρωση είναι υποχρεωτική· αν την ακυρώσετε, η εφαρμογή θα κλείσει</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">Πατήστε το κουμπί &quot;Άνοιγμα&quot; για να εφαρμοστεί η ενημέρωση</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">Η ενημέρωση που λήφθηκε δεν βρέθηκε!</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">Δεν ήταν δυνατή η εγγραφή της ενημέρωσης στο %1.</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">Δεν ήταν δυνατή η επαλήθευση του αρχείου που λήφθηκε και δεν εκκινήθηκε. Βρίσκεται στο %1.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">Θέλετε σίγουρα να ακυρώσετε τη λήψη;</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Θέλετε σίγουρα να ακυρώσετε τη λήψη; Η ενημέρωση είναι υποχρεωτική· αν την ακυρώσετε, η εφαρμογή θα κλείσει</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">Κυκλοφόρησε η έκδοση %1 του %2!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">Θέλετε να γίνει λήψη της ενημέρωσης τώρα;</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">Θέλετε να γίνει λήψη της ενημέρωσης τώρα; Η ενημέρωση είναι υποχρεωτική· αν την ακυρώσετε, η εφαρμογή θα κλείσει.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">Δεν υπάρχουν διαθέσιμες ενημερώσεις προς το παρόν</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">Συγχαρητήρια! Χρησιμοποιείτε την πιο πρόσφατη έκδοση του %1</translation>
    </message>
</context>
</TS>
