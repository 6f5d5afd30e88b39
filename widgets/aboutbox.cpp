/*
 * Joins the map's entries into one HTML string, leaving out the empty optional ones, and shows it
 * with an optional icon in a message box. Values are inserted as they are, so a link entry brings
 * its own markup.
 */
#include "aboutbox.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPixmap>

#include <algorithm>

void showAboutBox(QWidget *parent, const QMap<int, QString> &info, bool frameless)
{
    // The default covers a missing key only; a key with empty text is caught by the isEmpty() test
    // below.
    const QString name = info.value(AboutName, QStringLiteral("About"));
    const QString version = info.value(AboutVersion);
    const QString homePage = info.value(AboutHomePage);
    const QString support = info.value(AboutSupport);
    const QString notice = info.value(AboutNotice);
    const QString iconPath = info.value(AboutIcon);

    QString text;
    text += name.isEmpty() ? QStringLiteral("<h3>About</h3>") : QStringLiteral("<h3>%1</h3>").arg(name);
    if (!version.isEmpty())
        text += version;
    text += QStringLiteral("<br>");
    if (!homePage.isEmpty())
        text += QStringLiteral("<p><b>HomePage</b><br>") + homePage + QStringLiteral("</p>");
    if (!support.isEmpty())
        text += QStringLiteral("<p><b>Support</b><br>") + support + QStringLiteral("</p>");
    text += QStringLiteral("<br>");
    if (!notice.isEmpty())
        text += QStringLiteral("<p>") + notice + QStringLiteral("</p>");

    auto *box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    if (frameless)
        box->setWindowFlags(box->windowFlags() | Qt::FramelessWindowHint);
    box->setWindowTitle(info.value(AboutName));
    box->setText(text);
    // Added even for a framed box, which hides it below: a message box without buttons would get
    // an OK button of its own.
    box->addButton(QMessageBox::Close);

    QPixmap icon(iconPath);
    // A path that cannot be loaded gives a null pixmap and no icon. A 192-pixel icon takes up 96
    // logical pixels at ratio 2 or above and 192 at ratio 1.
    if (!icon.isNull()) {
        // The icon is drawn for ratio 2; below that it is shown larger.
        icon.setDevicePixelRatio(std::min(2.0, box->devicePixelRatioF()));
        box->setIconPixmap(icon);
    }
    if (!frameless)
        box->buttons().constFirst()->hide();
    box->show();
}
