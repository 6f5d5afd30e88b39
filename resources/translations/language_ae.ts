<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar" sourcelanguage="en">
<context>
    <name>FileInfoFrame</name>
    <message>
        <source>Preview</source>
        <translation type="unfinished">معاينة</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">المدرج التكراري</translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished">الخصائص</translation>
    </message>
    <message>
        <source>File name</source>
        <translation type="unfinished">اسم الملف</translation>
    </message>
    <message>
        <source>Document Type</source>
        <translation type="unfinished">نوع المستند</translation>
    </message>
    <message>
        <source>File size</source>
        <translation type="unfinished">حجم الملف</translation>
    </message>
    <message>
        <source>File creation</source>
        <translation type="unfinished">تاريخ الإنشاء</translation>
    </message>
    <message>
        <source>File modification</source>
        <translation type="unfinished">تاريخ التعديل</translation>
    </message>
    <message>
        <source>Image size</source>
        <translation type="unfinished">حجم الصورة</translation>
    </message>
    <message>
        <source>Maker</source>
        <translation type="unfinished">الشركة المصنعة</translation>
    </message>
    <message>
        <source>Model</source>
        <translation type="unfinished">الطراز</translation>
    </message>
    <message>
        <source>Exposure Time</source>
        <translation type="unfinished">زمن التعريض</translation>
    </message>
    <message>
        <source>F Number</source>
        <translation type="unfinished">فتحة العدسة</translation>
    </message>
    <message>
        <source>ISO</source>
        <translation type="unfinished">ISO</translation>
    </message>
    <message>
        <source>Flash</source>
        <translation type="unfinished">الفلاش</translation>
    </message>
    <message>
        <source>Focal Length</source>
        <translation type="unfinished">البعد البؤري</translation>
    </message>
    <message>
        <source>Animation</source>
        <translation type="unfinished">متحركة</translation>
    </message>
</context>
<context>
    <name>IQAIFrame</name>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">تنقيح بالذكاء الاصطناعي</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">الأصل</translation>
    </message>
    <message>
        <source>Lowlight Recovery</source>
        <translation type="unfinished">تحسين الإضاءة المنخفضة</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">تقليل التشويش</translation>
    </message>
    <message>
        <source>Haze Removal</source>
        <translation type="unfinished">إزالة الضباب</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">تعتمد سرعة المعالجة بالذكاء الاصطناعي على جهازك وذاكرته، وقد تستغرق وقتًا أطول مع الصور الكبيرة. </translation>
    </message>
</context>
<context>
    <name>IQAdjustingFrame</name>
    <message>
        <source>Enhancement</source>
        <translation type="unfinished">تحسين</translation>
    </message>
    <message>
        <source>Color Adjustment</source>
        <translation type="unfinished">ضبط الألوان</translation>
    </message>
    <message>
        <source>Noise Reduction</source>
        <translation type="unfinished">تقليل التشويش</translation>
    </message>
    <message>
        <source>Exposure</source>
        <translation type="unfinished">التعريض</translation>
    </message>
    <message>
        <source>IDS_CONTRAST</source>
        <translation type="unfinished">التباين</translation>
    </message>
    <message>
        <source>Highlights</source>
        <translation type="unfinished">المناطق الساطعة</translation>
    </message>
    <message>
        <source>Shadows</source>
        <translation type="unfinished">الظلال</translation>
    </message>
    <message>
        <source>IDS_SATURATION</source>
        <translation type="unfinished">التشبع</translation>
    </message>
    <message>
        <source>Vibrance</source>
        <translation type="unfinished">الحيوية</translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished">درجة حرارة اللون</translation>
    </message>
    <message>
        <source>Tint</source>
        <translation type="unfinished">الصبغة</translation>
    </message>
    <message>
        <source>Sharpness</source>
        <translation type="unfinished">الحدة</translation>
    </message>
    <message>
        <source>Red</source>
        <translation type="unfinished">أحمر</translation>
    </message>
    <message>
        <source>Green</source>
        <translation type="unfinished">أخضر</translation>
    </message>
    <message>
        <source>Blue</source>
        <translation type="unfinished">أزرق</translation>
    </message>
    <message>
        <source>Opacity</source>
        <translation type="unfinished">العتامة</translation>
    </message>
    <message>
        <source>IDS_VIGNETTING</source>
        <translation type="unfinished">التظليل الجانبي</translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">السطوع</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">اللونية</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseDialog</name>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">تقليل التشويش دفعةً واحدة</translation>
    </message>
