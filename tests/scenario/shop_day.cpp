/*
 * Runs the whole program inside the test process and works it with mouse and key events as a user
 * would. The window, its bridge and the app are built in that order and released in reverse, since
 * each is built on the one before. All of it shares one thread, so the waits handle events
 * themselves to let the program move on. A dialog can hold up the very click that opens it; its
 * answer is therefore armed beforehand with onDialog(), and a watchdog closes dialogs that got
 * none.
 */
#include "scenario/shop_day.h"
#include "support/dashboard_workspace.h"
#include "support/database_fixtures.h"
#include "support/kept_money_check.h"

#include "database/database_helper.h"
#include "main/application_setup.h"
#include "pages/dashboard/dashboard_page.h"
#include "pages/login/login_page.h"
#include "pages/settings/company_setup_page.h"
#include "services/session/session_context.h"
#include "support/login_page_wait.h"
#include "support/test_writes.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"

#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <iostream>

namespace erp::test {

void ShopDay::SetUp()
{
    // TearDown() removes this again, so later tests in the same process do not see it.
    qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
    // A fresh machine without any desktop service: no session bus, so no
    // secret service either.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("XDG_CURRENT_DESKTOP");
    watchForUnansweredDialogs();
}

void ShopDay::watchForUnansweredDialogs()
{
    // A dialog nobody answers would hold the scenario for ever: after a
    // while it fails the step and is closed, so the run ends.
    m_watchdog = std::make_unique<QTimer>();
    // A modal dialog's own event loop still fires timers, so this check runs even while a step is
    // stuck inside the dialog.
    m_watchdog->setInterval(200);
    QObject::connect(m_watchdog.get(), &QTimer::timeout, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        // Each change of the active dialog, also to none, starts the time afresh, so dialogs that
        // follow one another each get the full limit.
        if (modal != m_openDialog) {
            m_openDialog = modal;
            m_openSince.start();
            return;
        }
        if (!modal || m_openSince.elapsed() < kUnansweredDialogMs)
            return;
        QStringList texts;
        for (const QLabel *label : modal->findChildren<QLabel *>())
            texts << label->text();
        ADD_FAILURE() << "a dialog was left unanswered: " << modal->metaObject()->className() << " \""
                      << modal->windowTitle().toStdString() << "\" " << texts.join(QStringLiteral(" | ")).toStdString();
        // Rejecting ends the dialog as a cancel would, and the code that waits for its result goes
        // on.
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
        // A dialog still open at the next tick counts as new and gets another full wait before it
        // is reported again.
        m_openDialog = nullptr;
    });
    m_watchdog->start();
}

void ShopDay::TearDown()
{
    // Stopped first, so that it cannot fire while the program is being taken apart.
    m_watchdog.reset();
    // Whatever the day wrote, the kept money and balances are what the
    // records make.
    expectProgramMoneyMatchesRecords();
    expectProgramFiguresAgree();
    // The app goes first because it was built on the bridge, and the bridge on the window.
    // settle() then carries out pending deletions while the database is still open. After
    // closeWithExitBackup() the three are already empty and the resets do nothing.
    app.reset();
    bridge.reset();
    window.reset();
    settle();
    DatabaseHelper::instance().closeDatabase();
    qunsetenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS");
}

// Builds and shows the program, then waits for the page whose object name is landing. A scenario
// can call it again after closeWithExitBackup() for a second start in the same process.
void ShopDay::startProgram(std::shared_ptr<SecureStore> secureStore, const QString &landing)
{
    store = std::move(secureStore);
    window = std::make_unique<HostWindow>();
    window->resize(1366, 768);
    bridge = std::make_unique<HostWindowBridge>(*window);
    bridge->setPreventClose(true);
    app = std::make_unique<BrivaneZuriApp>(*bridge, ApplicationSetup::automaticSync(), LoginPage::StaffReconnect(),
                                           DatabaseHelper::instance(), store);
    ApplicationSetup::installPages(*app);
    app->start();
    window->show();
    window->activateWindow();
    // Typing goes to the focus widget, and Qt gives keyboard focus only within an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    settle();
    ASSERT_TRUE(waitUntil([&] { return top() && top()->objectName() == landing; }))
        << (top() ? top()->objectName().toStdString() : "no page") << "; " << lastSnack().toStdString();
}

