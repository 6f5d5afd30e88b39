#pragma once

#include <QPixmap>
#include <QPushButton>
#include <QSize>

#include <optional>

// A small square push button that draws only a pixmap, with a grey hover highlight and
// an optional faded look while inactive. Its images are made at twice their display
// size: below a device pixel ratio of 1.001 a pixmap is drawn at half its pixel size;
// above, it gets a device pixel ratio of at least 2.
class PixmapButton : public QPushButton
{
    Q_OBJECT
    Q_PROPERTY(QSize fixedSize READ fixedSize WRITE setFixedSize DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(QPixmap pixmap READ pixmap WRITE setPixmap DESIGNABLE true SCRIPTABLE true STORED true)
    Q_PROPERTY(
        bool fadeInactive READ fadeInactive WRITE setFadeInactive DESIGNABLE true SCRIPTABLE true STORED true)
public:
    explicit PixmapButton(QWidget *parent = nullptr);

    void setFixedSize(const QSize &size);
    void setFixedSize(int w, int h);
    QSize fixedSize() const { return m_fixedSize; }

    void setPixmap(const QPixmap &pixmap);
    // A null pixmap when none was set.
    QPixmap pixmap() const;

    // Draws the pixmap at 40 % opacity unless the button is hovered, down or focused.
    void setFadeInactive(bool fade);
    bool fadeInactive() const { return m_fadeInactive; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

    bool hasPixmap() const { return m_pixmap.has_value(); }
    bool isHovered() const { return hovered; }

private:
    QSize m_fixedSize{32, 32};
    std::optional<QPixmap> m_pixmap;
    bool m_fadeInactive = false;
    bool hovered = false;
    // Read once at construction.
    double screenRatio = 1.0;
    double pixmapRatio = 1.0;
    // screenRatio was at least 1.001 when the pixmap was set.
    bool highDpi = false;
};
