/*
 * Handles what the user does on the quotation entry page: adding and removing lines, saving, and
 * starting over. The lines live in m_lines and the item and labour tables are rebuilt from it, so
 * a change goes to m_lines first and a refresh follows where needed. Saving checks the input,
 * writes a new quotation or an edit through a store, shows the preview and ends in afterPreview,
 * which closes the page or resets it. m_saving blocks the line, save and history actions
 * meanwhile, and deferred steps hold a QPointer because the page may be gone by then.
 */
#include "pages/quotation/quotation_page.h"

#include "database/sales/customer_document_store.h"
#include "database/sales/quotation_edit_store.h"
#include "models/sales/quotation_conversion_rules.h"
#include "pages/quotation/quotation_history_page.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/timestamp.h"
#include "widgets/entry/bulk_product_picker.h"
#include "widgets/entry/customer_entry_controller.h"
#include "widgets/entry/customer_entry_fields.h"
#include "widgets/entry/document_form.h"
#include "widgets/entry/entry_lines_table.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/fast_labour_entry_row.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <exception>

namespace erp {

namespace {

// Zero-based, so the fourth column of the item table. It has to follow that table's column order,
// or focusQuantity opens the wrong cell.
constexpr int kQuantityColumn = 3;

} // namespace

// Without an index from m_lines there is no line to show, so both the redraw and the focus are
// skipped. The refresh comes before focusQuantity because the row worked out there belongs to the
// rebuilt table.
void QuotationPage::quickAddProduct(const Product &product, qint64 quantity)
{
    if (m_saving)
        return;
    const std::optional<int> index = m_lines.addProduct(product, quantity);
    if (!index)
        return;
    refresh();
    focusQuantity(*index);
}

// Turns an index in m_lines into an item table row by counting the product lines up to and
// including it. Starting at -1 makes the count a zero-based row: for product, labour, product,
// index 2 gives row 1. An index that points at a labour line does nothing.
void QuotationPage::focusQuantity(int index)
{
    // The row of a product line within the item table (labour lines live in
    // the other table).
    int row = -1;
    for (int i = 0; i <= index && i < m_lines.lines().size(); ++i) {
        if (m_lines.lines().at(i).itemType == QuotationLine::kProduct)
            ++row;
    }
    if (row < 0 || m_lines.lines().at(index).itemType != QuotationLine::kProduct)
        return;
    QPointer<QuotationPage> self(this);
    // Runs once control is back in the event loop, so the cell editor opens after the handler that
    // added the product has finished.
    QTimer::singleShot(0, this, [self, row] {
        if (!self)
            return;
        EntryLinesTable *table = self->m_itemTable->linesTable();
        table->setFocus();
        table->edit(table->model()->index(row, kQuantityColumn));
    });
}

// The page can be destroyed while the picker is open, hence the self check before any member is
// used again. No result adds nothing, and picks with a quantity of zero or less are skipped. The
// others take the same route as a single product.
void QuotationPage::addProductsInBulk()
{
    if (m_saving)
        return;
    QPointer<QuotationPage> self(this);
    try {
        const auto picks = showBulkProductPicker(this, &m_productLookup, QStringLiteral("Add Quotation Items in Bulk"));
        if (!self || !picks)
            return;
        for (const BulkProductSelection &pick : *picks) {
            if (pick.quantity > 0)
                quickAddProduct(pick.product, pick.quantity);
        }
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Could not load products: "), error));
    }
}

// Moves the typed labour entry into m_lines. False means the reason has been shown and the caller
// must stop. Saving passes allowBlank so that an unused entry row is no obstacle, while addLabour
// insists on a description. Blank is judged by the description alone: a rate typed without one is
// passed over and stays in its field.
bool QuotationPage::commitPendingLabour(bool allowBlank)
{
    const QuotationLines::LabourEntry entry{
        m_labourTable->description()->text().trimmed(), m_labourTable->quantity()->text().trimmed(),
        m_labourTable->rate()->text().trimmed(), m_labourTable->hsn()->text().trimmed(),
        m_labourTable->gst()->text().trimmed()};
    if (entry.description.isEmpty() && allowBlank)
        return true;
    if (const std::optional<QString> error = m_lines.addLabour(entry)) {
        showMessage(*error);
        return false;
    }
    // Reached only once the line is accepted, so a rejected entry stays on screen to be corrected.
    // Emptying the row also keeps a repeated save from adding the same labour twice, since
    // saveQuotation commits this row every time.
    m_labourTable->description()->setText(QString());
    m_labourTable->rate()->setText(QString());
    m_labourTable->hsn()->setText(QString());
    m_labourTable->gst()->setText(QString());
    m_labourTable->quantity()->setText(QStringLiteral("1"));
    refresh();
    return true;
}

void QuotationPage::addLabour()
{
    if (m_saving)
        return;
    try {
        if (!commitPendingLabour(false))
            return;
        QPointer<QuotationPage> self(this);
        // Puts the cursor back in the description for the next labour line, after the current
        // click has been dealt with.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->m_labourTable->description()->setFocus();
        });
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(error));
    }
}

