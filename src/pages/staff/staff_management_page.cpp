/*
 * Shows the staff workspace as a tab bar over a stack of views, limited to the rows the user's
 * branch access lets through. A reload reads staff, payrolls and salary previews completely into
 * locals and publishes them together, while attendance, advances and site funds get page readers
 * that their lists call. Dialogs write through the stores and then go through changeAndReload, so
 * the screen shows stored data rather than typed data. Overlapping loads are told apart by a
 * generation number, and only the latest may replace what is shown. Because dialogs wait inside
 * page methods, the page checks that it still exists and is visible before it continues.
 */
#include "pages/staff/staff_management_page.h"

#include "database/staff/staff_payroll_store.h"
#include "database/staff/staff_site_fund_store.h"
#include "database/staff/staff_store.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "pages/loan/loan_form_parts.h"
#include "pages/staff/staff_entry_dialog.h"
#include "pages/staff/staff_row_list.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/iso_date.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/app_bar.h"
#include "widgets/filled_button.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/navigation_targets.h"
#include "widgets/password_action_guard.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

const QString kActive = QStringLiteral("ACTIVE");
const QString kLeft = QStringLiteral("LEFT");
const QString kAllBranches = QStringLiteral("All Branches");
const QString kDefaultRole = QStringLiteral("Service Technician");

const QStringList &roles()
{
    static const QStringList list{QStringLiteral("MD"),      QStringLiteral("CEO"),   QStringLiteral("Manager"),
                                  QStringLiteral("Account"), QStringLiteral("Sales"), kDefaultRole};
    return list;
}

QString text(const QVariantMap &row, const char *key)
{
    return RowValue::text(row, QString::fromLatin1(key));
}

// Trims and upper-cases the value so that a stored " left " still equals kLeft.
QString upper(const QVariantMap &row, const char *key)
{
    return text(row, key).trimmed().toUpper();
}

QString shownDate(const QVariantMap &row, const char *key)
{
    return AppDate::display(row.value(QString::fromLatin1(key)));
}

} // namespace

StaffManagementPage::StaffManagementPage(SessionContext &session, Database &database, OfflineSyncController *sync,
                                         QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database)
{
    setObjectName(QStringLiteral("staff-management-page"));
    const QDate today = m_session.now().date();
    // Attendance keeps today's day of the month while payroll is set to the first; both work with
    // monthKey, which uses only year and month.
    m_attendanceMonth = today;
    m_payrollMonth = QDate(today.year(), today.month(), 1);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("Staff Management"), this));
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("staff-tabs"));
    m_tabs->setExpanding(false);
    m_tabs->setUsesScrollButtons(true);
    const std::pair<const char *, const char *> tabs[] = {{"STAFF", "people"},
                                                          {"ATTENDANCE", "checklist"},
                                                          {"ADVANCE", "currency_rupee"},
                                                          {"PAYROLL", "payments"},
                                                          {"SITE FUND", "account_balance_wallet"}};
    for (const auto &[label, icon] : tabs)
        m_tabs->addTab(MaterialIcons::icon(QString::fromLatin1(icon), ThemePalette::color(ThemeColor::Primary)),
                       QString::fromLatin1(label));
    outer->addWidget(m_tabs);

    m_body = new LoadState(this);
    m_views = new QStackedWidget(m_body);
    // The views must be added in the order of the tab labels above, because the tab index is
    // passed unchanged to the stack.
    m_views->addWidget(buildStaffTab());
    m_views->addWidget(buildAttendanceTab());
    m_views->addWidget(buildAdvanceTab());
    m_views->addWidget(buildPayrollTab());
    m_views->addWidget(buildSiteFundTab());
    m_body->setContent(m_views);
    outer->addWidget(m_body, 1);

    connect(m_tabs, &QTabBar::currentChanged, m_views, &QStackedWidget::setCurrentIndex);
    // Any tap on the tab bar, the current tab's too, asks for fresh data.
    connect(m_tabs, &QTabBar::tabBarClicked, this, [this](int index) {
        // The index is -1 when the tap lands on the bar but on no tab.
        if (index >= 0)
            m_live->refreshVisibleData();
    });

    // The tab tap handler above reads m_live only when it runs, so creating the object after that
    // connection is sufficient.
    m_live = new LiveDataRefreshState(this, sync, [this] {
        reload();
        return QtFuture::makeReadyFuture();
    });
    // The first load waits for the event loop, so it starts after the constructor has returned
    // instead of reading the database during construction.
    QTimer::singleShot(0, this, &StaffManagementPage::load);
}

