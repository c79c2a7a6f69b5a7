/*
 * Shows one modal form for both adding and editing a developer product, then writes the result to
 * the product store. The given row, or an empty map for a new product, fills the fields, and the
 * same fields are read back once the dialog has closed. Nothing reaches the store unless the
 * dialog was accepted with a name in it. The caller gets no result, so it has to read the products
 * again to see a change.
 */
#include "pages/developer/developer_product_dialog.h"

#include "database/developer/developer_product_store.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/filled_button.h"
#include "widgets/money_field_validator.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

void DeveloperProductDialog::showProductDialog(QWidget *context, Database &database,
                                               const std::optional<QVariantMap> &existing)
{
    // An empty map stands in for a missing row, so a new product runs through the same field code
    // and takes the fallbacks below.
    const QVariantMap values = existing.value_or(QVariantMap());
    QDialog dialog(context);
    dialog.setObjectName(QStringLiteral("developer-product-dialog"));
    dialog.setWindowTitle(existing ? QStringLiteral("Edit Developer Product")
                                   : QStringLiteral("Add Developer Product"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    auto *name = new QLineEdit(RowValue::text(values, QStringLiteral("product_name")), &dialog);
    name->setObjectName(QStringLiteral("dev-product-name"));
    auto *category =
        new QLineEdit(RowValue::text(values, QStringLiteral("category"), QStringLiteral("Software")), &dialog);
    category->setObjectName(QStringLiteral("dev-product-category"));
    const double price = RowValue::real(values, QStringLiteral("default_price"));
    // A price of exactly 0 leaves the field empty; any other price appears in it as text.
    auto *defaultPrice = new QLineEdit(price == 0.0 ? QString() : MoneyText::shortestReal(price), &dialog);
    defaultPrice->setObjectName(QStringLiteral("dev-product-price"));
    MoneyFieldValidator::apply(defaultPrice);
    auto *notes = new QPlainTextEdit(RowValue::text(values, QStringLiteral("notes")), &dialog);
    notes->setObjectName(QStringLiteral("dev-product-notes"));
    // Room for two text lines plus 14 pixels: a line spacing of 16 gives a height of 46.
    notes->setFixedHeight(notes->fontMetrics().lineSpacing() * 2 + 14);
    auto *active = new QCheckBox(QStringLiteral("Active Product"), &dialog);
    active->setObjectName(QStringLiteral("dev-product-active"));
    // A row without the flag counts as active, which covers a new product. With the flag present,
    // 1 alone ticks the box.
    active->setChecked(!RowValue::isPresent(values, QStringLiteral("active")) ||
                       RowValue::integer(values, QStringLiteral("active")) == 1);
    form->addRow(QStringLiteral("Product / Software Name"), name);
    form->addRow(QStringLiteral("Category / Type"), category);
    form->addRow(QStringLiteral("Default Price"), defaultPrice);
    form->addRow(QStringLiteral("Notes"), notes);
    form->addRow(active);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), &dialog);
    cancel->setObjectName(QStringLiteral("dev-product-cancel"));
    auto *save = new QPushButton(QStringLiteral("SAVE"), &dialog);
    save->setObjectName(QStringLiteral("dev-product-save"));
    FilledButton::apply(save, ThemeColor::Primary);
    // Both buttons merely close the dialog with a result code; saving happens after exec()
    // returns.
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    // The height comes from the size hint, so this has to follow the filling of the layouts.
    dialog.resize(ThemePalette::kNoticeMaxWidth, dialog.sizeHint().height());
    // exec() waits here in its own event loop. The dialog lives on the stack until this function
    // returns, so its fields can still be read below. A name of spaces alone counts as blank.
    if (dialog.exec() != QDialog::Accepted || name->text().trimmed().isEmpty())
        return;
    DeveloperProductStore::Product product;
    // Set when editing; a new product keeps the id that Product starts with.
    if (existing)
        product.id = RowValue::integer(values, QStringLiteral("id"));
    product.name = name->text();
    product.category = category->text();
    product.notes = notes->toPlainText();
    product.defaultPrice = Lenient::toDouble(defaultPrice->text().trimmed());
    product.active = active->isChecked();
    try {
        DeveloperProductStore(database).saveDeveloperProduct(product);
    } catch (const std::exception &error) {
        // The dialog has already closed, so the message goes over the calling widget, and the
        // typed values are lost when the function returns.
        ScreenFailure::show(context, QStringLiteral("Could not save Developer product: "), error);
    }
}

} // namespace erp