void QuotationPage::removeLine(int index)
{
    if (m_saving)
        return;
    m_lines.remove(index);
    refresh();
}

// Spreads the lines over the two tables in one pass. Each row's callbacks capture i, the position
// in m_lines, because the table row differs once both kinds are mixed: for product, labour,
// product, Remove on the second item row calls removeLine(2).
void QuotationPage::refreshLines()
{
    using Rules = QuotationConversionRules;
    QList<FastItemExistingRow> products;
    QList<FastLabourExistingRow> labour;
    const QList<QuotationLine> &all = m_lines.lines();
    for (int i = 0; i < all.size(); ++i) {
        const QuotationLine &line = all.at(i);
        if (line.itemType == QuotationLine::kProduct) {
            FastItemExistingRow row;
            row.productName = line.productName;
            row.hsn = line.hsnCode;
            row.gst = QString::number(line.gstPercentage, 'f', 0);
            row.amount = Rules::money(line.amount());
            row.quantity = QString::number(line.quantity);
            row.rate = MoneyText::fixed2(line.rate);
            row.unit = line.unit;
            // Rows built during a save get no edit callbacks and a disabled Remove, so they cannot
            // change the lines while these are being written.
            if (!m_saving) {
                row.onUnitChosen = [this, i](const QString &unit) { m_lines.setUnit(i, unit); };
                // Redrawn after the table's own edit has finished.
                const auto redraw = [this] {
                    QPointer<QuotationPage> self(this);
                    QTimer::singleShot(0, this, [self] {
                        if (self)
                            self->refresh();
                    });
                };
                // The result of setQuantityText decides whether the rows are rebuilt, and the rate
                // below works the same way. A unit is stored without a redraw.
                row.onQuantityEdited = [this, i, redraw](const QString &text) {
                    if (m_lines.setQuantityText(i, text))
                        redraw();
                };
                row.onRateEdited = [this, i, redraw](const QString &text) {
                    if (m_lines.setRateText(i, text))
                        redraw();
                };
            }
            row.actions.append(
                {QStringLiteral("close"), QStringLiteral("Remove"), [this, i] { removeLine(i); }, !m_saving});
            products.append(row);
        } else if (line.itemType == QuotationLine::kLabour) {
            FastLabourExistingRow row;
            row.description = line.productName;
            row.hsnCode = line.hsnCode;
            row.quantity = QString::number(line.quantity);
            row.rate = Rules::money(line.rate);
            row.gstPercentage = QString::number(line.gstPercentage, 'f', 0);
            row.amount = Rules::money(line.amount());
            row.actions.append(
                {QStringLiteral("close"), QStringLiteral("Remove"), [this, i] { removeLine(i); }, !m_saving});
            labour.append(row);
        }
    }
    m_itemTable->setRows(products);
    m_labourTable->setRows(labour);
    DocumentForm::fitTablesToRows({m_itemTable, m_labourTable});
}