</context>
<context>
    <name>IQBatchDenoiseFrame</name>
    <message>
        <source>Classical Noise Reduction</source>
        <translation type="unfinished">تقليل التشويش التقليدي</translation>
    </message>
    <message>
        <source>AI Noise Reduction</source>
        <translation type="unfinished">تقليل التشويش بالذكاء الاصطناعي</translation>
    </message>
    <message>
        <source>The performance of AI inference depends on your hardware and memory, and it may take longer for large size image. </source>
        <translation type="unfinished">تعتمد سرعة المعالجة بالذكاء الاصطناعي على جهازك وذاكرته، وقد تستغرق وقتًا أطول مع الصور الكبيرة. </translation>
    </message>
    <message>
        <source>Luminance</source>
        <translation type="unfinished">السطوع</translation>
    </message>
    <message>
        <source>Chrominance</source>
        <translation type="unfinished">اللونية</translation>
    </message>
    <message>
        <source>IDS_START</source>
        <translation type="unfinished">بدء</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">إلغاء</translation>
    </message>
    <message>
        <source>IDS_PROCESSING</source>
        <translation type="unfinished">جارٍ المعالجة...</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">تقليل التشويش دفعةً واحدة</translation>
    </message>
    <message>
        <source>IDS_BATCH_FINISHED</source>
        <translation type="unfinished">اكتملت المعالجة. نجح %1، وفشل %2.</translation>
    </message>
    <message>
        <source>The AI noise reduction model is not available.</source>
        <translation type="unfinished">نموذج تقليل التشويش بالذكاء الاصطناعي غير متوفر.</translation>
    </message>
</context>
<context>
    <name>IQCartoonFrame</name>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">رسوم كرتونية بالذكاء الاصطناعي</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">الأصل</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">كلاسيكي</translation>
    </message>
    <message>
        <source>Portrait</source>
        <translation type="unfinished">صورة شخصية</translation>
    </message>
    <message>
        <source>Note: Portrait mode is only suitable for busts or selfies.</source>
        <translation type="unfinished">ملاحظة: وضع الصورة الشخصية مناسب فقط للصور النصفية أو صور السيلفي.</translation>
    </message>
</context>
<context>
    <name>IQCropFrame</name>
    <message>
        <source>Crop</source>
        <translation type="unfinished">اقتصاص</translation>
    </message>
    <message>
        <source>Free</source>
        <translation type="unfinished">حر</translation>
    </message>
    <message>
        <source>Square</source>
        <translation type="unfinished">مربع</translation>
    </message>
    <message>
        <source>Selection</source>
        <translation type="unfinished">التحديد</translation>
    </message>
    <message>
        <source>Width:</source>
        <translation type="unfinished">العرض:</translation>
    </message>
    <message>
        <source>Height:</source>
        <translation type="unfinished">الارتفاع:</translation>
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
        <translation type="unfinished">النسبة</translation>
    </message>
</context>
<context>
    <name>IQEditingFrame</name>
    <message>
        <source>Cannot write %1: %2</source>
        <translation type="unfinished">تعذرت كتابة %1: %2</translation>
    </message>
