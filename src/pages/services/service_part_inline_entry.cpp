/*
 * Keeps the part lines of a job card on screen in step with the part store while the user edits
 * them. Three layers of values meet here: the rows last read from the store, the typed quantities
 * and rates that overlay them on screen, and the queued changes that still have to be written.
 * Typing fills the overlay and the queue, a timer per line later writes the change, and a
 * committed write leads through the host's refresh to a new read. Adding and removing lines follow
 * the same commit, refresh, read path, with a busy flag that shuts out a second add while one is
 * running.
 */
#include "pages/services/service_part_inline_entry.h"

#include "database/products/serial_stock_selection.h"
#include "database/service/service_job_card_part_store.h"
#include "database/service/service_job_card_store.h"
#include "pages/services/inline_entry_refresh.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"
#include "widgets/confirm_dialog.h"
#include "widgets/entry/bulk_product_picker.h"
#include "widgets/entry/default_number_focus.h"
#include "widgets/entry/entry_lines_model.h"
#include "widgets/entry/entry_lines_table.h"
#include "widgets/entry/fast_item_entry_row.h"
#include "widgets/entry/serial_stock_picker.h"
#include "widgets/money_field_validator.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace erp {

namespace {

const QString kId = QStringLiteral("id");
const QString kQuantity = QStringLiteral("quantity");
const QString kRate = QStringLiteral("rate");
const QString kProductId = QStringLiteral("product_id");
const QString kProductName = QStringLiteral("product_name");
const QString kSerial = QStringLiteral("serial_number");

constexpr int kFieldHeight = 38;

// The whole text must parse, apart from surrounding spaces: " 12 " gives 12, while "", "1.5" and a
// number too large for qint64 give no value. Callers can thus tell an unusable entry from a typed
// 0.
std::optional<qint64> wholeNumber(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

QFuture<void> notAdded()
{
    // The entry row keeps the search text of a choice that booked nothing: an
    // empty future is a cancelled one. The booking itself ran on the window's
    // thread (a local write), so there is nothing to wait for.
    return QFuture<void>();
}

} // namespace

ServicePartInlineEntry::ServicePartInlineEntry(SessionContext &session, Database &database, qint64 jobCardId,
                                               bool editable, std::function<void()> refreshEntries, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_jobCardId(jobCardId), m_editable(editable),
      m_refreshEntries(std::move(refreshEntries)), m_lookup(database)
{
    setObjectName(QStringLiteral("part-entry-") + QString::number(jobCardId));
    FastItemEntryRow::Options options;
    options.title = QStringLiteral("Spare Product Entry");
    options.hint = QStringLiteral("Type 2 letters to select a spare product");
    options.bulkLabel = QStringLiteral("ADD ITEMS IN BULK");
    m_entryRow = new FastItemEntryRow(
        &m_lookup, [this](const Product &product) { return selectProduct(product); }, options, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_entryRow);
    // Runs before the first reload on purpose: no line is shown yet, so this only prepares the
    // entry row and the bulk button, and the reload then draws the lines with the right state.
    setEditable(editable);
    // An exception leaving a constructor would stop the whole widget from being built. A failed
    // read is shown as a message instead and leaves the entry row in place without lines.
    try {
        reload();
    } catch (const std::exception &error) {
        showFailure(QStringLiteral("Could not load spare parts: "), error);
    }
}

ServicePartInlineEntry::~ServicePartInlineEntry()
{
    // Nothing typed is lost when the sheet goes without asking first.
    for (const QString &failure : flushPendingEdits())
        qWarning("Job card part edit not saved on close: %s", qUtf8Printable(failure));
}

QStringList ServicePartInlineEntry::flushPendingEdits()
{
    // Stopped first, so that no timer fires later for a change that is written here.
    for (QTimer *timer : std::as_const(m_timers))
        timer->stop();
    QStringList failures;
    // The keys are copied because the loop takes entries out of the hash while it runs.
    const QList<qint64> ids = m_pending.keys();
    for (qint64 partId : ids) {
        // The change leaves the queue before the write, so a failing line is reported once and not
        // tried again, and the lines after it still get their turn.
        const Change change = m_pending.take(partId);
        try {
            writeChange(partId, change);
        } catch (const std::exception &error) {
            failures.append(ScreenFailure::text(QStringLiteral("Could not update part quantity/rate: "), error));
        }
    }
    return failures;
}

// Quantity, rate and amount are written together so that the stored amount fits the stored
// factors: 3 at 12.50 is saved with 37.50. Errors are left to the caller, since a flush collects
// them and a timed write shows them.
void ServicePartInlineEntry::writeChange(qint64 partId, const Change &change)
{
    ServiceJobCardPartStore(m_database)
        .updateServiceJobCardPartWithStock(
            partId, {{kQuantity, change.quantity},
                     {kRate, change.rate},
                     {QStringLiteral("amount"), Money::roundPaise(static_cast<double>(change.quantity) * change.rate)},
                     {kProductName, change.productName}});
}

void ServicePartInlineEntry::reload()
{
    // Without a positive card id there is nothing to read, and the control shows no lines.
    m_rows = m_jobCardId > 0 ? ServiceJobCardPartStore(m_database).getServiceJobCardParts(m_jobCardId) : Rows();
    // The lines name few products: each is read as stored now, so the HSN
    // and GST shown follow the product master without loading all of it.
    m_products.clear();
    for (const Row &row : std::as_const(m_rows)) {
        const qint64 productId = RowValue::integer(row, kProductId);
        // A product that is not found is remembered too, as an empty entry, so several lines
        // naming it cause one lookup and not one each.
        if (!m_products.contains(productId))
            m_products.insert(productId, productId > 0 ? m_lookup.productById(productId) : std::nullopt);
    }
    redraw(false);
}

void ServicePartInlineEntry::setEditable(bool editable)
{
    m_editable = editable;
    if (editable)
        m_entryRow->setOnBulkAdd([this] { addBulkProducts(); });
    else
        m_entryRow->setOnBulkAdd({});
    m_entryRow->setEntryEnabled(m_editable && !m_busy);
    // The close buttons and fields depend on the editable flag, so lines already on screen have to
    // be updated with it.
    if (!m_shownIds.isEmpty())
        redraw(false);
}

QFuture<void> ServicePartInlineEntry::selectProduct(const Product &product)
{
    if (m_busy || !m_editable)
        return notAdded();
    // Picking serials and the host's refresh can both end with this control destroyed. The guard
    // is checked after them, before a member is touched again.
    QPointer<ServicePartInlineEntry> self(this);
    setBusy(true);
    bool added = false;
    try {
        const std::optional<qint64> partId = addPart(product, 1, true);
        if (partId && self) {
            // Set as soon as the part is booked, ahead of the refresh. If the refresh then throws,
            // the user sees the failure, but the choice still counts as added and is not offered
            // for a second booking.
            added = true;
            if (!afterCommit())
                return notAdded();
            // Only queued here. The fields are still disabled by the busy state, and the focus
            // step runs from the event loop after the busy flag has been cleared below.
            focusQuantity(*partId);
            SnackBar::showMessage(this, product.name + QStringLiteral(" added."));
        }
    } catch (const std::exception &error) {
        if (self)
            showFailure(QStringLiteral("Could not add product: "), error);
    }
    if (!self)
        return notAdded();
    setBusy(false);
    return added ? QtFuture::makeReadyFuture() : notAdded();
}

// Books one product and answers the id of the line that holds it, or no value when nothing was
// booked. It neither refreshes nor catches errors; the callers do both, which lets the bulk step
// book several products before one refresh.
std::optional<qint64> ServicePartInlineEntry::addPart(const Product &product, qint64 quantity, bool merge)
{
    if (m_jobCardId <= 0 || !product.id)
        return std::nullopt;
    const SerialStockSelection selection = SerialStockSelection::load(m_database, *product.id);
    if (!m_editable)
        return std::nullopt;
    QPointer<ServicePartInlineEntry> self(this);
    const std::optional<Rows> serials = pickSerialStock(this, selection, product.name, quantity);
    // The editable flag is asked again after the picker, because it can change while the user is
    // choosing.
    if (!serials || !self || !m_editable)
        return std::nullopt;

    ServiceJobCardPartStore parts(m_database);
    // Units with serials are kept on lines of their own, so merging is tried only when none were
    // picked.
    if (merge && serials->isEmpty()) {
        for (const Row &row : std::as_const(m_rows)) {
            // Skips other products and also lines that carry a serial, since adding plain units
            // there would mix the two kinds.
            if (RowValue::integer(row, kProductId) != *product.id || !RowValue::trimmedText(row, kSerial).isEmpty())
                continue;
            // The line's own rate wins over the product's sale price, so a price agreed earlier
            // survives. A line with 2 at 45 that gets 1 more becomes 3 at 45 with an amount of
            // 135, even if the product now sells at 50.
            const qint64 total = quantity + RowValue::integer(row, kQuantity);
            const double rate = RowValue::isPresent(row, kRate) ? RowValue::real(row, kRate) : product.salePrice;
            return parts.updateServiceJobCardPartWithStock(
                RowValue::integer(row, kId),
                {{kQuantity, total},
                 {kRate, rate},
                 {QStringLiteral("amount"), Money::roundPaise(static_cast<double>(total) * rate)},
                 {kProductName, product.name}});
        }
    }

    QVariantList serialEntries;
    for (const Row &serial : *serials)
        serialEntries.append(serial);
    const std::optional<Row> card = ServiceJobCardStore(m_database).getServiceJobCard(m_jobCardId);
    const qint64 partId = parts.saveServiceJobCardPartWithStock(
        {{QStringLiteral("job_card_id"), m_jobCardId},
         {QStringLiteral("job_card_number"),
          card ? RowValue::text(*card, QStringLiteral("job_card_number")) : QString()},
         {kProductId, *product.id},
         {kProductName, product.name},
         {kQuantity, quantity},
         {kRate, product.salePrice},
         {QStringLiteral("amount"), Money::roundPaise(product.salePrice * static_cast<double>(quantity))},
         {QStringLiteral("cost_price"), product.purchasePrice},
         {QStringLiteral("serial_entries"), serialEntries},
         {QStringLiteral("created_at"), Timestamp::of(m_session.now())}});
    // Remembers only newly created lines, not merged ones. Drawing the line later uses this to
    // decide whether its default quantity of 1 is selected on first focus.
    m_addedHere.insert(partId);
    return partId;
}

void ServicePartInlineEntry::addBulkProducts()
{
    if (m_busy || !m_editable)
        return;
    QPointer<ServicePartInlineEntry> self(this);
    setBusy(true);
    bool booked = false;
    try {
        const auto picks = showBulkProductPicker(this, &m_lookup, QStringLiteral("Add Service Parts in Bulk"));
        if (picks && self) {
            for (const BulkProductSelection &pick : *picks) {
                // The first pick that books nothing ends the run. Lines booked before it stay
                // booked.
                if (!addPart(pick.product, pick.quantity, false) || !self)
                    break;
                booked = true;
            }
        }
    } catch (const std::exception &error) {
        if (self)
            showFailure(QStringLiteral("Could not add bulk products: "), error);
    }
    if (!self)
        return;
    // Cleared even when nothing was picked or a booking failed; otherwise the entry row and the
    // lines would stay disabled.
    setBusy(false);
    if (!booked)
        return;
    // One refresh serves the whole batch. It also runs after an error in the middle: if the third
    // pick throws, the first two are stored and have to appear.
    try {
        afterCommit();
    } catch (const std::exception &error) {
        if (self)
            showFailure(QStringLiteral("Could not add bulk products: "), error);
    }
}

void ServicePartInlineEntry::removePart(qint64 partId)
{
    const int index = indexOf(partId);
    if (index < 0 || !m_editable || m_busy)
        return;
    const QString name = RowValue::text(m_rows.at(index), kProductName);
    // The line's write waits while the question is open: a cancel lets it
    // go on, a delete discards it.
    QTimer *timer = m_timers.value(partId);
    const bool waiting = timer && timer->isActive();
    if (timer)
        timer->stop();
    QPointer<ServicePartInlineEntry> self(this);
    const bool confirmed = ConfirmDialog::ask(this, QStringLiteral("Delete Spare Part?"),
                                              QStringLiteral("Remove \"%1\" and return its reserved stock?").arg(name));
    // The question can outlast the control, so no member is read before this check.
    if (!self)
        return;
    if (!confirmed) {
        // The timer is looked up again and not reused from above, because the lines may have
        // changed while the question was open. The waiting write gets its full pause once more.
        if (waiting && m_pending.contains(partId))
            m_timers.value(partId)->start();
        return;
    }
    // Queue, timer and overlay are cleared before the delete, so no late write can address a line
    // that is gone and a failed delete falls back to the stored values.
    stopTimer(partId);
    m_pending.remove(partId);
    m_displayedQuantities.remove(partId);
    m_displayedRates.remove(partId);
    try {
        ServiceJobCardPartStore(m_database).deleteServiceJobCardPartWithStock(partId);
        afterCommit();
    } catch (const std::exception &error) {
        if (self) {
            showFailure(QStringLiteral("Could not remove part: "), error);
            // Forced, because the typed values were dropped above and the fields must show the
            // stored ones even if one of them has the focus.
            syncFields(true);
        }
    }
}

// To be called only after a successful write. The refresh and the read can throw, and each caller
// catches that itself to choose the wording of its message.
bool ServicePartInlineEntry::afterCommit()
{
    return InlineEntryRefresh::run(this, m_refreshEntries, [this] { reload(); });
}

// Text that is no whole number above 0 queues nothing, so emptying the field to type a new number
// does not write a 0.
void ServicePartInlineEntry::quantityTyped(qint64 partId, const QString &text)
{
    const int index = indexOf(partId);
    const std::optional<qint64> quantity = wholeNumber(text);
    if (index < 0 || !quantity || *quantity <= 0)
        return;
    // The rate comes from the overlay and not straight from the row. If the user types rate 60 and
    // then quantity 3 within the pause, the change carries 3 at 60 and not 3 at the old rate.
    queueUpdate(partId, *quantity, displayedRate(m_rows.at(index)));
}

void ServicePartInlineEntry::rateTyped(qint64 partId, const QString &text)
{
    const int index = indexOf(partId);
    const std::optional<double> rate = InlineEntryRefresh::decimal(text);
    if (index < 0 || !rate || !std::isfinite(*rate) || *rate < 0)
        return;
    queueUpdate(partId, displayedQuantity(m_rows.at(index)), *rate);
}

void ServicePartInlineEntry::queueUpdate(qint64 partId, qint64 quantity, double rate)
{
    const int index = indexOf(partId);
    if (index < 0 || partId <= 0 || quantity <= 0 || !std::isfinite(rate) || rate < 0)
        return;
    // The overlay is filled before the line is described, since the description reads quantity and
    // rate from it and would otherwise show the old amount.
    m_displayedQuantities.insert(partId, quantity);
    m_displayedRates.insert(partId, rate);
    m_entryRow->updateRow(index, describe(m_rows.at(index)));
    m_pending.insert(partId, {quantity, rate, RowValue::text(m_rows.at(index), kProductName)});
    QTimer *timer = m_timers.value(partId);
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        // The pause is the user's: not shortened by timer coalescing.
        timer->setTimerType(Qt::PreciseTimer);
        timer->setInterval(kWritePauseMs);
        connect(timer, &QTimer::timeout, this, [this, partId] { persistPart(partId, true); });
        m_timers.insert(partId, timer);
    }
    // Starting a running timer begins its pause anew. Typing "1" and then "12" quickly therefore
    // replaces the queued change and leads to one write, with 12.
    timer->start();
}

void ServicePartInlineEntry::persistPart(qint64 partId, bool refresh)
{
    // Nothing is queued when a flush has already written the change.
    if (!m_pending.contains(partId))
        return;
    const Change change = m_pending.take(partId);
    QPointer<ServicePartInlineEntry> self(this);
    bool refused = false;
    try {
        writeChange(partId, change);
    } catch (const std::exception &error) {
        refused = true;
        showFailure(QStringLiteral("Could not update part quantity/rate: "), error);
    }
    // Typed values the write carried are now the stored ones; a newer edit
    // keeps the line showing what the user typed last.
    if (!m_pending.contains(partId) && m_displayedQuantities.value(partId) == change.quantity &&
        m_displayedRates.value(partId) == change.rate) {
        m_displayedQuantities.remove(partId);
        m_displayedRates.remove(partId);
    }
    if (refused) {
        // The fields show the stored values again, not a number that was
        // never saved.
        redraw(false);
        // The redraw leaves fields with the focus alone, and the user is probably still in the
        // refused one, so the stored values are forced in.
        syncFields(true);
        return;
    }
    if (!refresh)
        return;
    try {
        afterCommit();
    } catch (const std::exception &error) {
        if (self)
            showFailure(QStringLiteral("Could not update part quantity/rate: "), error);
    }
}

void ServicePartInlineEntry::stopTimer(qint64 partId)
{
    // Taken out of the hash as well, so a later edit creates a new timer and does not find one
    // about to be deleted.
    if (QTimer *timer = m_timers.take(partId)) {
        timer->stop();
        timer->deleteLater();
    }
}

void ServicePartInlineEntry::redraw(bool linesChanged)
{
    QList<qint64> ids;
    for (const Row &row : std::as_const(m_rows))
        ids.append(RowValue::integer(row, kId));
    // With the same lines in the same order the texts are updated in place. Rebuilding would
    // replace the line edits and lose the user's focus and cursor while typing. The line count
    // must agree because rows are addressed by position.
    if (!linesChanged && ids == m_shownIds && m_entryRow->linesModel()->lineCount() == ids.size()) {
        for (int i = 0; i < m_rows.size(); ++i)
            m_entryRow->updateRow(i, describe(m_rows.at(i)));
        syncFields(false);
        return;
    }
    QList<FastItemExistingRow> lines;
    for (const Row &row : std::as_const(m_rows))
        lines.append(describe(row));
    m_entryRow->setRows(lines);
    m_shownIds = ids;
    placeFields();
}

// Creates the editors for freshly set lines. The table takes ownership of them through
// setIndexWidget, which is why the stored field pointers are guarded ones that turn null when the
// table drops an editor.
void ServicePartInlineEntry::placeFields()
{
    m_fields.clear();
    EntryLinesTable *table = m_entryRow->linesTable();
    QAbstractItemModel *model = table->model();
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows.at(i);
        const qint64 partId = RowValue::integer(row, kId);
        LineFields fields;

        auto *quantity = new QLineEdit;
        quantity->setObjectName(QStringLiteral("service-inline-part-qty-") + QString::number(partId));
        quantity->setAlignment(Qt::AlignCenter);
        quantity->setInputMethodHints(Qt::ImhDigitsOnly);
        quantity->setMinimumHeight(kFieldHeight);
        quantity->setText(QString::number(displayedQuantity(row)));
        // Only a line booked here selects its default 1 on first focus.
        fields.quantityFocus = new DefaultNumberFocus(quantity, 1, m_addedHere.contains(partId));
        // textEdited reports only the user's typing, so setting the text from code queues no
        // write. The lambdas hold the part id and not the position, which shifts when lines come
        // or go.
        connect(quantity, &QLineEdit::textEdited, this,
                [this, partId](const QString &text) { quantityTyped(partId, text); });

        auto *rate = new QLineEdit;
        rate->setObjectName(QStringLiteral("service-inline-part-rate-") + QString::number(partId));
        rate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        MoneyFieldValidator::apply(rate);
        rate->setMinimumHeight(kFieldHeight);
        rate->setText(MoneyText::fixed2(displayedRate(row)));
        auto *rateFocus = new DefaultNumberFocus(rate, 0);
        rateFocus->setObjectName(QStringLiteral("service-inline-rate-focus-") + QString::number(partId));
        connect(rate, &QLineEdit::textEdited, this, [this, partId](const QString &text) { rateTyped(partId, text); });

        table->setIndexWidget(model->index(i, FastItemEntryRow::kQuantityColumn), quantity);
        table->setIndexWidget(model->index(i, FastItemEntryRow::kRateColumn), rate);
        fields.quantity = quantity;
        fields.rate = rate;
        m_fields.insert(partId, fields);
    }
    // Done after the editors are in place, so that the rows can take their height into account.
    table->resizeRowsToContents();
    table->fitHeight();
    syncFields(false);
}

