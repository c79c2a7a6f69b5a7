/*
 * Turns the ledger page's current state into a PDF or a text and passes it to a platform service.
 * Each action first calls refuseWhileLoading, which also covers a page that is gone, then gathers
 * the figures and fetches its service through an accessor that creates the system one on first
 * need. Exceptions from building or handing over end in the action as a message, shown only if the
 * page is still there and visible.
 */
#include "pages/customer/customer_ledger_outputs.h"

#include "models/customers/customer_whatsapp_messages.h"
#include "models/customers/customer_whatsapp_number.h"
#include "models/service/service_whatsapp_link.h"
#include "pages/customer/customer_ledger_page.h"
#include "platform/desktop_url_launcher.h"
#include "services/session/session_context.h"
#include "widgets/pdf_file_save.h"
#include "widgets/save_as_share_service.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/system_file_dialogs.h"
#include "widgets/system_print_dialog_service.h"

#include <exception>

namespace erp {

CustomerLedgerOutputs::CustomerLedgerOutputs(CustomerLedgerPage &page, SessionContext &session)
    : m_page(&page), m_session(session), m_host(ServiceWhatsAppLink::kDefaultHost)
{}

// Defined here because the header only forward-declares the service types, and the unique_ptr
// members need them complete to delete them.
CustomerLedgerOutputs::~CustomerLedgerOutputs() = default;

// Copies everything the PDF needs in one go and dereferences m_page unchecked, so the page must
// still exist. The actions ensure that by calling refuseWhileLoading first.
CustomerLedgerPdf::Statement CustomerLedgerOutputs::statement() const
{
    CustomerLedgerPdf::Statement s;
    s.businessName = m_session.company().businessName();
    s.customer = m_page->customer();
    s.branch = m_page->selectedBranch();
    s.year = m_page->selectedYear();
    s.dueFilter = m_page->dueFilter();
    s.searchQuery = m_page->searchQuery();
    s.ledgerRows = m_page->ledgerRows();
    s.visibleRows = m_page->visibleLedgerRows();
    // The year's opening figure, not the customer's master opening balance, which differs once a
    // balance has been brought forward.
    s.openingBalance = m_page->yearOpening();
    s.totalSales = m_page->totalSales();
    s.totalReturned = m_page->totalReturned();
    s.totalReceived = m_page->totalReceived();
    s.closingBalance = m_page->closingBalance();
    s.totalDue = m_page->totalDue();
    s.dueBillCount = m_page->dueBillCount();
    return s;
}

// Carries the totals without any ledger rows and, like statement(), needs a live page.
QString CustomerLedgerOutputs::whatsAppText() const
{
    CustomerWhatsAppMessages::Statement s;
    s.businessName = m_session.company().businessName();
    s.companyPhone = m_session.company().phone();
    s.customerName = m_page->customer().name;
    s.mobile = m_page->customer().mobile;
    s.year = m_page->selectedYear();
    s.branch = m_page->selectedBranch();
    s.dueFilter = m_page->dueFilter();
    s.openingBalance = m_page->yearOpening();
    s.totalSales = m_page->totalSales();
    s.totalReceived = m_page->totalReceived();
    s.totalDue = m_page->totalDue();
    s.dueBillCount = m_page->dueBillCount();
    s.closingBalance = m_page->closingBalance();
    return CustomerWhatsAppMessages::ledgerStatement(s);
}

// Asked again after a service call has returned, since the user may have left the page in the
// meantime. m_page is a QPointer and reads null once the page is destroyed.
bool CustomerLedgerOutputs::shown() const
{
    return m_page && m_page->isVisible();
}

bool CustomerLedgerOutputs::refuseWhileLoading()
{
    // With no page there is nowhere to show a message, so the action is refused silently. After a
    // false answer callers may use m_page without a check.
    if (!m_page)
        return true;
    if (!m_page->isLoading())
        return false;
    SnackBar::showError(m_page, QStringLiteral("Please wait until ledger loads."));
    return true;
}

// A service passed to the setter stays owned by the caller and must outlive its use here.
// Otherwise the system service is created once, kept in m_systemPrinter and reused; files(),
// share() and launcher() follow the same pattern.
PrintDialogService &CustomerLedgerOutputs::printer()
{
    if (!m_printer) {
        m_systemPrinter = std::make_unique<SystemPrintDialogService>(m_page);
        m_printer = m_systemPrinter.get();
    }
    return *m_printer;
}

FileDialogs &CustomerLedgerOutputs::files()
{
    if (!m_files) {
        m_systemFiles = std::make_unique<SystemFileDialogs>(m_page);
        m_files = m_systemFiles.get();
    }
    return *m_files;
}

ShareService &CustomerLedgerOutputs::share()
{
    if (!m_share) {
        m_systemShare = std::make_unique<SaveAsShareService>(m_page);
        m_share = m_systemShare.get();
    }
    return *m_share;
}

UrlLauncher &CustomerLedgerOutputs::launcher()
{
    if (!m_launcher) {
        m_systemLauncher = std::make_unique<DesktopUrlLauncher>();
        m_launcher = m_systemLauncher.get();
    }
    return *m_launcher;
}

void CustomerLedgerOutputs::printLedger()
{
    if (refuseWhileLoading())
        return;
    try {
        const CustomerLedgerPdf::Statement s = statement();
        const QByteArray pdf = CustomerLedgerPdf::build(s);
        // The render callback holds its own copy of the statement, so it does not depend on this
        // function's locals and draws the same figures as the PDF bytes.
        printer().printDocument(QStringLiteral("Customer Ledger"), pdf,
                                [s](QPagedPaintDevice &device) { CustomerLedgerPdf::render(s, device); });
    } catch (const std::exception &error) {
        if (shown())
            SnackBar::showError(m_page, ScreenFailure::text(QStringLiteral("Could not print ledger: "), error));
    }
}

void CustomerLedgerOutputs::saveLedgerPdf()
{
    if (refuseWhileLoading())
        return;
    try {
        const CustomerLedgerPdf::Statement s = statement();
        const QByteArray pdf = CustomerLedgerPdf::build(s);
        // The first callback refers to the local pdf, so it is valid only while this call runs. A
        // false result brings no message from here.
        const bool saved = PdfFileSave::save(
            files(), CustomerLedgerPdf::fileName(s.customer.name), [&pdf] { return pdf; }, [this] { return shown(); });
        if (saved && shown())
            SnackBar::showSuccess(m_page, QStringLiteral("Ledger PDF saved successfully."));
    } catch (const std::exception &error) {
        if (shown())
            SnackBar::showError(m_page, ScreenFailure::text(QStringLiteral("Could not save ledger PDF: "), error));
    }
}

void CustomerLedgerOutputs::shareLedgerPdf()
{
    if (refuseWhileLoading())
        return;
    try {
        const CustomerLedgerPdf::Statement s = statement();
        ShareService::SharedFile file;
        file.name = CustomerLedgerPdf::fileName(s.customer.name);
        file.mimeType = QStringLiteral("application/pdf");
        file.data = CustomerLedgerPdf::build(s);
        // For business "Alpha" and customer "Beta" this reads "Alpha Customer Ledger - Beta"; it
        // is passed for both text arguments of shareFiles.
        const QString subject = s.businessName + QStringLiteral(" Customer Ledger - ") + s.customer.name;
        const ShareService::Result result = share().shareFiles({file}, subject, subject);
        // Only Unavailable is reported; any other result passes without a message.
        if (result == ShareService::Result::Unavailable && shown())
            SnackBar::showError(m_page, QStringLiteral("No supported sharing application is available."));
    } catch (const std::exception &error) {
        if (shown())
            SnackBar::showError(m_page, ScreenFailure::text(QStringLiteral("Could not share ledger PDF: "), error));
    }
}

void CustomerLedgerOutputs::sendLedgerWhatsAppText()
{
    if (refuseWhileLoading())
        return;
    // Checked before any text is built, so a customer without a usable number gets this message
    // and no link is opened.
    const QString number = CustomerWhatsAppNumber::of(m_page->customer());
    if (number.isEmpty()) {
        SnackBar::showError(m_page, QStringLiteral("Customer WhatsApp/mobile number is missing."));
        return;
    }
    try {
        const bool opened = launcher().openUrl(ServiceWhatsAppLink::link(m_host, number, whatsAppText()));
        if (!opened && shown())
            SnackBar::showError(m_page, QStringLiteral("Could not open WhatsApp."));
    } catch (const std::exception &error) {
        if (shown())
            SnackBar::showError(m_page, ScreenFailure::text(QStringLiteral("Could not open WhatsApp: "), error));
    }
}

} // namespace erp