</context>
<context>
    <name>IQEffectFrame</name>
    <message>
        <source>Filters</source>
        <translation type="unfinished">المرشحات</translation>
    </message>
    <message>
        <source>Classic</source>
        <translation type="unfinished">كلاسيكي</translation>
    </message>
    <message>
        <source>Black and White Film</source>
        <translation type="unfinished">فيلم أبيض وأسود</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">الأصل</translation>
    </message>
    <message>
        <source>Lomo</source>
        <translation type="unfinished">لومو</translation>
    </message>
    <message>
        <source>Vivid</source>
        <translation type="unfinished">زاهٍ</translation>
    </message>
    <message>
        <source>Soft Light</source>
        <translation type="unfinished">ضوء ناعم</translation>
    </message>
    <message>
        <source>Dark Light</source>
        <translation type="unfinished">ضوء داكن</translation>
    </message>
    <message>
        <source>Super Nature</source>
        <translation type="unfinished">طبيعة فائقة</translation>
    </message>
    <message>
        <source>Chill</source>
        <translation type="unfinished">بارد</translation>
    </message>
    <message>
        <source>Psychedelic</source>
        <translation type="unfinished">مخدر الألوان</translation>
    </message>
    <message>
        <source>Old Photo</source>
        <translation type="unfinished">صورة قديمة</translation>
    </message>
    <message>
        <source>Frosted Glass</source>
        <translation type="unfinished">زجاج مصنفر</translation>
    </message>
    <message>
        <source>Painterly</source>
        <translation type="unfinished">لوحة زيتية</translation>
    </message>
    <message>
        <source>Color Superimpose</source>
        <translation type="unfinished">تراكب الألوان</translation>
    </message>
    <message>
        <source>Super B/W</source>
        <translation type="unfinished">أبيض وأسود فائق</translation>
    </message>
    <message>
        <source>Pencil Sketch</source>
        <translation type="unfinished">رسم بالقلم الرصاص</translation>
    </message>
    <message>
        <source>Comic B/W</source>
        <translation type="unfinished">قصص مصورة بالأبيض والأسود</translation>
    </message>
    <message>
        <source>This filter could not be applied to this image.</source>
        <translation type="unfinished">تعذر تطبيق هذا المرشح على هذه الصورة.</translation>
    </message>
</context>
<context>
    <name>IQExportDialog</name>
    <message>
        <source>Save As</source>
        <translation type="unfinished">حفظ باسم</translation>
    </message>
    <message>
        <source>IDS_OUTPUT</source>
        <translation type="unfinished">الإخراج:</translation>
    </message>
    <message>
        <source>IDS_SELECT</source>
        <translation type="unfinished">اختيار</translation>
    </message>
    <message>
        <source>IDS_NAME</source>
        <translation type="unfinished">الاسم:</translation>
    </message>
    <message>
        <source>IDS_FORMAT</source>
        <translation type="unfinished">التنسيق:</translation>
    </message>
    <message>
        <source>Compression:</source>
        <translation type="unfinished">الضغط:</translation>
    </message>
    <message>
        <source>LZW</source>
        <translation type="unfinished">LZW</translation>
    </message>
    <message>
        <source>IDS_QUALITY</source>
        <translation type="unfinished">الجودة:</translation>
    </message>
    <message>
        <source>IDS_CANCEL</source>
        <translation type="unfinished">إلغاء</translation>
    </message>
    <message>
        <source>Save</source>
        <translation type="unfinished">حفظ</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_EXIST</source>
        <translation type="unfinished">المجلد المحدد غير موجود.</translation>
    </message>
    <message>
        <source>IDS_DIRECTORY_NOT_WRITEABLE</source>
        <translation type="unfinished">لا تملك إذن الكتابة في المجلد المحدد.</translation>
    </message>
    <message>
        <source>%1 already exists. Do you want to replace it?</source>
        <translation type="unfinished">%1 موجود بالفعل. هل تريد استبداله؟</translation>
    </message>
</context>
<context>
    <name>IQFaceFrame</name>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">تنقية الوجه</translation>
    </message>
    <message>
        <source>IDS_SKIN_SOFT</source>
        <translation type="unfinished">تنعيم البشرة</translation>
    </message>
    <message>
        <source>IDS_SKIN_WHITEN</source>
        <translation type="unfinished">تفتيح البشرة</translation>
    </message>
    <message>
        <source>Shine Removal</source>
        <translation type="unfinished">إزالة اللمعان</translation>
    </message>
    <message>
        <source>Eye Circles Removal</source>
        <translation type="unfinished">إزالة الهالات السوداء</translation>
    </message>
    <message>
        <source>Blemish Removal</source>
        <translation type="unfinished">إزالة الشوائب</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">تعذر التعرف على الوجه، فهو إما محجوب أو صغير جدًا.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">نموذج هذه الأداة غير متوفر.</translation>
    </message>
