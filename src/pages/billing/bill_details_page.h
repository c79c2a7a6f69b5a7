#pragma once

#include "pages/billing/invoice_editor_dialog.h"
#include "widgets/stacked_page.h"

#include <QList>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace erp {

class LoadState;

class Database;
class FileDialogs;
class PrintDialogService;
class SessionContext;
class UrlLauncher;

// "Bill Details": one saved sales bill with its customer, lines, totals and
// money, where further payments are taken, the payment history is shown,
// the bill is cancelled (password and settlement of the money received),
// printed, saved as PDF, summarised to the customer on WhatsApp and opened
// in the invoice editor.
class BillDetailsPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // The system's dialogs and link handler are used unless others are set.
    BillDetailsPage(SessionContext &session, Database &database, QVariantMap bill, QList<QVariantMap> items,
                    bool openEditorOnStart, QWidget *parent = nullptr);
    ~BillDetailsPage() override;

    void setPrintDialog(PrintDialogService *printDialog) { m_printDialog = printDialog; }
    void setFileDialogs(FileDialogs *fileDialogs) { m_fileDialogs = fileDialogs; }
    void setUrlLauncher(UrlLauncher *launcher) { m_launcher = launcher; }
    // The click-to-chat web link's host.
    void setClickToChatHost(const QString &host) { m_clickToChatHost = host; }

    void addPayment();
    void reloadBill();
    void cancelBill();
    void printBill();
    void savePdf();
    void shareInvoicePdfAndText();
    void showPaymentHistory();
    void openInvoiceEditor();
    void removeInvoiceLine(const QVariantMap &line);
    void showMessage(const QString &text, bool success = false);

    const QVariantMap &bill() const { return m_bill; }
    const QList<QVariantMap> &items() const { return m_items; }
    bool isCancelled() const;
    bool isServiceInvoice() const;
    QString paymentStatus() const;
    bool isBusy() const { return m_busy; }
    // The file name the save dialog offers.
    QString suggestedFileName() const;
    // Every text the page body shows, top to bottom.
    QStringList texts() const;
    // The body's buttons by their text; null when not shown.
    QPushButton *button(const QString &text) const;
    QToolButton *barAction(const QString &toolTip) const;
    InvoiceEditorDialog *editor() const { return m_editor; }

private:
    void rebuild();
    void setBusy(bool busy);
    QString branch() const;
    QWidget *buildBody();
    QFrame *headerCard(bool gst, QWidget *parent);
    QFrame *customerCard(bool gst, QWidget *parent);
    QFrame *totalsCard(bool gst, QWidget *parent);
    QFrame *paymentCard(QWidget *parent);
    void addActionButtons(QWidget *body, QVBoxLayout *layout);

    SessionContext &m_session;
    Database &m_database;
    QVariantMap m_bill;
    QList<QVariantMap> m_items;
    bool m_busy = false;
    PrintDialogService *m_printDialog = nullptr;
    FileDialogs *m_fileDialogs = nullptr;
    UrlLauncher *m_launcher = nullptr;
    std::unique_ptr<PrintDialogService> m_systemPrint;
    std::unique_ptr<FileDialogs> m_systemFiles;
    std::unique_ptr<UrlLauncher> m_systemLauncher;
    QString m_clickToChatHost;
    QPointer<InvoiceEditorDialog> m_editor;

    QList<QToolButton *> m_actions;
    QToolButton *m_cancelAction = nullptr;
    LoadState *m_stackedBody = nullptr;
    QScrollArea *m_scroll = nullptr;
};

} // namespace erp