// Starts from the figures of m_lines and adds the header fields, so a key inserted here replaces
// one of the same name from the figures.
QVariantMap QuotationPage::quotationValues() const
{
    QVariantMap values = m_lines.figureValues();
    values.insert(QStringLiteral("quotation_date"), Timestamp::of(m_date));
    values.insert(QStringLiteral("branch"), m_branch);
    const bool linked = !m_serviceReference.isEmpty();
    const QVariantMap existing = m_inputs.existingQuotation.value_or(QVariantMap());
    // A stored value wins over the fallback, so editing does not set a "Service" quotation back to
    // "Draft". A new quotation has an empty map and takes the fallbacks: with a service reference,
    // status and type become "Service" and the reference is kept; without one, the status is
    // "Draft" and the other two are empty.
    const auto keep = [&existing](const char *key, const QString &fallback) {
        const QVariant value = existing.value(QString::fromLatin1(key));
        return Lenient::isPresent(value) ? Lenient::toText(value) : fallback;
    };
    values.insert(QStringLiteral("status"),
                  keep("status", linked ? QStringLiteral("Service") : QStringLiteral("Draft")));
    values.insert(QStringLiteral("conversion_type"),
                  keep("conversion_type", linked ? QStringLiteral("Service") : QString()));
    values.insert(QStringLiteral("conversion_reference"), keep("conversion_reference", m_serviceReference));
    values.insert(QStringLiteral("notes"), m_notes->toPlainText().trimmed());
    return values;
}

// The checks run in the order customer, pending labour, at least one line, discount, and the first
// failure shows its message and stops before anything is written.
void QuotationPage::saveQuotation()
{
    if (m_saving)
        return;
    QPointer<QuotationPage> self(this);
    try {
        if (const auto error = m_customer->validationError()) {
            m_customerFields->validate();
            showMessage(*error);
            return;
        }
        // Must precede the empty check, so that a quotation whose single line is still in the
        // labour entry row can be saved.
        if (!commitPendingLabour(true))
            return;
        if (m_lines.isEmpty()) {
            showMessage(QStringLiteral("Please add at least one product or labour item."));
            return;
        }
        if (const auto error = m_lines.discountError()) {
            showMessage(*error);
            return;
        }
        // Taken once and used for both the store and the preview, so later changes to the page do
        // not reach either.
        const QVariantMap values = quotationValues();
        const QList<QVariantMap> items = m_lines.itemMaps();
        if (QWidget *focused = focusWidget())
            focused->clearFocus();

        QVariantMap saved;
        qint64 quotationId = 0;
        // From here on each early return has to call setSaving(false), or the m_saving guards
        // would go on refusing the user's actions.
        setSaving(true);
        if (!isEditing()) {
            const CustomerDocumentResult result =
                CustomerDocumentStore(m_database).saveQuotation(m_customer->draft(), items, values, m_inputs.crmLeadId);
            saved = result.document;
            quotationId = Lenient::toInt(saved.value(QStringLiteral("id")));
            m_numberText = Lenient::toText(saved.value(QStringLiteral("quotation_number")));
            if (self)
                m_customer->select(result.customer);
        } else {
            const QVariant idValue = m_inputs.existingQuotation->value(QStringLiteral("id"));
            if (!Lenient::isPresent(idValue)) {
                setSaving(false);
                showMessage(QStringLiteral("Quotation record is missing."));
                return;
            }
            quotationId = Lenient::toInt(idValue);
            QuotationEditStore store(m_database);
            // The preview asks the same question before it opens the editor. It is asked again
            // here because the quotation may have changed while the editor was open.
            if (const std::optional<QString> reason = store.quotationEditBlockReason(quotationId)) {
                setSaving(false);
                showMessage(*reason);
                return;
            }
            const Customer customer = m_customer->isChosen() ? *m_customer->selected() : m_customer->draft();
            QVariantMap header = values;
            const QString stored =
                Lenient::toText(m_inputs.existingQuotation->value(QStringLiteral("quotation_number")));
            // The stored number wins, so an edit keeps its number. The page's own text fills in
            // when the stored one is empty.
            header.insert(QStringLiteral("quotation_number"), stored.isEmpty() ? m_numberText : stored);
            const QuotationEditStore::EditResult result = store.saveEdit(quotationId, customer, header, items);
            // The user is offered the customers who already have this mobile and has to save again
            // after choosing. The page stays open with its lines.
            if (result.mobileTaken) {
                setSaving(false);
                const QList<Customer> matches = m_customerLookup.mobileMatches(m_customer->mobile());
                if (!matches.isEmpty())
                    m_customer->chooseExisting(this, matches);
                else
                    showMessage(QStringLiteral("This mobile already belongs to another Customer Master record."));
                return;
            }
            m_customer->select(result.customer);
            m_customerFields->setLocked(true);
            saved = result.header;
            // The id is set explicitly because QuotationPreviewPage cannot edit or reload a
            // quotation without one.
            saved.insert(QStringLiteral("id"), quotationId);
        }
        if (!self)
            return;
        setSaving(false);
        // A further quotation from this page is a draft of its own.
        m_serviceReference.clear();
        m_inputs.crmLeadId.reset();
        refresh();

        QList<QVariantMap> previewItems;
        for (QVariantMap item : items) {
            item.insert(QStringLiteral("quotation_id"), quotationId);
            previewItems.append(item);
        }
        // Worked out now and captured by value, because the callback runs later, when the preview
        // closes. Without a stack or a preview factory, afterPreview runs at once.
        const bool edited = isEditing();
        if (m_stack && m_previewFactory) {
            m_stack->push(m_previewFactory(saved, previewItems), [self, saved, edited](const auto &) {
                if (self)
                    self->afterPreview(saved, edited);
            });
        } else {
            afterPreview(saved, edited);
        }
    } catch (const std::exception &error) {
        // An exception can come from before setSaving(true) or after it, so the flag is reset only
        // if it is set.
        if (self) {
            if (m_saving)
                setSaving(false);
            DocumentForm::saveFailed(this, *m_customer, error, QStringLiteral("Could not save quotation: "),
                                     [this](const QString &text) { showMessage(text); });
        }
    }
}

