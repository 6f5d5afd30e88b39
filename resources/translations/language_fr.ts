<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">Aperçu</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histogramme</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">Propriétés</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished">Nom du fichier</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">Type de document</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">Taille du fichier</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">Création</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">Modification</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">Taille de l'image</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">Fabricant</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">Modèle</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">Temps d'exposition</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">Ouverture</translation>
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
        <translation type="unfinished">Focale</translation>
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
        <translation type="unfinished">Retouche IA</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">Faible luminosité</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Réduction du bruit</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">Suppression de la brume</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">La vitesse du traitement IA dépend de votre matériel et de votre mémoire ; il peut être plus long pour les grandes images. </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">Amélioration</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">Réglage des couleurs</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Réduction du bruit</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">Exposition</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">Contraste</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">Hautes lumières</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">Ombres</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">Saturation</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">Vibrance</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">Température</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">Teinte</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">Netteté</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">Rouge</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">Vert</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">Bleu</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">Opacité</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">Vignetage</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminance</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Chrominance</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Réduction du bruit par lot</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">Réduction du bruit classique</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">Réduction du bruit IA</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">La vitesse du traitement IA dépend de votre matériel et de votre mémoire ; il peut être plus long pour les grandes images. </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminance</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Chrominance</translation>
    </message>
    <message>
        <source>IDS_START</source>
        <translation type="unfinished">Démarrer</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Annuler</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">Traitement en cours...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Réduction du bruit par lot</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">Traitement terminé. %1 réussi(s), %2 échoué(s).</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">Le modèle de réduction du bruit IA n'est pas disponible.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">Dessin animé IA</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Classique</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished">Portrait</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">Remarque : le mode Portrait ne convient qu'aux bustes et aux selfies.</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Recadrer</translation>
    </message>
    <message>
        <source>Free</source>
        <translation type="unfinished">Libre</translation>
    </message>
    <message>
        <source>Square</source>
        <translation type="unfinished">Carré</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation type="unfinished">Sélection</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">Largeur :</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">Hauteur :</translation>
    </message>
    <message>
        <source>X:</source>
        <translation type="unfinished">X :</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation type="unfinished">Y :</translation>
    </message>
    <message>
        <source>Ratio</source>
        <translation type="unfinished">Proportions</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">Impossible d'écrire %1 : %2</translation>
    </message>
</context>
<context>
    <name>IQEffectFrame</name>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filtres</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Classique</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">Film noir et blanc</translation>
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
        <translation type="unfinished">Éclatant</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation type="unfinished">Lumière douce</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation type="unfinished">Lumière sombre</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">Super nature</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">Froid</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">Psychédélique</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">Photo ancienne</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">Verre dépoli</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">Peinture</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">Superposition de couleurs</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">Super N/B</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">Croquis au crayon</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">BD N/B</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">Ce filtre n'a pas pu être appliqué à cette image.</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Enregistrer sous</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">Sortie :</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">Choisir</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation type="unfinished">Nom :</translation>
    </message>
    <message>
        <source>IDS_FORMAT</source>
        <translation type="unfinished">Format :</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation type="unfinished">Compression :</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished">LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation type="unfinished">Qualité :</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Annuler</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished">Enregistrer</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">Le dossier sélectionné n'existe pas.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">Vous n'avez pas le droit d'écrire dans le dossier sélectionné.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 existe déjà. Voulez-vous le remplacer ?</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Soin du visage</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">Adoucir la peau</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">Éclaircir la peau</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">Anti-brillance</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">Suppression des cernes</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">Suppression des imperfections</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Aucun visage reconnu : il est masqué ou trop petit.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Le modèle de cet outil n'est pas disponible.</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Mosaïque de visage</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">Double-cliquez sur le cadre d'un visage pour changer de visage.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">Mode de masque</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">Aucun</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaïque</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">Flou</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">Intensité</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">Faible</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished">Moyenne</translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished">Forte</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation type="unfinished">Forme</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation type="unfinished">Rectangle arrondi</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">Ellipse</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Aucun visage reconnu : il est masqué ou trop petit.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Le modèle de cet outil n'est pas disponible.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Le modèle de cet outil n'est pas disponible.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">Transfert de style IA</translation>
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
        <translation type="unfinished">Mosaïque</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">Pointillisme</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">Néon</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">La Nuit étoilée</translation>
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
        <translation type="unfinished">Réglages</translation>
    </message>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Soin du visage</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Mosaïque de visage</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filtres</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">Transfert de style IA</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Recadrer</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">Retouche IA</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">Dessin animé IA</translation>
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
        <translation type="unfinished">Ou</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">Faites glisser vos photos ici</translation>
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
        <translation type="unfinished">Retirer</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Réduction du bruit par lot</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">Modifier</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">Miniatures</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Enregistrer sous</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">Revenir à l'original</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">Voir l'original</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">Avant / Après</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">Pivoter à gauche</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">Pivoter à droite</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">Taille réelle</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">Ajuster</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Fermer</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Restaurer</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">Réduire</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">Menu</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">Aide</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">Langue</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">Aide en ligne</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">FAQ du produit</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">Contacter le service client</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation type="unfinished">À propos</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histogramme</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished">Quitter</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">Impossible d'ouvrir ce fichier. Il est endommagé ou non pris en charge.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">Vos modifications seront perdues si vous ne les enregistrez pas.</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation type="unfinished">px</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation type="unfinished">photo(s)</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation type="unfinished">La langue a été changée. Veuillez redémarrer l'application.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">Ouvrir un fichier</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">Choisir un dossier</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Réinitialiser</translation>
    </message>
</context>
</TS>
