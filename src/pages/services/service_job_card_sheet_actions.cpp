/*
 * Carries out what the user asks for on a job card's details sheet. connectSheet() ties the
 * sheet's signals to this object: quotation, invoice and WhatsApp requests go to m_invoice, notes
 * and histories go to m_communication, and printing and PDF saving are done here. The constructor
 * builds both helpers and gives m_invoice the functions that open its pages on m_stack. Results
 * and errors of printing and saving go through message(), which picks the sheet or the workspace.
 * The system launcher and print dialog are made on first use, and only when no other one has been
 * set.
 */
#include "pages/services/service_job_card_sheet_actions.h"

#include "database/database_helper.h"
#include "models/service/service_whatsapp_link.h"
#include "pages/billing/bill_details_page.h"
#include "pages/billing/bill_preview_page.h"
#include "pages/quotation/quotation_page.h"
#include "pages/quotation/quotation_preview_page.h"
#include "pages/services/service_job_card_communication.h"
#include "pages/services/service_job_card_details_sheet.h"
#include "pages/services/service_job_card_invoice_actions.h"
#include "platform/desktop_url_launcher.h"
#include "services/printing/service_job_card_print_service.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/system_print_dialog_service.h"

#include <exception>

namespace erp {

namespace {

// The invoice actions keep one launcher for their life; this one looks up
// the launcher in force at each link.
class ForwardingLauncher : public UrlLauncher {
public:
    explicit ForwardingLauncher(std::function<UrlLauncher &()> target) : m_target(std::move(target)) {}
    // Asks for the target at each call, so a launcher replaced between two links is used for the
    // second.
    bool openUrl(const QUrl &url) override { return m_target().openUrl(url); }

private:
    std::function<UrlLauncher &()> m_target;
};

} // namespace

// As a child of the workspace, this object is deleted along with it. `callbacks` is moved from in
// the initialiser list, so the body must read m_callbacks instead. The forwarding launcher has to
// be made before m_invoice, which is given a reference to it.
ServiceJobCardSheetActions::ServiceJobCardSheetActions(SessionContext &session, Database &database, PageStack *stack,
                                                       QWidget *workspace, Workspace callbacks)
    : QObject(workspace), m_session(session), m_database(database), m_stack(stack), m_workspace(workspace),
      m_callbacks(std::move(callbacks)), m_clickToChatHost(ServiceWhatsAppLink::kDefaultHost)
{
    m_forwardingLauncher = std::make_unique<ForwardingLauncher>([this]() -> UrlLauncher & {
        // A launcher that has been set wins. Otherwise the desktop one is created at the first
        // link and kept for later ones.
        if (m_launcher)
            return *m_launcher;
        if (!m_systemLauncher)
            m_systemLauncher = std::make_unique<DesktopUrlLauncher>();
        return *m_systemLauncher;
    });

    // Shared by the screens below. The page already exists when it arrives here, so without a
    // stack it must be deleted, and onClosed is then not run. With a stack, onClosed runs when the
    // page closes and the page's result is ignored.
    const auto push = [this](QWidget *page, ServiceJobCardInvoiceActions::OnClosed onClosed) {
        if (!m_stack) {
            delete page;
            return;
        }
        m_stack->push(page, [onClosed = std::move(onClosed)](const std::optional<QVariant> &) {
            if (onClosed)
                onClosed();
        });
    };
    ServiceJobCardInvoiceActions::Screens screens;
    // The host, print dialog and launcher are read when the page opens, so a later change reaches
    // the next page. The last two are passed on only if set; otherwise the page keeps what it has.
    screens.openBillDetailsEditor = [this, push](const QVariantMap &bill, const QList<QVariantMap> &items,
                                                 ServiceJobCardInvoiceActions::OnClosed onClosed) {
        auto *page = new BillDetailsPage(m_session, m_database, bill, items, /*openEditorOnStart*/ true);
        page->setClickToChatHost(m_clickToChatHost);
        if (m_printDialog)
            page->setPrintDialog(m_printDialog);
        if (m_launcher)
            page->setUrlLauncher(m_launcher);
        push(page, std::move(onClosed));
    };
    screens.openQuotationPreview = [this, push](const QVariantMap &quotation, const QList<QVariantMap> &items,
                                                ServiceJobCardInvoiceActions::OnClosed onClosed) {
        push(QuotationPreviewPage::withSystemDialogs(m_session, m_database, m_stack, quotation, items, false),
             std::move(onClosed));
    };
    screens.openNewQuotation = [this, push](const std::optional<Customer> &customer, const QString &serviceReference,
                                            ServiceJobCardInvoiceActions::OnClosed onClosed) {
        // The id is itself optional, so no customer and a customer without an id both give the new
        // quotation no customer id.
        const std::optional<qint64> customerId = customer ? customer->id : std::nullopt;
        push(new QuotationPage(m_session, m_database, m_stack, std::nullopt, serviceReference, customerId),
             std::move(onClosed));
    };
    screens.openBillPreview = [this, push](const QVariantMap &bill, const QList<QVariantMap> &items,
                                           const QString &branch) {
        // An empty onClosed is passed, so nothing runs here when the preview closes; this is why
        // `push` tests it before calling.
        push(BillPreviewPage::withSystemDialogs(m_session, m_database, bill, items, branch), {});
    };
    m_invoice = std::make_unique<ServiceJobCardInvoiceActions>(
        m_session, m_database, workspace, *m_forwardingLauncher, std::move(screens),
        ServiceJobCardInvoiceActions::Workspace{m_callbacks.reload, m_callbacks.showMessage, {}});
    // Given as a function and not as a text, so that a host changed later is used from the next
    // message on.
    m_invoice->setWhatsAppHost([this] { return m_clickToChatHost; });
    m_communication = std::make_unique<ServiceJobCardCommunication>(m_session, m_database, workspace,
                                                                    m_callbacks.showMessage, m_callbacks.openJobCard);
}

// Defaulted here, where the types held by the unique_ptr members are complete, as deleting them
// requires.
ServiceJobCardSheetActions::~ServiceJobCardSheetActions() = default;

// False once the workspace is destroyed, and also while it or a parent of it is hidden, for
// instance behind another page.
bool ServiceJobCardSheetActions::workspaceShown() const
{
    return m_workspace && m_workspace->isVisible();
}

// With the workspace out of sight the message is dropped, even if a sheet was given. `sheet` may
// be null; a null or hidden sheet sends the text to the workspace callback. A failed print thus
// shows on the open sheet, or through showMessage with `error` true once the sheet has closed.
void ServiceJobCardSheetActions::message(QWidget *sheet, const QString &text, bool error) const
{
    if (!workspaceShown())
        return;
    // Printing leaves the sheet open over the workspace: the message goes
    // where the user is looking.
    if (sheet && sheet->isVisible()) {
        if (error)
            SnackBar::showError(sheet, text);
        else
            SnackBar::showSuccess(sheet, text);
        return;
    }
    if (m_callbacks.showMessage)
        m_callbacks.showMessage(text, error);
}

// A dialog service that has been set comes first. The system one is made at the first print, with
// the workspace as its parent, and is then reused.
PrintDialogService &ServiceJobCardSheetActions::printDialog()
{
    if (m_printDialog)
        return *m_printDialog;
    if (!m_systemPrint)
        m_systemPrint = std::make_unique<SystemPrintDialogService>(m_workspace.data());
    return *m_systemPrint;
}

// A failed lookup and a card with no quotation both return nullopt; only the error message tells
// them apart. That message is shown just while the workspace is visible, but the exception is
// swallowed either way.
std::optional<Row> ServiceJobCardSheetActions::linkedQuotation(const QVariantMap &jobCard)
{
    try {
        return m_invoice->findLinkedQuotation(jobCard);
    } catch (const std::exception &error) {
        if (workspaceShown() && m_callbacks.showMessage)
            m_callbacks.showMessage(ScreenFailure::text(QStringLiteral("Could not open quotation: "), error), true);
    }
    return std::nullopt;
}

// Reports success only when the print service returns true; false shows nothing, and an exception
// shows as an error.
void ServiceJobCardSheetActions::printJobCard(const QVariantMap &jobCard, QWidget *sheet)
{
    // The sheet may be deleted while the print dialog is open. The guarded pointer then turns
    // null, and message() falls back to the workspace instead of using a dead widget.
    const QPointer<QWidget> shownOn(sheet);
    try {
        if (ServiceJobCardPrintService::printJobCard(jobCard, m_session, DatabaseHelper::instance(), printDialog()))
            message(shownOn.data(), QStringLiteral("Job Card sent to printer."), false);
    } catch (const std::exception &error) {
        message(shownOn.data(), ScreenFailure::text(QStringLiteral("Print failed: "), error), true);
    }
}

void ServiceJobCardSheetActions::saveJobCardPdf(const QVariantMap &jobCard, QWidget *sheet)
{
    // Guarded as in printJobCard(), so the result still reaches the workspace if the sheet goes
    // away during the save.
    const QPointer<QWidget> shownOn(sheet);
    try {
        const QString path = ServiceJobCardPrintService::saveJobCardPdf(jobCard, m_session, DatabaseHelper::instance());
        message(shownOn.data(), QStringLiteral("PDF saved: ") + path, false);
    } catch (const std::exception &error) {
        message(shownOn.data(), ScreenFailure::text(QStringLiteral("PDF save failed: "), error), true);
    }
}

// Call this once for each new sheet. A second call on the same sheet would connect the lambdas
// again, and each request would run twice. The connections end when the sheet or this object is
// destroyed.
void ServiceJobCardSheetActions::connectSheet(ServiceJobCardDetailsSheet *sheet)
{
    using Sheet = ServiceJobCardDetailsSheet;
    // The sheet has closed before these run, so each acts over the workspace.
    const auto queued = [this, sheet](void (Sheet::*signal)(const QVariantMap &),
                                      std::function<void(const QVariantMap &)> act) {
        // Queued, so the action starts from the event loop after the sheet's own handler has
        // returned. Qt copies the card when the signal is emitted, so the action does not need the
        // sheet for it.
        connect(sheet, signal, this, std::move(act), Qt::QueuedConnection);
    };
    // Connected by hand because this signal carries two maps and the helper above takes only one.
    connect(
        sheet, &Sheet::quotationRequested, this,
        [this](const QVariantMap &card, const QVariantMap &linked) {
            // An empty map stands for no linked quotation and is turned into nullopt. For example,
            // {} opens with none, while a map with fields is passed on as the linked row.
            m_invoice->openQuotation(card, linked.isEmpty() ? std::nullopt : std::optional<Row>(linked));
        },
        Qt::QueuedConnection);
    queued(&Sheet::editInvoiceRequested, [this](const QVariantMap &card) { m_invoice->editInvoice(card); });
    queued(&Sheet::cancelInvoiceRequested, [this](const QVariantMap &card) { m_invoice->cancelInvoice(card); });
    queued(&Sheet::completedWhatsAppRequested,
           [this](const QVariantMap &card) { m_invoice->sendCompletedJobCardWhatsApp(card); });
    queued(&Sheet::invoiceWhatsAppRequested, [this](const QVariantMap &card) { m_invoice->sendInvoiceWhatsApp(card); });
    queued(&Sheet::communicationHistoryRequested,
           [this](const QVariantMap &card) { m_communication->showCustomerCommunicationHistory(card); });
    queued(&Sheet::customerNoteRequested,
           [this](const QVariantMap &card) { m_communication->addCustomerCommunicationNote(card); });
    queued(&Sheet::serviceHistoryRequested,
           [this](const QVariantMap &card) { m_communication->showCustomerServiceHistory(card); });
    // Printing and the PDF keep the sheet open over the workspace.
    const QPointer<Sheet> open(sheet);
    // Not queued, so this runs at once, while the sheet is still there to show the result. The
    // guarded pointer is captured instead of the raw one, so printJobCard() gets null if the sheet
    // has gone.
    connect(sheet, &Sheet::printRequested, this,
            [this, open](const QVariantMap &card) { printJobCard(card, open.data()); });
    connect(sheet, &Sheet::savePdfRequested, this,
            [this, open](const QVariantMap &card) { saveJobCardPdf(card, open.data()); });
}

} // namespace erp

#include "moc_service_job_card_sheet_actions.cpp"