// Updates enabled state and text of the existing editors. Without force, a field that has the
// focus or a typed value in the overlay keeps its text.
void ServicePartInlineEntry::syncFields(bool force)
{
    for (const Row &row : std::as_const(m_rows)) {
        const qint64 partId = RowValue::integer(row, kId);
        const LineFields fields = m_fields.value(partId);
        const bool active = m_editable && !m_busy;
        if (fields.quantity) {
            // The quantity of a line with a serial is locked, while its rate stays editable.
            fields.quantity->setEnabled(active && RowValue::trimmedText(row, kSerial).isEmpty());
            const qint64 shown = displayedQuantity(row);
            const bool settled = !m_displayedQuantities.contains(partId) && !fields.quantity->hasFocus();
            if ((force || settled) && wholeNumber(fields.quantity->text()) != shown)
                fields.quantity->setText(QString::number(shown));
        }
        if (fields.rate) {
            fields.rate->setEnabled(active);
            const double shown = displayedRate(row);
            const bool settled = !m_displayedRates.contains(partId) && !fields.rate->hasFocus();
            const std::optional<double> typed = InlineEntryRefresh::decimal(fields.rate->text());
            // Compared as numbers with a margin of half a hundredth, so "99.5" is not rewritten to
            // "99.50" when the rate is 99.5. Text that is no number is replaced.
            if ((force || settled) && (!typed || std::fabs(*typed - shown) >= 0.005))
                fields.rate->setText(MoneyText::fixed2(shown));
        }
    }
}