QWidget *StaffManagementPage::create(NavigationTarget target, const NavigationContext &context)
{
    // The page holds the session and the database by reference, so without either one a
    // placeholder is returned instead.
    if (!context.session || !context.database)
        return new WorkspacePlaceholderPage(NavigationTargets::label(target));
    return new StaffManagementPage(*context.session, *context.database, context.session->syncController());
}

void StaffManagementPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

QString StaffManagementPage::monthKey(const QDate &month)
{
    // 15 June 2024 becomes "2024-06", the form in which the stores are asked for a month.
    return month.toString(QStringLiteral("yyyy-MM"));
}

// Users who can view all branches see every row. For others the branch must equal their default
// branch exactly, and a row without a branch is hidden.
bool StaffManagementPage::keeps(const QVariantMap &row) const
{
    if (m_session.canViewAllBranches())
        return true;
    const QVariant branch = row.value(QStringLiteral("branch"));
    return !branch.isNull() && branch.toString() == m_session.defaultBranch();
}

// Works on m_staff, so the result is already limited by branch and reflects the last completed
// reload.
Rows StaffManagementPage::activeStaff() const
{
    Rows active;
    for (const QVariantMap &row : m_staff) {
        if (upper(row, "employment_status") == kActive)
            active.append(row);
    }
    return active;
}

bool StaffManagementPage::stillShown() const
{
    // False as well when the page exists but it or a parent widget is hidden, for instance behind
    // another page; messages and further steps are then dropped.
    return isVisible();
}

// Catches what reload() throws, since a timer calls this and no caller is there to report the
// failure.
void StaffManagementPage::load()
{
    try {
        reload();
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not load Staff: "), error);
    }
}

void StaffManagementPage::reload()
{
    // Takes a number for this load; a later load takes a newer one, and this load's results are
    // then discarded.
    const int generation = m_live->beginLiveLoad();
    // A reload that runs as part of a refresh does not request another sync.
    if (!m_live->isRefreshing())
        m_live->requestBackgroundSync();
    const auto filter = [this](const Rows &rows) {
        Rows kept;
        for (const QVariantMap &row : rows) {
            if (keeps(row))
                kept.append(row);
        }
        return kept;
    };
    // Results gather in locals, so a failure halfway leaves the lists from the previous load
    // intact.
    Rows staff, payrolls, previews;
    try {
        StaffPayrollStore payrollStore(m_database);
        staff = filter(StaffStore(m_database).getStaffMembers());
        const QString month = monthKey(m_payrollMonth);
        // A month holds at most one payroll per staff member: a few pages.
        constexpr qint64 kPage = 500;
        for (qint64 offset = 0;; offset += kPage) {
            const Rows page = payrollStore.getStaffPayrollsPage(month, kPage, offset);
            payrolls.append(filter(page));
            // The size of the unfiltered page decides the end, because the branch filter can
            // shorten a page that has more behind it. With 1,200 payrolls the pages hold 500, 500
            // and 200 and the loop stops; with exactly 500, a second, empty page ends it.
            if (page.size() < kPage)
                break;
        }
        // Attendance, advances and site funds are read a page at a time by
        // their lists.

        const QDate monthStart(m_payrollMonth.year(), m_payrollMonth.month(), 1);
        // Going one month forward and one day back gives the last day for any month length: 1
        // February 2024 leads to 1 March and then 29 February.
        const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
        for (const QVariantMap &row : staff) {
            const qint64 id = RowValue::integer(row, QStringLiteral("id"));
            if (id < 1)
                continue;
            const std::optional<QDate> joined = IsoDate::parseDate(row.value(QStringLiteral("join_date")));
            const std::optional<QDate> left = IsoDate::parseDate(row.value(QStringLiteral("leave_date")));
            // A preview is made only for staff employed on at least one day of the month. For June
            // 2024, joining on 1 July or leaving on 31 May excludes a person, while leaving on 1
            // June does not. A missing date excludes nobody.
            if ((joined && *joined > monthEnd) || (left && *left < monthStart))
                continue;
            previews.append(payrollStore.getStaffPayrollPreview(id, monthStart.year(), monthStart.month()));
        }
    } catch (...) {
        // The failure is said in the snack bar; the lists stay usable.
        if (m_live->isLatestLiveLoad(generation))
            m_body->showContent();
        // Rethrown so that the caller can report it with its own lead-in.
        throw;
    }
    // A newer load has started, so these rows are dropped and that load fills the lists.
    if (!m_live->isLatestLiveLoad(generation))
        return;
    // The members must be set before showLists(), which draws from them.
    m_staff = staff;
    m_payrolls = payrolls;
    m_previews = previews;
    showLists();
    m_body->showContent();
}

