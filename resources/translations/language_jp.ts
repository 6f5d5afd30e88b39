<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">プレビュー</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">ヒストグラム</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">プロパティ</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished">ファイル名</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">ドキュメントの種類</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">ファイルサイズ</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">作成日時</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">更新日時</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">画像サイズ</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">メーカー</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">モデル</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">露出時間</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">F値</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation type="unfinished">ISO</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation type="unfinished">フラッシュ</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation type="unfinished">焦点距離</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished">アニメーション</translation>
    </message>
</context>
<context>
    <name>IQAIFrame</name>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">AIレタッチ</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">オリジナル</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">低照度補正</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">ノイズ除去</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">かすみ除去</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">AI処理の速度はお使いのハードウェアとメモリによって異なり、大きな画像では時間がかかることがあります。 </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">補正</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">色調整</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">ノイズ除去</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">露出</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">コントラスト</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">ハイライト</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">シャドウ</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">彩度</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">自然な彩度</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">色温度</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">色かぶり補正</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">シャープネス</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">赤</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">緑</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">青</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">不透明度</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">周辺減光</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">輝度</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">色差</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">一括ノイズ除去</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">標準ノイズ除去</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">AIノイズ除去</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">AI処理の速度はお使いのハードウェアとメモリによって異なり、大きな画像では時間がかかることがあります。 </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">輝度</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">色差</translation>
    </message>
    <message>
        <source>IDS_START</source>
        <translation type="unfinished">開始</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">キャンセル</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">処理中...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">一括ノイズ除去</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">処理が完了しました。成功 %1 件、失敗 %2 件。</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">AIノイズ除去のモデルを利用できません。</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">AIアニメ化</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">オリジナル</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">クラシック</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished">ポートレート</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">注意: ポートレートモードはバストアップやセルフィーにのみ適しています。</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">切り抜き</translation>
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
        <translation type="unfinished">選択範囲</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">幅:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">高さ:</translation>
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
        <translation type="unfinished">縦横比</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">%1 を書き込めません: %2</translation>
    </message>
</context>
<context>
    <name>IQEffectFrame</name>
    <message>
        <source>Filters</source>
        <translation type="unfinished">フィルター</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">クラシック</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">白黒フィルム</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">オリジナル</translation>
    </message>
    <message>
        <source>Lomo</source>
        <translation type="unfinished">ロモ</translation>
    </message>
    <message>
        <source>Vivid</source>
        <translation type="unfinished">ビビッド</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation type="unfinished">ソフトライト</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation type="unfinished">ダークライト</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">スーパーネイチャー</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">クール</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">サイケデリック</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">古い写真</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">すりガラス</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">絵画調</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">カラー重ね合わせ</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">スーパー白黒</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">鉛筆スケッチ</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">白黒コミック</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">このフィルターはこの画像に適用できませんでした。</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">名前を付けて保存</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">保存先:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">選択</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation type="unfinished">名前:</translation>
    </message>
    <message>
        <source>IDS_FORMAT</source>
        <translation type="unfinished">形式:</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation type="unfinished">圧縮:</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished">LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation type="unfinished">品質:</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">キャンセル</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished">保存</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">選択したフォルダーは存在しません。</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">選択したフォルダーへの書き込み権限がありません。</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 は既に存在します。置き換えますか?</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">フェイスクリーン</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">美肌</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">美白</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">テカリ除去</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">クマ除去</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">シミ除去</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">顔を認識できませんでした。隠れているか、小さすぎます。</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">このツールのモデルは利用できません。</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">顔モザイク</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">顔の枠をダブルクリックすると顔を切り替えられます。</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">マスクモード</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">なし</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">モザイク</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">ぼかし</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">強さ</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">弱</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished">中</translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished">強</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation type="unfinished">形状</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation type="unfinished">角丸四角形</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">楕円</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">顔を認識できませんでした。隠れているか、小さすぎます。</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">このツールのモデルは利用できません。</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">このツールのモデルは利用できません。</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">AIスタイル変換</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">オリジナル</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">キャンディ</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">モザイク</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">点描</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">ネオンライト</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">星月夜</translation>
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
        <translation type="unfinished">フェイスクリーン</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">顔モザイク</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">フィルター</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">AIスタイル変換</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">切り抜き</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">AIレタッチ</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">AIアニメ化</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">インポート</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation type="unfinished">または</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">ここに写真をドラッグ</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">インポート</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished">削除</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">一括ノイズ除去</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">編集</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">サムネイル</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">名前を付けて保存</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">元に戻す</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">元画像を表示</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">ビフォー / アフター</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">左に回転</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">右に回転</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">実際のサイズ</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">画面に合わせる</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">閉じる</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">元のサイズに戻す</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">最小化</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">メニュー</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">ヘルプ</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">言語</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">オンラインヘルプ</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">よくある質問</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">カスタマーサービスに問い合わせ</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation type="unfinished">バージョン情報</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">ヒストグラム</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished">終了</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">ファイルを開けません。破損しているか、対応していない形式です。</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">保存しないと変更内容は失われます。</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation type="unfinished">ピクセル</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation type="unfinished">枚の写真</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation type="unfinished">言語を切り替えました。アプリケーションを再起動してください。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">ファイルを開く</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">フォルダーの選択</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">リセット</translation>
    </message>
</context>
</TS>
