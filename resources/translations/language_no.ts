<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nb" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">Forhåndsvisning</translation>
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
        <translation type="unfinished">Filnavn</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">Dokumenttype</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">Filstørrelse</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">Opprettet</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">Endret</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">Bildestørrelse</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">Produsent</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">Modell</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">Lukkertid</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">Blendertall</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation type="unfinished">ISO</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation type="unfinished">Blits</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation type="unfinished">Brennvidde</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished">Animasjon</translation>
    </message>
</context>
<context>
    <name>IQAIFrame</name>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">KI-retusjering</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">Gjenoppretting av svakt lys</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Støyreduksjon</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">Fjern dis</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">Hastigheten på KI-behandlingen avhenger av maskinvaren og minnet ditt, og store bilder kan ta lengre tid. </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">Forbedring</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">Fargejustering</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Støyreduksjon</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">Eksponering</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">Kontrast</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">Høylys</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">Skygger</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">Metning</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">Livfullhet</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">Temperatur</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">Fargetone</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">Skarphet</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">Rød</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">Grønn</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">Blå</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">Dekkevne</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">Vignettering</translation>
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
        <translation type="unfinished">Satsvis støyreduksjon</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">Klassisk støyreduksjon</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">KI-støyreduksjon</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">Hastigheten på KI-behandlingen avhenger av maskinvaren og minnet ditt, og store bilder kan ta lengre tid. </translation>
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
        <translation type="unfinished">Start</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Avbryt</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">Behandler...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Satsvis støyreduksjon</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">Behandlingen er ferdig. %1 vellykket, %2 mislyktes.</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">Modellen for KI-støyreduksjon er ikke tilgjengelig.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">KI-tegneserie</translation>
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
        <translation type="unfinished">Portrett</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">Merk: Portrettmodus passer bare for byster eller selfier.</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Beskjær</translation>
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
        <translation type="unfinished">Utvalg</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">Bredde:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">Høyde:</translation>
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
        <translation type="unfinished">Forhold</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">Kan ikke skrive %1: %2</translation>
    </message>
</context>
<context>
    <name>IQEffectFrame</name>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filtre</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Klassisk</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">Svart-hvitt-film</translation>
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
        <translation type="unfinished">Livlig</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation type="unfinished">Mykt lys</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation type="unfinished">Mørkt lys</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">Supernatur</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">Kjølig</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">Psykedelisk</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">Gammelt bilde</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">Frostet glass</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">Malerisk</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">Fargeoverlegg</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">Super S/H</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">Blyantskisse</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">Tegneserie S/H</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">Dette filteret kunne ikke brukes på dette bildet.</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Lagre som</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">Utdata:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">Velg</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation type="unfinished">Navn:</translation>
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
        <translation type="unfinished">Lagre</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">Den valgte mappen finnes ikke.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">Du har ikke skrivetilgang til den valgte mappen.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 finnes allerede. Vil du erstatte den?</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Ansiktspleie</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">Myk opp huden</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">Lysne huden</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">Fjern glans</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">Fjern mørke ringer</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">Fjern urenheter</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Fant ikke noe ansikt. Det er enten skjult eller for lite.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Modellen for dette verktøyet er ikke tilgjengelig.</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Ansiktsmosaikk</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">Dobbeltklikk på rammen rundt et ansikt for å bytte ansikt.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">Maskemodus</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">Ingen</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaikk</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">Uskarphet</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">Styrke</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">Lav</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished">Middels</translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished">Høy</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation type="unfinished">Form</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation type="unfinished">Avrundet rektangel</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">Ellipse</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Fant ikke noe ansikt. Det er enten skjult eller for lite.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Modellen for dette verktøyet er ikke tilgjengelig.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Modellen for dette verktøyet er ikke tilgjengelig.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">KI-stiloverføring</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">Godteri</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaikk</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">Pointillisme</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">Neonlys</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">Stjernenatt</translation>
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
        <translation type="unfinished">Juster</translation>
    </message>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Ansiktspleie</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Ansiktsmosaikk</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filtre</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">KI-stiloverføring</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Beskjær</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">KI-retusjering</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">KI-tegneserie</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importer</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation type="unfinished">Eller</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">Dra bildene dine hit</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importer</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished">Fjern</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Satsvis støyreduksjon</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">Rediger</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">Miniatyrbilder</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Lagre som</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">Tilbakestill til original</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">Vis original</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">Før / Etter</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">Roter mot venstre</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">Roter mot høyre</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">Faktisk størrelse</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">Tilpass</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Lukk</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Gjenopprett</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">Minimer</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">Meny</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">Hjelp</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">Språk</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">Nettbasert hjelp</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">Vanlige spørsmål</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">Kontakt kundeservice</translation>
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
        <translation type="unfinished">Avslutt</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">Filen kan ikke åpnes. Den er enten skadet eller støttes ikke.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">Endringene dine går tapt hvis du ikke lagrer dem.</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation type="unfinished">px</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation type="unfinished">bilde(r)</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation type="unfinished">Språket er endret. Start programmet på nytt.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">Åpne fil</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">Velg mappe</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Tilbakestill</translation>
    </message>
</context>
</TS>