// An edit finishes the page with true, which is what the preview's editQuotation waits for before
// it reloads. A new quotation either hands back the saved map, when the opener asked for it, or
// leaves the page open and empty for the next one.
void QuotationPage::afterPreview(const QVariantMap &saved, bool edited)
{
    try {
        const QString number = Lenient::toText(saved.value(QStringLiteral("quotation_number")));
        if (edited) {
            showMessage(QStringLiteral("Quotation ") + number + QStringLiteral(" updated successfully."));
            if (m_stack)
                m_stack->finish(this, true);
            return;
        }
        showMessage(QStringLiteral("Quotation ") + number + QStringLiteral(" saved successfully."));
        if (m_inputs.returnSavedQuotation) {
            if (m_stack)
                m_stack->finish(this, saved);
            return;
        }
        resetForNext();
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(error));
    }
}

// Also unlocks the customer fields and takes a fresh date and branch from the session, so nothing
// of the saved quotation carries over. The refresh comes last because it has to show the state set
// above it.
void QuotationPage::resetForNext()
{
    m_lines.clear();
    m_customer->clear();
    m_customerFields->setLocked(false);
    m_discount->clear();
    m_notes->clear();
    m_date = m_session.now();
    m_numberText.clear();
    m_lines.setGstType(QuotationLines::kCgstSgst);
    m_placeHeads.clear();
    m_branch = m_session.defaultBranch();
    loadQuotationNumber();
    refresh();
}

void QuotationPage::openHistory()
{
    if (!m_stack || m_saving)
        return;
    try {
        m_stack->push(new QuotationHistoryPage(m_session, m_database, m_stack));
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Could not load quotations: "), error));
    }
}

} // namespace erp
