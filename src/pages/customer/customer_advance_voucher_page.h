#pragma once

#include "models/customers/customer.h"
#include "utils/all_branches.h"
#include "widgets/stacked_page.h"

#include <QDateTime>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace erp {

class Database;
class PageStack;
class SessionContext;

// "Customer Advance Voucher": money a customer pays before any invoice,
// stored as an on-account receipt ("ADV-") with its settlement audit row; no
// sale and no invoice. The advance is applied to an invoice later from the
// payment page. Closes itself with true once the saved voucher's dialog is
// closed.
class CustomerAdvanceVoucherPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const QString kAmountError = QStringLiteral("Enter a valid advance amount");

    // An empty year means the financial year of today.
    CustomerAdvanceVoucherPage(SessionContext &session, Database &database, PageStack *stack, Customer customer,
                               const QString &branch = AllBranches::kName, const QString &financialYear = QString(),
                               QWidget *parent = nullptr);

    bool canGoBack() const override { return !m_saving; }

    // What the user does.
    void pickDate();
    void setBranch(const QString &branch);
    void save();

    // What the page holds.
    QString branch() const { return m_branch; }
    QString financialYear() const { return m_year; }
    QDateTime advanceDate() const { return m_date; }
    double availableAdvance() const { return m_available; }
    bool isSaving() const { return m_saving; }

private:
    void buildUi();
    QString resolveBranch(const QString &given) const;
    void loadAdvance();
    void render();
    void showError(const QString &text);

    SessionContext &m_session;
    Database &m_database;
    PageStack *m_stack;
    Customer m_customer;
    QString m_branch;
    QString m_year;
    QDateTime m_date;
    bool m_dayPicked = false;
    bool m_saving = false;
    double m_available = 0.0;

    QLabel *m_availableLabel = nullptr;
    QPushButton *m_dateButton = nullptr;
    QComboBox *m_branchBox = nullptr;
    QLineEdit *m_amount = nullptr;
    QLabel *m_amountError = nullptr;
    QComboBox *m_modeBox = nullptr;
    QLineEdit *m_reference = nullptr;
    QLineEdit *m_purpose = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_save = nullptr;
};

} // namespace erp
