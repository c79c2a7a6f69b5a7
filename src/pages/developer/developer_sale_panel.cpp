/*
 * Bills one developer product to one customer and stores the sale with the amount received. The
 * customer picker reports its choice through a callback into m_customer, m_name and m_mobile,
 * while the product box sets m_productId, which product() resolves against the rows read last.
 * save() checks both, has the customer store settle the customer, and then builds the sale from
 * that customer, the product row and the form fields. Products can also be added from here, after
 * which the box is filled again.
 */
#include "pages/developer/developer_sale_panel.h"

#include "database/developer/developer_product_store.h"
#include "database/developer/developer_sale_store.h"
#include "database/esavai/internal_customer_store.h"
#include "pages/developer/dev_customer_picker.h"
#include "pages/developer/developer_product_dialog.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"
#include "widgets/filled_button.h"
#include "widgets/money_field_validator.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace erp {

DeveloperSalePanel::DeveloperSalePanel(SessionContext &session, Database &database, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database)
{
    setObjectName(QStringLiteral("developer-sale-panel"));
    auto *layout = new QVBoxLayout(this);
    // The three members are replaced together on each report, so the customer record, name and
    // mobile that save() uses come from the same state of the picker.
    m_picker = new DevCustomerPicker(
        database,
        [this](const std::optional<Customer> &customer, const QString &name, const QString &mobile) {
            m_customer = customer;
            m_name = name;
            m_mobile = mobile;
        },
        this);
    layout->addWidget(m_picker);
    auto *form = new QFormLayout;
    auto *productRow = new QHBoxLayout;
    m_product = new QComboBox(this);
    m_product->setObjectName(QStringLiteral("dev-sale-product"));
    // The activated signal comes from the user's pick, not from setCurrentIndex, so filling the
    // box in loadProducts() doesn't run chooseProduct() or touch the amount.
    connect(m_product, &QComboBox::activated, this, &DeveloperSalePanel::chooseProduct);
    productRow->addWidget(m_product, 1);
    auto *add = new QPushButton(QStringLiteral("ADD PRODUCT"), this);
    add->setObjectName(QStringLiteral("dev-sale-add-product"));
    connect(add, &QPushButton::clicked, this, &DeveloperSalePanel::addProduct);
    productRow->addWidget(add);
    form->addRow(QStringLiteral("Developer Product"), productRow);
    auto *amounts = new QHBoxLayout;
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("dev-sale-amount"));
    m_amount->setPlaceholderText(QStringLiteral("Sale Amount"));
    m_received = new QLineEdit(this);
    m_received->setObjectName(QStringLiteral("dev-sale-received"));
    m_received->setPlaceholderText(QStringLiteral("Received Amount"));
    for (QLineEdit *edit : {m_amount, m_received}) {
        MoneyFieldValidator::apply(edit);
        amounts->addWidget(edit, 1);
    }
    form->addRow(QStringLiteral("Sale / Received"), amounts);
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("dev-sale-mode"));
    m_mode->addItems({QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank"), QStringLiteral("Mixed")});
    form->addRow(QStringLiteral("Payment Mode"), m_mode);
    m_notes = new QPlainTextEdit(this);
    m_notes->setObjectName(QStringLiteral("dev-sale-notes"));
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 14);
    form->addRow(QStringLiteral("Notes"), m_notes);
    layout->addLayout(form);
    m_save = new QPushButton(QStringLiteral("SAVE DEVELOPER SALE"), this);
    m_save->setObjectName(QStringLiteral("dev-sale-save"));
    FilledButton::apply(m_save, ThemeColor::Primary, QStringLiteral("save"));
    connect(m_save, &QPushButton::clicked, this, &DeveloperSalePanel::save);
    layout->addWidget(m_save);
    layout->addStretch();
    // Needs m_product in place, so it follows the building of the form.
    loadProducts();
}

// Looks the chosen id up in m_products on each call, so the row is as fresh as the last successful
// load. The result is also empty when that load no longer returned the chosen id.
std::optional<QVariantMap> DeveloperSalePanel::product() const
{
    if (!m_productId)
        return std::nullopt;
    for (const Row &row : m_products) {
        if (RowValue::integer(row, QStringLiteral("id")) == *m_productId)
            return row;
    }
    return std::nullopt;
}

