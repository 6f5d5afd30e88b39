<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="el" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">Προεπισκόπηση</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Ιστόγραμμα</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">Ιδιότητες</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished">Όνομα αρχείου</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">Τύπος εγγράφου</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">Μέγεθος αρχείου</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">Δημιουργία</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">Τροποποίηση</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">Μέγεθος εικόνας</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">Κατασκευαστής</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">Μοντέλο</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">Χρόνος έκθεσης</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">Διάφραγμα</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation type="unfinished">ISO</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation type="unfinished">Φλας</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation type="unfinished">Εστιακή απόσταση</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished">Κινούμενη εικόνα</translation>
    </message>
</context>
<context>
    <name>IQAIFrame</name>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">Ρετούς AI</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Πρωτότυπο</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">Ανάκτηση χαμηλού φωτισμού</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Μείωση θορύβου</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">Αφαίρεση ομίχλης</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">Η ταχύτητα της επεξεργασίας AI εξαρτάται από το υλικό και τη μνήμη σας και μπορεί να διαρκέσει περισσότερο σε μεγάλες εικόνες. </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">Βελτίωση</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">Ρύθμιση χρώματος</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Μείωση θορύβου</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">Έκθεση</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">Αντίθεση</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">Φωτεινά σημεία</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">Σκιές</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">Κορεσμός</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">Ζωντάνια</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">Θερμοκρασία</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">Απόχρωση</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">Οξύτητα</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">Κόκκινο</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">Πράσινο</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">Μπλε</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">Αδιαφάνεια</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">Βινιετάρισμα</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Φωτεινότητα</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Χρωματικότητα</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Μαζική μείωση θορύβου</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">Κλασική μείωση θορύβου</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">Μείωση θορύβου AI</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">Η ταχύτητα της επεξεργασίας AI εξαρτάται από το υλικό και τη μνήμη σας και μπορεί να διαρκέσει περισσότερο σε μεγάλες εικόνες. </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Φωτεινότητα</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Χρωματικότητα</translation>
    </message>
    <message>
        <source>IDS_START</source>
        <translation type="unfinished">Έναρξη</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Άκυρο</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">Επεξεργασία...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Μαζική μείωση θορύβου</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">Η επεξεργασία ολοκληρώθηκε. %1 επιτυχείς, %2 αποτυχημένες.</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">Το μοντέλο μείωσης θορύβου AI δεν είναι διαθέσιμο.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">Κινούμενο σχέδιο AI</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Πρωτότυπο</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Κλασικό</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished">Πορτρέτο</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">Σημείωση: η λειτουργία Πορτρέτο είναι κατάλληλη μόνο για προτομές ή selfie.</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Περικοπή</translation>
    </message>
    <message>
        <source>Free</source>
        <translation type="unfinished">Ελεύθερη</translation>
    </message>
    <message>
        <source>Square</source>
        <translation type="unfinished">Τετράγωνο</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation type="unfinished">Επιλογή</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">Πλάτος:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">Ύψος:</translation>
    </message>
    <message>
        <source>X:</source>
        <translation type="unfinished">X:</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation type="unfinished">Y:</translation>
    </message>
    <message>
        <source>Ratio</source>
        <translation type="unfinished">Αναλογία</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">Αδύνατη η εγγραφή του %1: %2</translation>
    </message>