// The flag is set first because the entry row, the line fields and the close buttons all take
// their state from it.
void ServicePartInlineEntry::setBusy(bool busy)
{
    m_busy = busy;
    m_entryRow->setEntryEnabled(m_editable && !m_busy);
    redraw(false);
}

void ServicePartInlineEntry::focusQuantity(qint64 partId)
{
    // After the reload has drawn the new line.
    QPointer<ServicePartInlineEntry> self(this);
    QTimer::singleShot(0, this, [self, partId] {
        if (!self || !self->isVisible())
            return;
        if (QLineEdit *field = self->quantityField(partId); field && field->isEnabled())
            field->setFocus(Qt::OtherFocusReason);
    });
}

void ServicePartInlineEntry::showFailure(const QString &leadIn, const std::exception &error)
{
    SnackBar::showError(this, leadIn + ScreenFailure::text(error));
}

QLineEdit *ServicePartInlineEntry::quantityField(qint64 partId) const
{
    return m_fields.value(partId).quantity;
}

QLineEdit *ServicePartInlineEntry::rateField(qint64 partId) const
{
    return m_fields.value(partId).rate;
}

// Reads from the lines model, so the answer is what the line displays. This relies on the model's
// lines having the same order as the rows.
QString ServicePartInlineEntry::amountText(qint64 partId) const
{
    const int index = indexOf(partId);
    return index < 0 ? QString() : m_entryRow->linesModel()->rowAt(index).value(QStringLiteral("amount")).toString();
}

