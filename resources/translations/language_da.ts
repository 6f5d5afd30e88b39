<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="da" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">Eksempel</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histogram</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">Egenskaber</translation>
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
        <translation type="unfinished">Oprettet</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">Ændret</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">Billedstørrelse</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">Producent</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">Model</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">Lukkertid</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">Blændetal</translation>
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
        <translation type="unfinished">Brændvidde</translation>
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
        <translation type="unfinished">AI-retouchering</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">Gendannelse af svagt lys</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Støjreduktion</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">Fjern dis</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">Hastigheden af AI-behandlingen afhænger af din hardware og hukommelse, og store billeder kan tage længere tid. </translation>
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
        <translation type="unfinished">Farvejustering</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Støjreduktion</translation>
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
        <translation type="unfinished">Højlys</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">Skygger</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">Mætning</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">Livfuldhed</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">Temperatur</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">Nuance</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">Skarphed</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">Rød</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">Grøn</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">Blå</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">Uigennemsigtighed</translation>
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
        <translation type="unfinished">Batch-støjreduktion</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">Klassisk støjreduktion</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">AI-støjreduktion</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">Hastigheden af AI-behandlingen afhænger af din hardware og hukommelse, og store billeder kan tage længere tid. </translation>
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
        <translation type="unfinished">Annuller</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">Behandler...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Batch-støjreduktion</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">Behandlingen er færdig. %1 lykkedes, %2 mislykkedes.</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">Modellen til AI-støjreduktion er ikke tilgængelig.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">AI-tegneserie</translation>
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
        <translation type="unfinished">Portræt</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">Bemærk: Portrættilstand egner sig kun til buster eller selfies.</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Beskær</translation>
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
        <translation type="unfinished">Bredde:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">Højde:</translation>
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
        <translation type="unfinished">Sort-hvid-film</translation>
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
        <translation type="unfinished">Blødt lys</translation>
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
        <translation type="unfinished">Kølig</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">Psykedelisk</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">Gammelt foto</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">Matteret glas</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">Malerisk</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">Farveoverlejring</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">Super S/H</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">Blyantskitse</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">Tegneserie S/H</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">Dette filter kunne ikke anvendes på dette billede.</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Gem som</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">Output:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">Vælg</translation>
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
        <translation type="unfinished">Annuller</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished">Gem</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">Den valgte mappe findes ikke.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">Du har ikke skriveadgang til den valgte mappe.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 findes allerede. Vil du erstatte den?</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Ansigtspleje</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">Blødgør hud</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">Lysn hud</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">Fjern glans</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">Fjern mørke rande</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">Fjern urenheder</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Intet ansigt genkendt. Det er enten skjult eller for lille.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Modellen til dette værktøj er ikke tilgængelig.</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Ansigtsmosaik</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">Dobbeltklik på et ansigts ramme for at skifte ansigt.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">Masketilstand</translation>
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
        <translation type="unfinished">Slør</translation>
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
        <translation type="unfinished">Middel</translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished">Høj</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation type="unfinished">Form</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation type="unfinished">Afrundet rektangel</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">Ellipse</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Intet ansigt genkendt. Det er enten skjult eller for lille.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Modellen til dette værktøj er ikke tilgængelig.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Modellen til dette værktøj er ikke tilgængelig.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">AI-stiloverførsel</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">Slik</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaik</translation>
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
        <translation type="unfinished">Stjernenat</translation>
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
        <translation type="unfinished">Ansigtspleje</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Ansigtsmosaik</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filtre</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">AI-stiloverførsel</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Beskær</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">AI-retouchering</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">AI-tegneserie</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importér</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation type="unfinished">Eller</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">Træk dine fotos hertil</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importér</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished">Fjern</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Batch-støjreduktion</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">Rediger</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">Miniaturer</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Gem som</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">Gendan original</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">Vis original</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">Før / Efter</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">Roter til venstre</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">Roter til højre</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">Faktisk størrelse</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">Tilpas</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Luk</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Gendan</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">Minimer</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">Menu</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">Hjælp</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">Sprog</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">Onlinehjælp</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">Ofte stillede spørgsmål</translation>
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
        <translation type="unfinished">Afslut</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">Filen kan ikke åbnes. Den er enten beskadiget eller understøttes ikke.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">Dine ændringer går tabt, hvis du ikke gemmer dem.</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation type="unfinished">px</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation type="unfinished">foto(s)</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation type="unfinished">Sproget er skiftet. Genstart programmet.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">Åbn fil</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">Vælg mappe</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Nulstil</translation>
    </message>
</context>
</TS>
