#pragma once

#include "pages/quotation/quotation_page_inputs.h"
#include "services/printing/quotation_layout.h"
#include "widgets/stacked_page.h"

#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QPushButton;
class QToolButton;

namespace erp {

class Database;
class FileDialogs;
class PageStack;
class PrintDialogService;
class QuotationDocumentOpener;
class SessionContext;

// "Quotation <number>": one saved quotation drawn with the layout that prints
// and writes its PDF, with edit, print and Save PDF, the conversion into a
// bill or a job card while it is not converted, and the way to the document
// it became once it is.
class QuotationPreviewPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QString kCrmNote =
        QStringLiteral("CRM Quotation: Create Sales Bill or Service Job Card from the linked CRM lead. Successful "
                       "conversion marks it Won automatically.");

    using EditorFactory = std::function<QWidget *(const QuotationPageInputs &inputs)>;

    QuotationPreviewPage(SessionContext &session, Database &database, PageStack *stack, QVariantMap quotation,
                         QList<QVariantMap> items, bool fromCrm, PrintDialogService &printDialog,
                         FileDialogs &fileDialogs, QWidget *parent = nullptr);
    ~QuotationPreviewPage() override;

    static QuotationPreviewPage *withSystemDialogs(SessionContext &session, Database &database, PageStack *stack,
                                                   QVariantMap quotation, QList<QVariantMap> items, bool fromCrm);

    QuotationDocumentOpener *opener() const { return m_opener; }
    void setEditorFactory(EditorFactory factory) { m_editorFactory = std::move(factory); }

    // The page's actions.
    void editQuotation();
    void reloadQuotation();
    void savePdf();
    void print();
    void convertToSalesInvoice();
    void convertToServiceJobCard();
    void openConvertedInvoice();
    void openConvertedService();

    QByteArray buildPdf() const;
    QuotationLayout::Document document() const;
    QString suggestedFileName() const;
    QString title() const;
    const QVariantMap &quotation() const { return m_quotation; }
    const QList<QVariantMap> &items() const { return m_items; }
    bool isSavingPdf() const { return m_saving; }
    // The controls by their text ("SALES INVOICE", "Invoice Done", ...);
    // null when the page does not offer it now.
    QWidget *control(const QString &text) const;
    QLabel *crmNote() const { return m_crmNote; }

private:
    void rebuildControls();
    void paint(QPrinter *printer);
    void setSaving(bool saving);
    void showMessage(const QString &text);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    QVariantMap m_quotation;
    QList<QVariantMap> m_items;
    bool m_fromCrm;
    PrintDialogService &m_printDialog;
    FileDialogs &m_fileDialogs;
    bool m_saving = false;
    QuotationDocumentOpener *m_opener = nullptr;
    EditorFactory m_editorFactory;

    QLabel *m_title = nullptr;
    QLabel *m_crmNote = nullptr;
    QWidget *m_barActions = nullptr;
    QWidget *m_buttons = nullptr;
    QList<QWidget *> m_controls;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<PrintDialogService> m_ownedPrintDialog;
    std::unique_ptr<FileDialogs> m_ownedFileDialogs;
    QPrintPreviewWidget *m_preview = nullptr;
};

} // namespace erp
