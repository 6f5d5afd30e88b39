<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">Обновление</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">Загрузка обновления</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">Осталось: 0 минут</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">Открыть</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">Остановить</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">Осталось</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">неизвестно</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">Загрузка обновления</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">Осталось</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">Неизвестно</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished">%1 байт</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished">%1 КБ</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished">%1 МБ</translation>
    </message>
    <message>
        <source>of</source>
        <translation type="unfinished">из</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation type="unfinished">около %1 ч</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">1 минута</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 мин</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished">%1 с</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation type="unfinished">1 секунда</translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished">Ошибка</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">Не удаётся запустить загруженный пакет!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Закрыть</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">Загрузка завершена!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">Программа установки откроется отдельно</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">Нажмите «OK», чтобы начать установку обновления</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">Для установки обновления может потребоваться закрыть приложение.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Для установки обновления может потребоваться закрыть приложение. Это обязательное обновление: отказ от него закроет приложение</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">Нажмите кнопку «Открыть», чтобы применить обновление</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">Загруженное обновление не найдено!</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">Не удалось записать обновление в %1.</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">Не удалось проверить загруженный файл, поэтому он не был запущен. Он сохранён в %1.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">Отменить загрузку?</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">Отменить загрузку? Это обязательное обновление: отказ от него закроет приложение</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">Вышла версия %1 программы %2!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">Загрузить обновление сейчас?</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">Загрузить обновление сейчас? Это обязательное обновление: отказ от него закроет приложение.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">Обновлений пока нет</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">Поздравляем! У вас последняя версия %1</translation>
    </message>
</context>
</TS>
