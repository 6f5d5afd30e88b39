<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">Vorschau</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histogramm</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">Eigenschaften</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished">Dateiname</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">Dokumenttyp</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">Dateigröße</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">Erstellt</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">Geändert</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">Bildgröße</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">Hersteller</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">Modell</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">Belichtungszeit</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">Blendenzahl</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation type="unfinished">ISO</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation type="unfinished">Blitz</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation type="unfinished">Brennweite</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished">Animation</translation>
    </message>
</context>
<context>
    <name>IQAIFrame</name>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">KI-Retusche</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">Schwachlicht-Aufhellung</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Rauschminderung</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">Dunstentfernung</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">Die Geschwindigkeit der KI-Berechnung hängt von Ihrer Hardware und Ihrem Arbeitsspeicher ab; bei großen Bildern kann sie länger dauern. </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">Verbesserung</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">Farbanpassung</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Rauschminderung</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">Belichtung</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">Kontrast</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">Lichter</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">Tiefen</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">Sättigung</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">Dynamik</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">Farbtemperatur</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">Farbton</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">Schärfe</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">Rot</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">Grün</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">Blau</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">Deckkraft</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">Vignettierung</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminanz</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Chrominanz</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Stapel-Rauschminderung</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">Klassische Rauschminderung</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">KI-Rauschminderung</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">Die Geschwindigkeit der KI-Berechnung hängt von Ihrer Hardware und Ihrem Arbeitsspeicher ab; bei großen Bildern kann sie länger dauern. </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminanz</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Chrominanz</translation>
    </message>
    <message>
        <source>IDS_START</source>
        <translation type="unfinished">Starten</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Abbrechen</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">Verarbeitung läuft...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Stapel-Rauschminderung</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">Verarbeitung abgeschlossen. %1 erfolgreich, %2 fehlgeschlagen.</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">Das Modell für die KI-Rauschminderung ist nicht verfügbar.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">KI-Cartoon</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Klassisch</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished">Porträt</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">Hinweis: Der Porträtmodus eignet sich nur für Brustbilder oder Selfies.</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Zuschneiden</translation>
    </message>
    <message>
        <source>Free</source>
        <translation type="unfinished">Frei</translation>
    </message>
    <message>
        <source>Square</source>
        <translation type="unfinished">Quadrat</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation type="unfinished">Auswahl</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">Breite:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">Höhe:</translation>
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
        <translation type="unfinished">Seitenverhältnis</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">%1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>IQEffectFrame</name>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filter</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Klassisch</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">Schwarzweißfilm</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Lomo</source>
        <translation type="unfinished">Lomo</translation>
    </message>
    <message>
        <source>Vivid</source>
        <translation type="unfinished">Lebendig</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation type="unfinished">Weiches Licht</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation type="unfinished">Dunkles Licht</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">Supernatur</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">Kühl</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">Psychedelisch</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">Altes Foto</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">Milchglas</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">Malerisch</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">Farbüberlagerung</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">Super-S/W</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">Bleistiftskizze</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">Comic S/W</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">Dieser Filter konnte nicht auf dieses Bild angewendet werden.</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Speichern unter</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">Ausgabe:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">Auswählen</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation type="unfinished">Name:</translation>
    </message>
    <message>
        <source>IDS_FORMAT</source>
        <translation type="unfinished">Format:</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation type="unfinished">Kompression:</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished">LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation type="unfinished">Qualität:</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Abbrechen</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished">Speichern</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">Der gewählte Ordner existiert nicht.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">Für den gewählten Ordner fehlen Schreibrechte.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 ist bereits vorhanden. Möchten Sie die Datei ersetzen?</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Gesichtspflege</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">Haut glätten</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">Haut aufhellen</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">Glanz entfernen</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">Augenringe entfernen</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">Hautunreinheiten entfernen</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Kein Gesicht erkannt. Es ist entweder verdeckt oder zu klein.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Das Modell für dieses Werkzeug ist nicht verfügbar.</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Gesichtsmosaik</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">Doppelklicken Sie auf einen Gesichtsrahmen, um das Gesicht zu wechseln.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">Maskenmodus</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">Keine</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaik</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">Weichzeichnen</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">Stärke</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">Niedrig</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished">Mittel</translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished">Hoch</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation type="unfinished">Form</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation type="unfinished">Abgerundetes Rechteck</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">Ellipse</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Kein Gesicht erkannt. Es ist entweder verdeckt oder zu klein.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Das Modell für dieses Werkzeug ist nicht verfügbar.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Das Modell für dieses Werkzeug ist nicht verfügbar.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">KI-Stilübertragung</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">Bonbon</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaik</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">Pointillismus</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">Neonlicht</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">Sternennacht</translation>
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
        <translation type="unfinished">Anpassen</translation>
    </message>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Gesichtspflege</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Gesichtsmosaik</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filter</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">KI-Stilübertragung</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Zuschneiden</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">KI-Retusche</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">KI-Cartoon</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importieren</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation type="unfinished">Oder</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">Ziehen Sie Ihre Fotos hierher</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importieren</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished">Entfernen</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Stapel-Rauschminderung</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">Bearbeiten</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">Miniaturansichten</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Speichern unter</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">Original wiederherstellen</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">Original zeigen</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">Vorher / Nachher</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">Links drehen</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">Rechts drehen</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">Originalgröße</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">Einpassen</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Schließen</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Wiederherstellen</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">Minimieren</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">Menü</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">Hilfe</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">Sprache</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">Online-Hilfe</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">Häufige Fragen</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">Kundendienst kontaktieren</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation type="unfinished">Über</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histogramm</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished">Beenden</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">Die Datei kann nicht geöffnet werden. Sie ist entweder beschädigt oder wird nicht unterstützt.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">Ihre Änderungen gehen verloren, wenn Sie sie nicht speichern.</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation type="unfinished">Pixel</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation type="unfinished">Foto(s)</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation type="unfinished">Die Sprache wurde umgestellt. Bitte starten Sie die Anwendung neu.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">Datei öffnen</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">Ordner auswählen</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Zurücksetzen</translation>
    </message>
</context>
</TS>
