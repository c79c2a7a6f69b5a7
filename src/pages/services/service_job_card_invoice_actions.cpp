/*
 * Runs the quotation, invoice and messaging actions of a job card, using the card's row as input
 * and the database as the source for bills, quotations and customers. An action takes a number
 * from the card, looks up the record, reads what belongs to it and hands the result to a screen
 * callback or the URL launcher. Dialogs and reads come before a test that the workspace is still
 * shown, so no page is pushed over a workspace that has gone. Screen and workspace callbacks may
 * be left empty and are tested before use. Cancelling an invoice is the one path here that asks a
 * store to change data.
 */
#include "pages/services/service_job_card_invoice_actions.h"

#include "database/customers/customer_store.h"
#include "database/sales/sales_bill_cancellation_store.h"
#include "database/sales/sales_store.h"
#include "database/service/service_invoice_store.h"
#include "database/service/service_job_card_link_store.h"
#include "models/customers/whatsapp_number.h"
#include "models/service/service_whatsapp_link.h"
#include "models/service/service_whatsapp_messages.h"
#include "platform/url_launcher.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/cancellation_guard.h"
#include "widgets/cancelled_payment_settlement_dialog.h"
#include "widgets/screen_failure.h"

#include <exception>

namespace erp {

namespace {

const QString kNoInvoice = QStringLiteral("No invoice is linked to this Job Card.");

QString invoiceNumberOf(const QVariantMap &jobCard)
{
    return RowValue::trimmedText(jobCard, QStringLiteral("invoice_number"));
}

} // namespace

ServiceJobCardInvoiceActions::ServiceJobCardInvoiceActions(SessionContext &session, Database &database, QWidget *screen,
                                                           UrlLauncher &launcher, Screens screens, Workspace workspace)
    : m_session(session), m_database(database), m_screen(screen), m_launcher(launcher), m_screens(std::move(screens)),
      m_workspace(std::move(workspace))
{
    // Both default prompts capture this object and read the screen pointer when they run, not now.
    // A copy of the object would carry prompts still bound to the original, so keep it in one
    // place while they are in use.
    m_prompts.authorize = [this](const QString &recordLabel, const QString &title) {
        return CancellationGuard::confirmAndAuthorize(m_session, m_screen.data(), recordLabel, title);
    };
    m_prompts.settle = [this](const QString &invoiceNumber, double amount) {
        return showCancelledPaymentSettlementDialog(m_screen.data(), true, invoiceNumber, amount);
    };
}

bool ServiceJobCardInvoiceActions::shown() const
{
    // The workspace's own answer wins over the widget's. Without it, a destroyed screen counts as
    // not shown, because the QPointer has turned null.
    if (m_workspace.isShown)
        return m_workspace.isShown();
    return m_screen && m_screen->isVisible();
}

void ServiceJobCardInvoiceActions::message(const QString &text, bool error) const
{
    // A message for a workspace that is no longer shown is dropped, so callers can report without
    // testing first.
    if (shown() && m_workspace.showMessage)
        m_workspace.showMessage(text, error);
}

void ServiceJobCardInvoiceActions::reload() const
{
    // Unlike reloadWhenShown(), this does not test visibility.
    if (m_workspace.reload)
        m_workspace.reload();
}

ServiceJobCardInvoiceActions::OnClosed ServiceJobCardInvoiceActions::reloadWhenShown() const
{
    // The callback holds copies of what it needs instead of this object, because a page may run it
    // after the actions object is gone. That is why the test of shown() is repeated here; change
    // the two together.
    return [reloadWorkspace = m_workspace.reload, isShown = m_workspace.isShown, screen = m_screen] {
        const bool stillShown = isShown ? isShown() : (screen && screen->isVisible());
        if (stillShown && reloadWorkspace)
            reloadWorkspace();
    };
}

QString ServiceJobCardInvoiceActions::whatsAppHost() const
{
    // The setting is trimmed first, so one made only of spaces also falls back to the default
    // host.
    const QString host = m_whatsAppHost ? m_whatsAppHost().trimmed() : QString();
    return host.isEmpty() ? ServiceWhatsAppLink::kDefaultHost : host;
}

// An empty row stands both for an unknown number and, with activeOnly, for a cancelled bill.
// Callers must test isEmpty() before reading fields and cannot tell the two cases apart.
Row ServiceJobCardInvoiceActions::billByNumber(const QString &number, bool activeOnly) const
{
    // Bill numbers are unique; the status test only hides a cancelled one.
    const std::optional<Row> bill = SalesStore(m_database).getBillByNumber(number);
    if (!bill)
        return {};
    const QString status = RowValue::text(*bill, QStringLiteral("bill_status"), QStringLiteral("ACTIVE"));
    // Upper-casing makes the comparison ignore case, so "Cancelled" is hidden as well.
    if (activeOnly && status.toUpper() == QLatin1String("CANCELLED"))
        return {};
    return *bill;
}

std::optional<Row> ServiceJobCardInvoiceActions::findLinkedQuotation(const QVariantMap &jobCard)
{
    return ServiceJobCardLinkStore(m_database)
        .getLinkedServiceQuotation(RowValue::trimmedText(jobCard, QStringLiteral("job_card_number")));
}

void ServiceJobCardInvoiceActions::openQuotation(const QVariantMap &jobCard, const std::optional<Row> &linked)
{
    try {
        const QString number = RowValue::trimmedText(jobCard, QStringLiteral("job_card_number"));
        // A quotation handed in is used as it is, without another lookup; only its items are read
        // fresh.
        const std::optional<Row> quotation = linked ? linked : findLinkedQuotation(jobCard);
        // No quotation and an id of zero or less both give the new-quotation path below.
        const qint64 quotationId = quotation ? RowValue::integer(*quotation, QStringLiteral("id")) : 0;
        if (quotationId > 0) {
            const Rows items = SalesStore(m_database).getQuotationItems(quotationId);
            if (!shown())
                return;
            if (m_screens.openQuotationPreview)
                m_screens.openQuotationPreview(*quotation, items, reloadWhenShown());
            return;
        }
        // Stays empty when the card has no customer id; the new quotation is still opened.
        std::optional<Customer> customer;
        if (RowValue::isPresent(jobCard, QStringLiteral("customer_id")))
            customer = CustomerStore(m_database).getCustomer(RowValue::integer(jobCard, QStringLiteral("customer_id")));
        if (!shown())
            return;
        if (m_screens.openNewQuotation)
            m_screens.openNewQuotation(customer, number, reloadWhenShown());
    } catch (const std::exception &error) {
        message(ScreenFailure::text(QStringLiteral("Could not open quotation: "), error), true);
    }
}

void ServiceJobCardInvoiceActions::editInvoice(const QVariantMap &jobCard)
{
    const QString number = invoiceNumberOf(jobCard);
    if (number.isEmpty()) {
        message(kNoInvoice, true);
        return;
    }
    try {
        // Only an active bill may be edited, so a cancelled one ends in the "not found" message
        // below.
        const Row bill = billByNumber(number, true);
        if (bill.isEmpty()) {
            message(QStringLiteral("Active invoice record not found."), true);
            return;
        }
        if (!RowValue::isPresent(bill, QStringLiteral("id"))) {
            message(QStringLiteral("Invoice record is invalid."), true);
            return;
        }
        const Rows items = SalesStore(m_database).getBillItems(RowValue::integer(bill, QStringLiteral("id")));
        if (!shown())
            return;
        if (m_screens.openBillDetailsEditor)
            m_screens.openBillDetailsEditor(bill, items, reloadWhenShown());
    } catch (const std::exception &error) {
        message(ScreenFailure::text(QStringLiteral("Could not open invoice editor: "), error), true);
    }
}

void ServiceJobCardInvoiceActions::cancelInvoice(const QVariantMap &jobCard)
{
    const QString number = invoiceNumberOf(jobCard);
    if (number.isEmpty()) {
        message(kNoInvoice, true);
        return;
    }
    try {
        // Authorization comes before any bill is read. shown() is tested after it because the
        // screen can go while the prompt is open. Prompts are called without a test for empty, so
        // setPrompts() must supply both; an empty one throws and lands in the catch below.
        if (!m_prompts.authorize(QStringLiteral("Service Invoice ") + number,
                                 QStringLiteral("Cancel Service Invoice")) ||
            !shown())
            return;
        // A bill already marked cancelled is still found here and goes on to the store.
        const Row bill = billByNumber(number, false);
        if (bill.isEmpty()) {
            message(QStringLiteral("Invoice record not found."), true);
            return;
        }
        const qint64 billId = RowValue::integer(bill, QStringLiteral("id"));
        const double amount = SalesBillCancellationStore(m_database).getBillCancellationPaymentTotal(billId);
        // Amounts up to one hundredth count as nothing to settle: 0.01 skips the question and
        // keeps the automatic choice, while 0.02 asks.
        const bool moneyToSettle = amount > 0.01;
        CancelledPaymentSettlementResult choice = CancelledPaymentSettlementResult::automatic();
        if (moneyToSettle) {
            const std::optional<CancelledPaymentSettlementResult> answer = m_prompts.settle(number, amount);
            // Dismissing the settlement question abandons the cancellation with nothing written
            // and no message.
            if (!answer)
                return;
            choice = *answer;
        }
        // Last exit before the write, needed because the settlement dialog may have been open for
        // a while.
        if (!shown())
            return;
        // If this throws, the reload and the success messages are skipped and the catch reports
        // the failure.
        ServiceInvoiceStore(m_database, &m_session.customerLedgerSync())
            .cancelServiceInvoice(billId, choice.toSettlement());
        reload();
        if (!moneyToSettle)
            message(QStringLiteral("Service invoice cancelled."), false);
        else if (choice.settlement == CancelledPaymentSettlementResult::Settlement::refund)
            message(QStringLiteral("Service invoice cancelled. Customer Refund recorded."), false);
        else
            message(QStringLiteral("Service invoice cancelled. Payment kept as Customer Advance."), false);
    } catch (const std::exception &error) {
        message(ScreenFailure::text(QStringLiteral("Could not cancel invoice: "), error), true);
    }
}

void ServiceJobCardInvoiceActions::openLinkedInvoice(const QString &invoiceNumber)
{
    const QString number = invoiceNumber.trimmed();
    if (number.isEmpty())
        return;
    try {
        const Row bill = billByNumber(number, false);
        if (bill.isEmpty()) {
            message(QStringLiteral("Invoice %1 was not found.").arg(number), true);
            return;
        }
        const qint64 billId = RowValue::integer(bill, QStringLiteral("id"));
        // Rejects an unusable id before the items are read with it.
        if (billId <= 0) {
            message(QStringLiteral("Invalid invoice record: ") + number, true);
            return;
        }
        const Rows items = SalesStore(m_database).getBillItems(billId);
        if (!shown())
            return;
        QString branch = RowValue::text(bill, QStringLiteral("branch"));
        // A bill without a branch is previewed under the session's default branch.
        if (!RowValue::isPresent(bill, QStringLiteral("branch")))
            branch = m_session.defaultBranch();
        if (m_screens.openBillPreview)
            m_screens.openBillPreview(bill, items, branch);
    } catch (const std::exception &error) {
        message(ScreenFailure::text(QStringLiteral("Could not open invoice %1: ").arg(number), error), true);
    }
}

// Tells the user itself when there are no digits, so callers just return on an empty result.
std::optional<QString> ServiceJobCardInvoiceActions::phoneDigits(const QVariantMap &jobCard) const
{
    const QString digits = WhatsAppNumber::digits(RowValue::trimmedText(jobCard, QStringLiteral("mobile_number")));
    if (digits.isEmpty()) {
        message(QStringLiteral("Customer mobile number is not available."), true);
        return std::nullopt;
    }
    return digits;
}

void ServiceJobCardInvoiceActions::openWhatsApp(const QString &digits, const QString &text) const
{
    if (!m_launcher.openUrl(ServiceWhatsAppLink::link(whatsAppHost(), digits, text)))
        message(QStringLiteral("Could not open WhatsApp."), true);
}

void ServiceJobCardInvoiceActions::sendInvoiceWhatsApp(const QVariantMap &jobCard)
{
    const QString number = invoiceNumberOf(jobCard);
    if (number.isEmpty()) {
        message(QStringLiteral("Invoice number is not available."), true);
        return;
    }
    // Checked before the bill lookup, so a card without a usable number costs no database read.
    const std::optional<QString> digits = phoneDigits(jobCard);
    if (!digits)
        return;
    try {
        // Cancelled bills are accepted too; only an unknown number stops the message.
        const Row bill = billByNumber(number, false);
        if (bill.isEmpty()) {
            message(QStringLiteral("Invoice %1 was not found.").arg(number), true);
            return;
        }
        openWhatsApp(*digits,
                     ServiceWhatsAppMessages::invoiceMessage(m_session.company().businessName(), jobCard, bill));
    } catch (const std::exception &error) {
        message(ScreenFailure::text(QStringLiteral("Could not send invoice WhatsApp: "), error), true);
    }
}

// Needs no invoice and reads no bill: the text is built from the card as passed in and the
// business name.
void ServiceJobCardInvoiceActions::sendCompletedJobCardWhatsApp(const QVariantMap &jobCard)
{
    const std::optional<QString> digits = phoneDigits(jobCard);
    if (!digits)
        return;
    try {
        openWhatsApp(*digits,
                     ServiceWhatsAppMessages::completedJobCardMessage(m_session.company().businessName(), jobCard));
    } catch (const std::exception &error) {
        message(ScreenFailure::text(QStringLiteral("Could not open WhatsApp: "), error), true);
    }
}

} // namespace erp
