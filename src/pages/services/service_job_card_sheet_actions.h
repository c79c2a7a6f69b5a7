#pragma once

#include "utils/row.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace erp {

class Database;
class PageStack;
class PrintDialogService;
class ServiceJobCardCommunication;
class ServiceJobCardDetailsSheet;
class ServiceJobCardInvoiceActions;
class SessionContext;
class UrlLauncher;

// What the job card sheet's buttons and the list's invoice badge run over
// the workspace: the quotation and invoice actions, the customer notes and
// service history, the printed job card and its PDF, and the two WhatsApp
// messages. The pages it opens go on the workspace's stack; the system's
// print dialog and link handler serve unless others are set.
class ServiceJobCardSheetActions : public QObject {
    Q_OBJECT

public:
    // The workspace the actions report to.
    struct Workspace {
        // Red for an error, green otherwise.
        std::function<void(const QString &text, bool error)> showMessage;
        std::function<void()> reload;
        // Opens a card's details sheet (a row of the service history).
        std::function<void(const QVariantMap &jobCard)> openJobCard;
    };

    // `workspace` is the screen the dialogs open over and whose visibility
    // decides whether results are still shown.
    ServiceJobCardSheetActions(SessionContext &session, Database &database, PageStack *stack, QWidget *workspace,
                               Workspace callbacks);
    ~ServiceJobCardSheetActions() override;

    void setPrintDialog(PrintDialogService *printDialog) { m_printDialog = printDialog; }
    void setUrlLauncher(UrlLauncher *launcher) { m_launcher = launcher; }
    // The click-to-chat web link's host, for the sheet's messages and the
    // invoice pages opened from here.
    void setClickToChatHost(const QString &host) { m_clickToChatHost = host; }
    const QString &clickToChatHost() const { return m_clickToChatHost; }

    ServiceJobCardInvoiceActions &invoiceActions() { return *m_invoice; }
    ServiceJobCardCommunication &communication() { return *m_communication; }

    // The card's quotation for a sheet about to open; none, after telling
    // the user, when the lookup fails, so the sheet still opens.
    std::optional<Row> linkedQuotation(const QVariantMap &jobCard);
    // Runs the sheet's buttons through these actions.
    void connectSheet(ServiceJobCardDetailsSheet *sheet);

    // The printed job card and its PDF; the messages go on `sheet` while it
    // is open, else on the workspace.
    void printJobCard(const QVariantMap &jobCard, QWidget *sheet = nullptr);
    void saveJobCardPdf(const QVariantMap &jobCard, QWidget *sheet = nullptr);

private:
    bool workspaceShown() const;
    void message(QWidget *sheet, const QString &text, bool error) const;
    PrintDialogService &printDialog();

    SessionContext &m_session;
    Database &m_database;
    QPointer<PageStack> m_stack;
    QPointer<QWidget> m_workspace;
    Workspace m_callbacks;
    PrintDialogService *m_printDialog = nullptr;
    UrlLauncher *m_launcher = nullptr;
    QString m_clickToChatHost;
    std::unique_ptr<PrintDialogService> m_systemPrint;
    std::unique_ptr<UrlLauncher> m_systemLauncher;
    // Hands each link to the launcher set at that moment.
    std::unique_ptr<UrlLauncher> m_forwardingLauncher;
    std::unique_ptr<ServiceJobCardInvoiceActions> m_invoice;
    std::unique_ptr<ServiceJobCardCommunication> m_communication;
};

} // namespace erp
