/*
 * Carries out what the user does to the lines of a bill, and saves it. Products come in through
 * addProductDirect(), which has the stock chosen before it touches the line; labour comes in
 * through commitPendingLabour(), which checks the entry fields first. Chosen serials are kept by
 * product id in m_serialSelections, and a product without an entry there is asked about again when
 * the bill is saved. Dialogs can outlast the page or see its lines change, so the methods hold a
 * guarded pointer and test the line again afterwards. saveBill() validates, settles stock, posts
 * the sale, clears the form and goes on to the preview.
 */
#include "pages/billing/billing_page.h"

#include "database/products/serial_stock_selection.h"
#include "database/sqlite/database.h"
#include "models/sales/gst_invoice_validation.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/entry/bulk_product_picker.h"
#include "widgets/entry/customer_entry_controller.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/entry/document_form.h"
#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/entry_lines_table.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/fast_labour_entry_row.h"
#include "widgets/entry/gst_item_editor.h"
#include "widgets/entry/serial_stock_picker.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <exception>

namespace erp {

namespace {

// The column focusBillQuantity() opens for typing; it has to follow the column order of the lines
// table.
constexpr int kQuantityColumn = 3;

// Whole numbers without decimals, others with two.
QString labourQuantity(double quantity)
{
    // The cast drops the fraction, so the two sides are equal for whole numbers alone: 2.0 becomes
    // "2" and 1.5 becomes "1.50".
    return quantity == static_cast<double>(static_cast<qint64>(quantity)) ? QString::number(qint64(quantity))
                                                                          : QString::number(quantity, 'f', 2);
}

// Gives nothing for blank or unreadable text. Text such as "inf" or "nan" does parse as a number,
// and the finite test keeps it out of the totals.
std::optional<double> decimal(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

// The work is finished before the function returns, so the future is ready at once. Errors are
// shown here and do not reach the caller through it.
QFuture<void> BillingPage::quickAddProduct(const Product &product)
{
    try {
        if (addProductDirect(product, 1))
            focusBillQuantity(product);
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(error));
    }
    return QtFuture::makeReadyFuture();
}

// An empty list and no value mean different things: the list says the stock was settled without
// serials, while no value means the choice was not made, because of a cancel, an error, a product
// without an id or a picker already open. Callers must leave the bill unchanged in the second
// case.
std::optional<QList<qint64>> BillingPage::chooseStock(const Product &product, qint64 quantity, bool review)
{
    if (m_choosingStock || !product.id)
        return std::nullopt;
    m_choosingStock = true;
    QPointer<BillingPage> self(this);
    std::optional<QList<qint64>> chosen;
    try {
        const SerialStockSelection selection = SerialStockSelection::load(m_database, *product.id);
        // A settled selection comes before the seeds left by a changed quantity. The test is for
        // the key and not for a filled list, because an empty selection is an answer too.
        const QList<qint64> previous = m_serialSelections.contains(*product.id) ? m_serialSelections.value(*product.id)
                                                                                : m_serialSeeds.value(*product.id);
        const std::optional<Rows> rows = pickSerialStock(this, selection, product.name, quantity, previous, review);
        if (rows) {
            // The list is created before the loop, so a confirmed choice without rows comes back
            // as an empty list and not as no value.
            chosen = QList<qint64>{};
            for (const Row &row : *rows)
                chosen->append(Lenient::toInt(row.value(QStringLiteral("id"))));
        }
    } catch (const ErpError &error) {
        // The sentence alone: "Not enough stock for <product>. Available: <n>."
        if (self)
            showMessage(QStringLiteral("Could not select stock: ") + error.message());
        chosen.reset();
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Could not select stock: "), error));
        chosen.reset();
    }
    // Reached after success and after a caught error alike. Leaving the flag set would block later
    // choices and the save; writing it when the page is gone would touch freed memory.
    if (self)
        m_choosingStock = false;
    return self ? chosen : std::nullopt;
}

// A product has one line here, so adding it again grows that line. With 2 on the bill and 3 added,
// the picker is asked for all 5, and its answer replaces the earlier selection. Line and selection
// change together after the choice, so a cancel leaves both as they were.
bool BillingPage::addProductDirect(const Product &product, qint64 quantity)
{
    if (m_saving || quantity <= 0 || !product.id)
        return false;
    int existing = -1;
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).product.id == product.id) {
            existing = i;
            break;
        }
    }
    const qint64 previous = existing >= 0 ? m_items.at(existing).quantity : 0;
    const qint64 target = quantity + previous;
    QPointer<BillingPage> self(this);
    const std::optional<QList<qint64>> chosen = chooseStock(product, target);
    if (!self || !chosen)
        return false;
    if (existing >= 0) {
        // The dialog let the user edit the bill; only the line as it was grows.
        if (existing >= m_items.size() || m_items.at(existing).product.id != product.id ||
            m_items.at(existing).quantity != previous)
            return false;
        m_items[existing].quantity = target;
    } else {
        // A new line takes the product as it is stored now, with its current sale price as the
        // rate, and falls back on the one passed in when it cannot be found. A line that merely
        // grows keeps the rate it has.
        const Product latest = loadedProduct(*product.id).value_or(product);
        m_items.append(BillItem(latest, target, latest.salePrice));
    }
    m_serialSelections.insert(*product.id, *chosen);
    refresh();
    return true;
}

