/*
 * Stateless factories that create widgets, name them and set them up alike for the server pages.
 * What they return belongs to the Qt parent given, or to the list view in the case of the load
 * row. Callers connect the signals themselves, since nothing is connected here.
 */
#include "pages/server/server_list_widgets.h"

#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

QToolButton *ServerListWidgets::iconButton(const QString &name, const QString &icon, const QString &tip,
                                           QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(tip);
    MaterialIcons::setButtonIcon(button, icon, ThemePalette::color(ThemeColor::Primary), tip);
    return button;
}

QListView *ServerListWidgets::cardList(const QString &name, QWidget *parent)
{
    auto *list = new QListView(parent);
    list->setObjectName(name);
    list->setFrameShape(QFrame::NoFrame);
    // The view measures one item and uses that size for the rest, so the delegate must give cards
    // of equal height.
    list->setUniformItemSizes(true);
    // Lets the view receive mouse moves with no button pressed, which hover effects need.
    list->setMouseTracking(true);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return list;
}

QPushButton *ServerListWidgets::loadMoreRow(QListView *list, const QModelIndex &footer, const QString &name)
{
    // Created without a parent because setIndexWidget below hands it to the list, which deletes it
    // when the row goes or gets another widget.
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto *button = new QPushButton(QStringLiteral("Load more"), holder);
    button->setObjectName(name);
    row->addStretch(1);
    row->addWidget(button);
    row->addStretch(1);
    list->setIndexWidget(footer, holder);
    return button;
}

QWidget *ServerListWidgets::captioned(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceHairline);
    auto *label = new QLabel(caption, box);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    label->setBuddy(field);
    column->addWidget(label);
    // Reparenting makes the box the owner, so deleting the box deletes the field too.
    field->setParent(box);
    field->setAccessibleName(caption);
    column->addWidget(field);
    return box;
}

QPlainTextEdit *ServerListWidgets::textBox(const QString &name, int lines, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(parent);
    edit->setObjectName(name);
    edit->setTabChangesFocus(true);
    const int line = QFontMetrics(edit->font()).lineSpacing();
    // Three lines at a spacing of 16 pixels take 48, plus a small space above and below and 4
    // more. The height is worked out once, from the font the box has at this moment.
    edit->setFixedHeight(lines * line + 2 * ThemePalette::kSpaceSmall + 4);
    return edit;
}

} // namespace erp
