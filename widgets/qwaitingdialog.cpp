/*
 * Paints its own rounded panel on a translucent window and swallows Escape before QDialog can act
 * on it. The spinner runs from construction to destruction, whether or not the dialog is shown.
 */
#include "qwaitingdialog.h"

#include "ui_qwaitingdialog.h"

#include <QKeyEvent>
#include <QPainter>

QWaitingDialog::QWaitingDialog(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::QWaitingDialog>())
{
    ui->setupUi(this);
    ui->progressIndictor->setColor(Qt::white);
    ui->progressIndictor->startAnimation();
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    // Without this the corners outside the rounded panel would not be see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setModal(true);
}

QWaitingDialog::~QWaitingDialog()
{
    ui->progressIndictor->stopAnimation();
}

void QWaitingDialog::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(backgroundColor);
    painter.setPen(Qt::transparent);
    painter.drawRoundedRect(0, 0, width() - 1, height() - 1, 12, 12);
    painter.end();
    QWidget::paintEvent(event);
}

bool QWaitingDialog::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // QDialog would answer the key press with reject(). Accepting ShortcutOverride also keeps
        // an Escape shortcut elsewhere from firing.
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            event->accept();
            return true;
        }
        break;
    default:
        break;
    }
    return QDialog::event(event);
}
