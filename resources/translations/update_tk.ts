<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="tr" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">Güncelleme</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">Güncelleme indiriliyor</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">Kalan süre: 0 dakika</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">Aç</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">Durdur</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">Kalan süre</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">bilinmiyor</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">Güncelleme indiriliyor</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">Kalan süre</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">Bilinmiyor</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished">%1 bayt</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished">%1 KB</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished">%1 MB</translation>
    </message>
    <message>
        <source>of</source>
        <translation type="unfinished">/</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation type="unfinished">yaklaşık %1 saat</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 dakika</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 dakika</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished">%1 saniye</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation type="unfinished">1 saniye</translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished">Hata</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">İndirilen paket çalıştırılamıyor!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Kapat</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">İndirme tamamlandı!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">Kurulum programı ayrı açılacak</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">Güncellemeyi kurmak için &quot;Tamam&quot; düğmesine tıklayın</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">Güncellemeyi kurmak için uygulamadan çıkmanız gerekebilir.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Güncellemeyi kurmak için uygulamadan çıkmanız gerekebilir. Bu zorunlu bir güncellemedir; vazgeçerseniz uygulama kapanır</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">Güncellemeyi uygulamak için &quot;Aç&quot; düğmesine tıklayın</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">İndirilen güncelleme bulunamadı!</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">Güncelleme %1 konumuna yazılamadı.</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">İndirilen dosya doğrulanamadı ve başlatılmadı. Dosya %1 konumunda duruyor.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">İndirmeyi iptal etmek istediğinizden emin misiniz?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">İndirmeyi iptal etmek istediğinizden emin misiniz? Bu zorunlu bir güncellemedir; vazgeçerseniz uygulama kapanır</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">%2 için %1 sürümü yayımlandı!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">Güncellemeyi şimdi indirmek ister misiniz?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">Güncellemeyi şimdi indirmek ister misiniz? Bu zorunlu bir güncellemedir; vazgeçerseniz uygulama kapanır.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">Şu anda kullanılabilir güncelleme yok</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">Tebrikler! %1 uygulamasının en son sürümünü kullanıyorsunuz</translation>
    </message>
</context>
</TS>
