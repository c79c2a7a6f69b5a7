#pragma once

#include "services/printing/customer_ledger_pdf.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace erp {

class CustomerLedgerPage;
class FileDialogs;
class PrintDialogService;
class SessionContext;
class ShareService;
class UrlLauncher;

// What the ledger page hands out: the statement PDF to the print dialog, to
// a file or to sharing, and the statement text to WhatsApp. Each action reads
// the page as it stands, refuses while the ledger loads and reports through
// the page's message bar, only while the page is still shown.
class CustomerLedgerOutputs {
public:
    CustomerLedgerOutputs(CustomerLedgerPage &page, SessionContext &session);
    ~CustomerLedgerOutputs();

    // The platform services; the system's own until a test sets another.
    void setPrintDialogService(PrintDialogService *service) { m_printer = service; }
    void setFileDialogs(FileDialogs *dialogs) { m_files = dialogs; }
    void setShareService(ShareService *service) { m_share = service; }
    void setUrlLauncher(UrlLauncher *launcher) { m_launcher = launcher; }
    void setClickToChatHost(const QString &host) { m_host = host; }

    CustomerLedgerPdf::Statement statement() const;
    QString whatsAppText() const;

    void printLedger();
    void saveLedgerPdf();
    void shareLedgerPdf();
    void sendLedgerWhatsAppText();

private:
    bool refuseWhileLoading();
    bool shown() const;
    PrintDialogService &printer();
    FileDialogs &files();
    ShareService &share();
    UrlLauncher &launcher();

    QPointer<CustomerLedgerPage> m_page;
    SessionContext &m_session;
    PrintDialogService *m_printer = nullptr;
    FileDialogs *m_files = nullptr;
    ShareService *m_share = nullptr;
    UrlLauncher *m_launcher = nullptr;
    QString m_host;
    std::unique_ptr<PrintDialogService> m_systemPrinter;
    std::unique_ptr<FileDialogs> m_systemFiles;
    std::unique_ptr<ShareService> m_systemShare;
    std::unique_ptr<UrlLauncher> m_systemLauncher;
};

} // namespace erp
