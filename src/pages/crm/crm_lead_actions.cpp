/*
 * Carries out what the user chooses for one lead, from the details sheet through to the database
 * write and the reload of the list. showLeadDetails() is the hub: the sheet only reports a choice,
 * which is dispatched after it closes to the conversions, the activities or a method here.
 * Cancelling goes through cancelLeadConversion(), which cancels the linked document first and
 * marks the conversion row only when that succeeded. Dialogs run their own event loops, so m_guard
 * is tested after them before the page is used again.
 */
#include "pages/crm/crm_lead_actions.h"

#include "database/crm/crm_conversion_history_store.h"
#include "database/crm/crm_followup_store.h"
#include "database/crm/crm_lead_store.h"
#include "database/sales/sales_bill_cancellation_store.h"
#include "database/sales/sales_store.h"
#include "database/service/service_invoice_store.h"
#include "database/service/service_job_card_store.h"
#include "database/service/service_job_card_workflow_store.h"
#include "models/crm/crm_lead_action_rules.h"
#include "models/service/service_whatsapp_link.h"
#include "pages/crm/crm_lead_activities.h"
#include "pages/crm/crm_lead_conversions.h"
#include "pages/crm/crm_lead_details_sheet.h"
#include "pages/crm/crm_lead_page.h"
#include "pages/crm/crm_lead_status_dialog.h"
#include "pages/crm/crm_lost_reason_dialog.h"
#include "platform/desktop_url_launcher.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/cancellation_guard.h"
#include "widgets/cancelled_payment_settlement_dialog.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QDebug>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// The list and the empty text share this fixed size, so the history dialog looks the same with or
// without rows.
constexpr int kHistoryWidth = 650;
constexpr int kHistoryHeight = 420;

QString textOf(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

// A read the sheet can do without: its list stays empty.
Rows readOrEmpty(const std::function<Rows()> &read)
{
    // Each list is read in its own call, so one failing read is logged and leaves just that list
    // empty while the sheet still opens.
    try {
        return read();
    } catch (const std::exception &error) {
        qWarning() << "CRM lead sheet read failed:" << error.what();
        return {};
    }
}

} // namespace

CrmLeadActions::CrmLeadActions(CrmLeadPage &page, SessionContext &session, Database &database,
                               CrmLeadConversions &conversions)
    : m_page(page), m_guard(&page), m_session(session), m_database(database), m_conversions(conversions),
      m_clickToChatHost(ServiceWhatsAppLink::kDefaultHost)
{}

CrmLeadActions::~CrmLeadActions() = default;

// A launcher set in m_launcher takes precedence. Otherwise the desktop one is made on first use
// and kept, so the returned reference stays usable after the call.
UrlLauncher &CrmLeadActions::launcher()
{
    if (m_launcher)
        return *m_launcher;
    if (!m_systemLauncher)
        m_systemLauncher = std::make_unique<DesktopUrlLauncher>();
    return *m_systemLauncher;
}

std::unique_ptr<CrmLeadDetailsSheet> CrmLeadActions::buildLeadDetails(const QVariantMap &lead)
{
    CrmLeadDetailsSheet::Lists lists;
    // A lead without an id has nothing to look up, so the sheet opens with three empty lists.
    if (const std::optional<qint64> id = CrmLeadActionRules::idOf(lead)) {
        lists.statusHistory = readOrEmpty([&] { return CrmLeadStore(m_database).getCrmLeadStatusHistory(*id); });
        lists.followups = readOrEmpty([&] { return CrmFollowupStore(m_database).getCrmLeadFollowups(*id); });
        lists.conversions =
            readOrEmpty([&] { return CrmConversionHistoryStore(m_database).getCrmLeadConversionHistory(*id); });
    }
    auto sheet = std::make_unique<CrmLeadDetailsSheet>(lead, lists, m_page.window());
    // The callback holds its own copy of the lead and does not depend on the caller's map.
    // WhatsApp is thus not one of the actions dispatched after the sheet closes.
    sheet->setWhatsApp([this, lead] { openLeadWhatsApp(lead); });
    return sheet;
}

