<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">Anteprima</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Istogramma</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">Proprietà</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished">Nome file</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">Tipo di documento</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">Dimensione file</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">Creazione</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">Ultima modifica</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">Dimensioni immagine</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">Produttore</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">Modello</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">Tempo di esposizione</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">Numero f</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation type="unfinished">ISO</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation type="unfinished">Flash</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation type="unfinished">Lunghezza focale</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished">Animazione</translation>
    </message>
</context>
<context>
    <name>IQAIFrame</name>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">Ritocco IA</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Originale</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">Recupero scarsa luce</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Riduzione del rumore</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">Rimozione foschia</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">La velocità dell'elaborazione IA dipende dall'hardware e dalla memoria e può richiedere più tempo con immagini grandi. </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">Miglioramento</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">Regolazione colore</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Riduzione del rumore</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">Esposizione</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">Contrasto</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">Luci</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">Ombre</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">Saturazione</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">Vividezza</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">Temperatura</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">Tinta</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">Nitidezza</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">Rosso</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">Verde</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">Blu</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">Opacità</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">Vignettatura</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminanza</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Crominanza</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Riduzione del rumore in serie</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">Riduzione del rumore classica</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">Riduzione del rumore IA</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">La velocità dell'elaborazione IA dipende dall'hardware e dalla memoria e può richiedere più tempo con immagini grandi. </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminanza</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Crominanza</translation>
    </message>
    <message>
        <source>IDS_START</source>
        <translation type="unfinished">Avvia</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Annulla</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">Elaborazione in corso...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Riduzione del rumore in serie</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">Elaborazione terminata. %1 riusciti, %2 non riusciti.</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">Il modello di riduzione del rumore IA non è disponibile.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">Fumetto IA</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Originale</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Classico</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished">Ritratto</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">Nota: la modalità Ritratto è adatta solo a mezzibusti o selfie.</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Ritaglia</translation>
    </message>
    <message>
        <source>Free</source>
        <translation type="unfinished">Libero</translation>
    </message>
    <message>
        <source>Square</source>
        <translation type="unfinished">Quadrato</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation type="unfinished">Selezione</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">Larghezza:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">Altezza:</translation>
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
        <translation type="unfinished">Proporzioni</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">Impossibile scrivere %1: %2</translation>
    </message>
</context>
<context>
    <name>IQEffectFrame</name>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filtri</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Classico</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">Pellicola in bianco e nero</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Originale</translation>
    </message>
    <message>
        <source>Lomo</source>
        <translation type="unfinished">Lomo</translation>
    </message>
    <message>
        <source>Vivid</source>
        <translation type="unfinished">Vivace</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation type="unfinished">Luce morbida</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation type="unfinished">Luce scura</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">Super natura</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">Freddo</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">Psichedelico</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">Foto d'epoca</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">Vetro smerigliato</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">Pittorico</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">Sovrapposizione colore</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">Super B/N</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">Schizzo a matita</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">Fumetto B/N</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">Impossibile applicare questo filtro a questa immagine.</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Salva con nome</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">Destinazione:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">Scegli</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation type="unfinished">Nome:</translation>
    </message>
    <message>
        <source>IDS_FORMAT</source>
        <translation type="unfinished">Formato:</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation type="unfinished">Compressione:</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished">LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation type="unfinished">Qualità:</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Annulla</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished">Salva</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">La cartella selezionata non esiste.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">Non hai i permessi di scrittura nella cartella selezionata.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 esiste già. Vuoi sostituirlo?</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Pulizia viso</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">Leviga pelle</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">Schiarisci pelle</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">Rimozione lucidità</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">Rimozione occhiaie</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">Rimozione imperfezioni</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Nessun volto riconosciuto: è coperto o troppo piccolo.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Il modello di questo strumento non è disponibile.</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Mosaico viso</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">Fai doppio clic sul riquadro di un volto per cambiare volto.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">Modalità maschera</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">Nessuna</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaico</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">Sfocatura</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">Intensità</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">Bassa</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished">Media</translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished">Alta</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation type="unfinished">Forma</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation type="unfinished">Rettangolo arrotondato</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">Ellisse</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Nessun volto riconosciuto: è coperto o troppo piccolo.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Il modello di questo strumento non è disponibile.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Il modello di questo strumento non è disponibile.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">Trasferimento stile IA</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Originale</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">Caramella</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaico</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">Puntinismo</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">Luce al neon</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">Notte stellata</translation>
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
        <translation type="unfinished">Regola</translation>
    </message>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Pulizia viso</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Mosaico viso</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filtri</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">Trasferimento stile IA</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Ritaglia</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">Ritocco IA</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">Fumetto IA</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importa</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation type="unfinished">Oppure</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">Trascina qui le tue foto</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importa</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished">Rimuovi</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Riduzione del rumore in serie</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">Modifica</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">Miniature</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Salva con nome</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">Ripristina originale</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">Mostra originale</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">Prima / Dopo</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">Ruota a sinistra</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">Ruota a destra</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">Dimensioni reali</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">Adatta</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Chiudi</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Ripristina</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">Riduci a icona</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">Menu</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">Aiuto</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">Lingua</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">Guida online</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">Domande frequenti</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">Contatta l'assistenza clienti</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation type="unfinished">Informazioni</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Istogramma</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished">Esci</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">Impossibile aprire il file. È danneggiato o non supportato.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">Se non salvi le modifiche, andranno perse.</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation type="unfinished">px</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation type="unfinished">foto</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation type="unfinished">La lingua è stata cambiata. Riavvia l'applicazione.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">Apri file</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">Scegli cartella</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Reimposta</translation>
    </message>
</context>
</TS>