void ShopDay::closeWithExitBackup()
{
    // The close question is answered with "Close ERP" as soon as it shows.
    onDialog(QStringLiteral("close-confirmation"), [](QDialog *dialog) {
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Close BRIVANE ZURI ERP?"));
        click(dialog, QStringLiteral("Close ERP"));
    });
    // The answer is armed before this call because the question may come up inside close() and
    // keep it from returning.
    window->close();
    // Allows 20 seconds because the exit backup runs before the window counts as destroyed. The
    // window object itself lives on until the reset below, so it can still be asked.
    ASSERT_TRUE(waitUntil([this] { return window->isDestroyed(); }, 20000));
    // The program must have closed the database by itself; nothing in this method does it.
    EXPECT_FALSE(DatabaseHelper::instance().isOpen());
    app.reset();
    bridge.reset();
    window.reset();
    settle();
}

// --- waiting and looking ---------------------------------------------------

namespace {
// The last strip waitUntil() saw. It is never cleared, so a failure message can show text from an
// earlier step.
QString g_lastSnack;
}

// Tests the condition before the deadline: one that already holds returns without handling any
// event, and one that comes true in the last round still counts. A timeout of 0 just checks once.
bool ShopDay::waitUntil(const std::function<bool()> &done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // processEvents() may leave objects marked with deleteLater() alive, so they are deleted
        // explicitly here; otherwise old pages would linger through a long step.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Strips go after a few seconds; the last one stays readable for a
        // failure's message.
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (const SnackBar *bar = SnackBar::current(window); bar && bar->isVisible())
                g_lastSnack = bar->text();
        }
    }
    return true;
}

QString ShopDay::lastSnack()
{
    return g_lastSnack;
}

// Lets work in progress run out where there is no condition to wait for. Three rounds, because
// handling one event or finishing a login page's work can post further events.
void ShopDay::settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        waitForLoginPages();
    }
}

PageStack *ShopDay::appStack() const
{
    return app ? app->navigator() : nullptr;
}

QWidget *ShopDay::top() const
{
    return appStack() ? appStack()->top() : nullptr;
}

// Null unless the dashboard is on top and shows a workspace that has a page.
QWidget *ShopDay::workspaceTop() const
{
    PageStack *workspace = shownWorkspace(qobject_cast<DashboardPage *>(top()));
    return workspace ? workspace->top() : nullptr;
}

// The innermost page the user sees: the workspace's page if there is one, otherwise the top of the
// app's own stack, such as the login page.
QWidget *ShopDay::current() const
{
    PageStack *workspace = shownWorkspace(qobject_cast<DashboardPage *>(top()));
    if (workspace && workspace->top())
        return workspace->top();
    return top();
}

bool ShopDay::lockedOut() const
{
    auto *overlay = window ? window->findChild<QWidget *>(QStringLiteral("staff-gate-overlay")) : nullptr;
    // The overlay may exist while hidden, so finding it is not enough.
    return overlay && overlay->isVisible();
}

// Looks inside the dashboard's workspace only; a page on the app's own stack, such as the login
// page, gives false.
bool ShopDay::showing(const QString &name) const
{
    return workspaceTop() && workspaceTop()->objectName() == name;
}

QString ShopDay::snack() const
{
    // A dialog's own strip first, then the window's.
    for (QWidget *place : {QApplication::activeModalWidget(), static_cast<QWidget *>(window.get())}) {
        if (const SnackBar *bar = place ? SnackBar::current(place) : nullptr)
            return bar->text();
    }
    return {};
}

Database &ShopDay::db() const
{
    return DatabaseHelper::instance().database();
}

qint64 ShopDay::count(const QString &sql, const QVariantList &args) const
{
    // A NULL result, or text that is not a number, counts as 0.
    return db().scalar(sql, args).toLongLong();
}

QVariant ShopDay::scalar(const QString &sql, const QVariantList &args) const
{
    return db().scalar(sql, args);
}

// --- acting as the user ----------------------------------------------------

namespace {

// A button's text as drawn: "&&" is an ampersand, a lone "&" marks the
// shortcut letter only.
QString drawn(const QString &text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // "SAVE && CONTINUE" becomes "SAVE & CONTINUE" and "&Close" becomes "Close". ++i steps
        // over the second ampersand of a pair; a single one at the end is dropped.
        if (text.at(i) != QLatin1Char('&'))
            out.append(text.at(i));
        else if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
            out.append(text.at(++i));
    }
    return out.trimmed();
}

} // namespace