bool StaffManagementPage::isLoading() const
{
    return m_body->state() == LoadState::State::Loading;
}

void StaffManagementPage::showLists()
{
    // The labels exist because the tab builders ran in the constructor; the text is set here since
    // it changes with the month.
    m_titles[AttendanceTab]->setText(QStringLiteral("Attendance • ") + AppDate::monthTitle(m_attendanceMonth));
    m_titles[PayrollTab]->setText(QStringLiteral("Payroll • ") + AppDate::monthTitle(m_payrollMonth));
    m_staffList->showRows(m_staff);
    // The month is copied into the reader, so pages fetched later still belong to the month the
    // list was opened for, even after the user steps to another.
    const QString month = monthKey(m_attendanceMonth);
    // The readers refer to the database object behind this local name, which is why they can be
    // used after the method returns.
    Database &database = m_database;
    // The same branch rule as for the staff rows, applied here to the rows of each page as they
    // are read.
    const auto kept = [this](const QVariantMap &row) { return keeps(row); };
    m_attendanceList->showRows(StaffRowList::filtered(
        [&database, month](qint64 limit, qint64 offset) {
            return StaffStore(database).getStaffAttendancePage(month, limit, offset);
        },
        kept));
    m_advanceList->showRows(StaffRowList::filtered(
        [&database](qint64 limit, qint64 offset) {
            return StaffPayrollStore(database).getStaffAdvancesPage(limit, offset);
        },
        kept));
    m_fundList->showRows(StaffRowList::filtered(
        [&database](qint64 limit, qint64 offset) {
            return StaffSiteFundStore(database).getStaffSiteFundsPage(limit, offset);
        },
        kept));
    showPayrollCards();
}

// Runs the change and then reads everything again; an empty change means reload only. The result
// is true only when both steps went through, and a failure in either is shown with leadIn if the
// page is still visible.
bool StaffManagementPage::changeAndReload(const QString &leadIn, const std::function<void()> &change)
{
    try {
        if (change)
            change();
        reload();
    } catch (const std::exception &error) {
        if (stillShown())
            ScreenFailure::show(this, leadIn, error);
        return false;
    }
    return true;
}

// Names for a form's staff choice, active staff only. When the list comes back empty the user has
// already been told why, so a caller need not add a message.
QStringList StaffManagementPage::staffChoices()
{
    QStringList names;
    for (const QVariantMap &row : activeStaff())
        names.append(text(row, "staff_name"));
    if (names.isEmpty())
        SnackBar::showError(this, QStringLiteral("Add an active staff member first."));
    return names;
}

