#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

// A spinning busy indicator: a ring of spokes whose brightest spoke travels clockwise.
class QBusyIndicator : public QWidget
{
    Q_OBJECT
public:
    static constexpr int spokeCount = 12;
    static constexpr int frameIntervalMs = 80;

    explicit QBusyIndicator(QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return m_color; }

    void startAnimation();
    void stopAnimation();
    bool isAnimated() const { return m_timer.isActive(); }
    // The spoke drawn brightest, 0 to spokeCount - 1; advances once per frame.
    int step() const { return m_step; }

    QSize sizeHint() const override { return QSize(80, 80); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void advance();

    QColor m_color = Qt::black;
    QTimer m_timer;
    int m_step = 0;
};
