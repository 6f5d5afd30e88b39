<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="sv" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">Förhandsvisning</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histogram</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">Egenskaper</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished">Filnamn</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">Dokumenttyp</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">Filstorlek</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">Skapad</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">Ändrad</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">Bildstorlek</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">Tillverkare</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">Modell</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">Exponeringstid</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">Bländartal</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation type="unfinished">ISO</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation type="unfinished">Blixt</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation type="unfinished">Brännvidd</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished">Animering</translation>
    </message>
</context>
<context>
    <name>IQAIFrame</name>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">AI-retuschering</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">Återställning av svagt ljus</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Brusreducering</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">Ta bort dis</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">Hastigheten på AI-bearbetningen beror på din hårdvara och ditt minne, och stora bilder kan ta längre tid. </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">Förbättring</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">Färgjustering</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Brusreducering</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">Exponering</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">Kontrast</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">Högdagrar</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">Skuggor</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">Mättnad</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">Lyster</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">Temperatur</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">Färgton</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">Skärpa</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">Röd</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">Grön</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">Blå</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">Opacitet</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">Vinjettering</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminans</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Krominans</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Batch-brusreducering</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">Klassisk brusreducering</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">AI-brusreducering</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">Hastigheten på AI-bearbetningen beror på din hårdvara och ditt minne, och stora bilder kan ta längre tid. </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminans</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Krominans</translation>
    </message>
    <message>
        <source>IDS_START</source>
        <translation type="unfinished">Starta</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Avbryt</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">Bearbetar...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Batch-brusreducering</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">Bearbetningen är klar. %1 lyckades, %2 misslyckades.</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">Modellen för AI-brusreducering är inte tillgänglig.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">AI-tecknat</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Klassisk</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished">Porträtt</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">Obs! Porträttläget passar bara för bröstbilder eller selfies.</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Beskär</translation>
    </message>
    <message>
        <source>Free</source>
        <translation type="unfinished">Fri</translation>
    </message>
    <message>
        <source>Square</source>
        <translation type="unfinished">Kvadrat</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation type="unfinished">Markering</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">Bredd:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">Höjd:</translation>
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
        <translation type="unfinished">Proportioner</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">Kan inte skriva %1: %2</translation>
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
        <translation type="unfinished">Klassisk</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">Svartvit film</translation>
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
        <translation type="unfinished">Livfull</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation type="unfinished">Mjukt ljus</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation type="unfinished">Mörkt ljus</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">Supernatur</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">Sval</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">Psykedelisk</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">Gammalt foto</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">Frostat glas</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">Målerisk</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">Färgöverlägg</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">Super S/V</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">Blyertsskiss</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">Serie S/V</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">Det här filtret kunde inte tillämpas på den här bilden.</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Spara som</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">Utdata:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">Välj</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation type="unfinished">Namn:</translation>
    </message>
    <message>
        <source>IDS_FORMAT</source>
        <translation type="unfinished">Format:</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation type="unfinished">Komprimering:</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished">LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation type="unfinished">Kvalitet:</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Avbryt</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished">Spara</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">Den valda mappen finns inte.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">Du har inte skrivbehörighet till den valda mappen.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 finns redan. Vill du ersätta den?</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Ansiktsvård</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">Mjuka upp huden</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">Ljusa upp huden</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">Ta bort glans</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">Ta bort mörka ringar</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">Ta bort hudfläckar</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Inget ansikte kändes igen. Det är antingen skymt eller för litet.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Modellen för det här verktyget är inte tillgänglig.</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Ansiktsmosaik</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">Dubbelklicka på ett ansiktes ram för att byta ansikte.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">Maskläge</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">Ingen</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaik</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">Oskärpa</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">Styrka</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">Låg</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished">Medel</translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished">Hög</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation type="unfinished">Form</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation type="unfinished">Rundad rektangel</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">Ellips</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Inget ansikte kändes igen. Det är antingen skymt eller för litet.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Modellen för det här verktyget är inte tillgänglig.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Modellen för det här verktyget är inte tillgänglig.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">AI-stilöverföring</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">Godis</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaik</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">Pointillism</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">Neonljus</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">Stjärnenatt</translation>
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
        <translation type="unfinished">Justera</translation>
    </message>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Ansiktsvård</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Ansiktsmosaik</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filter</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">AI-stilöverföring</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Beskär</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">AI-retuschering</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">AI-tecknat</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importera</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation type="unfinished">Eller</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">Dra dina foton hit</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importera</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished">Ta bort</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Batch-brusreducering</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">Redigera</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">Miniatyrer</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Spara som</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">Återställ original</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">Visa original</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">Före / Efter</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">Rotera åt vänster</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">Rotera åt höger</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">Verklig storlek</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">Anpassa</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Stäng</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Återställ</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">Minimera</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">Meny</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">Hjälp</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">Språk</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">Onlinehjälp</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">Vanliga frågor</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">Kontakta kundtjänst</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation type="unfinished">Om</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histogram</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished">Avsluta</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">Filen kan inte öppnas. Den är antingen skadad eller stöds inte.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">Dina ändringar går förlorade om du inte sparar dem.</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation type="unfinished">px</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation type="unfinished">foto(n)</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation type="unfinished">Språket har bytts. Starta om programmet.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">Öppna fil</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">Välj mapp</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Nollställ</translation>
    </message>
</context>
</TS>
