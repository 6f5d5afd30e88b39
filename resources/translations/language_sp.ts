<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">Vista previa</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histograma</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">Propiedades</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished">Nombre de archivo</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">Tipo de documento</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">Tamaño del archivo</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">Creación</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">Modificación</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">Tamaño de imagen</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">Fabricante</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">Modelo</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">Tiempo de exposición</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">Número f</translation>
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
        <translation type="unfinished">Distancia focal</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished">Animación</translation>
    </message>
</context>
<context>
    <name>IQAIFrame</name>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">Retoque IA</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">Recuperación de poca luz</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Reducción de ruido</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">Eliminación de neblina</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">La velocidad del procesamiento con IA depende de su hardware y su memoria, y puede tardar más con imágenes grandes. </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">Mejora</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">Ajuste de color</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Reducción de ruido</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">Exposición</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">Contraste</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">Altas luces</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">Sombras</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">Saturación</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">Intensidad</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">Temperatura</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">Matiz</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">Nitidez</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">Rojo</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">Verde</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">Azul</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">Opacidad</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">Viñeteado</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminancia</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Crominancia</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Reducción de ruido por lotes</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">Reducción de ruido clásica</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">Reducción de ruido con IA</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">La velocidad del procesamiento con IA depende de su hardware y su memoria, y puede tardar más con imágenes grandes. </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminancia</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Crominancia</translation>
    </message>
    <message>
        <source>IDS_START</source>
        <translation type="unfinished">Iniciar</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Cancelar</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">Procesando...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Reducción de ruido por lotes</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">Proceso terminado. %1 correctos, %2 con errores.</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">El modelo de reducción de ruido con IA no está disponible.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">Caricatura IA</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Clásico</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished">Retrato</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">Nota: el modo Retrato solo es adecuado para bustos o selfis.</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Recortar</translation>
    </message>
    <message>
        <source>Free</source>
        <translation type="unfinished">Libre</translation>
    </message>
    <message>
        <source>Square</source>
        <translation type="unfinished">Cuadrado</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation type="unfinished">Selección</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">Ancho:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">Alto:</translation>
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
        <translation type="unfinished">Proporción</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">No se puede escribir %1: %2</translation>
    </message>
</context>
<context>
    <name>IQEffectFrame</name>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filtros</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Clásico</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">Película en blanco y negro</translation>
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
        <translation type="unfinished">Vívido</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation type="unfinished">Luz suave</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation type="unfinished">Luz oscura</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">Supernatural</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">Frío</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">Psicodélico</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">Foto antigua</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">Vidrio esmerilado</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">Pictórico</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">Superposición de color</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">Súper B/N</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">Boceto a lápiz</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">Cómic B/N</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">No se pudo aplicar este filtro a esta imagen.</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Guardar como</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">Salida:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">Seleccionar</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation type="unfinished">Nombre:</translation>
    </message>
    <message>
        <source>IDS_FORMAT</source>
        <translation type="unfinished">Formato:</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation type="unfinished">Compresión:</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished">LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation type="unfinished">Calidad:</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Cancelar</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished">Guardar</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">La carpeta seleccionada no existe.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">No tiene permiso de escritura en la carpeta seleccionada.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 ya existe. ¿Desea reemplazarlo?</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Limpieza facial</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">Suavizar piel</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">Aclarar piel</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">Eliminar brillos</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">Eliminar ojeras</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">Eliminar imperfecciones</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">No se ha reconocido ninguna cara: está tapada o es demasiado pequeña.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">El modelo de esta herramienta no está disponible.</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Mosaico facial</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">Haga doble clic en el recuadro de una cara para cambiar de cara.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">Modo de máscara</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">Ninguno</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaico</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">Desenfoque</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">Intensidad</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">Baja</translation>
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
        <translation type="unfinished">Rectángulo redondeado</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">Elipse</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">No se ha reconocido ninguna cara: está tapada o es demasiado pequeña.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">El modelo de esta herramienta no está disponible.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">El modelo de esta herramienta no está disponible.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">Transferencia de estilo IA</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">Caramelo</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaico</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">Puntillismo</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">Luz de neón</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">La noche estrellada</translation>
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
        <translation type="unfinished">Ajustar</translation>
    </message>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Limpieza facial</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Mosaico facial</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filtros</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">Transferencia de estilo IA</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Recortar</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">Retoque IA</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">Caricatura IA</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importar</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation type="unfinished">O</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">Arrastre sus fotos aquí</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Importar</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished">Quitar</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Reducción de ruido por lotes</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">Editar</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">Miniaturas</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Guardar como</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">Volver al original</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">Ver original</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">Antes / Después</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">Girar a la izquierda</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">Girar a la derecha</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">Tamaño real</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">Ajustar</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Cerrar</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Restaurar</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">Minimizar</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">Menú</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">Ayuda</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">Idioma</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">Ayuda en línea</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">Preguntas frecuentes</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">Contactar con atención al cliente</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation type="unfinished">Acerca de</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histograma</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished">Salir</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">No se puede abrir el archivo. Está dañado o no es compatible.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">Si no guarda los cambios, se perderán.</translation>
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
        <translation type="unfinished">El idioma se ha cambiado. Reinicie la aplicación.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">Abrir archivo</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">Seleccionar carpeta</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Restablecer</translation>
    </message>
</context>
</TS>
