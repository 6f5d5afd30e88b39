<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">更新</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">正在下載更新</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">剩餘時間：0 分鐘</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">開啟</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">停止</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">剩餘時間</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">未知</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">正在下載更新</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">剩餘時間</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">未知</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished">%1 位元組</translation>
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
        <translation type="unfinished">約 %1 小時</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 分鐘</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 分鐘</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished">%1 秒</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation type="unfinished">1 秒</translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished">錯誤</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">無法執行已下載的套件！</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">關閉</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">下載完成！</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">安裝程式將另外開啟</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">按一下「確定」開始安裝更新</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">安裝更新時可能需要結束應用程式。</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">安裝更新時可能需要結束應用程式。這是必要的更新，現在放棄將會關閉應用程式</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">按一下「開啟」按鈕以套用更新</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">找不到已下載的更新！</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">無法將更新寫入 %1。</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">無法驗證已下載的檔案，因此未啟動。檔案保留在 %1。</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">確定要取消下載嗎？</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">確定要取消下載嗎？這是必要的更新，現在放棄將會關閉應用程式</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">%2 的 %1 版已發佈！</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">要立即下載更新嗎？</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">要立即下載更新嗎？這是必要的更新，現在放棄將會關閉應用程式。</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">目前沒有可用的更新</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">恭喜！您使用的是最新版本的 %1</translation>
    </message>
</context>
</TS>