void BillingPage::addProductsInBulk()
{
    if (m_saving || m_choosingStock)
        return;
    QPointer<BillingPage> self(this);
    try {
        const auto picks = showBulkProductPicker(this, &m_productLookup, QStringLiteral("Add Invoice Items in Bulk"));
        if (!self || !picks)
            return;
        // Each pick goes through its own stock choice. The first one refused ends the run, and
        // those added before it stay on the bill.
        for (const BulkProductSelection &pick : *picks) {
            if (!addProductDirect(pick.product, pick.quantity) || !self)
                return;
        }
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(error));
    }
}

void BillingPage::selectSerialsForBillItem(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    // Product and quantity are copied, because the line may change or go while the picker is open.
    // The answer is stored if the same product with the same quantity still stands at this index;
    // otherwise it would belong to another line.
    const Product product = m_items.at(index).product;
    const qint64 quantity = m_items.at(index).quantity;
    QPointer<BillingPage> self(this);
    const std::optional<QList<qint64>> chosen = chooseStock(product, quantity, true);
    if (!self || !chosen || index >= m_items.size() || m_items.at(index).product.id != product.id ||
        m_items.at(index).quantity != quantity)
        return;
    m_serialSelections.insert(*product.id, *chosen);
    refresh();
}

void BillingPage::focusBillQuantity(const Product &product)
{
    QPointer<BillingPage> self(this);
    // Waits for the next turn of the event loop, so the call that added the product can finish
    // first. The line is searched by product id at that point, since its index may have moved.
    QTimer::singleShot(0, this, [self, product] {
        if (!self)
            return;
        for (int i = 0; i < self->m_items.size(); ++i) {
            if (self->m_items.at(i).product.id == product.id) {
                EntryLinesTable *table = self->m_itemTable->linesTable();
                table->setFocus();
                table->edit(table->model()->index(i, kQuantityColumn));
                return;
            }
        }
    });
}

// Takes whole numbers from 1 up to the stock as it is read now. With 5 in stock, "5" is taken,
// while "0", "6" and "2.5" bring the message and the redraw puts the old quantity back.
void BillingPage::quantityEdited(int index, const QString &text)
{
    if (index < 0 || index >= m_items.size())
        return;
    BillItem &item = m_items[index];
    const qint64 stock = loadedProduct(item.product.id.value_or(0)).value_or(item.product).stock;
    bool ok = false;
    const qint64 quantity = text.trimmed().toLongLong(&ok);
    if (!ok || quantity < 1 || quantity > stock) {
        showMessage(QStringLiteral("Quantity must be 1 to %1").arg(stock));
    } else if (quantity != item.quantity) {
        item.quantity = quantity;
        // The ticked serials were chosen for the old quantity, so they stop counting as settled
        // and become seeds. saveBill() then finds no selection for the product and opens the
        // picker again with them.
        if (item.product.id && m_serialSelections.contains(*item.product.id))
            m_serialSeeds.insert(*item.product.id, m_serialSelections.take(*item.product.id));
    }
    // Redrawn after the table's own edit has finished.
    QPointer<BillingPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->refresh();
    });
}

// A negative or unreadable rate changes nothing, and the redraw brings the former one back. Zero
// is accepted.
void BillingPage::rateEdited(int index, const QString &text)
{
    const std::optional<double> rate = decimal(text);
    if (index >= 0 && index < m_items.size() && rate && *rate >= 0)
        m_items[index].rate = *rate;
    QPointer<BillingPage> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->refresh();
    });
}

