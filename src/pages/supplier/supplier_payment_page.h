#pragma once

#include "widgets/stacked_page.h"

#include <QDateTime>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace erp {

class DefaultNumberFocus;
class LoadState;

class Database;
class PageStack;
class PrintDialogService;
class SessionContext;
class SupplierPaymentReceipt;

// "Pay Supplier": one supplier's purchases, payments and due for one branch
// and financial year; a payment against a bill or on account, the use of
// the supplier's advance on a bill, the payment history with receipts and
// the deletion of ordinary payments.
class SupplierPaymentPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QStringList kModes{QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank"),
                                           QStringLiteral("Card")};

    SupplierPaymentPage(SessionContext &session, Database &database, PageStack *stack, const QVariantMap &supplier,
                        QWidget *parent = nullptr);
    ~SupplierPaymentPage() override;

    void setPrintDialog(PrintDialogService *printDialog);

    // The page's actions.
    void loadData();
    void setBranch(const QString &branch);
    void setFinancialYear(const QString &year);
    // -1 clears the selection; otherwise a row of outstandingPurchases().
    void selectPurchase(int row);
    void savePayment();
    void applySupplierAdvance();
    void deletePayment(const QVariantMap &payment);
    void showReceipt(const QVariantMap &payment);
    SupplierPaymentReceipt &receipt() { return *m_receipt; }

    // What the user sees.
    qint64 supplierId() const;
    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    QString branch() const { return m_branch; }
    QString financialYear() const { return m_year; }
    QStringList financialYears() const { return m_years; }
    QDateTime paymentDate() const { return m_paymentDate; }
    double purchasesTotal() const { return m_purchasesTotal; }
    double paidTotal() const { return m_paidTotal; }
    double due() const { return m_due; }
    double advance() const { return m_advance; }
    const QList<QVariantMap> &purchases() const { return m_purchases; }
    const QList<QVariantMap> &payments() const { return m_payments; }
    // The purchases with a due, in list order (the dropdown's entries).
    QList<QVariantMap> outstandingPurchases() const;
    double purchaseDue(const QVariantMap &purchase) const;
    // The purchase_number of the listed bill a payment pays; empty otherwise.
    QString purchaseNumberOf(const QVariantMap &payment) const;

    // "2026-05-10T14:03:09": the stored form of a payment date.
    static QString databaseDate(const QDateTime &moment);

private:
    void buildUi();
    QWidget *buildForm(QWidget *parent);
    void refreshView();
    void rebuildLists();
    void setSaving(bool saving);
    void pickDate();
    double purchasePaid(const QVariantMap &purchase) const;
    void showPaymentSaved(const QVariantMap &receipt, double amount, double remaining);
    void showError(const QString &text);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    QVariantMap m_supplier;
    std::unique_ptr<SupplierPaymentReceipt> m_receipt;
    QString m_branch;
    QString m_year;
    QStringList m_years;
    QDateTime m_paymentDate;
    QList<QVariantMap> m_purchases;
    QList<QVariantMap> m_payments;
    std::optional<QVariantMap> m_selected;
    bool m_saving = false;
    int m_loadNumber = 0;
    double m_purchasesTotal = 0.0;
    double m_paidTotal = 0.0;
    double m_due = 0.0;
    double m_advance = 0.0;

    LoadState *m_body = nullptr;
    QToolButton *m_refresh = nullptr;
    QLabel *m_purchasesValue = nullptr;
    QLabel *m_paidValue = nullptr;
    QLabel *m_dueValue = nullptr;
    QWidget *m_advanceCard = nullptr;
    QLabel *m_advanceValue = nullptr;
    QComboBox *m_branchBox = nullptr;
    QComboBox *m_yearBox = nullptr;
    QComboBox *m_purchaseBox = nullptr;
    QPushButton *m_useAdvance = nullptr;
    QLineEdit *m_amount = nullptr;
    DefaultNumberFocus *m_amountDefault = nullptr;
    QComboBox *m_modeBox = nullptr;
    QPushButton *m_dateButton = nullptr;
    QLineEdit *m_reference = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_save = nullptr;
    QWidget *m_outstanding = nullptr;
    QVBoxLayout *m_outstandingLayout = nullptr;
    QWidget *m_history = nullptr;
    QVBoxLayout *m_historyLayout = nullptr;
};

} // namespace erp