// Runs the sheet and then the chosen action. Closing the sheet without a choice does nothing.
void CrmLeadActions::showLeadDetails(const QVariantMap &lead)
{
    const std::unique_ptr<CrmLeadDetailsSheet> built = buildLeadDetails(lead);
    if (!m_guard)
        return;
    CrmLeadDetailsSheet &sheet = *built;
    sheet.exec();
    const std::optional<CrmLeadDetailsSheet::Action> action = sheet.chosen();
    if (!action || !m_guard)
        return;
    using Action = CrmLeadDetailsSheet::Action;
    // built keeps the sheet object alive until this method returns, so its sale and job card rows
    // can still be read after exec() has ended.
    const QString saleReference = textOf(sheet.saleRow(), "reference_number");
    const QString jobReference = textOf(sheet.jobCardRow(), "reference_number");
    switch (*action) {
    case Action::QuotationPreview:
        m_conversions.openCrmQuotation(lead);
        break;
    case Action::CreateQuotation:
        m_conversions.convertToQuotation(lead);
        break;
    case Action::InvoicePreview:
        m_conversions.openSalesBillReference(saleReference);
        break;
    // Both cancel cases share cancelLeadConversion(), which tells a sale from a job card by the
    // row's conversion_type and not by the case taken here.
    case Action::CancelSale:
        cancelLeadConversion(sheet.saleRow());
        break;
    case Action::ViewLinkedInvoice:
        m_conversions.openInvoiceForJob(jobReference);
        break;
    case Action::ViewJobCard:
        m_conversions.openJobCardWorkspace(jobReference);
        break;
    case Action::CancelService:
        cancelLeadConversion(sheet.jobCardRow());
        break;
    case Action::CreateSalesBill:
        m_conversions.convertToSalesBill(lead);
        break;
    case Action::CreateJobCard:
        m_conversions.convertToServiceJobCard(lead);
        break;
    case Action::ConversionHistory:
        showConversionHistory(lead);
        break;
    case Action::ChangeStatus:
        showLeadStatusChangeDialog(lead);
        break;
    case Action::AddFollowup:
        m_page.activities().addFollowup(lead);
        break;
    case Action::CompleteFollowup:
        m_page.activities().completeFollowup(lead);
        break;
    }
}

void CrmLeadActions::showLeadStatusChangeDialog(const QVariantMap &lead)
{
    const std::optional<QString> status = CrmLeadStatusDialog::ask(lead, m_page.window());
    // A dismissed dialog and the status the lead already has both end here, without a write or a
    // message.
    if (!status || !m_guard || *status == CrmLeadActionRules::currentStatus(lead))
        return;
    updateLeadStatus(lead, *status);
}

// Checks in a fixed order: id, lock, same status, reason, write. A lead without an id is ignored.
void CrmLeadActions::updateLeadStatus(const QVariantMap &lead, const QString &status)
{
    const std::optional<qint64> id = CrmLeadActionRules::idOf(lead);
    if (!id)
        return;
    const QString locked = QStringLiteral("Status is locked while this lead has an active Sales Bill or Service "
                                          "Job Card.");
    try {
        // Tested before the reason dialog, so the user is not asked for a reason that could not be
        // saved.
        if (CrmLeadStore::activeLeadLock(m_database, *id)) {
            m_page.showMessage(locked, true);
            return;
        }
        if (CrmLeadActionRules::currentStatus(lead) == status)
            return;
        QString reason;
        // Only "Lost" needs a reason, and a dismissed or empty answer leaves the status as it was.
        // For the other statuses the store and the history text receive an empty reason.
        if (status == QLatin1String("Lost")) {
            const std::optional<QString> chosen = CrmLostReasonDialog::ask(lead, m_page.window());
            if (!chosen || chosen->isEmpty() || !m_guard)
                return;
            reason = *chosen;
        }
        // The lock is tested again inside the write: the reason dialog waited.
        const bool changed =
            CrmLeadStore(m_database, [this] {
                return m_session.now();
            }).changeCrmLeadStatus(*id, status, reason, CrmLeadActionRules::statusHistory(lead, status, reason));
        // A false result is shown as the lock message, since the lead may have become locked after
        // the first test.
        if (!changed) {
            m_page.showMessage(locked, true);
            return;
        }
    } catch (const std::exception &error) {
        if (m_guard)
            m_page.showMessage(ScreenFailure::text(QStringLiteral("Could not change lead status: "), error), true);
        return;
    }
    if (!m_guard)
        return;
    // The lead passed in still holds the old status; the reload brings the new one into the list.
    m_page.loadLeads();
    m_page.showMessage(QStringLiteral("Lead status changed to ") + status + QLatin1Char('.'));
}

