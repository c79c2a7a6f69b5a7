#pragma once

#include "services/printing/invoice_company_details.h"
#include "widgets/stacked_page.h"

#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <memory>

class QPrintPreviewWidget;
class QPrinter;
class QToolButton;

namespace erp {

class Database;
class FileDialogs;
class PrintDialogService;
class SessionContext;

// "Bill Preview - <number>": one saved sales bill drawn with the layout that
// prints and writes its PDF, so what is shown, printed and saved is the same
// page. Print and Save PDF; no other controls. A service invoice's lines get
// the serial numbers of its job card's parts.
class BillPreviewPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    BillPreviewPage(SessionContext &session, Database &database, QVariantMap bill, QList<QVariantMap> items,
                    QString branch, PrintDialogService &printDialog, FileDialogs &fileDialogs,
                    QWidget *parent = nullptr);
    ~BillPreviewPage() override;

    // The page with the system's own print and save dialogs.
    static BillPreviewPage *withSystemDialogs(SessionContext &session, Database &database, QVariantMap bill,
                                              QList<QVariantMap> items, QString branch);

    // The seller as the invoice prints it: the company identity of the session
    // and the payment settings, read fresh for every document.
    static InvoiceCompanyDetails companyDetails(const SessionContext &session, Database &database,
                                                const QString &branch);

    // The item rows as printed (copies; the inputs never change).
    QList<QVariantMap> itemsForPdf() const;
    QByteArray buildPdf() const;
    // The name the save dialog offers.
    QString suggestedFileName() const;

    void print();
    void savePdf();

    QString title() const;
    bool isSavingPdf() const { return m_savingPdf; }
    QToolButton *printButton() const { return m_print; }
    QToolButton *saveButton() const { return m_save; }
    QPrintPreviewWidget *preview() const { return m_preview; }

private:
    void paint(QPrinter *printer);
    void setSavingPdf(bool saving);

    SessionContext &m_session;
    Database &m_database;
    QVariantMap m_bill;
    QList<QVariantMap> m_items;
    QString m_branch;
    PrintDialogService &m_printDialog;
    FileDialogs &m_fileDialogs;
    bool m_savingPdf = false;
    QToolButton *m_print = nullptr;
    QToolButton *m_save = nullptr;
    QWidget *m_saveBusy = nullptr;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<PrintDialogService> m_ownedPrintDialog;
    std::unique_ptr<FileDialogs> m_ownedFileDialogs;
    QPrintPreviewWidget *m_preview = nullptr;
};

} // namespace erp
