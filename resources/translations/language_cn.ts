<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">預覽</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">直方圖</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">屬性</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished">檔案名稱</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">文件類型</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">檔案大小</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">建立時間</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">修改時間</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">影像大小</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">製造商</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">型號</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">曝光時間</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">光圈值</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation type="unfinished">ISO</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation type="unfinished">閃光燈</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation type="unfinished">焦距</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished">動畫</translation>
    </message>
</context>
<context>
    <name>IQAIFrame</name>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">AI 修圖</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">原圖</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">低光修復</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">降噪</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">去霧</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">AI 運算的速度取決於您的硬體與記憶體，大尺寸影像可能需要較長時間。 </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">增強</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">色彩調整</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">降噪</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">曝光</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">對比</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">亮部</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">暗部</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">飽和度</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">自然飽和度</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">色溫</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">色調</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">銳利度</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">紅</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">綠</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">藍</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">不透明度</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">暗角</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">亮度</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">色度</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">批次降噪</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">傳統降噪</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">AI 降噪</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">AI 運算的速度取決於您的硬體與記憶體，大尺寸影像可能需要較長時間。 </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">亮度</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">色度</translation>
    </message>
    <message>
        <source>IDS_START</source>
        <translation type="unfinished">開始</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">取消</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">處理中...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">批次降噪</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">處理完成。成功 %1 個，失敗 %2 個。</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">AI 降噪模型無法使用。</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">AI 卡通化</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">原圖</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">經典</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished">人像</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">注意：人像模式僅適用於半身照或自拍。</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">裁切</translation>
    </message>
    <message>
        <source>Free</source>
        <translation type="unfinished">自由</translation>
    </message>
    <message>
        <source>Square</source>
        <translation type="unfinished">正方形</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation type="unfinished">選取範圍</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">寬度：</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">高度：</translation>
    </message>
    <message>
        <source>X:</source>
        <translation type="unfinished">X：</translation>
    </message>
    <message>
        <source>Y:</source>
        <translation type="unfinished">Y：</translation>
    </message>
    <message>
        <source>Ratio</source>
        <translation type="unfinished">比例</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">無法寫入 %1：%2</translation>
    </message>
</context>
<context>
    <name>IQEffectFrame</name>
    <message>
        <source>Filters</source>
        <translation type="unfinished">濾鏡</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">經典</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">黑白底片</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">原圖</translation>
    </message>
    <message>
        <source>Lomo</source>
        <translation type="unfinished">LOMO</translation>
    </message>
    <message>
        <source>Vivid</source>
        <translation type="unfinished">鮮豔</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation type="unfinished">柔光</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation type="unfinished">暗光</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">超自然</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">冷調</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">迷幻</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">老照片</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">毛玻璃</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">油畫</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">色彩疊加</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">超級黑白</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">鉛筆素描</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">黑白漫畫</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">无法将此滤镜应用于此图像。</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">另存新檔</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">輸出：</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">選擇</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation type="unfinished">名稱：</translation>
    </message>
    <message>
        <source>IDS_FORMAT</source>
        <translation type="unfinished">格式：</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation type="unfinished">壓縮：</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished">LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation type="unfinished">品質：</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">取消</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished">儲存</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">所選的資料夾不存在。</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">您沒有所選資料夾的寫入權限。</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 已存在。要取代它嗎？</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">臉部淨化</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">磨皮</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">美白</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">去油光</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">去黑眼圈</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">去斑點</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">無法辨識臉部，可能被遮擋或太小。</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">此工具的模型不可用。</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">臉部馬賽克</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">按兩下臉部方框即可切換臉部。</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">遮罩模式</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">無</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">馬賽克</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">模糊</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">強度</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">低</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished">中</translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished">高</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation type="unfinished">形狀</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation type="unfinished">圓角矩形</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">橢圓</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">無法辨識臉部，可能被遮擋或太小。</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">此工具的模型不可用。</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">此工具的模型不可用。</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">AI 風格轉換</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">原圖</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">糖果</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">馬賽克</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">點描</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">霓虹燈</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">星夜</translation>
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
        <translation type="unfinished">調整</translation>
    </message>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">臉部淨化</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">臉部馬賽克</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">濾鏡</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">AI 風格轉換</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">裁切</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">AI 修圖</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">AI 卡通化</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">匯入</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation type="unfinished">或</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">將相片拖曳到這裡</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">匯入</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished">移除</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">批次降噪</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">編輯</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">縮圖</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">另存新檔</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">還原為原圖</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">檢視原圖</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">前後對比</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">向左旋轉</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">向右旋轉</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">實際大小</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">符合視窗</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">關閉</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">還原</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">最小化</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">選單</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">說明</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">語言</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">線上說明</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">常見問題</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">聯絡客服</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation type="unfinished">關於</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">直方圖</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished">結束</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">無法開啟目前的檔案。檔案可能已損毀或不受支援。</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">如果不儲存，您的變更將會遺失。</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation type="unfinished">像素</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation type="unfinished">張相片</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation type="unfinished">語言已切換，請重新啟動應用程式。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">開啟檔案</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">選擇資料夾</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">重設</translation>
    </message>
</context>
</TS>