// The HSN code and rate from the editor go onto this bill's line; the product's stored record is
// not written here.
void BillingPage::editItemGst(int index)
{
    if (index < 0 || index >= m_items.size())
        return;
    const BillItem item = m_items.at(index);
    QPointer<BillingPage> self(this);
    const auto result = showGstItemEditor(this, item.product.name, item.effectiveHsn(), item.effectiveGst());
    if (!self || !result || index >= m_items.size())
        return;
    m_items[index].hsnCode = result->value(QStringLiteral("hsn_code")).toString();
    m_items[index].gstPercentage = result->value(QStringLiteral("gst_percentage")).toDouble();
    refresh();
}

void BillingPage::editLabourGst(int index)
{
    if (index < 0 || index >= m_labour.size())
        return;
    const LabourItem item = m_labour.at(index);
    QPointer<BillingPage> self(this);
    // A rate that was never entered goes to the editor as no value, so that it is not taken for a
    // typed 0. Once the editor has answered, the rate counts as entered.
    const auto result = showGstItemEditor(this, item.description, item.hsnCode,
                                          item.gstEntered ? std::optional<double>(item.gstPercentage) : std::nullopt);
    if (!self || !result || index >= m_labour.size())
        return;
    LabourItem &line = m_labour[index];
    line.hsnCode = result->value(QStringLiteral("hsn_code")).toString();
    line.gstPercentage = result->value(QStringLiteral("gst_percentage")).toDouble();
    line.gstEntered = true;
    refresh();
}

void BillingPage::removeItem(int index)
{
    if (m_saving || index < 0 || index >= m_items.size())
        return;
    const BillItem removed = m_items.takeAt(index);
    // Selection and seeds go with the line. If they stayed, the sale would be posted with serials
    // of a product no longer on it, and adding the product again would start from old ticks.
    if (removed.product.id) {
        m_serialSelections.remove(*removed.product.id);
        m_serialSeeds.remove(*removed.product.id);
    }
    refresh();
}

void BillingPage::removeLabour(int index)
{
    if (m_saving || index < 0 || index >= m_labour.size())
        return;
    m_labour.removeAt(index);
    refresh();
}

// Takes the labour typed in the entry fields onto the bill. Each check comes before the line is
// appended, so a refusal leaves both the bill and the typed text alone. A blank description means
// nothing is pending: fine for saveBill(), which allows it, but an error for the add button.
bool BillingPage::commitPendingLabour(bool allowBlank)
{
    const QString description = m_labourTable->description()->text().trimmed();
    const QString quantityText = m_labourTable->quantity()->text().trimmed();
    const QString rateText = m_labourTable->rate()->text().trimmed();
    const QString hsn = m_labourTable->hsn()->text().trimmed();
    const QString gstText = m_labourTable->gst()->text().trimmed();
    if (description.isEmpty()) {
        if (allowBlank)
            return true;
        showMessage(QStringLiteral("Please enter labour description"));
        return false;
    }
    // Unreadable text becomes 0 and so fails the same test as a zero or negative quantity.
    // Fractions such as 1.5 pass.
    const double quantity = decimal(quantityText).value_or(0);
    if (quantity <= 0) {
        showMessage(QStringLiteral("Please enter a valid labour quantity"));
        return false;
    }
    const std::optional<double> rate = decimal(rateText);
    if (!rate || *rate < 0) {
        showMessage(QStringLiteral("Please enter a valid labour rate"));
        return false;
    }
    if (const auto error = GstInvoiceValidation::itemError(m_billType, hsn, gstText)) {
        showMessage(*error);
        return false;
    }
    // A blank rate counts as 0, while text that is no number, or one outside 0 to 100, is refused.
    const std::optional<double> gst = gstText.isEmpty() ? std::optional<double>(0.0) : decimal(gstText);
    if (!gst || *gst < 0 || *gst > 100) {
        showMessage(QStringLiteral("Labour GST must be between 0 and 100, or leave it blank."));
        return false;
    }
    LabourItem line;
    line.description = description;
    line.quantity = quantity;
    line.rate = *rate;
    line.hsnCode = hsn;
    line.gstPercentage = *gst;
    // Keeps a blank apart from a typed 0, which give the same percentage. saveBill() and
    // editLabourGst() treat the two differently.
    line.gstEntered = !gstText.isEmpty();
    m_labour.append(line);
    // Back to the starting values. Without this, a save that fails later and is pressed again
    // would add the same labour a second time.
    m_labourTable->description()->setText(QString());
    m_labourTable->quantity()->setText(QStringLiteral("1"));
    m_labourTable->rate()->setText(QStringLiteral("0"));
    m_labourTable->hsn()->setText(QString());
    m_labourTable->gst()->setText(QString());
    refresh();
    return true;
}

void BillingPage::addLabourToBill()
{
    try {
        if (commitPendingLabour(false)) {
            QPointer<BillingPage> self(this);
            QTimer::singleShot(0, this, [self] {
                if (self)
                    self->m_labourTable->description()->setFocus();
            });
        }
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(error));
    }
}

