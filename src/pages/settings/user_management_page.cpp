/*
 * Runs the user administration screen: tabs with accounts, login history and security audit, and
 * the dialogs that change accounts. reload reads the three lists through UserStore into members,
 * and showLists draws from those members, so a change of width can rebuild the users tab without a
 * new read. The account actions follow a common path: ask the user, write through the store inside
 * attempt, then reload and report. Where the signed-in account itself is edited or gets a new
 * password, the session is refreshed before the reload, because the page draws from it too.
 */
#include "pages/settings/user_management_page.h"

#include "database/database_helper.h"
#include "database/users/user_store.h"
#include "models/users/app_access_policy.h"
#include "pages/dashboard/change_my_password_dialog.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "pages/settings/cloud_staff_access_page.h"
#include "pages/settings/user_form_dialog.h"
#include "pages/settings/user_list_rows.h"
#include "services/session/session_context.h"
#include "services/sync/automatic_sync_controller.h"
#include "utils/all_branches.h"
#include "utils/row_value.h"
#include "widgets/app_bar.h"
#include "widgets/button_roles.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/password_action_guard.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace erp {

namespace {

const QString kPermission = QStringLiteral("user_management");
const QString kSales = QStringLiteral("Sales");

QString identity(const Row &user)
{
    return RowValue::text(user, QStringLiteral("full_name")) + QStringLiteral(" (") +
           RowValue::text(user, QStringLiteral("username")) + QStringLiteral(")");
}

QTreeWidget *entryList(const QString &name, QWidget *parent)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    // One row is measured and its height used for all. This fits because the fill functions in
    // UserListRows write each entry as a title and a subtitle line.
    list->setUniformRowHeights(true);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    return list;
}

QLabel *emptyLine(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    return label;
}

// A list with its empty line in one tab.
QWidget *listTab(QTreeWidget *list, QLabel *empty, QWidget *parent)
{
    auto *tab = new QWidget(parent);
    auto *column = new QVBoxLayout(tab);
    list->setParent(tab);
    empty->setParent(tab);
    column->addWidget(empty);
    column->addWidget(list, 1);
    return tab;
}

// "Set New Password": the new password twice; none when cancelled.
std::optional<std::pair<QString, QString>> askNewPassword(QWidget *page)
{
    QDialog dialog(page);
    dialog.setObjectName(QStringLiteral("set-new-password-dialog"));
    dialog.setWindowTitle(QStringLiteral("Set New Password"));
    dialog.setModal(true);
    auto *layout = new QVBoxLayout(&dialog);
    auto *form = new QFormLayout;
    auto *password = new QLineEdit(&dialog);
    password->setObjectName(QStringLiteral("new-password"));
    password->setEchoMode(QLineEdit::Password);
    auto *confirmation = new QLineEdit(&dialog);
    confirmation->setObjectName(QStringLiteral("confirm-password"));
    confirmation->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("New Password"), password);
    form->addRow(QStringLiteral("Confirm Password"), confirmation);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), &dialog);
    auto *reset = new QPushButton(QStringLiteral("RESET PASSWORD"), &dialog);
    ButtonRoles::set(reset, ButtonRole::Primary);
    cancel->setAutoDefault(false);
    // Enter in either field submits, unlike in the user form, where no button is the default.
    reset->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(reset);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(reset, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.setMinimumWidth(ThemePalette::kNarrowDialogWidth);
    password->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Copies both texts out before the dialog and its fields go out of scope. They are not
    // compared here; resetPassword does that.
    return std::make_pair(password->text(), confirmation->text());
}

} // namespace