</context>
<context>
    <name>IQFaceMaskFrame</name>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">فسيفساء الوجه</translation>
    </message>
    <message>
        <source>Double click face rectangle to switch face.</source>
        <translation type="unfinished">انقر نقرًا مزدوجًا على إطار وجه للتبديل إليه.</translation>
    </message>
    <message>
        <source>Mask Mode</source>
        <translation type="unfinished">وضع القناع</translation>
    </message>
    <message>
        <source>None</source>
        <translation type="unfinished">بلا</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">فسيفساء</translation>
    </message>
    <message>
        <source>Blur</source>
        <translation type="unfinished">تمويه</translation>
    </message>
    <message>
        <source>Strength</source>
        <translation type="unfinished">الشدة</translation>
    </message>
    <message>
        <source>Low</source>
        <translation type="unfinished">منخفضة</translation>
    </message>
    <message>
        <source>Medium</source>
        <translation type="unfinished">متوسطة</translation>
    </message>
    <message>
        <source>High</source>
        <translation type="unfinished">عالية</translation>
    </message>
    <message>
        <source>Shape</source>
        <translation type="unfinished">الشكل</translation>
    </message>
    <message>
        <source>Rounded Box</source>
        <translation type="unfinished">مستطيل مستدير الزوايا</translation>
    </message>
    <message>
        <source>Ellipse</source>
        <translation type="unfinished">قطع ناقص</translation>
    </message>
    <message>
        <source>Failed to recognize face, It is either obscured or too small.</source>
        <translation type="unfinished">تعذر التعرف على الوجه، فهو إما محجوب أو صغير جدًا.</translation>
    </message>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">نموذج هذه الأداة غير متوفر.</translation>
    </message>
</context>
<context>
    <name>IQPreviewFrame</name>
    <message>
        <source>The model for this tool is not available.</source>
        <translation type="unfinished">نموذج هذه الأداة غير متوفر.</translation>
    </message>
</context>
<context>
    <name>IQStyleFrame</name>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">نقل النمط بالذكاء الاصطناعي</translation>
    </message>
    <message>
        <source>Original</source>
        <translation type="unfinished">الأصل</translation>
    </message>
    <message>
        <source>Candy</source>
        <translation type="unfinished">حلوى</translation>
    </message>
    <message>
        <source>Mosaic</source>
        <translation type="unfinished">فسيفساء</translation>
    </message>
    <message>
        <source>Pointillism</source>
        <translation type="unfinished">التنقيطية</translation>
    </message>
    <message>
        <source>Neon Light</source>
        <translation type="unfinished">ضوء النيون</translation>
    </message>
    <message>
        <source>Starry Night</source>
        <translation type="unfinished">ليلة النجوم</translation>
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
        <translation type="unfinished">ضبط</translation>
    </message>
    <message>
        <source>Face Clean</source>
        <translation type="unfinished">تنقية الوجه</translation>
    </message>
    <message>
        <source>Face Mosaic</source>
        <translation type="unfinished">فسيفساء الوجه</translation>
    </message>
    <message>
        <source>Filters</source>
        <translation type="unfinished">المرشحات</translation>
    </message>
    <message>
        <source>AI Style Transfer</source>
        <translation type="unfinished">نقل النمط بالذكاء الاصطناعي</translation>
    </message>
    <message>
        <source>Crop</source>
        <translation type="unfinished">اقتصاص</translation>
    </message>
    <message>
        <source>AI Retouch</source>
        <translation type="unfinished">تنقيح بالذكاء الاصطناعي</translation>
    </message>
    <message>
        <source>AI Cartoonization</source>
        <translation type="unfinished">رسوم كرتونية بالذكاء الاصطناعي</translation>
    </message>
