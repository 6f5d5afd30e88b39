<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">アップデート</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">アップデートをダウンロードしています</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">残り時間: 0 分</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">開く</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">停止</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">残り時間</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">不明</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">アップデートをダウンロードしています</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">残り時間</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">不明</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished">%1 バイト</translation>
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
        <translation type="unfinished">約 %1 時間</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 分</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 分</translation>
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
        <translation type="unfinished">エラー</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">ダウンロードしたパッケージを実行できません!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">閉じる</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">ダウンロードが完了しました!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">インストーラーは別ウィンドウで開きます</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">「OK」をクリックするとアップデートのインストールを開始します</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">アップデートをインストールするには、アプリケーションの終了が必要な場合があります。</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">アップデートをインストールするには、アプリケーションの終了が必要な場合があります。これは必須のアップデートです。中止するとアプリケーションは終了します</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">「開く」ボタンをクリックするとアップデートを適用します</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">ダウンロードしたアップデートが見つかりません!</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">アップデートを %1 に書き込めませんでした。</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">ダウンロードしたファイルを検証できなかったため、起動しませんでした。ファイルは %1 にあります。</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">ダウンロードをキャンセルしますか?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">ダウンロードをキャンセルしますか? これは必須のアップデートです。中止するとアプリケーションは終了します</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">%2 のバージョン %1 がリリースされました!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">今すぐアップデートをダウンロードしますか?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">今すぐアップデートをダウンロードしますか? これは必須のアップデートです。中止するとアプリケーションは終了します。</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">現在利用できるアップデートはありません</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">おめでとうございます! %1 の最新バージョンをお使いです</translation>
    </message>
</context>
</TS>
