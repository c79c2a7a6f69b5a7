/*
 * Takes a customer's payment against a bill or on account, applies or deletes receipts, and keeps
 * the figures around them current. A load reads the bills, receipts and advance into one
 * PaymentRead, which showLoad moves into the members that the drawing and the checks read. Each
 * load raises m_load, so an answer that comes back with an older number is ignored. A save runs
 * from savePayment through the disk sync to showReceipt and closeAfterReceipt, with m_saving set
 * from the insert until the receipt is answered or something fails.
 */
#include "pages/customer/customer_payment_page.h"

#include "database/customers/customer_advance_store.h"
#include "database/customers/customer_ledger_store.h"
#include "database/customers/customer_payment_store.h"
#include "database/customers/customer_store.h"
#include "models/customers/customer_ledger.h"
#include "pages/customer/customer_payment_saved_dialog.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/off_thread_work.h"
#include "widgets/background_read.h"
#include "widgets/confirm_dialog.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/load_state.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <QHash>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPromise>

#include <algorithm>
#include <exception>
#include <memory>

namespace erp {

namespace {

// The threshold is warning, so the debug line of a save is written only when logging rules turn
// this category on.
Q_LOGGING_CATEGORY(lcCustomerPayment, "brivane.customer.payment", QtWarningMsg)

QString idText(const QVariantMap &row)
{
    // Bill ids are compared as text throughout: the bill number lookup, the kept selection in
    // showLoad and selectBill all go through this form.
    return Lenient::toText(row.value(QStringLiteral("id")));
}

} // namespace

// Fills in a usable empty state first and starts the load last, because loadPaymentData already
// uses m_body, m_read and the drawn widgets.
CustomerPaymentPage::CustomerPaymentPage(SessionContext &session, Database &database, PageStack *stack,
                                         Customer customer, const QString &branch, const QString &financialYear,
                                         QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_customer(std::move(customer))
{
    setObjectName(QStringLiteral("customer-payment-page"));
    const QDateTime now = m_session.now();
    // Milliseconds are dropped: 10:15:42.380 is kept as 10:15:42.
    m_paymentDate = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    m_branch = m_session.normalizeBranch(branch, true);
    const QString given = financialYear.trimmed();
    m_year = given.isEmpty() ? CustomerLedger::financialYearOf(now.date()) : given;
    // The fixed years, the opener's and today's; the customer's own years
    // join them after the first load.
    m_years = CustomerLedger::financialYears(now.date(), {m_year});
    // The page's own year must be among the choices, so it is added when the list came back
    // without it; sorting puts it in text order.
    if (!m_years.contains(m_year)) {
        m_years.append(m_year);
        m_years.sort();
    }
    // An account worked out from no bills and no payments gives render and billDueAmount something
    // to read until the first load answers.
    m_account = CustomerAccountSummary::calculate({}, m_customer, {}, m_branch, m_year);
    m_read = new BackgroundRead(m_database, this);
    buildUi();
    render();
    renderHistory();
    loadPaymentData();
}

CustomerPaymentPage::~CustomerPaymentPage()
{
    // A caller may still hold the future of a running load. Finishing it here ends it normally,
    // whereas a QPromise destroyed unfinished would cancel it.
    finishLoad();
}

namespace {

// What one load of the page reads and works out.
struct PaymentRead {
    CustomerAccountSummary account;
    Rows payments;
    double advance = 0.0;
    QStringList years;
};

// Works only from its arguments and touches no member of the page, so the same code serves the
// pool read with the pool's connection and reloadNow with the page's own. A customer without an id
// is refused by an exception before any query.
PaymentRead readPaymentData(Database &connection, const Customer &customer, const QString &branch, const QString &year)
{
    if (!customer.id)
        throw StateError(QStringLiteral("Customer ID is missing."));
    const qint64 id = *customer.id;
    CustomerStore store(connection);
    const Rows bills = store.getCustomerBills(id);
    const Rows payments = store.getCustomerPayments(id);
    PaymentRead read;
    read.advance = CustomerAdvanceStore(connection).getCustomerAdvanceBalance(id);
    read.account = CustomerAccountSummary::calculate(bills, customer, payments, branch, year);
    // The due includes what earlier years left, as the ledger's does.
    read.account.setCarriedForward(CustomerLedgerStore(connection).getCarriedForward(id, branch, year));
    read.payments = read.account.payments();
    // The history names a payment's bill by its number.
    QHash<QString, QVariant> numbers;
    // The lookup is built once from the bills as the store returned them, before branch and year
    // are applied, so a payment can find its bill even if the summary leaves that bill out. It
    // also spares a search through the bills for each payment.
    for (const QVariantMap &bill : bills)
        numbers.insert(idText(bill), bill.value(QStringLiteral("bill_number")));
    for (QVariantMap &payment : read.payments) {
        const auto number = numbers.constFind(Lenient::toText(payment.value(QStringLiteral("bill_id"))).trimmed());
        // A payment with no matching bill, such as one taken on account, keeps its row as it was.
        if (number != numbers.cend())
            payment.insert(QStringLiteral("bill_number"), *number);
    }
    // The years also come from the unfiltered rows, so choosing one year does not remove the
    // others from the choices.
    read.years = CustomerLedger::yearsOf(bills, payments);
    return read;
}

} // namespace

// Raises the load number before anything else, so a callback of an earlier read that still arrives
// fails its check. The returned future is taken from the new promise before the read starts. It
// ends without an exception when the load fails too, so a caller learns of failure from the page
// and not from the future.
QFuture<void> CustomerPaymentPage::loadPaymentData()
{
    const int load = ++m_load;
    m_body->showLoading();
    render();
    // An earlier load still reading is dropped: its future ends now.
    finishLoad();
    m_loadDone = std::make_shared<QPromise<void>>();
    m_loadDone->start();
    QFuture<void> done = m_loadDone->future();
    // The customer's years of bills and receipts are read on the pool; a
    // newer load cancels this one, and only the newest answer is shown.
    m_read->start([customer = m_customer, branch = m_branch, year = m_year](
                      Database &connection) { return std::any(readPaymentData(connection, customer, branch, year)); },
                  [this, load](const std::any &result, const QString &error) {
                      // A superseded read must not call finishLoad: its own promise has already
                      // ended, and m_loadDone now belongs to the newer load.
                      if (load != m_load)
                          return;
                      if (error.isEmpty())
                          showLoad(std::any_cast<PaymentRead>(result));
                      else
                          showLoadFailure(error);
                      finishLoad();
                  });
    return done;
}

void CustomerPaymentPage::reloadNow()
{
    // Raising the number here makes a pool read still under way stale, so it cannot put figures
    // from before the change back over these.
    const int load = ++m_load;
    finishLoad();
    try {
        showLoad(readPaymentData(m_database, m_customer, m_branch, m_year));
    } catch (const std::exception &error) {
        if (load == m_load)
            showLoadFailure(QString::fromUtf8(error.what()));
    }
}

// Can be called at any time: the pointer is emptied after finishing, so a second call finds
// nothing to end.
void CustomerPaymentPage::finishLoad()
{
    if (m_loadDone)
        m_loadDone->finish();
    m_loadDone.reset();
}

// The value travels as std::any because PaymentRead is known only inside this source file; holding
// any other type would throw on the cast. The account has to be in place before render, as the due
// of each bill is worked out from m_account.
void CustomerPaymentPage::showLoad(std::any read)
{
    PaymentRead &answer = std::any_cast<PaymentRead &>(read);
    m_account = std::move(answer.account);
    m_bills = m_account.bills();
    m_payments = std::move(answer.payments);
    m_advance = answer.advance;
    // Years already offered are merged with those just read, so the choices do not shrink from one
    // load to the next.
    QStringList years = m_years;
    years.append(answer.years);
    m_years = CustomerLedger::financialYears(m_session.now().date(), years);
    // The selection is a copy of a row, so it is swapped for the freshly read row with the same
    // id. If the bill is gone, the amount entered for it is cleared as well; if it is still there,
    // the typed amount is left alone.
    if (m_selected) {
        const QString selectedId = idText(*m_selected);
        const auto found = std::find_if(m_bills.cbegin(), m_bills.cend(),
                                        [&selectedId](const QVariantMap &bill) { return idText(bill) == selectedId; });
        if (found == m_bills.cend()) {
            m_selected.reset();
            m_amount->clear();
        } else {
            m_selected = *found;
        }
    }
    m_totalSales = m_account.totalSales();
    m_totalReceived = m_account.totalReceived();
    // A customer in credit owes nothing: a closing balance of -200 gives a due of 0, and one of
    // 350 stays 350.
    m_currentDue = std::max(0.0, m_account.closingBalance());
    m_body->showContent();
    render();
    renderHistory();
}

void CustomerPaymentPage::showLoadFailure(const QString &error)
{
    // The failure is said in the snack bar over the figures shown before.
    m_body->showContent();
    render();
    showError(QStringLiteral("Error loading payment data: ") + error);
}

// Every due used on this page passes through here, so an overpaid bill counts as 0 and never as a
// negative amount.
double CustomerPaymentPage::billDueAmount(const QVariantMap &bill) const
{
    return std::max(0.0, m_account.billDue(bill));
}

QList<QVariantMap> CustomerPaymentPage::offeredBills() const
{
    QList<QVariantMap> offered;
    for (const QVariantMap &bill : m_bills) {
        // The status is trimmed and upper-cased first, so " cancelled " is left out just like
        // "CANCELLED". A due must be above the tolerance, which keeps rounding remainders from
        // being offered as owing.
        const QString status = Lenient::toText(bill.value(QStringLiteral("bill_status"))).trimmed().toUpper();
        if (status != QLatin1String("CANCELLED") && billDueAmount(bill) > Money::kTolerance)
            offered.append(bill);
    }
    return offered;
}

// The due is worked out at the moment of asking and not stored with the selection, so it follows
// the account last loaded.
std::optional<CustomerPaymentRules::DueBill> CustomerPaymentPage::selectedDueBill() const
{
    if (!m_selected)
        return std::nullopt;
    return CustomerPaymentRules::DueBill{*m_selected, billDueAmount(*m_selected)};
}

// Ignored during a save, and for an empty name. The selected bill is dropped before loading
// because it was chosen among the bills of the previous branch.
void CustomerPaymentPage::setBranch(const QString &branch)
{
    if (m_saving || branch.isEmpty())
        return;
    m_branch = branch;
    m_selected.reset();
    loadPaymentData();
}

// Follows the same rules as setBranch: nothing changes while saving or for an empty year, and the
// selection does not carry over to another year.
void CustomerPaymentPage::setYear(const QString &year)
{
    if (m_saving || year.isEmpty())
        return;
    m_year = year;
    m_selected.reset();
    loadPaymentData();
}

// Only an exact entry of kPaymentModes is taken. The page is drawn again even when the mode is
// refused, so the screen follows m_mode.
void CustomerPaymentPage::setPaymentMode(const QString &mode)
{
    if (!m_saving && kPaymentModes.contains(mode))
        m_mode = mode;
    render();
}

// An id that matches no loaded bill ends the same way as passing none: no selection and an empty
// amount. With a match the amount is filled with the whole due, replacing whatever was typed.
void CustomerPaymentPage::selectBill(const std::optional<QString> &billId)
{
    m_selected.reset();
    if (billId) {
        for (const QVariantMap &bill : m_bills) {
            if (idText(bill) == *billId) {
                m_selected = bill;
                break;
            }
        }
    }
    const double due = m_selected ? billDueAmount(*m_selected) : 0.0;
    m_amount->setText(m_selected && due > 0.0 ? MoneyText::fixed2(Money::roundPaise(due)) : QString());
    renderBillCard();
}

void CustomerPaymentPage::pickPaymentDate()
{
    if (m_saving)
        return;
    const std::optional<QDate> day = DatePickerDialog::pick(this, QStringLiteral("Payment Date"), m_paymentDate.date(),
                                                            QDate(2020, 1, 1), QDate(2100, 1, 1));
    if (!day)
        return;
    // The time of day stays: only the day was chosen.
    m_paymentDate = QDateTime(*day, m_paymentDate.time());
    render();
}

// Checks everything before locking, so a refusal leaves the form as typed. After the lock there
// are two ways out: a stored receipt returns early and stays locked until its dialog is answered,
// and an exception falls through to the unlock at the end.
void CustomerPaymentPage::savePayment()
{
    if (m_saving)
        return;
    if (!m_customer.id) {
        showError(QStringLiteral("Customer ID is missing."));
        return;
    }
    const double amount = CustomerPaymentRules::parseAmount(m_amount->text());
    // Holds the bill and its due as one value, used for the refusal, the branch and the stored
    // bill id, so all three speak of the same bill.
    const std::optional<CustomerPaymentRules::DueBill> selected = selectedDueBill();
    if (const std::optional<QString> refused = CustomerPaymentRules::refusal(amount, m_currentDue, selected)) {
        showError(*refused);
        return;
    }
    // Only owing bills name a receipt's branch: the summary keeps them.
    QList<CustomerPaymentRules::DueBill> dueBills;
    for (const QVariantMap &bill : m_account.unpaidBills())
        dueBills.append({bill, billDueAmount(bill)});
    const QString branch = CustomerPaymentRules::receiptBranch(m_branch, selected, dueBills);
    // An empty result means that no branch could be settled for the receipt, so the user has to
    // choose one before anything is stored.
    if (branch.isEmpty()) {
        showError(QStringLiteral("Select a branch before saving this payment."));
        return;
    }

    // Notices if the page is deleted while the store works; the members may be touched after that
    // only when this is still set.
    QPointer<CustomerPaymentPage> self(this);
    setSaving(true);
    try {
        CustomerPaymentStore::Payment payment;
        // Without a selected bill the id stays unset, which records the money on account.
        if (selected)
            payment.billId = Lenient::toInt(selected->bill.value(QStringLiteral("id")));
        payment.branch = branch;
        payment.customerId = *m_customer.id;
        payment.financialYear = m_year;
        payment.paymentDate = CustomerPaymentRules::dateForDatabase(m_paymentDate);
        // Going through whole paise removes any fraction of a paisa left by the floating-point
        // amount.
        payment.amount = Money::fromPaise(Money::toPaise(amount));
        payment.paymentMode = m_mode;
        payment.referenceNumber = m_reference->text().trimmed();
        payment.notes = m_notes->toPlainText().trimmed();
        // The store numbers the receipt inside its own transaction; the
        // disk's sync after it is waited for off the window's thread.
        const qint64 id =
            CustomerPaymentStore(m_database, &m_session.customerLedgerSync()).insertCustomerPaymentSyncedLater(payment);
        // Thrown inside the try, so an unusable id is reported and unlocked like any other failed
        // save.
        if (id < 1)
            throw StateError(QStringLiteral("Payment could not be saved."));
        // The stored row, its bill and the kept balance after it, in a few
        // rows: the opener shows them without reading the account again.
        const CustomerPaymentStore::SavedReceipt saved = CustomerPaymentStore(m_database).savedReceipt(id);
        const QString receiptNumber =
            saved.payment ? Lenient::toText(saved.payment->value(QStringLiteral("receipt_number"))) : QString();
        qCDebug(lcCustomerPayment).noquote()
            << "Customer payment saved:"
            << "id" << id << "receipt_number" << receiptNumber << "customer_id" << payment.customerId << "bill_id"
            << (payment.billId ? QString::number(*payment.billId) : QString()) << "payment_date" << payment.paymentDate
            << "branch" << payment.branch << "financial_year" << payment.financialYear << "amount" << payment.amount
            << "payment_mode" << payment.paymentMode << "reference_number" << payment.referenceNumber << "notes"
            << payment.notes;
        if (!self)
            return;
        // Worked out from the due before this payment: 500 owed and 200 paid leaves 300, while
        // paying 700 leaves 0.
        const double remaining = std::max(0.0, m_currentDue - payment.amount);
        // The receipt shows once the disk has it; the page waits locked,
        // saying it saves, while the window's thread goes on.
        OffThreadWork::run(m_database.logSync())
            .then(this, [this, saved, receiptNumber, amount = payment.amount, mode = payment.paymentMode,
                         remaining](QFuture<void> synced) {
                try {
                    synced.waitForFinished();
                } catch (const std::exception &error) {
                    showError(ScreenFailure::text(QStringLiteral("Error saving payment: "), error));
                    setSaving(false);
                    // The receipt may stand in the file all the same: the
                    // history shows what the file holds.
                    loadPaymentData();
                    return;
                }
                showReceipt(saved, receiptNumber, amount, mode, remaining);
            });
        // Leaves without unlocking on purpose: falling through would open the form again while the
        // sync is still running.
        return;
    } catch (const std::exception &error) {
        if (self)
            showError(ScreenFailure::text(QStringLiteral("Error saving payment: "), error));
    }
    if (self)
        setSaving(false);
}

void CustomerPaymentPage::showReceipt(const CustomerPaymentStore::SavedReceipt &saved, const QString &receiptNumber,
                                      double amount, const QString &mode, double remaining)
{
    // Shown without an event loop of its own: this turn ends once the
    // receipt is up, and its answer, in a turn of its own, closes the page.
    // The page stays locked meanwhile.
    auto *dialog = new CustomerPaymentSavedDialog(receiptNumber, amount, mode, remaining, this);
    // The finished signal comes however the dialog is closed, so the page cannot stay locked. The
    // dialog is the sender here, which is why it is freed with deleteLater and not at once.
    connect(dialog, &QDialog::finished, this, [this, dialog, saved] {
        dialog->deleteLater();
        closeAfterReceipt(saved);
    });
    dialog->open();
}

// The form and m_saving are reset before the signal, so a slot that looks at the page finds it no
// longer saving and canGoBack true.
void CustomerPaymentPage::closeAfterReceipt(const CustomerPaymentStore::SavedReceipt &saved)
{
    QPointer<CustomerPaymentPage> self(this);
    m_amount->clear();
    m_reference->clear();
    m_notes->clear();
    m_selected.reset();
    m_saving = false;
    Q_EMIT paymentSaved(saved);
    // A slot of paymentSaved may have deleted the page, so no member may be read before this
    // check.
    if (!self)
        return;
    // The page closes as it was locked: freeing each of a long history's
    // delete buttons first would be lost work.
    if (m_stack && m_stack->top() == this) {
        m_stack->finish(this, true);
        return;
    }
    // m_saving was cleared directly and not through setSaving, so the widgets of a page that stays
    // must be unlocked here.
    renderLocks();
    // One that stays reads its figures on the pool.
    if (!m_stack)
        loadPaymentData();
}

// Needs an id in the row before it asks. On success the whole account is loaded again, because
// removing a receipt can change the bill's due, the totals and the advance together.
void CustomerPaymentPage::deletePayment(const QVariantMap &payment)
{
    const QVariant idValue = payment.value(QStringLiteral("id"));
    if (!Lenient::isPresent(idValue)) {
        showError(QStringLiteral("Invalid payment record."));
        return;
    }
    const QString question =
        QStringLiteral("Delete payment ") + Lenient::toText(payment.value(QStringLiteral("receipt_number"))) +
        QStringLiteral(" for ") + MoneyText::screen(Lenient::toDouble(payment.value(QStringLiteral("amount")))) +
        QLatin1Char('?');
    QPointer<CustomerPaymentPage> self(this);
    // The page can be deleted while the question is open, so a yes counts only if the page still
    // exists.
    if (!ConfirmDialog::ask(this, QStringLiteral("Delete Payment?"), question) || !self)
        return;
    try {
        CustomerPaymentStore(m_database, &m_session.customerLedgerSync())
            .deleteCustomerPayment(Lenient::toInt(idValue));
        if (!self)
            return;
        showSuccess(QStringLiteral("Payment deleted successfully."));
        loadPaymentData();
    } catch (const std::exception &error) {
        if (self)
            showError(ScreenFailure::text(QStringLiteral("Could not delete payment: "), error));
    }
}

// Uses the advance the last load found, for the selected bill only. The lock is set after the
// question is answered, so cancelling leaves the page as it was, and every later path reaches the
// unlock at the end.
void CustomerPaymentPage::applyCustomerAdvance()
{
    if (m_saving)
        return;
    if (!m_customer.id || !m_selected) {
        showError(QStringLiteral("Select an outstanding bill first."));
        return;
    }
    const QVariant idValue = m_selected->value(QStringLiteral("id"));
    const qint64 billId = Lenient::isPresent(idValue) ? Lenient::toInt(idValue) : 0;
    // Zero stands for a missing id here. An id of -1000000005 lies in the counter range and gets
    // the message pointing to ADD PAYMENT, while -5 or no id at all is called invalid.
    if (billId <= 0) {
        showError(
            Lenient::isPresent(idValue) && billId <= kCounterBillIds
                ? QStringLiteral("Customer Advance cannot be applied to an E-Sevai bill. Use ADD PAYMENT instead.")
                : QStringLiteral("Selected bill is invalid."));
        return;
    }
    // Neither the bill's due nor the advance may be exceeded: a due of 750 with an advance of 300
    // applies 300, and a due of 120 applies 120.
    const double amount = Money::roundPaise(std::min(billDueAmount(*m_selected), m_advance));
    if (amount <= Money::kTolerance) {
        showError(QStringLiteral("No Customer Advance is available."));
        return;
    }
    const QString number = Lenient::toText(m_selected->value(QStringLiteral("bill_number")));
    const QString question = QStringLiteral("Apply ") + MoneyText::screen(amount) +
                             QStringLiteral(" Customer Advance to ") +
                             (number.isEmpty() ? QStringLiteral("this invoice") : number) +
                             QStringLiteral("?\n\nNo Cash/Bank movement will be created.");
    QPointer<CustomerPaymentPage> self(this);
    if (!ConfirmDialog::ask(this, QStringLiteral("Use Customer Advance?"), question, QStringLiteral("CANCEL"),
                            QStringLiteral("USE ADVANCE")) ||
        !self)
        return;
    setSaving(true);
    try {
        const double applied = CustomerAdvanceStore(m_database, &m_session.customerLedgerSync())
                                   .applyCustomerAdvanceToBill(billId, *m_customer.id, amount);
        if (self) {
            // The message shows the amount the store reports as applied, not the amount that was
            // asked for.
            showSuccess(MoneyText::screen(applied) + QStringLiteral(" Customer Advance applied."));
            reloadNow();
            // showLoad keeps a selection whose bill is still listed, so it is cleared after the
            // reload and the page drawn once more without it.
            m_selected.reset();
            render();
        }
    } catch (const std::exception &error) {
        if (self)
            showError(ScreenFailure::text(QStringLiteral("Could not apply Customer Advance: "), error));
    }
    if (self)
        setSaving(false);
}

// Says nothing while the page is hidden, for instance when a load fails before the page has been
// shown; the text is not kept for later.
void CustomerPaymentPage::showError(const QString &text)
{
    if (isVisible())
        SnackBar::showError(this, text);
}

void CustomerPaymentPage::showSuccess(const QString &text)
{
    if (isVisible())
        SnackBar::showSuccess(this, text);
}

} // namespace erp

#include "moc_customer_payment_page.cpp"
