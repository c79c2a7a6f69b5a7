/*
 * Edits a product's name in one field with a live length counter. m_typed stays unset until the
 * save button copies the field into it and accepts, so a cancelled dialog can be told from one
 * saved with an empty name.
 */
#include "pages/inventory/product_name_dialog.h"

#include "models/products/product.h"
#include "pages/inventory/inventory_dialog_parts.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

ProductNameDialog::ProductNameDialog(const Product &product, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("product-name-dialog"));
    setWindowTitle(QStringLiteral("Edit Product Name"));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Edit Product Name"), this);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Product name"), this));
    m_field = new QLineEdit(product.name, this);
    m_field->setObjectName(QStringLiteral("product-name-field"));
    // The field itself enforces the limit, so the counter cannot pass 200/200.
    m_field->setMaxLength(kMaxLength);
    layout->addWidget(m_field);
    auto *under = new QHBoxLayout;
    auto *help = new QLabel(QStringLiteral("Also available for products added through Purchase."), this);
    help->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    auto *counter = new QLabel(this);
    counter->setObjectName(QStringLiteral("product-name-counter"));
    counter->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    under->addWidget(help, 1);
    under->addWidget(counter);
    layout->addLayout(under);
    // size() counts UTF-16 units, so a character outside the basic plane, such as most emoji, adds
    // 2.
    const auto count = [this, counter] {
        counter->setText(QStringLiteral("%1/%2").arg(m_field->text().size()).arg(kMaxLength));
    };
    connect(m_field, &QLineEdit::textChanged, this, count);
    // The name was set before the signal was connected, so the first count has to be made
    // directly.
    count();

    const InventoryDialogParts::Actions actions = InventoryDialogParts::addActions(
        this, layout, QStringLiteral("Cancel"), "name-cancel", QStringLiteral("Save Name"), "name-save");
    connect(actions.save, &QPushButton::clicked, this, [this] {
        m_typed = m_field->text();
        accept();
    });
    setMinimumWidth(ThemePalette::kNarrowDialogWidth);
    m_field->setFocus();
}

} // namespace erp

#include "moc_product_name_dialog.cpp"
