<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">Voorbeeld</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histogram</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">Eigenschappen</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished">Bestandsnaam</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">Documenttype</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">Bestandsgrootte</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">Aangemaakt</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">Gewijzigd</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">Afbeeldingsgrootte</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">Fabrikant</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">Model</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">Belichtingstijd</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">Diafragmagetal</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation type="unfinished">ISO</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation type="unfinished">Flitser</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation type="unfinished">Brandpuntsafstand</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished">Animatie</translation>
    </message>
</context>
<context>
    <name>IQAIFrame</name>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">AI-retouche</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Origineel</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">Weinig-licht-herstel</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Ruisonderdrukking</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">Nevel verwijderen</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">De snelheid van de AI-verwerking hangt af van uw hardware en geheugen; bij grote afbeeldingen kan het langer duren. </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">Verbetering</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">Kleuraanpassing</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Ruisonderdrukking</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">Belichting</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">Contrast</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">Hoge lichten</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">Schaduwen</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">Verzadiging</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">Levendigheid</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">Temperatuur</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">Tint</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">Scherpte</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">Rood</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">Groen</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">Blauw</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">Dekking</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">Vignettering</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminantie</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Chrominantie</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Batch-ruisonderdrukking</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">Klassieke ruisonderdrukking</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">AI-ruisonderdrukking</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">De snelheid van de AI-verwerking hangt af van uw hardware en geheugen; bij grote afbeeldingen kan het langer duren. </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminantie</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Chrominantie</translation>
    </message>
    <message>
        <source>IDS_START</source>
        <translation type="unfinished">Starten</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Annuleren</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">Bezig met verwerken...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Batch-ruisonderdrukking</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">Verwerking voltooid. %1 gelukt, %2 mislukt.</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">Het model voor AI-ruisonderdrukking is niet beschikbaar.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">AI-cartoon</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Origineel</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Klassiek</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished">Portret</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">Let op: de portretmodus is alleen geschikt voor bustes of selfies.</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Bijsnijden</translation>
    </message>
    <message>
        <source>Free</source>
        <translation type="unfinished">Vrij</translation>
    </message>
    <message>
        <source>Square</source>
        <translation type="unfinished">Vierkant</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation type="unfinished">Selectie</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">Breedte:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">Hoogte:</translation>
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
        <translation type="unfinished">Verhouding</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">Kan %1 niet schrijven: %2</translation>
    </message>
</context>
<context>
    <name>IQEffectFrame</name>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filters</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Klassiek</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">Zwart-witfilm</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Origineel</translation>
    </message>
    <message>
        <source>Lomo</source>
        <translation type="unfinished">Lomo</translation>
    </message>
    <message>
        <source>Vivid</source>
        <translation type="unfinished">Levendig</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation type="unfinished">Zacht licht</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation type="unfinished">Donker licht</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">Supernatuur</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">Koel</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">Psychedelisch</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">Oude foto</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">Matglas</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">Schilderachtig</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">Kleuroverlay</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">Super Z/W</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">Potloodschets</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">Strip Z/W</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">Dit filter kon niet op deze afbeelding worden toegepast.</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Opslaan als</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">Uitvoer:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">Kiezen</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation type="unfinished">Naam:</translation>
    </message>
    <message>
        <source>IDS_FORMAT</source>
        <translation type="unfinished">Formaat:</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation type="unfinished">Compressie:</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished">LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation type="unfinished">Kwaliteit:</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Annuleren</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished">Opslaan</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">De gekozen map bestaat niet.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">U hebt geen schrijfrechten voor de gekozen map.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 bestaat al. Wilt u het vervangen?</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Gezichtsverzorging</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">Huid verzachten</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">Huid verhelderen</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">Glans verwijderen</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">Wallen verwijderen</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">Oneffenheden verwijderen</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Geen gezicht herkend: het is bedekt of te klein.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Het model voor dit hulpmiddel is niet beschikbaar.</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Gezichtsmozaïek</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">Dubbelklik op het kader van een gezicht om van gezicht te wisselen.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">Maskermodus</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">Geen</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mozaïek</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">Vervagen</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">Sterkte</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">Laag</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished">Middel</translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished">Hoog</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation type="unfinished">Vorm</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation type="unfinished">Afgeronde rechthoek</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">Ellips</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Geen gezicht herkend: het is bedekt of te klein.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Het model voor dit hulpmiddel is niet beschikbaar.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Het model voor dit hulpmiddel is niet beschikbaar.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">AI-stijloverdracht</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Origineel</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">Snoep</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mozaïek</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">Pointillisme</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">Neonlicht</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">De sterrennacht</translation>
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
        <translation type="unfinished">Aanpassen</translation>
    </message>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Gezichtsverzorging</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Gezichtsmozaïek</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filters</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">AI-stijloverdracht</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Bijsnijden</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">AI-retouche</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">AI-cartoon</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importeren</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation type="unfinished">Of</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">Sleep uw foto's hierheen</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importeren</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished">Verwijderen</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Batch-ruisonderdrukking</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">Bewerken</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">Miniaturen</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Opslaan als</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">Origineel herstellen</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">Origineel bekijken</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">Voor / Na</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">Linksom draaien</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">Rechtsom draaien</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">Werkelijke grootte</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">Passend maken</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Sluiten</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Herstellen</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">Minimaliseren</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">Menu</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">Help</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">Taal</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">Online help</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">Veelgestelde vragen</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">Klantenservice</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation type="unfinished">Over</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histogram</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished">Afsluiten</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">Het bestand kan niet worden geopend. Het is beschadigd of wordt niet ondersteund.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">Uw wijzigingen gaan verloren als u ze niet opslaat.</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation type="unfinished">px</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation type="unfinished">foto('s)</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation type="unfinished">De taal is gewijzigd. Start de toepassing opnieuw.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">Bestand openen</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">Map kiezen</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Herstellen</translation>
    </message>
</context>
</TS>
