/*
 * Builds a bill's popup menu and runs the chosen entry on the copy of the bill row taken at
 * construction. Entry texts from one table become short values, and act() sends each value to a
 * step that asks through dialogs and then calls a store, or to the PDF output. A step that changes
 * data returns true only after its store call has returned, and act() then runs the caller's
 * callback. An exception from any step ends in act() as a snack bar.
 */
#include "widgets/internal_bill_actions.h"

#include "database/customers/customer_payment_store.h"
#include "database/developer/developer_product_store.h"
#include "database/esavai/esavai_bill_store.h"
#include "database/esavai/internal_bill_edit_store.h"
#include "database/esavai/internal_receipts.h"
#include "services/printing/internal_documents.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "utils/row_value.h"
#include "widgets/cancellation_guard.h"
#include "widgets/internal_bill_lines_dialog.h"
#include "widgets/internal_fields_dialog.h"
#include "widgets/pdf_output.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <QDialog>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>

namespace erp {

namespace {

struct Entry {
    const char *text;
    const char *value;
};

// The order here is the menu's order. The text is what the menu shows and the value is what act()
// compares, so a new pair also needs a branch in act(), or choosing it does nothing.
constexpr Entry kEntries[] = {{"Edit", "edit"},   {"Later Payment", "payment"}, {"Save PDF", "pdf"},
                              {"Print", "print"}, {"Cancel", "cancel"},         {"Delete", "delete"}};

bool hasCustomer(const QVariantMap &bill)
{
    // Ids below 1 count as no linked customer, the same limit laterPayment() uses.
    return RowValue::integer(bill, QStringLiteral("customer_id")) > 0;
}

// "Select Software Product": keep the sale's product, or one of the active
// ones. Nothing when closed without a choice.
std::optional<std::pair<QVariant, QString>> pickProduct(QWidget *context, const QVariantMap &sale, const Rows &products)
{
    QDialog dialog(context);
    dialog.setObjectName(QStringLiteral("developer-product-picker"));
    dialog.setWindowTitle(QStringLiteral("Select Software Product"));
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("developer-product-choices"));
    // Row 0 stands for the product the sale already has, which need not be among the active ones;
    // the active products follow from row 1.
    list->addItem(QStringLiteral("Keep ") + RowValue::text(sale, QStringLiteral("product_name")));
    for (const Row &product : products)
        list->addItem(RowValue::text(product, QStringLiteral("product_name")));
    // Stays -1 until an entry is clicked. The handler captures it by reference, which holds
    // because exec() below returns before this function does.
    int chosen = -1;
    QObject::connect(list, &QListWidget::itemClicked, &dialog, [&](QListWidgetItem *item) {
        chosen = list->row(item);
        dialog.accept();
    });
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    if (dialog.exec() != QDialog::Accepted || chosen < 0)
        return std::nullopt;
    if (chosen == 0)
        return std::make_pair(sale.value(QStringLiteral("product_id")),
                              RowValue::text(sale, QStringLiteral("product_name")));
    // The "Keep" entry takes row 0, so a click on row 3 means products.at(2).
    const Row &product = products.at(chosen - 1);
    return std::make_pair(product.value(QStringLiteral("id")), RowValue::text(product, QStringLiteral("product_name")));
}

} // namespace

InternalBillActions::InternalBillActions(SessionContext &session, Database &database, const QVariantMap &bill,
                                         bool developer, std::function<void()> afterChange, QWidget *parent)
    : QToolButton(parent), m_session(session), m_database(database), m_bill(bill), m_developer(developer),
      m_afterChange(std::move(afterChange)), m_output(std::make_unique<PdfOutput>(this))
{
    setObjectName(QStringLiteral("internal-bill-actions"));
    setToolTip(QStringLiteral("Bill Actions"));
    setText(QStringLiteral("⋮"));
    setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("internal-bill-actions-menu"));
    // The entries are settled once from this bill. A customer linked later shows up only in a
    // button made from the new row.
    for (const QString &entry : entries(bill)) {
        const QString value = valueOf(entry);
        // Queued: the menu closes before a dialog of the action opens.
        menu->addAction(
            entry, this, [this, value] { act(value); }, Qt::QueuedConnection);
    }
    setMenu(menu);
}