// Finds a button by the text the user sees, so callers write one ampersand, not two. Letter case
// is ignored for the text but not for the tooltip, which serves buttons that show only an icon.
// Hidden buttons are passed over, as pages below the top may carry the same label. If several
// match, the first one found wins, so pass a narrow root.
QAbstractButton *ShopDay::button(QWidget *root, const QString &text)
{
    if (!root)
        return nullptr;
    for (QAbstractButton *candidate : root->findChildren<QAbstractButton *>()) {
        if (!candidate->isVisible())
            continue;
        if (drawn(candidate->text()).compare(text, Qt::CaseInsensitive) == 0 || candidate->toolTip() == text)
            return candidate;
    }
    return nullptr;
}

void ShopDay::click(QWidget *root, const QString &text)
{
    QAbstractButton *found = button(root, text);
    ASSERT_NE(found, nullptr) << "no button " << text.toStdString();
    ASSERT_TRUE(found->isEnabled()) << text.toStdString();
    // A real mouse event rather than a call of click(). If the button opens a modal dialog, this
    // may not return until the dialog closes, so arm onDialog() first.
    QTest::mouseClick(found, Qt::LeftButton, {}, found->rect().center());
}

void ShopDay::clickAt(QWidget *area, const QPoint &point)
{
    // QTest delivers the event to exactly the widget it is given, so the child under the point has
    // to be looked up here. The point is then turned into the child's coordinates: with a child at
    // (100, 40), the point (110, 45) becomes (10, 5).
    QWidget *target = area->childAt(point);
    if (!target)
        target = area;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(area, point));
}

// Types wherever the focus is and clears nothing, unlike typeInto(), so it also shows that the
// program put the focus in the right place.
void ShopDay::typeHere(const QString &text)
{
    QWidget *focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the keyboard focus";
    QTest::keyClicks(focus, text);
}

void ShopDay::typeInto(QWidget *field, const QString &text)
{
    ASSERT_NE(field, nullptr);
    // The offscreen platform does not hand activation back to the window
    // when a dialog closes; a desktop does.
    if (!field->window()->isActiveWindow()) {
        field->window()->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(field->window()));
    }
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(field->width() / 2, field->height() / 2));
    // A widget whose focus policy ignores clicks would otherwise miss the keys sent next.
    if (!field->hasFocus())
        field->setFocus(Qt::MouseFocusReason);
    // Selecting all and deleting makes the new text replace the old one; an empty text simply
    // clears the field.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

void ShopDay::note(const char *kind, const char *text)
{
    std::cout << "[ " << kind << " ] " << text << std::endl;
}