</context>
<context>
    <name>IQEffectFrame</name>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Φίλτρα</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Κλασικό</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">Ασπρόμαυρο φιλμ</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Πρωτότυπο</translation>
    </message>
    <message>
        <source>Lomo</source>
        <translation type="unfinished">Lomo</translation>
    </message>
    <message>
        <source>Vivid</source>
        <translation type="unfinished">Ζωντανό</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation type="unfinished">Απαλό φως</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation type="unfinished">Σκοτεινό φως</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">Υπερφύση</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">Ψυχρό</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">Ψυχεδελικό</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">Παλιά φωτογραφία</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">Θαμπό γυαλί</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">Ζωγραφικό</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">Επικάλυψη χρώματος</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">Σούπερ Α/Μ</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">Σκίτσο με μολύβι</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">Κόμικ Α/Μ</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">Δεν ήταν δυνατή η εφαρμογή αυτού του φίλτρου σε αυτήν την εικόνα.</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Αποθήκευση ως</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">Προορισμός:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">Επιλογή</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation type="unfinished">Όνομα:</translation>
    </message>
    <message>
        <source>IDS_FORMAT</source>
        <translation type="unfinished">Μορφή:</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation type="unfinished">Συμπίεση:</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished">LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation type="unfinished">Ποιότητα:</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Άκυρο</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished">Αποθήκευση</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">Ο επιλεγμένος φάκελος δεν υπάρχει.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">Δεν έχετε δικαίωμα εγγραφής στον επιλεγμένο φάκελο.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">Το %1 υπάρχει ήδη. Θέλετε να αντικατασταθεί;</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Καθαρισμός προσώπου</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">Απάλυνση δέρματος</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">Λεύκανση δέρματος</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">Αφαίρεση γυαλάδας</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">Αφαίρεση μαύρων κύκλων</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">Αφαίρεση ατελειών</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Δεν αναγνωρίστηκε πρόσωπο· είτε καλύπτεται είτε είναι πολύ μικρό.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Το μοντέλο αυτού του εργαλείου δεν είναι διαθέσιμο.</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Μωσαϊκό προσώπου</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">Κάντε διπλό κλικ στο πλαίσιο ενός προσώπου για αλλαγή προσώπου.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">Λειτουργία μάσκας</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">Καμία</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Μωσαϊκό</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">Θόλωση</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">Ένταση</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">Χαμηλή</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished">Μεσαία</translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished">Υψηλή</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation type="unfinished">Σχήμα</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation type="unfinished">Στρογγυλεμένο ορθογώνιο</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">Έλλειψη</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Δεν αναγνωρίστηκε πρόσωπο· είτε καλύπτεται είτε είναι πολύ μικρό.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Το μοντέλο αυτού του εργαλείου δεν είναι διαθέσιμο.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Το μοντέλο αυτού του εργαλείου δεν είναι διαθέσιμο.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">Μεταφορά στυλ AI</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Πρωτότυπο</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">Καραμέλα</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Μωσαϊκό</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">Πουαντιγισμός</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">Φως νέον</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">Έναστρη νύχτα</translation>
    </message>
    <message>
        <source>Udine</source>
        <translation type="unfinished">Udine</translation>
    </message>
</context>
<context>
    <name>IQToolsFrame</name>
    <message>
        <source>Adjust</source>
        <translation type="unfinished">Ρύθμιση</translation>
    </message>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Καθαρισμός προσώπου</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Μωσαϊκό προσώπου</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Φίλτρα</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">Μεταφορά στυλ AI</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Περικοπή</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">Ρετούς AI</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">Κινούμενο σχέδιο AI</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Εισαγωγή</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation type="unfinished">Ή</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">Σύρετε τις φωτογραφίες σας εδώ</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Εισαγωγή</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished">Αφαίρεση</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Μαζική μείωση θορύβου</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">Επεξεργασία</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">Μικρογραφίες</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Αποθήκευση ως</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">Επαναφορά πρωτοτύπου</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">Προβολή πρωτοτύπου</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">Πριν / Μετά</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">Περιστροφή αριστερά</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">Περιστροφή δεξιά</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">Πραγματικό μέγεθος</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">Προσαρμογή</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Κλείσιμο</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Επαναφορά</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">Ελαχιστοποίηση</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">Μενού</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">Βοήθεια</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">Γλώσσα</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">Ηλεκτρονική βοήθεια</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">Συχνές ερωτήσεις</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">Επικοινωνία με την εξυπηρέτηση πελατών</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation type="unfinished">Πληροφορίες</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Ιστόγραμμα</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished">Έξοδος</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">Το αρχείο δεν μπορεί να ανοίξει. Είτε είναι κατεστραμμένο είτε δεν υποστηρίζεται.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">Οι αλλαγές σας θα χαθούν αν δεν τις αποθηκεύσετε.</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation type="unfinished">px</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation type="unfinished">φωτογραφίες</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation type="unfinished">Η γλώσσα άλλαξε. Επανεκκινήστε την εφαρμογή.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">Άνοιγμα αρχείου</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">Επιλογή φακέλου</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Επαναφορά ρυθμίσεων</translation>
    </message>
</context>
</TS>
