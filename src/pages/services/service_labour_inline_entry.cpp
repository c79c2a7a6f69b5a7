/*
 * Lets the user add and remove labour lines of a job card in place, below an entry row that
 * doubles as the table of existing lines. The widget keeps the last rows read from the database,
 * and redraw() turns them into display lines. An add or removal writes to the store first, then
 * goes through afterCommit(), which hands over the owner's refresh and this widget's reload. Two
 * flags, editable and busy, decide together whether the fields and the remove buttons respond, so
 * a change to either must be followed by a redraw.
 */
#include "pages/services/service_labour_inline_entry.h"

#include "database/service/service_job_card_labour_store.h"
#include "pages/services/inline_entry_refresh.h"
#include "services/session/session_context.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "utils/timestamp.h"
#include "widgets/confirm_dialog.h"
#include "widgets/entry/fast_labour_entry_row.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace erp {

namespace {

const QString kId = QStringLiteral("id");
const QString kQuantity = QStringLiteral("quantity");
// Holds the rate for one unit, despite the key's name; the line's sum is under kTotal.
const QString kAmount = QStringLiteral("amount");
const QString kTotal = QStringLiteral("total");
const QString kDescription = QStringLiteral("description");
const QString kGst = QStringLiteral("gst_percentage");

} // namespace