// Builds a tab's heading row and registers its title label in m_titles, left blank for the tab
// builder or showLists() to fill. With monthSteps the title sits between two arrows; those of the
// attendance tab move the attendance month, and those of any other tab move the payroll month.
QWidget *StaffManagementPage::toolbar(Tab tab, const QString &actionLabel, const QString &icon,
                                      const std::function<void()> &action, bool monthSteps)
{
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(ThemePalette::kSpaceSmall);
    const auto step = [this, bar, tab](const char *name, const char *glyph, const char *tip, int months) {
        auto *button = new QToolButton(bar);
        button->setObjectName(QString::fromLatin1(name));
        button->setToolTip(QString::fromLatin1(tip));
        MaterialIcons::setButtonIcon(button, QString::fromLatin1(glyph), ThemePalette::color(ThemeColor::Primary),
                                     QString::fromLatin1(tip));
        connect(button, &QToolButton::clicked, this, [this, tab, months] {
            if (tab == AttendanceTab)
                stepAttendanceMonth(months);
            else
                stepPayrollMonth(months);
        });
        return button;
    };
    const bool attendance = tab == AttendanceTab;
    if (monthSteps)
        row->addWidget(
            step(attendance ? "attendance-previous" : "payroll-previous", "chevron_left", "Previous Month", -1));
    auto *title = new QLabel(bar);
    title->setObjectName(QStringLiteral("staff-tab-title"));
    QFont font = title->font();
    font.setPointSize(20);
    font.setBold(true);
    title->setFont(font);
    m_titles[tab] = title;
    // The title takes all spare width, which keeps the action button at the right edge.
    row->addWidget(title, 1);
    if (monthSteps)
        row->addWidget(step(attendance ? "attendance-next" : "payroll-next", "chevron_right", "Next Month", 1));
    auto *button = new QPushButton(actionLabel, bar);
    button->setObjectName(QStringLiteral("staff-tab-action"));
    button->setAutoDefault(false);
    FilledButton::apply(button, ThemeColor::Primary, icon);
    connect(button, &QPushButton::clicked, this, action);
    row->addWidget(button);
    return bar;
}

// --- STAFF tab -------------------------------------------------------------

QWidget *StaffManagementPage::buildStaffTab()
{
    auto *tab = new QWidget(this);
    tab->setObjectName(QStringLiteral("staff-tab"));
    auto *column = new QVBoxLayout(tab);
    column->addWidget(toolbar(
        StaffTab, QStringLiteral("ADD STAFF"), QStringLiteral("person_add"), [this] { addStaff(); }, false));
    // Must follow the toolbar call, which creates this label. The text is fixed, so showLists()
    // does not touch it.
    m_titles[StaffTab]->setText(QStringLiteral("Staff Master"));
    // The first cell holds the name, then a line with role, branch and joining date; the leaving
    // date is added only for staff marked LEFT. The second cell is the salary, aligned right. The
    // callback supplies the buttons for a row.
    m_staffList = new StaffRowList(
        QStringLiteral("staff-list"),
        {{QString(),
          [](const QVariantMap &row) {
              QString subtitle = text(row, "role") + QStringLiteral(" • ") + text(row, "branch") +
                                 QStringLiteral(" • Joined ") + shownDate(row, "join_date");
              if (upper(row, "employment_status") == kLeft)
                  subtitle += QStringLiteral(" • Left ") + shownDate(row, "leave_date");
              return text(row, "staff_name") + QLatin1Char('\n') + subtitle;
          }},
         {QString(),
          [](const QVariantMap &row) {
              return MoneyText::screen(RowValue::real(row, QStringLiteral("monthly_salary")));
          },
          Qt::AlignRight | Qt::AlignVCenter}},
        [this](const QVariantMap &row, QWidget *parent) { return staffButtons(row, parent); }, QString(), 2, tab);
    column->addWidget(m_staffList, 1);
    return tab;
}