QString ServicePartInlineEntry::noteText(qint64 partId) const
{
    const int index = indexOf(partId);
    return index < 0 ? QString() : m_entryRow->linesModel()->rowAt(index).value(QStringLiteral("warning")).toString();
}

QList<qint64> ServicePartInlineEntry::partIds() const
{
    return m_shownIds;
}

int ServicePartInlineEntry::indexOf(qint64 partId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (RowValue::integer(m_rows.at(i), kId) == partId)
            return i;
    }
    return -1;
}

// A typed value that is not yet settled comes before the stored one. A row without a quantity
// counts as 1, and below a row without a rate counts as 0.
qint64 ServicePartInlineEntry::displayedQuantity(const Row &row) const
{
    const qint64 partId = RowValue::integer(row, kId);
    if (m_displayedQuantities.contains(partId))
        return m_displayedQuantities.value(partId);
    return RowValue::isPresent(row, kQuantity) ? RowValue::integer(row, kQuantity) : 1;
}

double ServicePartInlineEntry::displayedRate(const Row &row) const
{
    const qint64 partId = RowValue::integer(row, kId);
    if (m_displayedRates.contains(partId))
        return m_displayedRates.value(partId);
    return RowValue::isPresent(row, kRate) ? RowValue::real(row, kRate) : 0.0;
}

