<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">Önizleme</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histogram</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">Özellikler</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished">Dosya adı</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">Belge türü</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">Dosya boyutu</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">Oluşturulma</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">Değiştirilme</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">Görüntü boyutu</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">Üretici</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">Model</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">Pozlama süresi</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">Diyafram</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation type="unfinished">ISO</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation type="unfinished">Flaş</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation type="unfinished">Odak uzaklığı</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished">Animasyon</translation>
    </message>
</context>
<context>
    <name>IQAIFrame</name>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">YZ Rötuş</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Orijinal</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">Düşük ışık kurtarma</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Gürültü azaltma</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">Pus giderme</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">YZ işleminin hızı donanımınıza ve belleğinize bağlıdır; büyük görüntülerde daha uzun sürebilir. </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">İyileştirme</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">Renk ayarı</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Gürültü azaltma</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">Pozlama</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">Kontrast</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">Parlak alanlar</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">Gölgeler</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">Doygunluk</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">Canlılık</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">Sıcaklık</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">Renk tonu</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">Keskinlik</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">Kırmızı</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">Yeşil</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">Mavi</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">Opaklık</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">Vinyet</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Parlaklık</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Renk</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Toplu gürültü azaltma</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">Klasik gürültü azaltma</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">YZ gürültü azaltma</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">YZ işleminin hızı donanımınıza ve belleğinize bağlıdır; büyük görüntülerde daha uzun sürebilir. </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Parlaklık</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Renk</translation>
    </message>
    <message>
        <source>IDS_START</source>
        <translation type="unfinished">Başlat</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">İptal</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">İşleniyor...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Toplu gürültü azaltma</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">İşlem tamamlandı. %1 başarılı, %2 başarısız.</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">YZ gürültü azaltma modeli kullanılamıyor.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">YZ Çizgi Film</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Orijinal</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Klasik</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished">Portre</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">Not: Portre modu yalnızca büst çekimleri veya özçekimler için uygundur.</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Kırp</translation>
    </message>
    <message>
        <source>Free</source>
        <translation type="unfinished">Serbest</translation>
    </message>
    <message>
        <source>Square</source>
        <translation type="unfinished">Kare</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation type="unfinished">Seçim</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">Genişlik:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">Yükseklik:</translation>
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
        <translation type="unfinished">Oran</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">%1 yazılamıyor: %2</translation>
    </message>
</context>
<context>
    <name>IQEffectFrame</name>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filtreler</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Klasik</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">Siyah beyaz film</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Orijinal</translation>
    </message>
    <message>
        <source>Lomo</source>
        <translation type="unfinished">Lomo</translation>
    </message>
    <message>
        <source>Vivid</source>
        <translation type="unfinished">Canlı</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation type="unfinished">Yumuşak ışık</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation type="unfinished">Koyu ışık</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">Süper doğa</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">Serin</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">Psikedelik</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">Eski fotoğraf</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">Buzlu cam</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">Resimsel</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">Renk bindirme</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">Süper S/B</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">Karakalem eskiz</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">Çizgi roman S/B</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">Bu filtre bu görüntüye uygulanamadı.</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Farklı kaydet</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">Çıkış:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">Seç</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation type="unfinished">Ad:</translation>
    </message>
    <message>
        <source>IDS_FORMAT</source>
        <translation type="unfinished">Biçim:</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation type="unfinished">Sıkıştırma:</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished">LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation type="unfinished">Kalite:</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">İptal</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished">Kaydet</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">Seçilen klasör yok.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">Seçtiğiniz klasöre yazma izniniz yok.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 zaten var. Değiştirmek istiyor musunuz?</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Yüz temizleme</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">Cildi yumuşat</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">Cildi aydınlat</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">Parlama giderme</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">Göz altı halkalarını giderme</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">Leke giderme</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Yüz tanınamadı; yüz kapalı ya da çok küçük.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Bu aracın modeli kullanılamıyor.</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Yüz mozaiği</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">Yüz değiştirmek için bir yüz çerçevesine çift tıklayın.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">Maske modu</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">Yok</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mozaik</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">Bulanıklaştır</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">Güç</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">Düşük</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished">Orta</translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished">Yüksek</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation type="unfinished">Şekil</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation type="unfinished">Yuvarlatılmış dikdörtgen</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">Elips</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Yüz tanınamadı; yüz kapalı ya da çok küçük.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Bu aracın modeli kullanılamıyor.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Bu aracın modeli kullanılamıyor.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">YZ Stil Aktarımı</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Orijinal</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">Şeker</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Mozaik</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">Noktacılık</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">Neon ışık</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">Yıldızlı Gece</translation>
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
        <translation type="unfinished">Ayarla</translation>
    </message>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Yüz temizleme</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Yüz mozaiği</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Filtreler</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">YZ Stil Aktarımı</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Kırp</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">YZ Rötuş</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">YZ Çizgi Film</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">İçe aktar</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation type="unfinished">Veya</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">Fotoğraflarınızı buraya sürükleyin</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">İçe aktar</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished">Kaldır</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Toplu gürültü azaltma</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">Düzenle</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">Küçük resimler</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Farklı kaydet</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">Orijinale dön</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">Orijinali göster</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">Önce / Sonra</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">Sola döndür</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">Sağa döndür</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">Gerçek boyut</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">Sığdır</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Kapat</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Geri yükle</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">Simge durumuna küçült</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">Menü</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">Yardım</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">Dil</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">Çevrimiçi yardım</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">Sık sorulan sorular</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">Müşteri hizmetleriyle iletişim</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation type="unfinished">Hakkında</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Histogram</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished">Çık</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">Dosya açılamıyor. Dosya hasarlı ya da desteklenmiyor.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">Değişikliklerinizi kaydetmezseniz kaybolacak.</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation type="unfinished">piksel</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation type="unfinished">fotoğraf</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation type="unfinished">Dil değiştirildi. Lütfen uygulamayı yeniden başlatın.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">Dosya aç</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">Klasör seç</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Sıfırla</translation>
    </message>
</context>
</TS>
