#pragma once

#include <QDialog>
#include <QPointer>

class QPropertyAnimation;

// A frameless, translucent message that fades in, stays for a set time, fades out and,
// when asked, deletes itself. With a parent it is a child widget drawn over the parent;
// without one, a top-level tool window. GUI thread only.
class QToast : public QDialog
{
    Q_OBJECT
public:
    explicit QToast(QWidget *parent = nullptr);
    ~QToast() override;

    // Takes the widget as the toast's content; a toast receives its content once.
    void setContentWidget(QWidget *widget);
    // Time from showing to the start of the fade-out; 0 or less: none.
    void setDuration(int ms);
    void setDeleteOnHide(bool on);
    // Where the toast's centre goes, as fractions of the parent's (or the primary
    // screen's) size: negative leaves it unset (-1), above 1 counts as 1. The toast is
    // placed only when both are set.
    void setRelativePosition(double x, double y);

    // A word-wrapped text label in a toast that fades in at once, fades out durationMs
    // after showing and deletes itself.
    static void showText(const QString &text, int durationMs, double relX, double relY, QWidget *parent);

public slots:
    void StartShowAnimation();
    void StartHideAnimation();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QPointer<QWidget> content;
    double relX = -1;
    double relY = -1;
    int duration = -1;
    bool deleteOnHide = false;
    QPropertyAnimation *showAnimation = nullptr;
    QPropertyAnimation *hideAnimation = nullptr;
};