QWidget *StaffManagementPage::staffButtons(const QVariantMap &staff, QWidget *parent)
{
    // Staff who have left can be neither edited nor marked again from the list, so their row gets
    // no buttons.
    if (upper(staff, "employment_status") == kLeft)
        return nullptr;
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    const auto button = [&](const char *name, const char *icon, const char *tip, ThemeColor colour) {
        auto *pressed = new QToolButton(box);
        pressed->setObjectName(QString::fromLatin1(name));
        pressed->setToolTip(QString::fromLatin1(tip));
        MaterialIcons::setButtonIcon(pressed, QString::fromLatin1(icon), ThemePalette::color(colour),
                                     QString::fromLatin1(tip));
        row->addWidget(pressed);
        return pressed;
    };
    // Each handler keeps its own copy of the row, because a reload replaces m_staff while the
    // button may still be in use.
    connect(button("staff-edit", "edit", "Edit Staff", ThemeColor::Primary), &QToolButton::clicked, this,
            [this, staff] { editStaff(staff); });
    connect(button("staff-left", "logout", "Staff Left / Exit", ThemeColor::Error), &QToolButton::clicked, this,
            [this, staff] { markLeft(staff); });
    return box;
}

void StaffManagementPage::addStaff()
{
    openStaffForm(std::nullopt);
}

void StaffManagementPage::editStaff(const QVariantMap &staff)
{
    openStaffForm(staff);
}

// Serves both adding and editing: without a row the fields start from defaults and no id is passed
// on, with a row they start from the stored values. The dialog saves by itself, and the page
// reloads after it closes.
void StaffManagementPage::openStaffForm(const std::optional<QVariantMap> &staff)
{
    const QVariantMap row = staff.value_or(QVariantMap());
    QPointer<StaffEntryDialog> dialog =
        new StaffEntryDialog(staff ? QStringLiteral("Edit Staff") : QStringLiteral("Add Staff"), 620,
                             QStringLiteral("Could not save Staff: "), this);
    QLineEdit *name =
        dialog->addText(QStringLiteral("staff-name"), QStringLiteral("Staff Name *"), text(row, "staff_name"));
    QLineEdit *mobile = dialog->addText(QStringLiteral("staff-mobile"), QStringLiteral("Mobile"), text(row, "mobile"));
    mobile->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // A stored role outside the six stays offered and chosen, so an edit
    // keeps it instead of turning it into the default.
    QStringList roleChoices = roles();
    const QString storedRole = text(row, "role");
    if (staff && !storedRole.isEmpty() && !roleChoices.contains(storedRole))
        roleChoices.append(storedRole);
    QComboBox *role = dialog->addChoice(QStringLiteral("staff-role"), QStringLiteral("Role *"), roleChoices,
                                        staff && !storedRole.isEmpty() ? storedRole : kDefaultRole);
    const QStringList branches = m_session.allowedBranches();
    QString branch = m_session.normalizeBranch(staff ? text(row, "branch") : m_session.defaultBranch());
    // A branch the user may not choose is replaced by the default branch, so that the preselected
    // value comes from the allowed list. If even that is absent, addChoice selects the first
    // entry.
    if (!branches.contains(branch))
        branch = m_session.defaultBranch();
    QComboBox *branchBox =
        dialog->addChoice(QStringLiteral("staff-branch"), QStringLiteral("Branch *"), branches, branch);
    // Puts role and branch side by side; the next call does the same for joining date and salary,
    // as those are the newest two by then.
    dialog->pairLast();
    dialog->addDate(QStringLiteral("staff-join-date"), QStringLiteral("Join Date *"),
                    IsoDate::parseDate(row.value(QStringLiteral("join_date"))).value_or(m_session.now().date()));
    QLineEdit *salary =
        dialog->addAmount(QStringLiteral("staff-salary"), QStringLiteral("Monthly Salary *"),
                          staff ? MoneyText::fixed2(RowValue::real(row, QStringLiteral("monthly_salary"))) : QString());
    dialog->pairLast();
    QPlainTextEdit *notes =
        dialog->addNotes(QStringLiteral("staff-notes"), QStringLiteral("Notes"), text(row, "notes"));
    // An absent id is what tells the store call that this is a new member rather than an edit.
    const std::optional<qint64> id =
        staff ? std::optional<qint64>(RowValue::integer(row, QStringLiteral("id"))) : std::nullopt;
    Database &database = m_database;
    StaffEntryDialog *form = dialog;
    // The action borrows the field pointers and the id by reference. That holds because it runs
    // only while exec() below keeps this function waiting. An exception from the store keeps the
    // dialog open with the typed values.
    dialog->setSaveAction(QStringLiteral("SAVE"), QStringLiteral("save"), [&, form] {
        QVariantMap values{
            {QStringLiteral("staff_name"), name->text().trimmed()},
            {QStringLiteral("mobile"), mobile->text().trimmed()},
            {QStringLiteral("role"), role->currentText()},
            {QStringLiteral("branch"), branchBox->currentText()},
            {QStringLiteral("join_date"), form->date(QStringLiteral("staff-join-date")).toString(Qt::ISODate)},
            {QStringLiteral("monthly_salary"), StaffEntryDialog::amountOrRefused(salary)},
            {QStringLiteral("notes"), notes->toPlainText().trimmed()}};
        StaffStore(database).saveStaffMember(values, id);
    });
    // The page can be destroyed while exec() waits. The dialog is its child and would go too,
    // leaving the dialog pointer null and the delete without effect; self is tested before any
    // member is used.
    const QPointer<StaffManagementPage> self(this);
    const bool saved = dialog->exec() == QDialog::Accepted;
    delete dialog;
    // The dialog has already written the record, so the change passed on is empty and only the
    // reload runs.
    if (saved && self && stillShown())
        changeAndReload(QStringLiteral("Could not save Staff: "), {});
}

