#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class QToolBoxWidget;
}

// A titled group of a tool panel: a header button that folds the content away, with an
// arrow and the title drawn on it, and a small "Restore" action button that sends the
// group's action name.
class QToolBoxWidget : public QWidget
{
    Q_OBJECT
public:
    // indent (0 for every group here) widens the header spacing and the content's left margin.
    explicit QToolBoxWidget(QWidget *parent = nullptr, int indent = 1);
    ~QToolBoxWidget() override;

    // Sets the title and margins, appends content when not null, then expands or collapses.
    void setup(const QString &title, QWidget *content, bool expanded);
    void setTitle(const QString &title);
    void addContentWidget(QWidget *widget);
    void setContentMargins(int left, int top, int right, int bottom);
    // Greys the content and the action button together; the header still folds.
    void setContentEnabled(bool enabled);
    void setActionVisible(bool visible);
    void expand();
    void collapse();

    // The name sent by actionTrigged; assigned by the owning panel.
    QString actionName;

signals:
    void actionTrigged(QString name);

private slots:
    void on_closureButn_clicked();
    void on_actionButn_clicked();

private:
    QPixmap loadHeaderIcon(const QString &path) const;

    std::unique_ptr<Ui::QToolBoxWidget> ui;
    QLabel *expandIcon = nullptr;
    QLabel *titleLabel = nullptr;
    bool expanded = false;
    bool collapsible = true;
    int indent = 1;
};