</context>
<context>
    <name>IQWizardFrame</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">استيراد</translation>
    </message>
    <message>
        <source>IDS_OR</source>
        <translation type="unfinished">أو</translation>
    </message>
    <message>
        <source>IDS_DARGDROP</source>
        <translation type="unfinished">اسحب صورك إلى هنا</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Import</source>
        <translation type="unfinished">استيراد</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation type="unfinished">إزالة</translation>
    </message>
    <message>
        <source>Batch Noise Reduction</source>
        <translation type="unfinished">تقليل التشويش دفعةً واحدة</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation type="unfinished">تحرير</translation>
    </message>
    <message>
        <source>Thumbnails</source>
        <translation type="unfinished">الصور المصغرة</translation>
    </message>
    <message>
        <source>Save As</source>
        <translation type="unfinished">حفظ باسم</translation>
    </message>
    <message>
        <source>Revert to Original</source>
        <translation type="unfinished">العودة إلى الأصل</translation>
    </message>
    <message>
        <source>View Original</source>
        <translation type="unfinished">عرض الأصل</translation>
    </message>
    <message>
        <source>IDS_BEFORE_AFTER</source>
        <translation type="unfinished">قبل / بعد</translation>
    </message>
    <message>
        <source>Rotate Left</source>
        <translation type="unfinished">تدوير لليسار</translation>
    </message>
    <message>
        <source>Rotate Right</source>
        <translation type="unfinished">تدوير لليمين</translation>
    </message>
    <message>
        <source>IDS_MENU_ACTUALSIZE</source>
        <translation type="unfinished">الحجم الفعلي</translation>
    </message>
    <message>
        <source>IDS_MENU_FITIN</source>
        <translation type="unfinished">ملاءمة</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">إغلاق</translation>
    </message>
    <message>
        <source>Restore</source>
        <translation type="unfinished">استعادة</translation>
    </message>
    <message>
        <source>Minimize</source>
        <translation type="unfinished">تصغير</translation>
    </message>
    <message>
        <source>Menu</source>
        <translation type="unfinished">القائمة</translation>
    </message>
    <message>
        <source>IDS_HELP</source>
        <translation type="unfinished">تعليمات</translation>
    </message>
    <message>
        <source>Language</source>
        <translation type="unfinished">اللغة</translation>
    </message>
    <message>
        <source>IDS_MENU_ONLINE_HELP</source>
        <translation type="unfinished">تعليمات عبر الإنترنت</translation>
    </message>
    <message>
        <source>IDS_MENU_FAQ</source>
        <translation type="unfinished">الأسئلة الشائعة</translation>
    </message>
    <message>
        <source>IDS_MENU_CCS</source>
        <translation type="unfinished">الاتصال بخدمة العملاء</translation>
    </message>
    <message>
        <source>IDS_ABOUT</source>
        <translation type="unfinished">حول</translation>
    </message>
    <message>
        <source>Histogram</source>
        <translation type="unfinished">المدرج التكراري</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation type="unfinished">إنهاء</translation>
    </message>
    <message>
        <source>The current file cannot be opened. It is either damaged or unsupported.</source>
        <translation type="unfinished">تعذر فتح الملف الحالي. فهو إما تالف أو غير مدعوم.</translation>
    </message>
    <message>
        <source>IDS_SAVE_PROMPT</source>
        <translation type="unfinished">ستفقد تغييراتك إذا لم تحفظها.</translation>
    </message>
    <message>
        <source>IDS_PIX</source>
        <translation type="unfinished">بكسل</translation>
    </message>
    <message>
        <source>Photo(s)</source>
        <translation type="unfinished">صورة</translation>
    </message>
    <message>
        <source>The language is switched successfully, please restart your application.</source>
        <translation type="unfinished">تم تغيير اللغة بنجاح، يرجى إعادة تشغيل التطبيق.</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Open File</source>
        <translation type="unfinished">فتح ملف</translation>
    </message>
    <message>
        <source>Select Folder</source>
        <translation type="unfinished">اختيار مجلد</translation>
    </message>
</context>
<context>
    <name>QToolBoxWidget</name>
    <message>
        <source>Restore</source>
        <translation type="unfinished">إعادة تعيين</translation>
    </message>
</context>
</TS>