// Builds the rows of both tables from scratch. The callbacks hold a line's index, so this has to
// run after each insert or removal, or a button would act on the wrong line. While saving, the
// rows get no edit callbacks and their buttons are disabled.
void BillingPage::refreshLines()
{
    const bool gst = m_billType == BillFigures::kGst;
    QList<FastItemExistingRow> rows;
    for (int i = 0; i < m_items.size(); ++i) {
        const BillItem &item = m_items.at(i);
        FastItemExistingRow row;
        row.productName = item.product.name;
        const QList<qint64> serials = item.product.id ? m_serialSelections.value(*item.product.id) : QList<qint64>{};
        // A line of 5 with 3 serials chosen reads "3 with serial • 2 without serial". Without
        // chosen serials there is no note.
        if (!serials.isEmpty())
            row.warning = QStringLiteral("%1 with serial • %2 without serial")
                              .arg(serials.size())
                              .arg(item.quantity - serials.size());
        row.hsn = item.effectiveHsn();
        // A plain bill shows 0, but the item keeps its own rate, which is back on show when the
        // type returns to GST.
        row.gst = gst ? QString::number(item.effectiveGst(), 'f', 0) : QStringLiteral("0");
        row.amount = BillFigures::shown(item.total());
        row.quantity = QString::number(item.quantity);
        row.rate = MoneyText::fixed2(item.rate);
        row.unit = item.unit;
        if (!m_saving) {
            row.onUnitChosen = [this, i](const QString &unit) {
                if (i < m_items.size())
                    m_items[i].unit = unit;
            };
            row.onQuantityEdited = [this, i](const QString &text) { quantityEdited(i, text); };
            row.onRateEdited = [this, i](const QString &text) { rateEdited(i, text); };
        }
        row.actions.append({QStringLiteral("qr_code"), QStringLiteral("Review serial selection"),
                            [this, i] { selectSerialsForBillItem(i); }, !m_saving});
        if (gst)
            row.actions.append({QStringLiteral("edit_note"), QStringLiteral("Enter HSN / GST"),
                                [this, i] { editItemGst(i); }, !m_saving});
        row.actions.append(
            {QStringLiteral("close"), QStringLiteral("Remove"), [this, i] { removeItem(i); }, !m_saving});
        rows.append(row);
    }
    m_itemTable->setRows(rows);

    QList<FastLabourExistingRow> labourRows;
    for (int i = 0; i < m_labour.size(); ++i) {
        const LabourItem &item = m_labour.at(i);
        FastLabourExistingRow row;
        row.description = item.description;
        row.hsnCode = item.hsnCode;
        row.quantity = labourQuantity(item.quantity);
        row.rate = BillFigures::shown(item.rate);
        row.gstPercentage = gst ? QString::number(item.gstPercentage, 'f', 0) : QStringLiteral("0");
        row.amount = BillFigures::shown(item.total());
        if (gst)
            row.actions.append({QStringLiteral("edit_note"), QStringLiteral("Enter HSN / GST"),
                                [this, i] { editLabourGst(i); }, !m_saving});
        row.actions.append(
            {QStringLiteral("close"), QStringLiteral("Remove"), [this, i] { removeLabour(i); }, !m_saving});
        labourRows.append(row);
    }
    m_labourTable->setRows(labourRows);
    // Comes after both tables have their rows, as the heights are fitted to them.
    DocumentForm::fitTablesToRows({m_itemTable, m_labourTable});
}

