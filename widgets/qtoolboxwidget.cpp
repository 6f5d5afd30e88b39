/*
 * Folds a group by showing or hiding one content widget, with a flag and the header arrow kept in
 * step by expand and collapse. A header click chooses between those two by the flag, while the
 * action button only sends the group's name. Both click slots are connected by name in setupUi, so
 * the button names in the form and the slot names must match.
 */
#include "qtoolboxwidget.h"

#include "ui_qtoolboxwidget.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>

namespace {
const QString collapsedArrow = QStringLiteral(":/cg/icon/Icon_ret.png");
const QString expandedArrow = QStringLiteral(":/cg/icon/Icon_ex.png");
} // namespace

QToolBoxWidget::QToolBoxWidget(QWidget *parent, int indent)
    : QWidget(parent), ui(std::make_unique<Ui::QToolBoxWidget>()), indent(indent)
{
    ui->setupUi(this);

    expandIcon = new QLabel;
    expandIcon->setFixedSize(9, 9);
    expandIcon->setPixmap(loadHeaderIcon(collapsedArrow));
    expandIcon->setAlignment(Qt::AlignCenter);

    titleLabel = new QLabel;
    titleLabel->setStyleSheet(QStringLiteral("font-weight:bold"));

    // Arrow and title are drawn on the header button, so the whole header is the click target.
    auto *headerLayout = new QHBoxLayout;
    headerLayout->addSpacing(indent != 0 ? 10 : 2);
    headerLayout->addWidget(expandIcon);
    headerLayout->addSpacing(2);
    headerLayout->addWidget(titleLabel);
    // The labels have no parent until now; installing the layout makes them children of the
    // button, which then owns them.
    ui->closureButn->setLayout(headerLayout);
    // No vertical margins: the 32-pixel header would otherwise clip the title.
    const QMargins margins = headerLayout->contentsMargins();
    // Left and right keep the style's margins, which a layout can look up only once it belongs to
    // a widget, hence after setLayout.
    headerLayout->setContentsMargins(margins.left(), 0, margins.right(), 0);
    ui->closureButn->setFlat(true);
    ui->closureButn->setStyleSheet(QStringLiteral("background-color:rgba(0,0,0,0);border:none"));

    ui->actionButn->setFixedSize(16, 16);
    ui->actionButn->setPixmap(QPixmap(QStringLiteral(":/cg/icon/restore_small.png")));
    ui->actionButn->setToolTip(tr("Restore"));

    ui->horizontalWidget->setStyleSheet(QStringLiteral("background-color:#303030"));
}

QToolBoxWidget::~QToolBoxWidget() = default;

QPixmap QToolBoxWidget::loadHeaderIcon(const QString &path) const
{
    // The arrows are drawn at twice their display size; they must fit the 9 × 9 label
    // whatever the ratio, so it is never taken below 2.
    QPixmap pixmap(path);
    // For an 18 × 18 arrow, ratio 1 scales it to 9 × 9; ratio 1.5 would show it 12 wide, so 2 is
    // used and gives 9; ratio 3 gives 6. The ratio is read at each load, so a change shows at the
    // next fold.
    const double ratio = devicePixelRatioF();
    if (ratio >= 1.001)
        pixmap.setDevicePixelRatio(std::max(ratio, 2.0));
    else
        pixmap = pixmap.scaled(pixmap.size() / 2, Qt::KeepAspectRatio, Qt::FastTransformation);
    return pixmap;
}

void QToolBoxWidget::setup(const QString &title, QWidget *content, bool expanded)
{
    titleLabel->setText(title);
    // Replaces margins set earlier through setContentMargins, so custom ones must be set after
    // setup.
    ui->verticalLayoutContent->setContentsMargins(indent != 0 ? 6 : 0, 0, 0, 0);
    if (content)
        ui->verticalLayoutContent->addWidget(content);
    // Called even if the flag already matches, because the form's initial visibility and arrow
    // need not.
    if (expanded)
        expand();
    else
        collapse();
}

void QToolBoxWidget::setTitle(const QString &title)
{
    titleLabel->setText(title);
}

void QToolBoxWidget::addContentWidget(QWidget *widget)
{
    ui->verticalLayoutContent->addWidget(widget);
}

void QToolBoxWidget::setContentMargins(int left, int top, int right, int bottom)
{
    ui->verticalLayoutContent->setContentsMargins(left, top, right, bottom);
}

void QToolBoxWidget::setContentEnabled(bool enabled)
{
    ui->actionButn->setEnabled(enabled);
    ui->widgetContent->setEnabled(enabled);
}

void QToolBoxWidget::setActionVisible(bool visible)
{
    ui->actionButn->setVisible(visible);
}

void QToolBoxWidget::expand()
{
    ui->widgetContent->show();
    // Kept as a flag because isVisible() would also be false while a parent is hidden.
    expanded = true;
    expandIcon->setPixmap(loadHeaderIcon(expandedArrow));
}

void QToolBoxWidget::collapse()
{
    ui->widgetContent->hide();
    expanded = false;
    expandIcon->setPixmap(loadHeaderIcon(collapsedArrow));
}

void QToolBoxWidget::on_closureButn_clicked()
{
    // Guards clicks only; expand and collapse still work from code.
    if (!collapsible)
        return;
    if (expanded)
        collapse();
    else
        expand();
}

void QToolBoxWidget::on_actionButn_clicked()
{
    emit actionTrigged(actionName);
}