// Defined here, where PdfOutput is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
InternalBillActions::~InternalBillActions() = default;

void InternalBillActions::setPrintDialog(PrintDialogService *printDialog)
{
    m_output->setPrintDialog(printDialog);
}

void InternalBillActions::setFileDialogs(FileDialogs *fileDialogs)
{
    m_output->setFileDialogs(fileDialogs);
}

QStringList InternalBillActions::entries(const QVariantMap &bill)
{
    QStringList texts;
    for (const Entry &entry : kEntries) {
        if (QLatin1String(entry.value) == QLatin1String("payment") && !hasCustomer(bill))
            continue;
        texts << QString::fromLatin1(entry.text);
    }
    return texts;
}

QString InternalBillActions::valueOf(const QString &entry)
{
    for (const Entry &known : kEntries) {
        if (entry == QLatin1String(known.text))
            return QString::fromLatin1(known.value);
    }
    // An unknown text gives a null string, which matches no branch in act().
    return QString();
}

qint64 InternalBillActions::billId() const
{
    return RowValue::integer(m_bill, QStringLiteral("id"));
}

QString InternalBillActions::number() const
{
    // A developer sale keeps its number under a different key than a counter bill.
    return RowValue::text(m_bill, m_developer ? QStringLiteral("sale_number") : QStringLiteral("bill_number"));
}

void InternalBillActions::act(const QString &value)
{
    // The steps open dialogs with their own event loop, and this button may be destroyed while one
    // runs. The guarded pointer turns null then, and both the callback and the snack bar are
    // skipped.
    const QPointer<InternalBillActions> alive(this);
    try {
        bool changed = false;
        if (value == QLatin1String("pdf") || value == QLatin1String("print"))
            document(value == QLatin1String("print"));
        else if (value == QLatin1String("edit"))
            changed = edit();
        else if (value == QLatin1String("payment"))
            changed = laterPayment();
        else if (value == QLatin1String("cancel") || value == QLatin1String("delete"))
            changed = remove(value == QLatin1String("delete"));
        // `alive` has to be tested before m_afterChange, which is a member of the button and gone
        // with it.
        if (changed && alive && m_afterChange)
            m_afterChange();
    } catch (const std::exception &error) {
        if (alive)
            SnackBar::showError(this, ScreenFailure::text(error));
    }
}

bool InternalBillActions::edit()
{
    // Stays without a value for a developer sale, whose lines are not edited here. The store can
    // so tell "no lines given" from an empty list.
    std::optional<QList<QVariantMap>> lines;
    if (!m_developer) {
        lines = InternalBillLinesDialog::editLines(this, EsavaiBillStore(m_database).esavaiBillItems(billId()));
        if (!lines)
            return false;
    }
    // Each kind of bill has its own date and note keys, and only a counter bill asks for cash use
    // and cash in.
    const QStringList keys =
        m_developer
            ? QStringList{QStringLiteral("sale_date"), QStringLiteral("amount"), QStringLiteral("received_amount"),
                          QStringLiteral("payment_mode"), QStringLiteral("notes")}
            : QStringList{QStringLiteral("bill_date"),       QStringLiteral("cash_use"),     QStringLiteral("cash_in"),
                          QStringLiteral("received_amount"), QStringLiteral("payment_mode"), QStringLiteral("remarks")};
    std::optional<QVariantMap> values =
        InternalFieldsDialog::internalFields(this, QStringLiteral("Edit Bill"), m_bill, keys);
    // Nothing has been stored up to here, so leaving any of the dialogs drops the whole edit,
    // including lines already changed in the first one.
    if (!values)
        return false;
    if (m_developer) {
        const auto product = pickProduct(this, m_bill, DeveloperProductStore(m_database).developerProducts(true));
        if (!product)
            return false;
        // The id and the name are replaced together, so the stored name cannot belong to another
        // product than the id.
        values->insert(QStringLiteral("product_id"), product->first);
        values->insert(QStringLiteral("product_name"), product->second);
    }
    // Lines and fields go to the store in one call, after the last dialog. If it throws, the true
    // below is not reached and the caller's reload does not run.
    InternalBillEditStore(m_database, &m_session.customerLedgerSync())
        .editInternalBill(m_developer, billId(), lines, *values);
    return true;
}