// Checks that need no dialog come first, then the stock still to be chosen, then the posting. An
// early return leaves the form as typed, so the user can correct it and save again.
void BillingPage::saveBill()
{
    if (m_saving || m_choosingStock)
        return;
    QPointer<BillingPage> self(this);
    try {
        if (const auto error = m_customer->validationError()) {
            m_customerFields->validate();
            showMessage(*error);
            return;
        }
        // Labour typed but not yet added is taken in first, so that the checks below count it for
        // the empty bill and for the total.
        if (!commitPendingLabour(true))
            return;
        if (m_items.isEmpty() && m_labour.isEmpty()) {
            showMessage(QStringLiteral("Please add at least one product or labour"));
            return;
        }
        if (figures().receivedExceedsTotal()) {
            showMessage(QStringLiteral("Received payment cannot be greater than bill total"));
            return;
        }
        for (const BillItem &item : std::as_const(m_items)) {
            if (const auto error =
                    GstInvoiceValidation::itemError(m_billType, item.effectiveHsn(), item.effectiveGst())) {
                showMessage(item.product.name + QStringLiteral(": ") + *error);
                return;
            }
        }
        for (const LabourItem &item : std::as_const(m_labour)) {
            // A rate left blank is passed on as an empty value, so the validation can tell it from
            // 0.
            const QVariant rate = item.gstEntered ? QVariant(item.gstPercentage) : QVariant();
            if (const auto error = GstInvoiceValidation::itemError(m_billType, item.hsnCode, rate)) {
                showMessage(item.description + QStringLiteral(": ") + *error);
                return;
            }
        }
        const Customer customer = m_customer->draft();
        const QString branch = m_branch;
        const QDateTime billDate = m_billDate;

        // The loop runs over a copy, because the page's own list can change while a picker is open
        // and that would upset the iteration.
        const QList<BillItem> lines = m_items;
        for (const BillItem &line : lines) {
            // Products already settled are not asked about again, even when their selection is
            // empty.
            if (!line.product.id || m_serialSelections.contains(*line.product.id))
                continue;
            const auto chosen = chooseStock(line.product, line.quantity);
            if (!self || !chosen)
                return;
            // Stops the save if the line was removed or its quantity changed during the choice.
            // Selections settled before that are kept, so the next attempt asks about the
            // remaining products.
            bool still = false;
            for (const BillItem &current : std::as_const(m_items))
                still = still || (current.product.id == line.product.id && current.quantity == line.quantity);
            if (!still)
                return;
            m_serialSelections.insert(*line.product.id, *chosen);
            refresh();
        }

        // Worked out after the last picker, so the record matches the lines as they stand now.
        // Products come before labour in the records.
        const BillFigures bill = figures();
        const bool gst = bill.isGstBill();
        QList<QVariantMap> records;
        for (const BillItem &item : std::as_const(m_items))
            records.append(item.record(gst, bill.isInterState()));
        for (const LabourItem &item : std::as_const(m_labour))
            records.append(item.record(gst, bill.isInterState()));
        const QVariantMap billRecord = bill.record(branch, billDate, m_paymentMode->currentText());
        const CustomerDocumentStore::SerialChoices serials = m_serialSelections;

        // Qt passes the focus on when a focused widget is disabled. Clearing it first keeps it
        // from wandering through the fields as setSaving() locks them.
        if (QWidget *focused = focusWidget())
            focused->clearFocus();
        setSaving(true);
        // A failure arrives as an exception and skips the clearing below, so the bill stays on the
        // form.
        const CustomerDocumentResult saved =
            CustomerDocumentStore(m_database)
                .saveSale(m_inputs.crmLeadId, customer, records, m_inputs.quotationId, serials, billRecord);
        if (!self)
            return;
        setSaving(false);

        m_customer->clear();
        m_billNumber->setText(kNumberPending);
        showNextNumbers();
        m_items.clear();
        m_labour.clear();
        m_serialSelections.clear();
        m_serialSeeds.clear();
        m_received->setText(QStringLiteral("0"));
        m_paymentMode->setCurrentIndex(0);
        m_billDate = m_session.now();
        refresh();
        // The saved bill is copied for the callback, which may run long after this function has
        // returned.
        const QVariantMap document = saved.document;
        showMessage(
            QStringLiteral("Bill %1 saved successfully").arg(document.value(QStringLiteral("bill_number")).toString()),
            true);
        Q_EMIT billSaved(document);
        if (m_stack && m_previewFactory) {
            // afterPreview() is left to the stack's callback here. Without a stack or a factory it
            // is called directly, so both ways end in the same step.
            m_stack->push(m_previewFactory(document, saved.lines, branch), [self, document](const auto &) {
                if (self)
                    self->afterPreview(document);
            });
        } else {
            afterPreview(document);
        }
    } catch (const std::exception &error) {
        if (self) {
            // The flag is still set if the posting itself threw; an error from an earlier check or
            // a later step finds the form already unlocked.
            if (m_saving)
                setSaving(false);
            DocumentForm::saveFailed(this, *m_customer, error, QStringLiteral("Could not save bill: "),
                                     [this](const QString &text) { showMessage(text); });
        }
    }
}

// A page opened without a customer or a quotation reloads for another bill, with the opener's
// inputs not applied again. One opened for either of them is finished with the saved bill as its
// result, provided it has a stack.
void BillingPage::afterPreview(const QVariantMap &bill)
{
    if (!m_inputs.initialCustomer && !m_inputs.quotationId) {
        loadBillingData();
        return;
    }
    if (m_stack)
        m_stack->finish(this, bill);
}

} // namespace erp