// Arms one answer for a dialog that is yet to open and returns at once, so call it before the step
// that opens the dialog. The dialog is matched by its object name or by its class name, base
// classes included. The timer belongs to owner, or to the window if none is given, and goes with
// it if the dialog never comes.
void ShopDay::onDialog(const QString &what, std::function<void(QDialog *)> act, QObject *owner)
{
    auto *timer = new QTimer(owner ? owner : window.get());
    timer->setInterval(10);
    const QByteArray className = what.toLatin1();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, what, className, act] {
        const auto wanted = [&](QWidget *widget) {
            auto *candidate = qobject_cast<QDialog *>(widget);
            return candidate && candidate->isVisible() &&
                           (candidate->objectName() == what || candidate->inherits(className))
                       ? candidate
                       : nullptr;
        };
        // A modal dialog, or one that blocks only its page.
        QDialog *dialog = wanted(QApplication::activeModalWidget());
        for (QWidget *shown : QApplication::topLevelWidgets()) {
            if (!dialog)
                dialog = wanted(shown);
        }
        if (!dialog)
            return;
        // Stopped before acting, because act() may handle events and a second tick would answer
        // the same dialog twice. deleteLater() is used since this lambda belongs to the timer and
        // is still running.
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// --- first run -------------------------------------------------------------

void ShopDay::chooseAdministratorPassword()
{
    auto *login = qobject_cast<LoginPage *>(top());
    ASSERT_NE(login, nullptr);
    // Holds only while no administrator password has been chosen; later starts go through
    // signInAgain().
    ASSERT_TRUE(login->isChoosingFirstPassword());
    typeInto(child<QLineEdit>(login, QStringLiteral("new-password-field")), kPassword);
    typeInto(child<QLineEdit>(login, QStringLiteral("confirm-password-field")), kPassword);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // No company server was ever set up: the administrator goes straight on
    // to the company set-up, secret service or not.
    const auto onSetup = [this] { return top() && top()->objectName() == QStringLiteral("company-setup-page"); };
    ASSERT_TRUE(waitUntil(onSetup)) << lastSnack().toStdString();
    // The set-up page is checked again after settling, since work that finishes late could still
    // lock the user out or change the page.
    settle();
    ASSERT_FALSE(lockedOut()) << "locked out: "
                              << child<QLabel>(window.get(), QStringLiteral("staff-gate-reason"))->text().toStdString();
    ASSERT_TRUE(waitUntil(onSetup)) << "still on " << (top() ? top()->objectName().toStdString() : "nothing") << "; "
                                    << lastSnack().toStdString();
    EXPECT_TRUE(app->session().isSignedIn());
    EXPECT_EQ(app->session().username(), QStringLiteral("admin"));
}

void ShopDay::typeCompanySetup()
{
    auto *page = qobject_cast<CompanySetupPage *>(top());
    ASSERT_NE(page, nullptr);
    // Typing starts only after loading has ended, when the form has its values and its focus.
    ASSERT_TRUE(waitUntil([page] { return !page->isLoading(); }));
    settle();
    // The form is ready for typing: the first key lands in the business name.
    auto *name = child<QLineEdit>(page, QStringLiteral("business_name-edit"));
    ASSERT_NE(name, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), name)
        << "focus is on "
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
    // typeHere() instead of typeInto(): a click into the field would hide a focus that was never
    // set.
    typeHere(QStringLiteral("Zuri Electronics"));
    EXPECT_EQ(name->text(), QStringLiteral("Zuri Electronics"));
    // The rest of the form by Tab, as a user fills it in.
    const QList<QPair<QString, QString>> fields = {
        {QStringLiteral("address_line1-edit"), QStringLiteral("12 Market Road")},
        {QStringLiteral("city-edit"), QStringLiteral("Madurai")},
        {QStringLiteral("state-edit"), QStringLiteral("Tamil Nadu")},
        {QStringLiteral("pin_code-edit"), QStringLiteral("625001")},
        {QStringLiteral("phone-edit"), QStringLiteral("9840012345")},
        {QStringLiteral("gstin-edit"), shopGstin},
    };
    for (const auto &[field, text] : fields) {
        auto *edit = page->findChild<QLineEdit *>(field);
        // A field the form does not have is skipped, and so is one with no text to type, such as
        // an empty shopGstin.
        if (edit && !text.isEmpty())
            typeInto(edit, text);
    }
    click(page, QStringLiteral("SAVE & CONTINUE"));
    ASSERT_TRUE(waitUntil([this] { return top() && top()->objectName() == QStringLiteral("dashboard-page"); }))
        << lastSnack().toStdString();
    // The name is checked in the stored row and in the running session, because saving has to
    // update both.
    EXPECT_EQ(scalar(QStringLiteral("SELECT business_name FROM company_profile")).toString(),
              QStringLiteral("Zuri Electronics"));
    EXPECT_EQ(app->session().company().businessName(), QStringLiteral("Zuri Electronics"));
}

void ShopDay::signInAgain(const QString &landing)
{
    auto *login = qobject_cast<LoginPage *>(top());
    ASSERT_NE(login, nullptr);
    ASSERT_FALSE(login->isChoosingFirstPassword());
    typeInto(child<QLineEdit>(login, QStringLiteral("username-field")), QStringLiteral("admin"));
    typeInto(child<QLineEdit>(login, QStringLiteral("password-field")), kPassword);
    // The Return key goes to the password field filled last and sends the form without its button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return top() && top()->objectName() == landing; })) << lastSnack().toStdString();
}

// The key is the part of the side bar button's object name after "sidebar-", and the dashboard
// must be on top. The wait is met by any workspace that has a page, so a caller that needs a
// certain page checks it with showing().
void ShopDay::openWorkspace(const QString &key)
{
    auto *dashboard = qobject_cast<DashboardPage *>(top());
    ASSERT_NE(dashboard, nullptr);
    auto *entry = child<QAbstractButton>(dashboard, QStringLiteral("sidebar-") + key);
    ASSERT_NE(entry, nullptr);
    QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
    ASSERT_TRUE(waitUntil([dashboard] {
        PageStack *workspace = shownWorkspace(dashboard);
        return workspace && workspace->top() != nullptr;
    }));
    settle();
}

} // namespace erp::test
