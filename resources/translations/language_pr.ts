<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pt_PT" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">Pré-visualização</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histograma</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">Propriedades</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished">Nome do ficheiro</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">Tipo de documento</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">Tamanho do ficheiro</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">Criação</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">Modificação</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">Tamanho da imagem</translation>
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
        <translation type="unfinished">Tempo de exposição</translation>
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
        <translation type="unfinished">Distância focal</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished">Animação</translation>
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
        <translation type="unfinished">Recuperação de pouca luz</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Redução de ruído</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">Remoção de neblina</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">A velocidade do processamento por IA depende do seu hardware e da memória, e pode demorar mais em imagens grandes. </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">Melhoria</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">Ajuste de cor</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Redução de ruído</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">Exposição</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">Contraste</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">Realces</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">Sombras</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">Saturação</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">Vivacidade</translation>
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
        <translation type="unfinished">Vermelho</translation>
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
        <translation type="unfinished">Opacidade</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">Vinheta</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminância</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Crominância</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Redução de ruído em lote</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">Redução de ruído clássica</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">Redução de ruído por IA</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">A velocidade do processamento por IA depende do seu hardware e da memória, e pode demorar mais em imagens grandes. </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Luminância</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Crominância</translation>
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
        <translation type="unfinished">A processar...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Redução de ruído em lote</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">Processamento concluído. %1 com êxito, %2 com falha.</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">O modelo de redução de ruído por IA não está disponível.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">Desenho animado IA</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Clássico</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished">Retrato</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">Nota: o modo Retrato só é adequado para bustos ou selfies.</translation>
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
        <translation type="unfinished">Livre</translation>
    </message>
    <message>
        <source>Square</source>
        <translation type="unfinished">Quadrado</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation type="unfinished">Seleção</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">Largura:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">Altura:</translation>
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
        <translation type="unfinished">Proporção</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">Não é possível escrever %1: %2</translation>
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
        <translation type="unfinished">Clássico</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">Película a preto e branco</translation>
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
        <translation type="unfinished">Luz escura</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">Super natureza</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">Frio</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">Psicadélico</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">Foto antiga</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">Vidro fosco</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">Pictórico</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">Sobreposição de cor</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">Super P/B</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">Esboço a lápis</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">Banda desenhada P/B</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">Não foi possível aplicar este filtro a esta imagem.</translation>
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
        <translation type="unfinished">Destino:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">Escolher</translation>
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
        <translation type="unfinished">Compressão:</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished">LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation type="unfinished">Qualidade:</translation>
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
        <translation type="unfinished">A pasta selecionada não existe.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">Não tem permissão de escrita na pasta selecionada.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 já existe. Pretende substituí-lo?</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Limpeza facial</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">Suavizar pele</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">Clarear pele</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">Remover brilho</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">Remover olheiras</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">Remover imperfeições</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Nenhum rosto reconhecido: está tapado ou é demasiado pequeno.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">O modelo desta ferramenta não está disponível.</translation>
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
        <translation type="unfinished">Faça duplo clique no retângulo de um rosto para mudar de rosto.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">Modo de máscara</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">Nenhum</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaico</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">Desfocar</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">Intensidade</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">Baixa</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished">Média</translation>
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
        <translation type="unfinished">Retângulo arredondado</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">Elipse</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Nenhum rosto reconhecido: está tapado ou é demasiado pequeno.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">O modelo desta ferramenta não está disponível.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">O modelo desta ferramenta não está disponível.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">Transferência de estilo IA</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Original</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">Rebuçado</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mosaico</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">Pontilhismo</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">Luz néon</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">Noite estrelada</translation>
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
        <translation type="unfinished">Limpeza facial</translation>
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
        <translation type="unfinished">Transferência de estilo IA</translation>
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
        <translation type="unfinished">Desenho animado IA</translation>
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
        <translation type="unfinished">Ou</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">Arraste as suas fotos para aqui</translation>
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
        <translation type="unfinished">Remover</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Redução de ruído em lote</translation>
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
        <translation type="unfinished">Repor original</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">Ver original</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">Antes / Depois</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">Rodar para a esquerda</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">Rodar para a direita</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">Tamanho real</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">Ajustar</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Fechar</translation>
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
        <translation type="unfinished">Menu</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">Ajuda</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">Idioma</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">Ajuda online</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">Perguntas frequentes</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">Contactar o apoio ao cliente</translation>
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
        <translation type="unfinished">Sair</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">Não é possível abrir o ficheiro. Está danificado ou não é suportado.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">As suas alterações serão perdidas se não as guardar.</translation>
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
        <translation type="unfinished">O idioma foi alterado. Reinicie a aplicação.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">Abrir ficheiro</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">Escolher pasta</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Repor</translation>
    </message>
</context>
</TS>
