#pragma once

#include "database/customers/customer_payment_store.h"
#include "models/customers/customer.h"
#include "models/customers/customer_account_summary.h"
#include "models/customers/customer_payment_rules.h"
#include "utils/all_branches.h"
#include "utils/row.h"
#include "widgets/stacked_page.h"

#include <QDateTime>
#include <QFuture>
#include <QPromise>
#include <QStringList>
#include <QWidget>

#include <any>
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

class BackgroundRead;
class LoadState;

class Database;
class PageStack;
class SessionContext;

// "Customer Payment": money received from one customer, against one of its
// owing bills or on account (which becomes the customer's advance), for a
// branch and financial year, with the customer's figures, its available
// advance (applied to a chosen bill without any cash movement) and the
// receipts already taken, ordinary ones deletable. Closes itself with true
// after a saved payment's receipt dialog, having told its opener what the
// receipt moved (paymentSaved).
class CustomerPaymentPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QStringList kPaymentModes{QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank"),
                                                  QStringLiteral("Mixed")};
    // The customer's bills carry their E-Sevai and software-desk documents
    // under ids of this and below: the advance is not applied to those.
    static constexpr qint64 kCounterBillIds = -1000000000;

    // An empty year means the financial year of today.
    CustomerPaymentPage(SessionContext &session, Database &database, PageStack *stack, Customer customer,
                        const QString &branch = AllBranches::kName, const QString &financialYear = QString(),
                        QWidget *parent = nullptr);
    ~CustomerPaymentPage() override;

    bool canGoBack() const override { return !m_saving; }

    // What the user does.
    // Reads on the read pool; only the latest load applies. The future ends
    // when this load is shown or dropped for a newer one.
    QFuture<void> loadPaymentData();
    void setBranch(const QString &branch);
    void setYear(const QString &year);
    void setPaymentMode(const QString &mode);
    // The bill with this id (as text), or none.
    void selectBill(const std::optional<QString> &billId);
    void pickPaymentDate();
    void savePayment();
    void deletePayment(const QVariantMap &payment);
    void applyCustomerAdvance();

    // What the page holds.
    bool isLoading() const;
    bool isSaving() const { return m_saving; }
    QString branch() const { return m_branch; }
    QString financialYear() const { return m_year; }
    QStringList yearChoices() const { return m_years; }
    QString paymentMode() const { return m_mode; }
    QDateTime paymentDate() const { return m_paymentDate; }
    const Rows &bills() const { return m_bills; }
    const Rows &payments() const { return m_payments; }
    double totalSales() const { return m_totalSales; }
    double totalReceived() const { return m_totalReceived; }
    double currentDue() const { return m_currentDue; }
    double advanceBalance() const { return m_advance; }
    std::optional<QVariantMap> selectedBill() const { return m_selected; }
    // A bill's due: its payable total (net of returns and credit applied)
    // less what it has received from all the customer's receipts.
    double billDueAmount(const QVariantMap &bill) const;
    // History entries built per turn of the event loop.
    static constexpr qsizetype kHistoryBatch = 40;

    // The bills the selector offers: not cancelled and owing.
    QList<QVariantMap> offeredBills() const;

Q_SIGNALS:
    // A receipt was stored and its dialog answered, just before the page
    // closes: what it moved, for the opener to show without reading the
    // account again.
    void paymentSaved(const CustomerPaymentStore::SavedReceipt &saved);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi();
    QWidget *buildSelectors(QWidget *parent);
    QWidget *buildFigures(QWidget *parent);
    QWidget *buildBillCard(QWidget *parent);
    QWidget *buildDetails(QWidget *parent);
    // The answer of the newest load (a PaymentRead), or its failure's text.
    void showLoad(std::any read);
    void showLoadFailure(const QString &error);
    // Reads and shows at once, on the window's thread (after an advance is
    // applied, whose figures the user is shown in the same step).
    void reloadNow();
    // Ends the future of the load in progress, applied or dropped.
    void finishLoad();
    void render();
    // What a save locks: the selectors, the bill's buttons, the save
    // button and the deletes.
    void renderLocks();
    void renderBillCard();
    void renderHistory();
    void appendHistory(int generation, qsizetype from);
    void setSaving(bool saving);
    // The receipt dialog of a save the disk has.
    void showReceipt(const CustomerPaymentStore::SavedReceipt &saved, const QString &receiptNumber, double amount,
                     const QString &mode, double remaining);
    // After the receipt dialog's answer: clears the form, tells the opener
    // and closes the page.
    void closeAfterReceipt(const CustomerPaymentStore::SavedReceipt &saved);
    std::optional<CustomerPaymentRules::DueBill> selectedDueBill() const;
    void showError(const QString &text);
    void showSuccess(const QString &text);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    Customer m_customer;

    QStringList m_years;
    QString m_branch;
    QString m_year;
    QString m_mode = QStringLiteral("Cash");
    QDateTime m_paymentDate;
    bool m_saving = false;
    int m_load = 0;
    BackgroundRead *m_read = nullptr;
    std::shared_ptr<QPromise<void>> m_loadDone;
    // A long history is built in short steps; a newer list drops the rest.
    int m_historyGeneration = 0;
    Rows m_bills;
    Rows m_payments;
    CustomerAccountSummary m_account;
    std::optional<QVariantMap> m_selected;
    double m_totalSales = 0.0;
    double m_totalReceived = 0.0;
    double m_currentDue = 0.0;
    double m_advance = 0.0;

    QToolButton *m_refresh = nullptr;
    LoadState *m_body = nullptr;
    QWidget *m_content = nullptr;
    QComboBox *m_branchBox = nullptr;
    QComboBox *m_yearBox = nullptr;
    QLabel *m_salesAmount = nullptr;
    QLabel *m_receivedAmount = nullptr;
    QLabel *m_dueAmount = nullptr;
    QWidget *m_dueCard = nullptr;
    QLabel *m_dueIcon = nullptr;
    QLabel *m_currentDueAmount = nullptr;
    QWidget *m_advanceCard = nullptr;
    QLabel *m_advanceAmount = nullptr;
    QComboBox *m_billBox = nullptr;
    QWidget *m_billBoxDetails = nullptr;
    QLabel *m_billNumber = nullptr;
    QLabel *m_billTotal = nullptr;
    QLabel *m_billDue = nullptr;
    QPushButton *m_useAdvance = nullptr;
    QLineEdit *m_amount = nullptr;
    QComboBox *m_modeBox = nullptr;
    QPushButton *m_dateButton = nullptr;
    QLineEdit *m_reference = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_save = nullptr;
    QWidget *m_history = nullptr;
    QVBoxLayout *m_historyRows = nullptr;
    // The history's delete buttons, which a save locks: a long history has
    // thousands of widgets to search through for them.
    QList<QToolButton *> m_deleteButtons;
};

} // namespace erp
