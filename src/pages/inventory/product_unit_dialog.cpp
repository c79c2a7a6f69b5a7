/*
 * Lets the user choose a product's unit. m_unit starts as the stored unit and follows each choice
 * at once, before anything is saved. Cancelling does not put the old value back, so the caller
 * must check that the dialog was accepted before it uses unit().
 */
#include "pages/inventory/product_unit_dialog.h"

#include "models/products/product.h"
#include "pages/inventory/inventory_dialog_parts.h"
#include "widgets/entry/product_unit_field.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

ProductUnitDialog::ProductUnitDialog(const Product &product, QWidget *parent) : QDialog(parent), m_unit(product.unit)
{
    setObjectName(QStringLiteral("product-unit-dialog"));
    setWindowTitle(QStringLiteral("Product Unit"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Product Unit"), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    m_field = new ProductUnitField(m_unit, true, this);
    m_field->setObjectName(QStringLiteral("product-unit-field"));
    // Keeps the choice as the dialog's answer and hands the same value back to the field through
    // setUnit().
    connect(m_field, &ProductUnitField::unitChosen, this, [this](const QString &unit) {
        m_unit = unit;
        m_field->setUnit(unit);
    });
    layout->addWidget(m_field);
    const InventoryDialogParts::Actions actions = InventoryDialogParts::addActions(
        this, layout, QStringLiteral("Cancel"), "unit-cancel", QStringLiteral("Save"), "unit-save");
    QPushButton *save = actions.save;
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(280);
}

} // namespace erp

#include "moc_product_unit_dialog.cpp"