FastItemExistingRow ServicePartInlineEntry::describe(const Row &row)
{
    const qint64 partId = RowValue::integer(row, kId);
    const qint64 quantity = displayedQuantity(row);
    // A row without a reserved quantity counts as reserved in full at its stored quantity.
    const qint64 reserved = RowValue::isPresent(row, QStringLiteral("reserved_quantity"))
                                ? RowValue::integer(row, QStringLiteral("reserved_quantity"))
                            : RowValue::isPresent(row, kQuantity) ? RowValue::integer(row, kQuantity)
                                                                  : 1;
    const double rate = displayedRate(row);
    const std::optional<Product> product = m_products.value(RowValue::integer(row, kProductId));
    const QString serial = RowValue::trimmedText(row, kSerial);

    FastItemExistingRow line;
    line.productName = RowValue::text(row, kProductName, product ? product->name : QString());
    line.hsn = product ? product->hsnCode : QString();
    line.gst = product ? QString::number(product->gstPercentage, 'f', 0) : QStringLiteral("0");
    line.amount = MoneyText::screen(static_cast<double>(quantity) * rate);
    // A shortage takes the place of the serial note. With 5 typed and 3 reserved the line reads
    // Required 5, Reserved 3, Pending 2.
    if (quantity - reserved >= 1)
        line.warning = QStringLiteral("STOCK SHORTAGE • Required %1 • Reserved %2 • Pending %3")
                           .arg(quantity)
                           .arg(reserved)
                           .arg(quantity - reserved);
    else if (!serial.isEmpty())
        line.warning = QStringLiteral("Serial: ") + serial;
    line.quantity = QString::number(quantity);
    line.rate = MoneyText::fixed2(rate);
    // Run after the click has left the table: the removal redraws it.
    line.actions = {{QStringLiteral("close"), QStringLiteral("Remove"),
                     [this, partId] { QTimer::singleShot(0, this, [this, partId] { removePart(partId); }); },
                     m_editable && !m_busy}};
    return line;
}

} // namespace erp

#include "moc_service_part_inline_entry.cpp"