// The entry row is created before setEditable() and reload(), since both draw into it. A failed
// load is shown to the user and leaves the widget built with an empty list.
ServiceLabourInlineEntry::ServiceLabourInlineEntry(SessionContext &session, Database &database, qint64 jobCardId,
                                                   bool editable, std::function<void()> refreshEntries, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_jobCardId(jobCardId), m_editable(editable),
      m_refreshEntries(std::move(refreshEntries))
{
    setObjectName(QStringLiteral("labour-entry-") + QString::number(jobCardId));
    m_entryRow = new FastLabourEntryRow(false, this, QStringLiteral("Labour / Service"));
    m_entryRow->setOnAdd([this] { add(); });
    m_entryRow->quantity()->setText(QStringLiteral("1"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_entryRow);
    setEditable(editable);
    try {
        reload();
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not load labour: "), error);
    }
}

// A job card id of zero or less gives an empty list without a query. If the query throws, the
// assignment never happens, so the previous rows stay in place and on screen.
void ServiceLabourInlineEntry::reload()
{
    m_rows = m_jobCardId > 0 ? ServiceJobCardLabourStore(m_database).getServiceJobCardLabour(m_jobCardId) : Rows();
    redraw();
}

// Fields are enabled only when editing is allowed and no save is running. The redraw is needed
// because each line carries its own enabled flag for removal.
void ServiceLabourInlineEntry::setEditable(bool editable)
{
    m_editable = editable;
    m_entryRow->setEntryEnabled(m_editable && !m_busy);
    redraw();
}

// Reads the fields, checks them, stores the line and clears the fields for the next one. Leaves
// early while a save is running, so a second trigger cannot insert the line twice.
void ServiceLabourInlineEntry::add()
{
    if (m_busy || !m_editable)
        return;
    const QString description = m_entryRow->description()->text().trimmed();
    bool quantityRead = false;
    // Whole numbers only: "2" is read, "2.5" fails and makes the entry invalid.
    const qint64 quantity = m_entryRow->quantity()->text().trimmed().toLongLong(&quantityRead);
    const std::optional<double> rate = InlineEntryRefresh::decimal(m_entryRow->rate()->text());
    const QString hsn = m_entryRow->hsn()->text().trimmed();
    const QString gstText = m_entryRow->gst()->text().trimmed();
    const std::optional<double> gst = InlineEntryRefresh::decimal(gstText);
    // Quantity must be at least 1, while a rate of 0 is accepted. GST may be blank; if typed, it
    // must read as a number from 0 to 100.
    const bool valid = !description.isEmpty() && quantityRead && quantity > 0 && rate && *rate >= 0 &&
                       (gstText.isEmpty() || (gst && *gst >= 0 && *gst <= 100));
    if (!valid) {
        SnackBar::showMessage(this, kInvalidEntry);
        return;
    }
    if (m_jobCardId <= 0)
        return;
    // The refresh after the insert runs the owner's callback, which may delete this widget; the
    // guarded pointer shows whether it is still there.
    QPointer<ServiceLabourInlineEntry> self(this);
    setBusy(true);
    try {
        // The total is stored rounded with the line: quantity 3 at a rate of 150.50 gives 451.50.
        // A blank GST is stored as null and stays distinct from a typed 0.
        ServiceJobCardLabourStore(m_database)
            .insertServiceJobCardLabour({{QStringLiteral("job_card_id"), m_jobCardId},
                                         {kDescription, description},
                                         {kQuantity, quantity},
                                         {kAmount, *rate},
                                         {kTotal, Money::roundPaise(static_cast<double>(quantity) * *rate)},
                                         {QStringLiteral("hsn_code"), hsn},
                                         {kGst, gstText.isEmpty() ? QVariant() : QVariant(*gst)},
                                         {QStringLiteral("created_at"), Timestamp::of(m_session.now())}});
        // On false, returns without touching a member or a field again.
        if (!afterCommit())
            return;
        // Reached only after a successful insert, so a failed one leaves the typed values for
        // another try.
        m_entryRow->description()->clear();
        m_entryRow->rate()->clear();
        m_entryRow->hsn()->clear();
        m_entryRow->gst()->clear();
        m_entryRow->quantity()->setText(QStringLiteral("1"));
        SnackBar::showMessage(this, kAdded);
    } catch (const std::exception &error) {
        if (self)
            ScreenFailure::show(this, QStringLiteral("Could not add labour: "), error);
    }
    if (!self)
        return;
    // Runs after success and after a caught failure alike, so an error does not leave the row
    // locked. The focus follows it because Qt gives no focus to a disabled widget.
    setBusy(false);
    m_entryRow->description()->setFocus(Qt::OtherFocusReason);
}

// Asks first, then deletes by id. The description is looked up in the loaded rows just for the
// question.
void ServiceLabourInlineEntry::removeLabour(qint64 labourId)
{
    if (!m_editable || m_busy)
        return;
    QString description;
    for (const Row &row : std::as_const(m_rows)) {
        if (RowValue::integer(row, kId) == labourId)
            description = RowValue::text(row, kDescription);
    }
    QPointer<ServiceLabourInlineEntry> self(this);
    const bool confirmed =
        ConfirmDialog::ask(this, QStringLiteral("Delete Labour?"), QStringLiteral("Remove \"%1\"?").arg(description));
    if (!self || !confirmed)
        return;
    try {
        ServiceJobCardLabourStore(m_database).deleteServiceJobCardLabour(labourId);
        // The result can be ignored because nothing here touches the widget afterwards.
        afterCommit();
    } catch (const std::exception &error) {
        if (self)
            ScreenFailure::show(this, QStringLiteral("Could not remove labour: "), error);
    }
}

QList<qint64> ServiceLabourInlineEntry::labourIds() const
{
    QList<qint64> ids;
    for (const Row &row : m_rows)
        ids.append(RowValue::integer(row, kId));
    return ids;
}

// False tells the caller to stop at once without using the widget.
bool ServiceLabourInlineEntry::afterCommit()
{
    return InlineEntryRefresh::run(this, m_refreshEntries, [this] { reload(); });
}

// Fills gaps in a stored row for display: a missing quantity counts as 1 and a missing rate as 0.
// A stored total wins over the product; without one, quantity 2 at a rate of 250 shows 500. Blank
// GST reads "0", and a stored 18.0 reads "18".
FastLabourExistingRow ServiceLabourInlineEntry::describe(const Row &row)
{
    const qint64 quantity = RowValue::isPresent(row, kQuantity) ? RowValue::integer(row, kQuantity) : 1;
    const double rate = RowValue::isPresent(row, kAmount) ? RowValue::real(row, kAmount) : 0.0;
    const double total =
        RowValue::isPresent(row, kTotal) ? RowValue::real(row, kTotal) : static_cast<double>(quantity) * rate;
    const QString gst = RowValue::trimmedText(row, kGst);
    FastLabourExistingRow line;
    line.description = RowValue::text(row, kDescription);
    line.hsnCode = RowValue::text(row, QStringLiteral("hsn_code"));
    line.quantity = QString::number(quantity);
    line.rate = MoneyText::screen(rate);
    line.amount = MoneyText::screen(total);
    line.gstPercentage = gst.isEmpty() ? QStringLiteral("0") : QString::number(RowValue::real(row, kGst), 'f', 0);
    return line;
}

// Rebuilds the whole table from m_rows. The remove action captures the line's id and not the row,
// because a reload replaces the rows. The timer has this widget as its context, so a pending
// removal is dropped if the widget is destroyed first.
void ServiceLabourInlineEntry::redraw()
{
    QList<FastLabourExistingRow> lines;
    for (const Row &row : std::as_const(m_rows)) {
        const qint64 labourId = RowValue::integer(row, kId);
        FastLabourExistingRow line = describe(row);
        // Run after the click has left the table: the removal redraws it.
        line.actions = {
            {QStringLiteral("close"), QStringLiteral("Remove"),
             [this, labourId] { QTimer::singleShot(0, this, [this, labourId] { removeLabour(labourId); }); },
             m_editable && !m_busy}};
        lines.append(line);
    }
    m_entryRow->setRows(lines);
}

// Disables or restores both the fields and the remove buttons. Clearing the flag does not unlock a
// widget that is not editable.
void ServiceLabourInlineEntry::setBusy(bool busy)
{
    m_busy = busy;
    m_entryRow->setEntryEnabled(m_editable && !m_busy);
    redraw();
}

} // namespace erp

#include "moc_service_labour_inline_entry.cpp"
