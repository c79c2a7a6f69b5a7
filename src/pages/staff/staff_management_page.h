#pragma once

#include "utils/row.h"
#include "widgets/stacked_page.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace erp {

class LoadState;

class Database;
class LiveDataRefreshState;
class OfflineSyncController;
class SessionContext;
class StaffRowList;
struct NavigationContext;
enum class NavigationTarget;

// "Staff Management": the staff master with leaving, daily attendance,
// salary advances, the month's payroll with pay and cancel, and site funds.
// One load fills all five tabs; everything listed is limited to the user's
// branch scope. Every change goes through the staff stores, whose refusals
// the dialogs show while keeping what was typed.
class StaffManagementPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    enum Tab { StaffTab, AttendanceTab, AdvanceTab, PayrollTab, SiteFundTab };

    StaffManagementPage(SessionContext &session, Database &database, OfflineSyncController *sync,
                        QWidget *parent = nullptr);

    // The "Staff Management" workspace as the dashboard opens it.
    static QWidget *create(NavigationTarget target, const NavigationContext &context);

    void becameCurrent() override;

    // Reads every list again; a failing read keeps what was shown.
    void load();

    // What the user does.
    void addStaff();
    void editStaff(const QVariantMap &staff);
    void markLeft(const QVariantMap &staff);
    void attendanceEntry();
    void stepAttendanceMonth(int months);
    void newAdvance();
    void cancelAdvance(const QVariantMap &advance);
    void stepPayrollMonth(int months);
    void paySalary(const QVariantMap &preview);
    void cancelPayroll(const QVariantMap &payroll);
    void newSiteFund();
    void showSiteExpenses(const QVariantMap &fund);
    void addSiteExpense(const QVariantMap &fund);
    void settleSiteFund(const QVariantMap &fund);
    void cancelSiteFund(const QVariantMap &fund);

    // What the user sees.
    bool isLoading() const;
    const Rows &staff() const { return m_staff; }
    const Rows &payrolls() const { return m_payrolls; }
    const Rows &payrollPreviews() const { return m_previews; }
    Rows activeStaff() const;
    QDate attendanceMonth() const { return m_attendanceMonth; }
    QDate payrollMonth() const { return m_payrollMonth; }

    // The four lines a payroll preview is shown with, on its card and in the
    // pay dialog.
    static QStringList payrollBreakdown(const QVariantMap &preview);
    // "2025-04".
    static QString monthKey(const QDate &month);

private:
    // The load proper; throws when a read fails.
    void reload();
    void showLists();
    void showPayrollCards();
    bool keeps(const QVariantMap &row) const;
    bool stillShown() const;
    // Runs `change` and then the reload; a failure of either shows `leadIn`
    // and the error. True when both went through.
    bool changeAndReload(const QString &leadIn, const std::function<void()> &change);
    // The active staff's names for a "Staff" choice; empty (and the red
    // message shown) when there is none.
    QStringList staffChoices();

    QWidget *toolbar(Tab tab, const QString &actionLabel, const QString &icon, const std::function<void()> &action,
                     bool monthSteps);
    QWidget *buildStaffTab();
    QWidget *buildAttendanceTab();
    QWidget *buildAdvanceTab();
    QWidget *buildPayrollTab();
    QWidget *buildSiteFundTab();
    QWidget *staffButtons(const QVariantMap &staff, QWidget *parent);
    QWidget *advanceTrailing(const QVariantMap &advance, QWidget *parent);
    QWidget *fundTrailing(const QVariantMap &fund, QWidget *parent);
    QWidget *payrollCard(const QVariantMap &preview, const std::optional<QVariantMap> &paid, QWidget *parent);
    void openStaffForm(const std::optional<QVariantMap> &staff);

    SessionContext &m_session;
    Database &m_database;
    LiveDataRefreshState *m_live = nullptr;

    Rows m_staff;
    Rows m_payrolls;
    Rows m_previews;
    QDate m_attendanceMonth;
    QDate m_payrollMonth;

    LoadState *m_body = nullptr;
    QTabBar *m_tabs = nullptr;
    QStackedWidget *m_views = nullptr;
    QLabel *m_titles[5] = {};
    StaffRowList *m_staffList = nullptr;
    StaffRowList *m_attendanceList = nullptr;
    StaffRowList *m_advanceList = nullptr;
    StaffRowList *m_fundList = nullptr;
    QWidget *m_payrollCards = nullptr;
    QVBoxLayout *m_payrollColumn = nullptr;
};

} // namespace erp
