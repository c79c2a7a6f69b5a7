/*
 * Collects a new product's texts in a scrolling form and stores the product through ProductStore.
 * The constructor builds the rows with field() and routes both the save button and Enter to
 * save(). There NewProductForm::read turns the raw texts into a product or a refusal, so save()
 * itself checks nothing about their content. m_saving spans the insert: setSaving() turns it on
 * before the store is called and off again only when the insert throws, and accept() closes the
 * dialog on success.
 */
#include "pages/inventory/add_product_dialog.h"

#include "database/products/product_store.h"
#include "models/products/new_product_form.h"
#include "pages/inventory/inventory_dialog_parts.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/entry/product_unit_field.h"
#include "widgets/form_keys.h"
#include "widgets/material_icons.h"
#include "widgets/money_field_validator.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace erp {

AddProductDialog::AddProductDialog(Database &database, const QString &initialBarcode, QWidget *parent)
    : QDialog(parent), m_database(database)
{
    setObjectName(QStringLiteral("add-product-dialog"));
    auto *layout = new QVBoxLayout(this);
    InventoryDialogParts::addHeading(this, layout, QStringLiteral("inventory_2"),
                                     QStringLiteral("Add Spare / Product"));

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    m_form = new QFormLayout(body);
    // field() reads m_form for the parent widget and the row, so the form layout has to exist
    // before this first call; the order of the calls is the order of the rows.
    m_name = field("new-product-name", QStringLiteral("Spare / Product Name *"));
    m_category = field("new-product-category", QStringLiteral("Category"));
    m_sku = field("new-product-sku", QStringLiteral("SKU / Item Code"));
    m_barcode = field("new-product-barcode", QStringLiteral("Product Barcode (optional)"));
    m_barcode->setText(initialBarcode);
    m_unitField = new ProductUnitField(m_unit, true, body);
    m_unitField->setObjectName(QStringLiteral("new-product-unit"));
    // save() takes the unit from m_unit and not from the widget, so a choice must be stored here
    // as well as shown. Until one is made, m_unit keeps its starting value, NOS.
    connect(m_unitField, &ProductUnitField::unitChosen, this, [this](const QString &unit) {
        m_unit = unit;
        m_unitField->setUnit(unit);
    });
    m_form->addRow(QStringLiteral("Unit"), m_unitField);
    m_hsn = field("new-product-hsn", QStringLiteral("HSN Code"));
    m_gst = field("new-product-gst", QStringLiteral("GST Percentage"), QStringLiteral("Example: 5, 12, 18, 28"));
    m_purchase = field("new-product-purchase-price", QStringLiteral("Purchase Price"), QStringLiteral("0.00"));
    m_sale = field("new-product-sale-price", QStringLiteral("Sale Price"), QStringLiteral("0.00"));
    MoneyFieldValidator::apply(m_purchase);
    MoneyFieldValidator::apply(m_sale);
    new DefaultNumberFocus(m_purchase, 0);
    new DefaultNumberFocus(m_sale, 0);
    m_stock = field("new-product-opening-stock", QStringLiteral("Opening Stock"));
    m_minimum = field("new-product-minimum-stock", QStringLiteral("Minimum Stock Alert"));
    m_supplier = field("new-product-supplier", QStringLiteral("Supplier"));
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    const InventoryDialogParts::Actions actions =
        InventoryDialogParts::addActions(this, layout, QStringLiteral("Cancel"), "cancel-add-product",
                                         QStringLiteral("Save Product"), "save-product", QStringLiteral("save"));
    m_cancel = actions.cancel;
    m_save = actions.save;
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    setMinimumWidth(500);
    resize(500, 640);
    // The dialog opens ready for the product's name; Enter in a field saves.
    m_name->setFocus();
    FormKeys::submitOnEnter(this, [this] { save(); });
}

// Creates one text row and returns its edit, which belongs to the form's body widget. The name
// becomes the object name and the hint the placeholder, while the label is only shown beside the
// edit.
QLineEdit *AddProductDialog::field(const char *name, const QString &label, const QString &hint)
{
    auto *edit = new QLineEdit(m_form->parentWidget());
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(hint);
    m_form->addRow(label, edit);
    return edit;
}

void AddProductDialog::setSaving(bool saving)
{
    m_saving = saving;
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
    m_save->setText(saving ? QStringLiteral("Saving...") : QStringLiteral("Save Product"));
}

void AddProductDialog::save()
{
    // The button is disabled during a save, but Enter calls save() directly, so this check is what
    // stops a second insert of the same product.
    if (m_saving)
        return;
    NewProductForm::Texts texts;
    texts.name = m_name->text();
    texts.category = m_category->text();
    texts.sku = m_sku->text();
    texts.barcode = m_barcode->text();
    texts.unit = m_unit;
    texts.hsnCode = m_hsn->text();
    texts.gstPercentage = m_gst->text();
    texts.purchasePrice = m_purchase->text();
    texts.salePrice = m_sale->text();
    texts.openingStock = m_stock->text();
    texts.minimumStock = m_minimum->text();
    texts.supplier = m_supplier->text();
    const NewProductForm::Result form = NewProductForm::read(texts);
    // A refusal returns before setSaving(), so the buttons stay enabled and the typed texts remain
    // for correction.
    if (!form.product) {
        SnackBar::showMessage(this, form.refusal);
        return;
    }
    setSaving(true);
    Product product = *form.product;
    try {
        ProductStore(m_database).insertProduct(product);
    } catch (const std::exception &error) {
        // The state is reset before the failure is shown, so the form can be submitted again with
        // the same texts.
        setSaving(false);
        ScreenFailure::show(this, QStringLiteral("Error saving product: "), error);
        return;
    }
    accept();
}

} // namespace erp

#include "moc_add_product_dialog.cpp"
