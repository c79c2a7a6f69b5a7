#pragma once

#include "models/accounts/monthly_requirement_figures.h"
#include "widgets/stacked_page.h"

#include <QDate>
#include <QFuture>
#include <QHash>
#include <QPromise>
#include <QWidget>

#include <memory>

class QBoxLayout;
class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace erp {

class BackgroundRead;
class LoadState;

class Database;
class LiveDataRefreshState;
class OfflineSyncController;
class PagedTableModel;
class SessionContext;
struct NavigationContext;
enum class NavigationTarget;

// "Monthly Requirement": for one month and one branch (or all), the money the
// business needs (payroll, rent and bills, loan EMIs, supplier dues), what of
// it was paid in the month, the cash and bank money held now, and so the
// money still required. A branch's monthly bill plan is edited here; a month
// without a plan of its own uses the latest earlier one. Only MD and ACCOUNT
// users see it. Reloads after sync changes and 300 ms after the last customer
// ledger change.
class MonthlyRequirementPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static constexpr int kReceiptRefreshMs = 300;
    // Narrower than this, the three breakdown cards stand one above another.
    static constexpr int kSideBySideWidth = 1100;
    // Narrower than this, the requirement card leaves out where each line comes from.
    static constexpr int kSourceTextWidth = 600;
    static inline const QString kLoadFailure = QStringLiteral("Could not load Monthly Requirement: ");

    MonthlyRequirementPage(SessionContext &session, Database &database, OfflineSyncController *sync,
                           QWidget *parent = nullptr);
    ~MonthlyRequirementPage() override;

    // The "Monthly Requirement" workspace as the dashboard opens it.
    static QWidget *create(NavigationTarget target, const NavigationContext &context);

    void becameCurrent() override;

    // Reads the month again; the reads run on the next turn of the event
    // loop, so a choice made meanwhile replaces this load before it reads. A
    // failure keeps the figures shown and shows the error above them.
    QFuture<void> load();
    // The month `delta` months away.
    void changeMonth(int delta);
    // The month holding `day`.
    void setMonth(const QDate &day);
    void thisMonth();
    void setBranch(const QString &branch);
    // The bill plan of the branch and month; refused for "All Branches".
    void editManualBills();

    // What the user sees.
    QDate month() const { return m_month; }
    QString branch() const { return m_branch; }
    // "March 2025".
    QString monthLabel() const;
    bool isLoading() const;
    QString errorText() const { return m_error; }
    const MonthlyRequirementFigures &figures() const { return m_figures; }
    bool breakdownStacked() const;

Q_SIGNALS:
    // A load applied its figures or its failure.
    void loadFinished();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildFilters(QVBoxLayout *column, QWidget *content);
    void buildBreakdown(QVBoxLayout *column, QWidget *content);
    void runLoad(int number);
    void scheduleReceiptRefresh();
    void showState();
    void showFilters();
    void showFigures();
    void showSupplierRows();
    QList<QVariantMap> supplierRowsPage(int offset, int limit) const;
    void applyWidth();
    void setAmount(const QString &name, double amount);

    SessionContext &m_session;
    Database &m_database;
    LiveDataRefreshState *m_live = nullptr;
    BackgroundRead *m_read = nullptr;
    std::shared_ptr<QPromise<void>> m_pending;
    QTimer *m_receiptTimer = nullptr;
    quint64 m_ledgerListener = 0;

    QDate m_month;
    QString m_branch;
    QString m_error;
    MonthlyRequirementFigures m_figures;

    QStackedWidget *m_body = nullptr;
    LoadState *m_loadState = nullptr;
    QComboBox *m_monthBox = nullptr;
    QComboBox *m_yearBox = nullptr;
    QComboBox *m_branchBox = nullptr;
    QPushButton *m_editBills = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_carriedHint = nullptr;
    QLabel *m_allBranchesHint = nullptr;
    QLabel *m_errorCard = nullptr;
    QLabel *m_requiredCaption = nullptr;
    QLabel *m_surplus = nullptr;
    QLabel *m_notes = nullptr;
    QWidget *m_notesCard = nullptr;
    QLabel *m_paidCaption = nullptr;
    QBoxLayout *m_breakdown = nullptr;
    QList<QLabel *> m_sourceTexts;
    QHash<QString, QLabel *> m_amounts;
    QToolButton *m_supplierToggle = nullptr;
    QWidget *m_supplierRows = nullptr;
    PagedTableModel *m_supplierModel = nullptr;
};

} // namespace erp
