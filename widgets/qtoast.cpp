/*
 * Fades a dialog in and out by animating one shared opacity effect, while show and hide events
 * drive the rest. StartShowAnimation makes the toast visible, showEvent places it and arms a timer
 * for the fade-out, and the end of that fade hides it, after which hideEvent may delete it. Size,
 * position and duration are read in showEvent, so they must be set before the start.
 */
#include "qtoast.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

QToast::QToast(QWidget *parent) : QDialog(parent)
{
    // With a parent the toast is a child widget over it, else a top-level tool window.
    setWindowFlags(parent ? Qt::FramelessWindowHint : Qt::FramelessWindowHint | Qt::Tool);
    setAttribute(Qt::WA_AlwaysStackOnTop);
    setAttribute(Qt::WA_TranslucentBackground);

    auto *effect = new QGraphicsOpacityEffect(this);
    // Fully transparent at first, so the toast does not flash up before the fade-in begins.
    effect->setOpacity(0);
    setGraphicsEffect(effect);

    // Neither animation has a start value: each runs from the opacity of the moment.
    hideAnimation = new QPropertyAnimation(effect, "opacity", this);
    hideAnimation->setEasingCurve(QEasingCurve::Linear);
    hideAnimation->setDuration(1000);
    hideAnimation->setEndValue(0.0);
    connect(hideAnimation, &QPropertyAnimation::finished, this, &QWidget::hide);

    showAnimation = new QPropertyAnimation(effect, "opacity", this);
    showAnimation->setEasingCurve(QEasingCurve::Linear);
    showAnimation->setDuration(200);
    showAnimation->setEndValue(1.0);
}

QToast::~QToast()
{
    showAnimation->deleteLater();
    hideAnimation->deleteLater();
    if (content) {
        // Detached first, so that the content is not destroyed with the toast's other children but
        // later, from the event loop.
        content->setParent(nullptr);
        content->deleteLater();
    }
}

void QToast::setContentWidget(QWidget *widget)
{
    // A second widget is not taken over and stays with the caller.
    if (!widget || content)
        return;
    content = widget;
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(widget);
    setLayout(layout);
}

void QToast::setDuration(int ms)
{
    duration = ms;
}

void QToast::setDeleteOnHide(bool on)
{
    deleteOnHide = on;
}

void QToast::setRelativePosition(double x, double y)
{
    // Every negative becomes exactly -1, the value showEvent tests for: -0.2 gives -1, 0.5 stays,
    // 1.5 gives 1.
    const auto clamp = [](double v) { return v < 0 ? -1.0 : (v > 1 ? 1.0 : v); };
    relX = clamp(x);
    relY = clamp(y);
}

void QToast::StartShowAnimation()
{
    setVisible(true);
    showAnimation->start();
}

void QToast::StartHideAnimation()
{
    hideAnimation->start();
}

void QToast::showEvent(QShowEvent *event)
{
    // Example: a 200 × 40 toast at (0.5, 0.9) in an 800 × 600 parent goes to x = 400 - 100 = 300,
    // y = 540 - 20 = 520.
    if (relX != -1 && relY != -1) {
        QSize area;
        if (parentWidget())
            area = parentWidget()->size();
        else if (QScreen *screen = QGuiApplication::primaryScreen())
            area = screen->size();
        // For a top-level toast this is the screen's size taken from the origin of the
        // virtual desktop, whatever the screen's own position.
        move(static_cast<int>(std::trunc(area.width() * relX - width() * 0.5)),
             static_cast<int>(std::trunc(area.height() * relY - height() * 0.5)));
    }
    QDialog::showEvent(event);
    // The time includes the fade-in: with 2000 the toast is opaque from about 200 ms, starts
    // fading at 2000 and is hidden at about 3000.
    if (duration > 0)
        QTimer::singleShot(duration, this, &QToast::StartHideAnimation);
}

void QToast::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    // Any hide event counts, not just the end of the fade, so hiding the parent also deletes the
    // toast. Deletion is deferred because this runs inside the toast's own hide call.
    if (deleteOnHide)
        deleteLater();
}

void QToast::showText(const QString &text, int durationMs, double relX, double relY, QWidget *parent)
{
    QFont font;
    font.setPixelSize(13);

    auto *label = new QLabel;
    label->setFrameStyle(QFrame::Panel);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(font);
    label->setWordWrap(true);
    label->setText(text);
    label->setStyleSheet(QStringLiteral("background-color:rgba(89, 89, 89,128);border:1px solid rgb(0, 0, 0);"
                                        "border-radius:3px;color:white;"));

    auto *toast = new QToast(parent);
    // Lines break only where the text has line breaks: the label's maximum size bounds
    // the measure.
    const QFontMetrics metrics(font);
    const QSize maximum = label->maximumSize();
    const QRect bounds = metrics.boundingRect(QRect(0, 0, maximum.width(), maximum.height()),
                                              Qt::AlignCenter | Qt::TextWordWrap, text);
    const int advance = metrics.horizontalAdvance(QLatin1Char('A'));
    // Spare room around the measured text: bounds of 100 × 16 with an advance of 9 give 119 × 26.
    toast->resize(bounds.width() + advance + 10, bounds.height() + 10);

    toast->setContentWidget(label);
    toast->setDuration(durationMs);
    toast->setDeleteOnHide(true);
    toast->setRelativePosition(relX, relY);
    // No pointer is kept; the toast lives until it is hidden. With durationMs at 0 or less no
    // timer does that.
    toast->StartShowAnimation();
}