bool InternalBillActions::laterPayment()
{
    const QVariantMap start = {{QStringLiteral("amount"), 0.0},
                               {QStringLiteral("payment_date"), m_session.now().toString(Qt::ISODateWithMs)},
                               {QStringLiteral("payment_mode"), QStringLiteral("Cash")}};
    const std::optional<QVariantMap> entered = InternalFieldsDialog::internalFields(
        this, QStringLiteral("Later Payment"), start,
        {QStringLiteral("amount"), QStringLiteral("payment_date"), QStringLiteral("payment_mode")});
    if (!entered)
        return false;
    // Checked again although the menu hides the entry for such a bill, since act() is public and
    // can be called with "payment" directly.
    const qint64 customerId = RowValue::integer(m_bill, QStringLiteral("customer_id"));
    if (customerId < 1) {
        SnackBar::showError(this, kNoCustomer);
        return false;
    }
    CustomerPaymentStore::Payment payment;
    // The reference is built from the kind of bill as well as the id, because the id alone does
    // not say whether a sale or a counter bill is meant.
    payment.billId =
        m_developer ? InternalReceipts::developerReference(billId()) : InternalReceipts::esavaiReference(billId());
    payment.branch = m_developer ? InternalReceipts::developerBranch(m_database) : InternalReceipts::counterBranch();
    payment.customerId = customerId;
    payment.paymentDate = entered->value(QStringLiteral("payment_date")).toString();
    // Taken from the entered date and not from today, so a payment dated back follows the year of
    // its own date. It has to come after paymentDate is set.
    payment.financialYear = InternalReceipts::financialYear(payment.paymentDate);
    payment.amount = entered->value(QStringLiteral("amount")).toDouble();
    payment.paymentMode = entered->value(QStringLiteral("payment_mode")).toString();
    CustomerPaymentStore(m_database, &m_session.customerLedgerSync()).insertCustomerPayment(payment);
    return true;
}

bool InternalBillActions::remove(bool deleteIt)
{
    // The guard comes before any store call; when it does not agree, false keeps act() from
    // running the reload.
    if (!CancellationGuard::confirmAndAuthorize(
            m_session, this, number(), deleteIt ? QStringLiteral("Delete bill") : QStringLiteral("Cancel bill"),
            kReversal))
        return false;
    // Here the delete flag comes first and the kind of bill second, while editInternalBill()
    // starts with the kind. Both are bool, so swapped arguments would still compile.
    InternalBillEditStore(m_database, &m_session.customerLedgerSync())
        .removeInternalBill(deleteIt, m_developer, billId());
    return true;
}

void InternalBillActions::document(bool print)
{
    // No items are loaded for a developer sale; its document is made from the bill row and an
    // empty list.
    const QList<QVariantMap> items =
        m_developer ? QList<QVariantMap>() : EsavaiBillStore(m_database).esavaiBillItems(billId());
    // Local copies let the drawing function below hold its own values instead of a pointer to this
    // button.
    const QVariantMap bill = m_bill;
    const bool developer = m_developer;
    const QString fileName = InternalDocuments::billFileName(bill, developer);
    if (print) {
        m_output->print(
            fileName, InternalDocuments::billPdf(bill, items, developer),
            [bill, items, developer](QPagedPaintDevice &device) {
                InternalDocuments::renderBill(device, bill, items, developer);
            },
            InternalDocuments::billSheet());
        return;
    }
    // Captures by reference, so the function may only run while save() is still running; the
    // locals it reads end with this method.
    m_output->save(fileName, [&] { return InternalDocuments::billPdf(bill, items, developer); });
}

} // namespace erp

#include "moc_internal_bill_actions.cpp"
