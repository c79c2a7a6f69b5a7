/*
 * Lists the given categories as clickable rows and keeps the clicked one's name for the caller.
 * The constructor builds everything; a click sets m_chosen and accepts, while CANCEL only rejects,
 * so chosen() stays without a value. The caller reads chosen() after the dialog has closed.
 */
#include "pages/inventory/inventory_category_dialog.h"

#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

InventoryCategoryDialog::InventoryCategoryDialog(const QList<InventoryDashboardFigures::Entry> &categories,
                                                 QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("category-dialog"));
    setWindowTitle(QStringLiteral("Select Category"));
    setFixedWidth(ThemePalette::kNarrowDialogWidth);
    auto *list = new QListWidget(this);
    list->setObjectName(QStringLiteral("category-list"));
    for (const InventoryDashboardFigures::Entry &category : categories) {
        auto *item = new QListWidgetItem(list);
        // The visible text lives in the row widget and not in the item, so the click handler needs
        // the name stored here.
        item->setData(Qt::UserRole, category.name);
        auto *row = new QWidget(list);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(ThemePalette::kSpaceSmall, ThemePalette::kSpaceTight, ThemePalette::kSpaceSmall,
                                   ThemePalette::kSpaceTight);
        layout->addWidget(
            MaterialIcons::label(QStringLiteral("category"), ThemePalette::color(ThemeColor::Accent), 20, {}, row));
        layout->addWidget(new QLabel(category.name, row), 1);
        auto *count = new QLabel(QString::number(static_cast<qint64>(category.value)), row);
        count->setObjectName(QStringLiteral("category-count"));
        layout->addWidget(count);
        // The list does not size an item from its widget, so the item takes the row's hint, once
        // the labels are in place and can count towards it.
        item->setSizeHint(row->sizeHint());
        list->setItemWidget(item, row);
    }
    connect(list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) {
        // Stored before accept(), so that code reacting to the dialog's closing already finds the
        // name.
        m_chosen = item->data(Qt::UserRole).toString();
        accept();
    });
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(QStringLiteral("CANCEL"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancel-category"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addWidget(buttons);
}

} // namespace erp

#include "moc_inventory_category_dialog.cpp"
