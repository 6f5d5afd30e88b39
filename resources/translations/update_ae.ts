<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar" sourcelanguage="en">
<context>
    <name>Downloader</name>
    <message>
        <source>Updater</source>
        <translation type="unfinished">التحديث</translation>
    </message>
    <message>
        <source>Downloading updates</source>
        <translation type="unfinished">جارٍ تنزيل التحديث</translation>
    </message>
    <message>
        <source>Time remaining: 0 minutes</source>
        <translation type="unfinished">الوقت المتبقي: 0 دقيقة</translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished">فتح</translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished">إيقاف</translation>
    </message>
    <message>
        <source>Time remaining</source>
        <translation type="unfinished">الوقت المتبقي</translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished">غير معروف</translation>
    </message>
    <message>
        <source>Downloading Updates</source>
        <translation type="unfinished">جارٍ تنزيل التحديث</translation>
    </message>
    <message>
        <source>Time Remaining</source>
        <translation type="unfinished">الوقت المتبقي</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation type="unfinished">غير معروف</translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished">%1 بايت</translation>
    </message>
    <message>
        <source>%1 KB</source>
        <translation type="unfinished">%1 كيلوبايت</translation>
    </message>
    <message>
        <source>%1 MB</source>
        <translation type="unfinished">%1 ميغابايت</translation>
    </message>
    <message>
        <source>of</source>
        <translation type="unfinished">من</translation>
    </message>
    <message>
        <source>about %1 hours</source>
        <translation type="unfinished">حوالي %1 ساعة</translation>
    </message>
    <message>
        <source>1 minute</source>
        <translation type="unfinished">دقيقة واحدة</translation>
    </message>
    <message>
        <source>%1 minutes</source>
        <translation type="unfinished">%1 دقيقة</translation>
    </message>
    <message>
        <source>%1 seconds</source>
        <translation type="unfinished">%1 ثانية</translation>
    </message>
    <message>
        <source>1 second</source>
        <translation type="unfinished">ثانية واحدة</translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished">خطأ</translation>
    </message>
    <message>
        <source>Cannot execute downloaded package!</source>
        <translation type="unfinished">تعذر تشغيل الحزمة التي تم تنزيلها!</translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished">إغلاق</translation>
    </message>
    <message>
        <source>Download complete!</source>
        <translation type="unfinished">اكتمل التنزيل!</translation>
    </message>
    <message>
        <source>The installer will open separately</source>
        <translation type="unfinished">سيفتح برنامج التثبيت بشكل منفصل</translation>
    </message>
    <message>
        <source>Click &quot;OK&quot; to begin installing the update</source>
        <translation type="unfinished">انقر على &quot;موافق&quot; لبدء تثبيت التحديث</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application.</source>
        <translation type="unfinished">قد تحتاج إلى إنهاء التطبيق لتثبيت التحديث.</translation>
    </message>
    <message>
        <source>In order to install the update, you may need to quit the application. This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">قد تحتاج إلى إنهاء التطبيق لتثبيت التحديث. هذا تحديث إلزامي، والخروج الآن سيغلق التطبيق</translation>
    </message>
    <message>
        <source>Click the &quot;Open&quot; button to apply the update</source>
        <translation type="unfinished">انقر على زر &quot;فتح&quot; لتطبيق التحديث</translation>
    </message>
    <message>
        <source>Cannot find downloaded update!</source>
        <translation type="unfinished">تعذر العثور على التحديث الذي تم تنزيله!</translation>
    </message>
    <message>
        <source>The update could not be written to %1.</source>
        <translation type="unfinished">تعذرت كتابة التحديث في %1.</translation>
    </message>
    <message>
        <source>The downloaded file could not be verified and was not started. It is kept in %1.</source>
        <translation type="unfinished">تعذر التحقق من الملف الذي تم تنزيله ولم يتم تشغيله. وهو محفوظ في %1.</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download?</source>
        <translation type="unfinished">هل تريد بالتأكيد إلغاء التنزيل؟</translation>
    </message>
    <message>
        <source>Are you sure you want to cancel the download? This is a mandatory update, exiting now will close the application</source>
        <translation type="unfinished">هل تريد بالتأكيد إلغاء التنزيل؟ هذا تحديث إلزامي، والخروج الآن سيغلق التطبيق</translation>
    </message>
</context>
<context>
    <name>Updater</name>
    <message>
        <source>Version %1 of %2 has been released!</source>
        <translation type="unfinished">صدر الإصدار %1 من %2!</translation>
    </message>
    <message>
        <source>Would you like to download the update now?</source>
        <translation type="unfinished">هل تريد تنزيل التحديث الآن؟</translation>
    </message>
    <message>
        <source>Would you like to download the update now? This is a mandatory update, exiting now will close the application.</source>
        <translation type="unfinished">هل تريد تنزيل التحديث الآن؟ هذا تحديث إلزامي، والخروج الآن سيغلق التطبيق.</translation>
    </message>
    <message>
        <source>No updates are available for the moment</source>
        <translation type="unfinished">لا توجد تحديثات متاحة حاليًا</translation>
    </message>
    <message>
        <source>Congratulations! You are running the latest version of %1</source>
        <translation type="unfinished">تهانينا! أنت تستخدم أحدث إصدار من %1</translation>
    </message>
</context>
</TS>