UserManagementPage::UserManagementPage(SessionContext &session, DatabaseHelper &helper, PageStack *stack,
                                       QWidget *parent)
    : QWidget(parent), m_session(session), m_helper(helper), m_stack(stack)
{
    setObjectName(QStringLiteral("user-management-page"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Without the permission only the notice is built and m_body is not assigned, which reload and
    // isLoading test for.
    if (!allowed()) {
        layout->addWidget(emptyLine(QStringLiteral("user-management-denied"),
                                    QStringLiteral("You do not have permission to manage ERP users."), this));
        return;
    }

    auto *bar = new AppBar(QStringLiteral("User Management & Security"), this);
    auto *cloud = new QToolButton(bar);
    cloud->setObjectName(QStringLiteral("cloud-staff-access"));
    cloud->setToolTip(QStringLiteral("Cloud staff access"));
    MaterialIcons::setButtonIcon(cloud, QStringLiteral("cloud"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("Cloud"));
    auto *sync = dynamic_cast<AutomaticSyncController *>(m_session.syncController());
    // Hidden unless the session's sync controller is an AutomaticSyncController that reports the
    // cloud as on; an unknown state counts as off. This is read once, when the page is built.
    cloud->setVisible(sync && sync->cloudEnabled().value_or(false));
    connect(cloud, &QToolButton::clicked, this, &UserManagementPage::openCloudStaffAccess);
    auto *refresh = new QToolButton(bar);
    refresh->setObjectName(QStringLiteral("refresh-users"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    MaterialIcons::setButtonIcon(refresh, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, &UserManagementPage::reload);
    bar->addAction(cloud);
    bar->addAction(refresh);
    layout->addWidget(bar);

    m_body = new LoadState(this);
    m_tabs = new QTabWidget(m_body);
    m_tabs->setObjectName(QStringLiteral("user-tabs"));
    m_usersScroll = new QScrollArea(m_tabs);
    m_usersScroll->setObjectName(QStringLiteral("users-scroll"));
    m_usersScroll->setWidgetResizable(true);
    m_usersScroll->setFrameShape(QFrame::NoFrame);
    m_usersScroll->viewport()->installEventFilter(this);
    m_tabs->addTab(m_usersScroll, QStringLiteral("USERS"));
    m_historyList = entryList(QStringLiteral("login-history-list"), m_tabs);
    // The second column must exist before its resize mode is set. With last-section stretching
    // off, column 0 takes the free width and column 1 only what the logout text needs.
    m_historyList->setColumnCount(2);
    m_historyList->header()->setStretchLastSection(false);
    m_historyList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_historyList->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_historyEmpty = emptyLine(QStringLiteral("login-history-empty"), QStringLiteral("No login history yet."), m_tabs);
    m_tabs->addTab(listTab(m_historyList, m_historyEmpty, m_tabs), QStringLiteral("LOGIN HISTORY"));
    m_auditList = entryList(QStringLiteral("audit-list"), m_tabs);
    m_auditEmpty = emptyLine(QStringLiteral("audit-empty"), QStringLiteral("No security audit entries yet."), m_tabs);
    m_tabs->addTab(listTab(m_auditList, m_auditEmpty, m_tabs), QStringLiteral("SECURITY AUDIT"));
    m_body->setContent(m_tabs);
    layout->addWidget(m_body, 1);

    // The page shows first; the lists follow at once.
    QTimer::singleShot(0, this, &UserManagementPage::reload);
}

// Without a session a placeholder page is returned, since the real page needs one to check rights.
// Pages opened from here go on the workspace stack, or on the app stack when there is none.
QWidget *UserManagementPage::create(NavigationTarget target, const NavigationContext &context)
{
    if (!context.session)
        return new WorkspacePlaceholderPage(NavigationTargets::label(target));
    return new UserManagementPage(*context.session, DatabaseHelper::instance(),
                                  context.workspaceStack ? context.workspaceStack : context.appStack);
}

// Asked again by reload, the user form, toggleActive and resetPassword, because the session can be
// refreshed while the page is open.
bool UserManagementPage::allowed() const
{
    return m_session.canAccess(kPermission);
}

bool UserManagementPage::isOwn(const Row &user) const
{
    return RowValue::integer(user, QStringLiteral("id")) == m_session.currentUserId();
}

// Runs a step that may throw and turns a std::exception into an error message that starts with
// leadIn. It returns false on failure, so callers can stop before reporting success. Other
// exception types pass through, and what the step did before throwing is not undone here.
bool UserManagementPage::attempt(QWidget *anchor, const QString &leadIn, const std::function<void()> &step)
{
    // The step may destroy the anchor, so it is tracked and the message is dropped if it has gone.
    const QPointer<QWidget> guarded = anchor;
    try {
        step();
        return true;
    } catch (const std::exception &error) {
        if (guarded)
            SnackBar::showError(guarded, ScreenFailure::sentence(leadIn, error));
        return false;
    }
}

bool UserManagementPage::isLoading() const
{
    return m_body && m_body->state() == LoadState::State::Loading;
}

// Reads all three lists again and redraws the tabs. It returns early when the page was built
// without its body or the right has been lost since, which leaves the shown rows as they are.
void UserManagementPage::reload()
{
    if (!m_body || !allowed())
        return;
    UserStore store(m_helper.database());
    const Actor actor = m_session.actor();
    const bool read = attempt(this, QStringLiteral("Could not load users: "), [&] {
        // Read into locals first and moved to the members only after the third read worked. If one
        // throws, the members keep the previous three lists together instead of a mix of old and
        // new.
        Rows accounts = store.getAppUsers(actor);
        Rows history = store.getAppLoginHistory(actor);
        Rows audit = store.getAppSecurityAudit(actor);
        m_users = std::move(accounts);
        m_history = std::move(history);
        m_audit = std::move(audit);
    });
    // A failed read is said in the snack bar; the tabs stay usable.
    m_body->showContent();
    if (read)
        showLists();
}

void UserManagementPage::showLists()
{
    buildUsersTab();
    UserListRows::fillLoginHistory(m_historyList, m_history);
    m_historyEmpty->setVisible(m_history.isEmpty());
    m_historyList->setVisible(!m_history.isEmpty());
    UserListRows::fillAudit(m_auditList, m_audit);
    m_auditEmpty->setVisible(m_audit.isEmpty());
    m_auditList->setVisible(!m_audit.isEmpty());
}

// Builds the whole tab from m_users and the session, then swaps it in. m_wide records the layout
// chosen, so that eventFilter can tell when a resize crosses the limit.
void UserManagementPage::buildUsersTab()
{
    m_wide = m_usersScroll->viewport()->width() >= kWideFrom;
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("users-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceMedium);

    auto *who = new QLabel(QStringLiteral("Logged in: ") + m_session.fullName() + QStringLiteral(" • ") +
                               m_session.role() + QStringLiteral(" • ") + m_session.branchScope(),
                           content);
    who->setObjectName(QStringLiteral("logged-in-line"));
    who->setWordWrap(true);
    ThemePalette::applyFont(who, ThemeFont::CardHeading, true);
    auto *change = new QPushButton(QStringLiteral("CHANGE MY PASSWORD"), content);
    change->setObjectName(QStringLiteral("change-my-password"));
    connect(change, &QPushButton::clicked, this, &UserManagementPage::changeMyPassword);
    auto *add = new QPushButton(QStringLiteral("ADD USER"), content);
    add->setObjectName(QStringLiteral("add-user"));
    connect(add, &QPushButton::clicked, this, [this] { openUserForm(std::nullopt); });
    auto *header = new QHBoxLayout;
    if (m_wide) {
        header->addWidget(who, 1);
    } else {
        column->addWidget(who);
        header->addStretch(0);
    }
    header->addWidget(change);
    header->addWidget(add);
    if (!m_wide)
        header->addStretch(1);
    column->addLayout(header);

    // Taken from the session, so after a password change the warning can go only once the session
    // was refreshed and this tab rebuilt.
    if (m_session.mustChangePassword()) {
        auto *warning = new QLabel(
            QStringLiteral("This account is using a password that should be changed. Use CHANGE MY PASSWORD."),
            content);
        warning->setObjectName(QStringLiteral("password-warning"));
        warning->setWordWrap(true);
        warning->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("password-warning"), ThemeColor::WarningTint,
                                                       ThemeColor::WarningBorder));
        column->addWidget(warning);
    }

    if (m_users.isEmpty())
        column->addWidget(emptyLine(QStringLiteral("users-empty"), QStringLiteral("No ERP users found."), content));
    for (qsizetype i = 0; i < m_users.size(); ++i) {
        // The row is copied and each handler holds its own copy, since reload replaces m_users
        // while the handlers of the old widgets may still exist.
        const Row user = m_users.at(i);
        UserListRows::Actions actions{[this, user] { openUserForm(user); }, [this, user] { resetPassword(user); },
                                      [this, user] { toggleActive(user); }};
        if (m_wide) {
            if (i > 0) {
                auto *divider = new QFrame(content);
                divider->setFrameShape(QFrame::HLine);
                divider->setStyleSheet(ThemePalette::textStyle(ThemeColor::Border));
                column->addWidget(divider);
            }
            column->addWidget(UserListRows::wideRow(user, isOwn(user), actions, content));
        } else {
            column->addWidget(UserListRows::mobileUserCard(user, isOwn(user), actions, content));
        }
    }
    column->addStretch(1);
    // The old content (and the button that may have started this rebuild)
    // goes once its event has finished.
    if (QWidget *old = m_usersScroll->takeWidget())
        old->deleteLater();
    // Takes ownership of content. The old widget has to be taken out first, because setWidget
    // would at once delete one that is still installed.
    m_usersScroll->setWidget(content);
}

// Watches the viewport's size and rebuilds the users tab only when the width crosses kWideFrom,
// not on every step of a drag. Nothing is rebuilt while the body is in its loading state.
bool UserManagementPage::eventFilter(QObject *watched, QEvent *event)
{
    if (m_usersScroll && watched == m_usersScroll->viewport() && event->type() == QEvent::Resize && !isLoading()) {
        const bool wide = m_usersScroll->viewport()->width() >= kWideFrom;
        // Deferred to the event loop, because the rebuild replaces the scroll area's widget and
        // this code runs inside that area's own resize. It is dropped if the page is destroyed
        // first.
        if (wide != m_wide)
            QTimer::singleShot(0, this, &UserManagementPage::buildUsersTab);
    }
    return QWidget::eventFilter(watched, event);
}

void UserManagementPage::openCloudStaffAccess()
{
    if (m_stack)
        m_stack->push(new CloudStaffAccessPage(m_session));
}

// Opens the form for an existing row, or for a new account when user is empty. The start values
// are settled in order: role, then branch, then permissions, since the default permissions depend
// on the final role.
void UserManagementPage::openUserForm(const std::optional<Row> &user)
{
    if (!allowed())
        return;
    const QStringList branches = m_session.allowedBranches(true);
    UserFormDialog::Values initial;
    std::optional<qint64> id;
    if (user) {
        id = RowValue::integer(*user, QStringLiteral("id"));
        initial.username = RowValue::text(*user, QStringLiteral("username"));
        initial.fullName = RowValue::text(*user, QStringLiteral("full_name"));
        initial.role = RowValue::text(*user, QStringLiteral("role"));
        initial.branch = RowValue::text(*user, QStringLiteral("branch_scope"));
    }
    if (!AppAccessPolicy::isValidRole(initial.role))
        initial.role = kSales;
    // A branch this session may not choose is replaced: by the all-branches entry if that is
    // offered or nothing is, otherwise by the first one offered. The empty test keeps constFirst()
    // from running on an empty list.
    if (!branches.contains(initial.branch))
        initial.branch =
            branches.contains(AllBranches::kName) || branches.isEmpty() ? AllBranches::kName : branches.constFirst();
    // The permissions are read from the store, not taken from the row. A failed read ends the
    // call, because opening the form anyway would offer the role's defaults as if they were the
    // user's own.
    if (id && *id >= 1) {
        if (!attempt(this, QStringLiteral("Could not load users: "),
                     [&] { initial.permissions = UserStore(m_helper.database()).getAppUserPermissions(*id); }))
            return;
    }
    // The set is empty for a new account, and also for an existing one whose read returned no
    // permissions; both start from the role's defaults.
    if (initial.permissions.isEmpty())
        initial.permissions = AppAccessPolicy::defaultsForRole(initial.role);
    initial.permissions.insert(QStringLiteral("dashboard"));

    const bool editing = user.has_value();
    const QPointer<UserManagementPage> self(this);
    // Declared before the save step, which needs it as the anchor for error messages but is itself
    // an argument to the dialog's constructor. The step captures it by reference; that holds
    // because this function stays in exec() while the form is open.
    QPointer<UserFormDialog> dialog;
    const auto save = [this, self, &dialog, id, editing](const UserFormDialog::Values &values) {
        // Checked again because the form can stay open while the page goes or the right is
        // withdrawn. False keeps the form open.
        if (!self || !allowed())
            return false;
        qint64 saved = 0;
        // The dialog is the anchor here, so an error appears on the modal form and not on the page
        // behind it.
        const bool ok = attempt(dialog, QStringLiteral("Could not save user: "), [&] {
            saved =
                UserStore(m_helper.database())
                    .saveAppUser(m_session.actor(), id, values.username, values.fullName, values.role, values.branch,
                                 values.password.isEmpty() ? std::nullopt : std::optional<QString>(values.password),
                                 values.permissions);
        });
        if (!ok)
            return false;
        // Editing the signed-in account can change its name, role or rights, so the session is
        // refreshed before reload, which asks allowed() and draws the logged-in line from it.
        if (saved == m_session.currentUserId())
            m_session.refresh(m_helper);
        reload();
        SnackBar::showMessage(this, editing ? QStringLiteral("User updated.") : QStringLiteral("User created."));
        return true;
    };
    dialog = new UserFormDialog(initial, branches, editing, save, this);
    dialog->exec();
    // exec() leaves the dialog alive as a child of the page, so it is deleted here. If it has
    // already been destroyed, the pointer is null and nothing happens.
    delete dialog.data();
}

// Works from the state the row had when the list was drawn. With is_active 1 the prompt says
// DEACTIVATE, false goes to the store and the message says deactivated; with any other value it is
// the reverse.
void UserManagementPage::toggleActive(const Row &user)
{
    if (!allowed())
        return;
    const bool active = RowValue::integer(user, QStringLiteral("is_active")) == 1;
    if (isOwn(user) && active) {
        SnackBar::showError(this, QStringLiteral("You cannot deactivate your own logged-in account."));
        return;
    }
    const bool authorized =
        active ? PasswordActionGuard::authorize(m_session, this, QStringLiteral("DEACTIVATE"),
                                                QStringLiteral("Deactivate ") + identity(user) +
                                                    QStringLiteral("? This user will not be able to log in."),
                                                QStringLiteral("Deactivate User"))
               : PasswordActionGuard::authorize(m_session, this, QStringLiteral("ACTIVATE"),
                                                QStringLiteral("Activate ") + identity(user) + QStringLiteral("?"),
                                                QStringLiteral("Activate User"));
    if (!authorized)
        return;
    if (!attempt(this, QStringLiteral("Could not update user: "), [&] {
            UserStore(m_helper.database())
                .setAppUserActive(m_session.actor(), !active, RowValue::integer(user, QStringLiteral("id")));
        }))
        return;
    reload();
    SnackBar::showMessage(this, active ? QStringLiteral("User deactivated.") : QStringLiteral("User activated."));
}

// Sets a new password for another user after authorization. The own account goes to
// changeMyPassword instead, which also passes the current password to the store.
void UserManagementPage::resetPassword(const Row &user)
{
    if (!allowed())
        return;
    if (isOwn(user)) {
        changeMyPassword();
        return;
    }
    if (!PasswordActionGuard::authorize(m_session, this, QStringLiteral("CONTINUE"),
                                        QStringLiteral("Reset password for ") + identity(user) + QStringLiteral("?"),
                                        QStringLiteral("Reset User Password")))
        return;
    // The dialog runs its own event loop, in which the page can be closed, so self is tested
    // before members are used again.
    const QPointer<UserManagementPage> self(this);
    const auto typed = askNewPassword(this);
    if (!typed || !self)
        return;
    if (typed->first != typed->second) {
        SnackBar::showError(this, QStringLiteral("Passwords do not match."));
        return;
    }
    if (!attempt(this, QStringLiteral("Could not reset password: "), [&] {
            UserStore(m_helper.database())
                .resetAppUserPassword(m_session.actor(), typed->first, RowValue::integer(user, QStringLiteral("id")));
        }))
        return;
    reload();
    SnackBar::showMessage(this, QStringLiteral("Password reset successfully."));
}

// Reached from the header button and from a reset of the own row. It does not ask allowed(), as it
// changes only the signed-in account.
void UserManagementPage::changeMyPassword()
{
    const QPointer<UserManagementPage> self(this);
    const std::optional<ChangeMyPasswordDialog::Entry> entry = ChangeMyPasswordDialog::ask(this, false);
    if (!entry || !self)
        return;
    if (entry->newPassword != entry->confirmation) {
        SnackBar::showError(this, QStringLiteral("New passwords do not match."));
        return;
    }
    if (!attempt(this, QStringLiteral("Could not change password: "), [&] {
            UserStore(m_helper.database())
                .changeAppUserPassword(m_session.currentUserId(), entry->currentPassword, entry->newPassword);
            // Has to precede reload, because buildUsersTab reads the password warning from the
            // session.
            m_session.refresh(m_helper);
        }))
        return;
    reload();
    SnackBar::showMessage(this, QStringLiteral("Your password was changed."));
}

} // namespace erp

#include "moc_user_management_page.cpp"
