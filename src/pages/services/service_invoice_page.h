#pragma once

#include "models/service/service_invoice_figures.h"
#include "models/service/service_invoice_header.h"
#include "widgets/stacked_page.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace erp {

class LoadState;

class Database;
class PageStack;
class PrintDialogService;
class SessionContext;

// "Create Service Invoice" / "Create Installation Invoice": one completed job
// card becomes a GST invoice or a plain bill. The card's spare parts and
// labour are the lines (each may get its HSN/SAC and GST, or be left out);
// a flat discount, the card's advance and money received now complete it.
// SAVE writes everything in one transaction; SAVE & PRINT then prints the
// saved invoice. Afterwards a dialog tells the number; VIEW INVOICE shows the
// saved invoice in this page's place, a click outside closes the page with
// true.
class ServiceInvoicePage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    // Builds the invoice preview; the page pushes it on its stack.
    using PreviewFactory =
        std::function<QWidget *(const QVariantMap &bill, const QList<QVariantMap> &items, const QString &branch)>;

    ServiceInvoicePage(SessionContext &session, Database &database, PageStack *stack, QVariantMap jobCard,
                       QWidget *parent = nullptr);
    ~ServiceInvoicePage() override;

    // The preview opens with the system's print and save dialogs, and SAVE &
    // PRINT uses the system print dialog, unless these are given (not owned).
    void setPreviewFactory(PreviewFactory factory) { m_previewFactory = std::move(factory); }
    void setPrintDialog(PrintDialogService *printDialog) { m_printDialog = printDialog; }

    bool canGoBack() const override { return !m_saving; }

    // Operations of the screen (its controls run these).
    void loadJobCardItems();
    void askBillingType();
    void setBillType(const QString &billType);
    void setInvoiceDate(const QDateTime &date);
    void pickInvoiceDate();
    void editLineGst(int index);
    void removeLine(int index);
    void openPdfPreview();
    // `print`: SAVE & PRINT.
    void saveInvoice(bool print = false);

    // What the user sees and what the page holds, for tests and screenshots.
    ServiceInvoiceFigures figures() const;
    ServiceInvoiceHeader header() const;
    const QString &billType() const { return m_billType; }
    const QString &paymentStatus() const { return m_paymentStatus; }
    const QString &paymentMode() const { return m_paymentMode; }
    const QList<QVariantMap> &lines() const { return m_lines; }
    const QString &branch() const { return m_branch; }
    QDateTime invoiceDate() const { return m_invoiceDate; }
    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    QString title() const;
    // The texts of the item section, top to bottom (the empty-list line
    // included).
    QStringList itemTexts() const;

protected:
    // A click anywhere in the invoice date opens the date picker.
    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    // A save committed (before the saved dialog).
    void invoiceSaved(const QString &billNumber);

private:
    void buildUi();
    QWidget *buildHeader();
    QWidget *buildDateField();
    QWidget *buildTax();
    QWidget *buildCustomerDetails();
    QWidget *buildServiceDetails();
    QWidget *buildBillItems();
    QWidget *buildDiscount();
    QWidget *buildPayment();
    QWidget *buildTotal();
    QWidget *buildButtons();
    QFrame *section(const QString &icon, const QString &title);
    void applyJobCard();
    void refresh();
    void refreshItems();
    void refreshTotals();
    void refreshChoices();
    // Sets the GST Type to the heads the place of supply gives (the branch's
    // state against the customer GSTIN's) whenever that changes; the user may
    // still choose the other.
    void followPlaceOfSupply();
    void setSaving(bool saving);
    void updatePaymentStatusFromAmount();
    bool validateForPreviewOrSave();
    bool validateForm();
    void afterSave(const QString &billNumber, const ServiceInvoiceFigures &saved, const ServiceInvoiceHeader &header,
                   bool print);
    void showMessage(const QString &text);
    QString value(const QString &key) const;
    bool installation() const;
    PrintDialogService &printDialog();

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    QVariantMap m_jobCard;
    PreviewFactory m_previewFactory;
    PrintDialogService *m_printDialog = nullptr;
    std::unique_ptr<PrintDialogService> m_systemPrintDialog;

    QString m_billType = ServiceInvoiceFigures::kGst;
    QString m_gstType = ServiceInvoiceFigures::kCgstSgst;
    QString m_placeHeads;
    double m_pageRate = 18.0;
    double m_jobCardAdvance = 0.0;
    QString m_paymentStatus = QStringLiteral("Unpaid");
    QString m_paymentMode = QStringLiteral("Cash");
    QDateTime m_invoiceDate;
    QString m_branch;
    QString m_financialYear = QStringLiteral("2026-27");
    QList<QVariantMap> m_lines;
    bool m_saving = false;

    QLineEdit *m_customerName = nullptr;
    QLineEdit *m_mobile = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_gstin = nullptr;
    QLineEdit *m_discount = nullptr;
    QLineEdit *m_received = nullptr;
    QLineEdit *m_dateField = nullptr;
    QLabel *m_nameError = nullptr;
    QComboBox *m_billTypeChoice = nullptr;
    QComboBox *m_gstTypeChoice = nullptr;
    QComboBox *m_rateChoice = nullptr;
    QWidget *m_gstChoices = nullptr;
    QComboBox *m_statusChoice = nullptr;
    QComboBox *m_modeChoice = nullptr;
    QFrame *m_advanceBox = nullptr;
    QLabel *m_advanceNote = nullptr;
    QVBoxLayout *m_itemsLayout = nullptr;
    QWidget *m_itemsBody = nullptr;
    LoadState *m_itemsState = nullptr;
    QLabel *m_itemsTotal = nullptr;
    QHash<QString, QWidget *> m_totalRows;
    QHash<QString, QLabel *> m_totalNames;
    QHash<QString, QLabel *> m_totalValues;
    QPushButton *m_previewButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QPushButton *m_savePrintButton = nullptr;
    QWidget *m_form = nullptr;
};

} // namespace erp