// On a failed read the method returns before touching the box, so the earlier products and the
// choice stay usable.
void DeveloperSalePanel::loadProducts()
{
    try {
        m_products = DeveloperProductStore(m_database).developerProducts(true);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not load products: "), error);
        return;
    }
    // The first product becomes the choice when there is none yet; an existing choice survives the
    // reload. With ids 4 and 9 listed, no choice becomes 4, while a chosen 9 stays 9.
    if (!m_productId && !m_products.isEmpty())
        m_productId = RowValue::integer(m_products.first(), QStringLiteral("id"));
    // Clearing and refilling moves the current index several times; the box emits no signals for
    // that until the method returns.
    const QSignalBlocker blocker(m_product);
    m_product->clear();
    for (const Row &row : std::as_const(m_products)) {
        const qint64 id = RowValue::integer(row, QStringLiteral("id"));
        m_product->addItem(RowValue::text(row, QStringLiteral("product_name")), id);
        // The item was just appended, so its index is the count less one.
        if (m_productId && id == *m_productId)
            m_product->setCurrentIndex(m_product->count() - 1);
    }
}

void DeveloperSalePanel::chooseProduct(int index)
{
    // Index -1 means no item; its empty data would turn into product id 0.
    if (index < 0)
        return;
    m_productId = m_product->itemData(index).toLongLong();
    const std::optional<QVariantMap> chosen = product();
    // The default price goes into a blank amount alone. An amount already there stays, whether it
    // was typed or filled in by an earlier pick.
    if (chosen && m_amount->text().trimmed().isEmpty()) {
        m_amount->setText(RowValue::isPresent(*chosen, QStringLiteral("default_price"))
                              ? MoneyText::shortestReal(RowValue::real(*chosen, QStringLiteral("default_price")))
                              : QString());
    }
}

// The reload runs after a cancel too. An earlier choice stays selected, so the added product still
// has to be picked from the box.
void DeveloperSalePanel::addProduct()
{
    DeveloperProductDialog::showProductDialog(this, m_database);
    loadProducts();
}

void DeveloperSalePanel::save()
{
    // save() is public, so disabling the button wouldn't stop a second call while one is running;
    // the flag does.
    if (m_saving)
        return;
    if (m_name.trimmed().isEmpty() || m_mobile.trimmed().isEmpty()) {
        SnackBar::showError(this, QStringLiteral("Customer name and mobile are required."));
        return;
    }
    // Checked before m_saving is set, so these early returns have nothing to undo.
    const std::optional<QVariantMap> chosen = product();
    if (!chosen) {
        SnackBar::showError(this, QStringLiteral("Add/select a Developer Product."));
        return;
    }
    m_saving = true;
    m_save->setEnabled(false);
    try {
        // Has to come before the sale is filled, since the id, mobile and name below are taken
        // from the customer returned here, not from the picker's values.
        const Customer customer = InternalCustomerStore(m_database).ensureCustomer(m_mobile, m_name, m_customer);
        DeveloperSaleStore::NewSale sale;
        // A missing, zero or negative id leaves customerId unset; the sale then carries the
        // customer by mobile and name.
        if (customer.id.value_or(0) > 0)
            sale.customerId = customer.id;
        sale.customerMobile = customer.mobile;
        sale.customerName = customer.name;
        sale.productId = RowValue::integer(*chosen, QStringLiteral("id"));
        // The name is stored beside the id, as it stood in the row when the products were last
        // read.
        sale.productName = RowValue::text(*chosen, QStringLiteral("product_name"));
        sale.saleDate = Timestamp::now();
        sale.amount = Lenient::toDouble(m_amount->text().trimmed());
        sale.receivedAmount = Lenient::toDouble(m_received->text().trimmed());
        sale.paymentMode = m_mode->currentText().isEmpty() ? QStringLiteral("Cash") : m_mode->currentText();
        sale.notes = m_notes->toPlainText().trimmed();
        DeveloperSaleStore(m_database, &m_session.customerLedgerSync()).saveDeveloperSale(sale);
        // Reached when the store has not thrown, so a failed save keeps the entries for another
        // try. Customer, product and payment mode stay set for the next sale.
        m_amount->clear();
        m_received->clear();
        m_notes->clear();
        SnackBar::showSuccess(this, QStringLiteral("Developer sale saved."));
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not save Developer sale: "), error);
    }
    // Runs after success and after a caught failure alike, so the form can be used again.
    m_saving = false;
    m_save->setEnabled(true);
}

} // namespace erp

#include "moc_developer_sale_panel.cpp"
