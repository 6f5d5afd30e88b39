<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">Просмотр</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Гистограмма</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">Свойства</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished">Имя файла</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">Тип документа</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">Размер файла</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">Создан</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">Изменён</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">Размер изображения</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">Производитель</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">Модель</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">Выдержка</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">Диафрагма</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation type="unfinished">ISO</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation type="unfinished">Вспышка</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation type="unfinished">Фокусное расстояние</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished">Анимация</translation>
    </message>
</context>
<context>
    <name>IQAIFrame</name>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">ИИ-ретушь</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Оригинал</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">Восстановление при слабом свете</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Шумоподавление</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">Удаление дымки</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">Скорость обработки ИИ зависит от оборудования и объёма памяти; большие изображения могут обрабатываться дольше. </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">Улучшение</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">Коррекция цвета</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">Шумоподавление</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">Экспозиция</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">Контраст</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">Светлые участки</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">Тени</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">Насыщенность</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">Сочность</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">Температура</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">Оттенок</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">Резкость</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">Красный</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">Зелёный</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">Синий</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">Непрозрачность</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">Виньетирование</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Яркостный шум</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Цветовой шум</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Пакетное шумоподавление</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">Классическое шумоподавление</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">Шумоподавление ИИ</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">Скорость обработки ИИ зависит от оборудования и объёма памяти; большие изображения могут обрабатываться дольше. </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">Яркостный шум</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">Цветовой шум</translation>
    </message>
    <message>
        <source>IDS_START</source>
        <translation type="unfinished">Начать</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Отмена</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">Обработка...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Пакетное шумоподавление</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">Обработка завершена. Успешно: %1, с ошибкой: %2.</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">Модель шумоподавления ИИ недоступна.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">ИИ-мультипликация</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Оригинал</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Классика</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished">Портрет</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">Примечание: режим «Портрет» подходит только для погрудных снимков и селфи.</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Обрезка</translation>
    </message>
    <message>
        <source>Free</source>
        <translation type="unfinished">Свободно</translation>
    </message>
    <message>
        <source>Square</source>
        <translation type="unfinished">Квадрат</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation type="unfinished">Выделение</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">Ширина:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">Высота:</translation>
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
        <translation type="unfinished">Пропорции</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">Не удаётся записать %1: %2</translation>
    </message>
</context>
<context>
    <name>IQEffectFrame</name>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Фильтры</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">Классика</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">Чёрно-белая плёнка</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Оригинал</translation>
    </message>
    <message>
        <source>Lomo</source>
        <translation type="unfinished">Ломо</translation>
    </message>
    <message>
        <source>Vivid</source>
        <translation type="unfinished">Яркий</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation type="unfinished">Мягкий свет</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation type="unfinished">Тёмный свет</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">Суперприрода</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">Прохлада</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">Психоделика</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">Старое фото</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">Матовое стекло</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">Живопись</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">Наложение цвета</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">Супер Ч/Б</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">Карандашный набросок</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">Комикс Ч/Б</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">Не удалось применить этот фильтр к этому изображению.</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Сохранить как</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">Папка:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">Выбрать</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation type="unfinished">Имя:</translation>
    </message>
    <message>
        <source>IDS_FORMAT</source>
        <translation type="unfinished">Формат:</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation type="unfinished">Сжатие:</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished">LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation type="unfinished">Качество:</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">Отмена</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished">Сохранить</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">Выбранная папка не существует.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">Нет прав на запись в выбранную папку.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 уже существует. Заменить?</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Очистка лица</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">Смягчение кожи</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">Осветление кожи</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">Удаление блеска</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">Удаление кругов под глазами</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">Удаление дефектов кожи</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Лицо не распознано: оно закрыто или слишком мало.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Модель для этого инструмента недоступна.</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Мозаика лица</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">Дважды щёлкните рамку лица, чтобы выбрать другое лицо.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">Режим маски</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">Нет</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Мозаика</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">Размытие</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">Сила</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">Слабая</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished">Средняя</translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished">Сильная</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation type="unfinished">Форма</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation type="unfinished">Скруглённый прямоугольник</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">Эллипс</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">Лицо не распознано: оно закрыто или слишком мало.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Модель для этого инструмента недоступна.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">Модель для этого инструмента недоступна.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">ИИ-перенос стиля</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">Оригинал</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">Конфета</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">Мозаика</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">Пуантилизм</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">Неон</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">Звёздная ночь</translation>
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
        <translation type="unfinished">Коррекция</translation>
    </message>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">Очистка лица</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">Мозаика лица</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">Фильтры</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">ИИ-перенос стиля</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">Обрезка</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">ИИ-ретушь</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">ИИ-мультипликация</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Импорт</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation type="unfinished">или</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">Перетащите фотографии сюда</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">Импорт</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished">Удалить</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">Пакетное шумоподавление</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">Редактировать</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">Миниатюры</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">Сохранить как</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">Вернуть оригинал</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">Показать оригинал</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">До / После</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">Повернуть влево</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">Повернуть вправо</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">Реальный размер</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">По размеру окна</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">Закрыть</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Восстановить</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">Свернуть</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">Меню</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">Справка</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">Язык</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">Справка в Интернете</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">Частые вопросы</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">Связаться со службой поддержки</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation type="unfinished">О программе</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">Гистограмма</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished">Выход</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">Не удаётся открыть файл. Он повреждён или не поддерживается.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">Если не сохранить изменения, они будут потеряны.</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation type="unfinished">пикс.</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation type="unfinished">фото</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation type="unfinished">Язык изменён. Перезапустите приложение.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">Открыть файл</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">Выбрать папку</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">Сбросить</translation>
    </message>
</context>
</TS>