// Reads the history afresh instead of reusing the lists loaded for the sheet. If the read fails,
// it is logged and no dialog opens, so "No conversion history recorded." stands only for a
// successful read without rows.
void CrmLeadActions::showConversionHistory(const QVariantMap &lead)
{
    const std::optional<qint64> id = CrmLeadActionRules::idOf(lead);
    if (!id)
        return;
    Rows rows;
    try {
        rows = CrmConversionHistoryStore(m_database).getCrmLeadConversionHistory(*id);
    } catch (const std::exception &error) {
        qWarning() << "CRM conversion history read failed:" << error.what();
        return;
    }
    if (!m_guard)
        return;
    QDialog dialog(m_page.window());
    dialog.setObjectName(QStringLiteral("crm-conversion-history"));
    dialog.setWindowTitle(QStringLiteral("Conversion History • ") + textOf(lead, "lead_number"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *title = new QLabel(dialog.windowTitle(), &dialog);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    if (rows.isEmpty()) {
        auto *empty = new QLabel(QStringLiteral("No conversion history recorded."), &dialog);
        empty->setObjectName(QStringLiteral("no-conversions"));
        empty->setAlignment(Qt::AlignCenter);
        empty->setFixedSize(kHistoryWidth, kHistoryHeight);
        layout->addWidget(empty);
    } else {
        auto *list = new QListWidget(&dialog);
        list->setObjectName(QStringLiteral("conversion-rows"));
        list->setFixedSize(kHistoryWidth, kHistoryHeight);
        list->setWordWrap(true);
        for (const Row &row : rows) {
            const QString type = textOf(row, "conversion_type");
            // Trimmed and upper-cased before the test, so " cancelled " counts as cancelled too.
            const bool cancelled = textOf(row, "conversion_status").trimmed().toUpper() == QLatin1String("CANCELLED");
            // Blank parts are left out with their separators. A cancelled sale with reference 12
            // starts with "CANCELLED • Sales Bill • 12"; the next line has the time and, if known,
            // the user, and the notes follow on a line of their own. A blank type shows as "-".
            QString text = (cancelled ? QStringLiteral("CANCELLED • ") : QString()) +
                           (type.isEmpty() ? QStringLiteral("-") : type);
            const QString reference = textOf(row, "reference_number");
            if (!reference.isEmpty())
                text += QStringLiteral(" • ") + reference;
            text += QLatin1Char('\n') + CrmLeadActionRules::displayDateTime(row.value(QStringLiteral("converted_at")));
            const QString by = textOf(row, "converted_by");
            if (!by.isEmpty())
                text += QStringLiteral(" • ") + by;
            const QString notes = textOf(row, "notes");
            if (!notes.isEmpty())
                text += QLatin1Char('\n') + notes;
            // Everything that is neither a quotation nor a sales bill gets the build icon, a blank
            // type included.
            const QString icon = type == QLatin1String("Quotation")    ? QStringLiteral("request_quote")
                                 : type == QLatin1String("Sales Bill") ? QStringLiteral("receipt")
                                                                       : QStringLiteral("build");
            list->addItem(
                new QListWidgetItem(MaterialIcons::icon(icon, ThemePalette::color(ThemeColor::Primary)), text));
        }
        layout->addWidget(list);
    }
    auto *close = new QPushButton(QStringLiteral("Close"), &dialog);
    close->setObjectName(QStringLiteral("close-history"));
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    dialog.exec();
}

// Opens a chat with the follow-up message filled in. A lead that yields no usable phone number is
// passed over without a message.
void CrmLeadActions::openLeadWhatsApp(const QVariantMap &lead)
{
    const QString phone = CrmLeadActionRules::phoneForWhatsApp(lead);
    if (phone.isEmpty())
        return;
    // Stays false when building or opening the link throws, so an exception and a refused launch
    // lead to the same message below.
    bool opened = false;
    try {
        // Only digits reach the path and the host must be a bare name.
        opened = launcher().openUrl(ServiceWhatsAppLink::link(
            m_clickToChatHost, phone, CrmLeadActionRules::followUpMessage(lead, m_session.company().businessName())));
    } catch (const std::exception &error) {
        qWarning() << "CRM WhatsApp link refused:" << error.what();
    }
    if (!opened && m_guard)
        m_page.showMessage(QStringLiteral("Could not open WhatsApp."), true);
}

// Cancels the document behind a conversion row, then marks the row. The row's own id is used only
// for that mark; the document is found by its reference number, so a row lacking either is
// ignored.
void CrmLeadActions::cancelLeadConversion(const QVariantMap &row)
{
    const std::optional<qint64> rowId = CrmLeadActionRules::idOf(row);
    const QString reference = textOf(row, "reference_number").trimmed();
    if (!rowId || reference.isEmpty())
        return;
    // Any type other than exactly "Sales Bill" is handled as a service job card.
    const bool sale = textOf(row, "conversion_type") == QLatin1String("Sales Bill");
    const QString label = (sale ? QStringLiteral("Sales Bill ") : QStringLiteral("Service Job Card ")) + reference;
    // Confirmation and authorisation come before the first read of the document, so a refusal
    // leaves everything untouched.
    if (!CancellationGuard::confirmAndAuthorize(
            m_session, &m_page, label, sale ? QStringLiteral("Cancel Sale") : QStringLiteral("Cancel Service")) ||
        !m_guard)
        return;
    try {
        // False means the user backed out or the helper has already shown its own message, so
        // nothing more is said. The conversion row is then left as it is.
        if (!(sale ? cancelSale(label, reference) : cancelJobCard(label, reference)))
            return;
        CrmConversionHistoryStore(m_database)
            .updateCrmLeadConversionStatus(
                *rowId, CrmLeadActionRules::cancelledConversionNotes(row.value(QStringLiteral("notes"))));
    } catch (const std::exception &error) {
        if (m_guard)
            m_page.showMessage(
                ScreenFailure::text(QStringLiteral("Could not cancel ") + label + QStringLiteral(": "), error), true);
        return;
    }
    if (!m_guard)
        return;
    // The history row remains, now marked as cancelled, and the reload lets the list reflect the
    // cancelled document.
    m_page.loadLeads();
    m_page.showMessage(label + QStringLiteral(" cancelled. CRM history was retained."));
}

// Returns true only if this call cancelled the bill. An unknown or already cancelled bill is
// reported here; exceptions travel on to cancelLeadConversion(), which shows them.
bool CrmLeadActions::cancelSale(const QString &label, const QString &reference)
{
    const std::optional<Row> bill = SalesStore(m_database).getBillByNumber(reference);
    if (!bill) {
        m_page.showMessage(label + QStringLiteral(" was not found."), true);
        return false;
    }
    const std::optional<qint64> billId = CrmLeadActionRules::idOf(*bill);
    if (!billId)
        throw GeneralError(QStringLiteral("Invalid linked document ID."));
    // This store both reads the payment total and does the cancellation. It is given the session's
    // ledger sync for the write.
    SalesBillCancellationStore store(m_database, &m_session.customerLedgerSync());
    const auto answer =
        showCancelledPaymentSettlementDialog(&m_page, true, reference, store.getBillCancellationPaymentTotal(*billId));
    // No answer means the settlement dialog was dismissed. The bill has only been read so far, so
    // stopping here changes nothing.
    if (!answer || !m_guard)
        return false;
    // Zero means no bill was cancelled by this call.
    if (store.cancelSalesBill(*billId, answer->toSettlement()) == 0) {
        m_page.showMessage(label + QStringLiteral(" is already cancelled."), true);
        return false;
    }
    return true;
}

// Cancels the linked invoice, if there is one, and then the job card. An exception from the
// invoice step ends the method before the card is touched.
bool CrmLeadActions::cancelJobCard(const QString &label, const QString &reference)
{
    const std::optional<Row> card = ServiceJobCardStore(m_database).getServiceJobCardByNumber(reference);
    if (!card) {
        m_page.showMessage(label + QStringLiteral(" was not found."), true);
        return false;
    }
    const std::optional<qint64> cardId = CrmLeadActionRules::idOf(*card);
    if (!cardId)
        throw GeneralError(QStringLiteral("Invalid linked document ID."));
    const QString invoiceNumber = textOf(*card, "invoice_number").trimmed();
    // A blank invoice number skips the lookup. When no bill is found, the settlement question is
    // skipped as well and the card is cancelled alone.
    const std::optional<Row> invoice =
        invoiceNumber.isEmpty() ? std::nullopt : SalesStore(m_database).getBillByNumber(invoiceNumber);
    if (invoice && CrmLeadActionRules::idOf(*invoice)) {
        const qint64 billId = *CrmLeadActionRules::idOf(*invoice);
        const double amount = SalesBillCancellationStore(m_database).getBillCancellationPaymentTotal(billId);
        // The settlement concerns the invoice, so the dialog names the invoice number and not the
        // job card's reference. Dismissing it leaves both documents as they were.
        const auto answer = showCancelledPaymentSettlementDialog(&m_page, true, invoiceNumber, amount);
        if (!answer || !m_guard)
            return false;
        ServiceInvoiceStore(m_database, &m_session.customerLedgerSync())
            .cancelServiceInvoice(billId, answer->toSettlement());
    }
    // Reached only with the invoice dealt with or absent. Zero means the card was not changed by
    // this call, and the false result keeps the conversion row unmarked.
    if (ServiceJobCardWorkflowStore(m_database).cancelServiceJobCard(*cardId) == 0) {
        m_page.showMessage(label + QStringLiteral(" is already cancelled."), true);
        return false;
    }
    return true;
}

} // namespace erp
