#pragma once

#include "models/loans/loan_report.h"
#include "utils/row.h"
#include "widgets/stacked_page.h"

#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace erp {

class Database;
class LiveDataRefreshState;
class LoadState;
class OfflineSyncController;
class SessionContext;
struct NavigationContext;
enum class NavigationTarget;

// "Loan Management": the business's own borrowings. At the top the loan
// summary and month-by-month report with its period, branch and status
// filters; below one card per loan that passes the filters, with its balances
// and EMI progress and the actions to pay, edit (password first), see the
// payment history (where a payment can be cancelled) and delete a loan that
// was never paid. A user limited to one branch sees and acts on that
// branch's loans only.
class LoanManagementPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static constexpr int kWideWidth = 700;

    LoanManagementPage(SessionContext &session, Database &database, OfflineSyncController *sync,
                       QWidget *parent = nullptr);

    // The "Loan Management" workspace as the dashboard opens it.
    static QWidget *create(NavigationTarget target, const NavigationContext &context);

    void becameCurrent() override;

    // Reads the loans, the branches and the loan payments again and shows
    // them; a failing read keeps what was shown. The report's first cards
    // show at once, the rest follow in short turns of the event loop.
    void load();
    void addLoan();
    void makePayment(const QVariantMap &loan);
    void editLoan(const QVariantMap &loan);
    void showHistory(const QVariantMap &loan);
    void cancelPayment(const QVariantMap &loan, const QVariantMap &payment);
    void deleteLoan(const QVariantMap &loan);
    void setFilter(const LoanReport::Filter &filter);

    // What the user sees.
    bool isLoading() const;
    const Rows &loans() const { return m_loans; }
    QStringList branchNames() const { return m_branches; }
    LoanReport::Filter filter() const { return m_filter; }
    // The loans listed as cards, in order.
    Rows reportLoans() const;
    // The summary cards' values by label; empty when there is none.
    QString summaryValue(const QString &label) const;
    QStringList summaryLabels() const;
    // How many summary cards stand in one row.
    int summaryColumns() const { return m_summaryColumns; }
    int summaryCardWidth() const;
    // Cards built so far, and whether every listed loan has its card.
    int shownCardCount() const { return m_shownCards; }
    bool cardsComplete() const { return m_shownCards >= m_listed.size(); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildReportSection(QVBoxLayout *column, QWidget *content);
    void readPayments();
    void applyFilterControls();
    void filterControlChanged();
    void showReport();
    void showCards();
    void addCards(int generation);
    void layOutSummary();
    QWidget *loanCard(const QVariantMap &loan);
    void openLoanEditor(const std::optional<QVariantMap> &existing);
    bool stillShown() const;
    // The password step, then `change`; a change of nothing shows `noneText`.
    void guardedChange(const QString &subject, const QString &title, const QString &message,
                       const std::function<int()> &change, const QString &noneText, const QString &doneText);

    SessionContext &m_session;
    Database &m_database;
    LiveDataRefreshState *m_live = nullptr;

    bool m_applyingFilter = false;
    Rows m_loans;
    QList<LoanReport::Payment> m_payments;
    QStringList m_branches;
    LoanReport::Filter m_filter;
    int m_summaryColumns = 0;
    Rows m_listed;
    int m_shownCards = 0;
    int m_cardGeneration = 0;

    LoadState *m_body = nullptr;
    QPushButton *m_add = nullptr;
    QComboBox *m_period = nullptr;
    QComboBox *m_month = nullptr;
    QComboBox *m_year = nullptr;
    QComboBox *m_financialYear = nullptr;
    QComboBox *m_branch = nullptr;
    QComboBox *m_status = nullptr;
    QGridLayout *m_summary = nullptr;
    QList<QWidget *> m_summaryCards;
    QTableWidget *m_detail = nullptr;
    QWidget *m_cards = nullptr;
    QVBoxLayout *m_cardList = nullptr;
    QLabel *m_empty = nullptr;
};

} // namespace erp
