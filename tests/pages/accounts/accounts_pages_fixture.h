/*
 * Opens the accounts pages over a real test database so that tests can drive them through their
 * widgets. SetUp builds the session and tables, then the branches, the sign-in and last the page
 * stack, and TearDown takes the stack down before the session. Tests push a page, find its widgets
 * by object name through child, act with click and typeInto, and read messages through snackText.
 * The pages borrow the session and the database, so neither may go before the stack.
 */
#pragma once

#include "database/accounts/account_movement_store.h"
#include "database/schema/esavai_schema.h"
#include "pages/accounts/accounts_dashboard_page.h"
#include "support/event_wait.h"
#include "support/live_refresh_wait.h"
#include "support/modal_dialog_driver.h"
#include "support/session_fixture.h"
#include "support/test_writes.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

namespace erp::test {

// The accounts screens on the program's database, in a window-sized page
// stack shown offscreen, with the administrator signed in on a fixed day
// (Sunday 20 December 2026) and two active branches.
class AccountsPagesFixture : public SessionFixture {
protected:
    static inline const QDateTime kNow = QDateTime(QDate(2026, 12, 20), QTime(14, 5));
    static inline const QString kHead = QStringLiteral("Head Office");
    static inline const QString kOther = QStringLiteral("Kelvanur");

    void SetUp() override
    {
        SessionFixture::SetUp();
        session = makeSession(store, [] { return kNow; });
        EsavaiSchema::ensureTables(*db);
        for (const QString &branch : {kHead, kOther}) {
            // A branch is added only when its name is missing, so one that the base setup or the
            // schema already wrote is not doubled.
            if (db->scalar(QStringLiteral("SELECT COUNT(*) FROM company_branches WHERE branch_name = ?"), {branch})
                    .toInt() == 0)
                insert(*db, QStringLiteral("company_branches"), {{QStringLiteral("branch_name"), branch}});
        }
        signInAdmin(QStringLiteral("owner-pass"));
        // The branches were inserted straight into the table, so the session reads its
        // configuration again before a page asks for them.
        session->reloadCompanyConfiguration(helper());
        stack = std::make_unique<PageStack>();
        stack->resize(1280, 720);
        // Gives the page under test something beneath it, so going back from it still leaves a
        // page on the stack.
        stack->push(new QLabel(QStringLiteral("Below")));
    }
    void TearDown() override
    {
        // Pages hold references to the session and the database, so they are destroyed while both
        // still exist.
        stack.reset();
        SessionFixture::TearDown();
    }

    AccountsDashboardPage *openDashboard()
    {
        auto *page = new AccountsDashboardPage(*session, *db, stack.get(), nullptr);
        stack->push(page);
        stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        // The window turning active reloads a page on screen after a short
        // quiet period: let that happen before a test counts loads.
        // A platform that never activates windows goes on after the wait.
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(stack.get());
        EXPECT_TRUE(liveRefreshSettled(page));
        waitLoaded(page);
        return page;
    }

    // The dashboard reads its records off the window's thread; the cards and
    // the list fill in when that ends.
    static void waitLoaded(const AccountsDashboardPage *page)
    {
        EXPECT_TRUE(erp::test::eventually([page] { return !page->isLoading(); })) << "accounts never finished loading";
    }

    // Writes the row directly, without the form's checks, always for Head Office. The default date
    // is two days before the fixture's today, so it falls in the current month.
    qint64 addExpense(const QString &category, const QString &description, double amount,
                      const QString &mode = QStringLiteral("Cash"), const QString &date = QStringLiteral("2026-12-18"))
    {
        return insert(*db, QStringLiteral("expenses"),
                      {{QStringLiteral("expense_date"), date},
                       {QStringLiteral("branch"), kHead},
                       {QStringLiteral("category"), category},
                       {QStringLiteral("description"), description},
                       {QStringLiteral("amount"), amount},
                       {QStringLiteral("payment_mode"), mode},
                       {QStringLiteral("expense_status"), QStringLiteral("ACTIVE")},
                       {QStringLiteral("created_at"), QStringLiteral("2026-12-18T10:00:00.000")},
                       {QStringLiteral("updated_at"), QStringLiteral("2026-12-18T10:00:00.000")}});
    }

    // A missing widget, a wrong type or a null parent records a failure and returns null without
    // ending the test, so a caller that dereferences the result relies on the name being right.
    template <typename T> T *child(QObject *parent, const char *name)
    {
        T *found = parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
        if (!found)
            ADD_FAILURE() << "no child named " << name;
        return found;
    }
    void click(QObject *parent, const char *name)
    {
        if (auto *button = child<QAbstractButton>(parent, name))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    // Old text is cleared first, then each character goes in as a key press, so validators judge
    // it as they would real typing.
    static void typeInto(QWidget *field, const QString &text)
    {
        field->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(field))
            edit->clear();
        if (auto *edit = qobject_cast<QPlainTextEdit *>(field))
            edit->clear();
        QTest::keyClicks(field, text);
    }
    QString snackText() const
    {
        SnackBar *bar = SnackBar::current(stack.get());
        return bar ? bar->text() : QString();
    }
    // Deletes the bar at once, so a later snackText cannot pick up an earlier message.
    void clearSnack()
    {
        if (SnackBar *bar = SnackBar::current(stack.get()))
            delete bar;
    }

    std::unique_ptr<PageStack> stack;
};

} // namespace erp::test
