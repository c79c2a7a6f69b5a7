#include "pages/inventory/product_unit_dialog.h"

#include "models/products/product.h"
#include "widgets/entry/product_unit_field.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

ProductUnitDialog::ProductUnitDialog(const Product &product, QWidget *parent) : QDialog(parent), m_unit(product.unit)
{
    setObjectName(QStringLiteral("productUnitDialog"));
    setWindowTitle(QStringLiteral("Product Unit"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Product Unit"), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    m_field = new ProductUnitField(m_unit, true, this);
    m_field->setObjectName(QStringLiteral("productUnitField"));
    connect(m_field, &ProductUnitField::unitChosen, this, [this](const QString &unit) {
        m_unit = unit;
        m_field->setUnit(unit);
    });
    layout->addWidget(m_field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("unitCancel"));
    auto *save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("unitSave"));
    for (QPushButton *button : {cancel, save}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    layout->addLayout(buttons);
    setMinimumWidth(280);
}

} // namespace erp