// Asks for the last working day, then for authorization, and only then writes. Leaving either step
// ends the method with nothing changed.
void StaffManagementPage::markLeft(const QVariantMap &staff)
{
    QPointer<StaffEntryDialog> dialog =
        new StaffEntryDialog(QStringLiteral("Staff Leaving Date"), 420, QString(), this);
    dialog->addDate(QStringLiteral("staff-leave-date"), QStringLiteral("Last Working Date"), m_session.now().date());
    // The action does nothing, so pressing CONTINUE simply accepts the dialog; the day is read
    // from it afterwards.
    dialog->setSaveAction(QStringLiteral("CONTINUE"), QStringLiteral("arrow_forward"), [] {});
    const QPointer<StaffManagementPage> self(this);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    // Read before the delete, since the day is stored in the dialog.
    const QDate day = dialog ? dialog->date(QStringLiteral("staff-leave-date")) : QDate();
    delete dialog;
    if (!chosen || !self || !stillShown())
        return;
    const QString name = text(staff, "staff_name");
    // The guard waits for the user as well, so the page's existence and visibility are tested
    // again after it returns. The order of the conditions matters: self has to be checked before
    // stillShown() is called.
    if (!PasswordActionGuard::authorize(
            m_session, this, QStringLiteral("MARK AS LEFT"),
            QStringLiteral("Mark %1 as LEFT from %2? Staff history, attendance, salary, advances and Site Fund "
                           "records will be preserved.")
                .arg(name, AppDate::display(day)),
            QStringLiteral("Mark Staff as Left")) ||
        !self || !stillShown())
        return;
    const qint64 id = RowValue::integer(staff, QStringLiteral("id"));
    // The success message appears only if the update and the reload both worked; otherwise
    // changeAndReload has dealt with the failure.
    if (changeAndReload(QStringLiteral("Could not update Staff: "),
                        [&] { StaffStore(m_database).markStaffLeft(id, day.toString(Qt::ISODate)); }))
        SnackBar::showMessage(this, QStringLiteral("Staff marked as LEFT."));
}

} // namespace erp

#include "moc_staff_management_page.cpp"
