/*
 * Opens the staff page in a window and gives tests helpers that work it by object name and mouse
 * click. Lists are read through their models: the last column holds a line's buttons and labels,
 * the others its text, so lines() reads the text while trailing() returns the widget that
 * pressIn() and labelIn() search. Dialog answers have to be registered before the click that opens
 * the dialog. A helper that cannot find its target records a test failure and returns, and the
 * test itself goes on.
 */
#pragma once

#include "database/staff/staff_payroll_store.h"
#include "database/staff/staff_site_fund_store.h"
#include "database/staff/staff_store.h"
#include "pages/staff/staff_entry_dialog.h"
#include "pages/staff/staff_management_page.h"
#include "support/event_wait.h"
#include "widgets/password_prompt_dialog.h"

#include "pages/accounts/accounts_pages_fixture.h"
#include "support/find_child.h"

#include <QAbstractItemModel>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>

#include <functional>

namespace erp::test {

// The staff workspace on the program's database, opened on Sunday
// 20 December 2026 by the administrator (password "owner-pass").
class StaffPageFixture : public AccountsPagesFixture {
protected:
    static inline const QString kPassword = QStringLiteral("owner-pass");

    // Writes through the store and not through the form, so a test can use values the form does
    // not offer. The returned id is the key for later attendance, advance and payroll calls.
    qint64 addMember(const QString &name, const QString &joinDate, double salary, const QString &branch = kHead,
                     const QString &role = QStringLiteral("Sales"))
    {
        return StaffStore(*db).saveStaffMember({{QStringLiteral("staff_name"), name},
                                                {QStringLiteral("role"), role},
                                                {QStringLiteral("branch"), branch},
                                                {QStringLiteral("join_date"), joinDate},
                                                {QStringLiteral("monthly_salary"), salary}});
    }
    QVariantMap rowOf(const QString &table, qint64 id)
    {
        // A table name cannot be bound as a parameter, so it is put into the text, while the id is
        // bound. With no such row the map is empty and later comparisons fail without a crash.
        return db->rawQuery(QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(table), {id}).value(0);
    }

    StaffManagementPage *openPage()
    {
        auto *page = new StaffManagementPage(*session, *db, nullptr);
        stack->push(page);
        stack->show();
        // Clicks and the isVisible() checks in the helpers need a window that is really on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        // Loading finishes later than construction, so lists read before this point could still be
        // empty.
        EXPECT_TRUE(erp::test::eventually([page] { return !page->isLoading(); })) << "staff never loaded";
        return page;
    }

    static void openTab(StaffManagementPage *page, StaffManagementPage::Tab tab)
    {
        auto *bar = test::child<QTabBar>(page, "staff-tabs");
        // The enum value is used as the tab's index, so Tab must keep the order of the bar.
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
        // The tap reloads after the live refresh's quiet time.
        EXPECT_TRUE(liveRefreshSettled(page));
    }
    // The header action of the tab on screen ("ADD STAFF", "NEW ADVANCE", ...).
    static void pressAction(StaffManagementPage *page, const QString &label)
    {
        // The tabs share one object name for their action buttons, so both the text and the
        // visibility have to match.
        for (QPushButton *button : page->findChildren<QPushButton *>(QStringLiteral("staff-tab-action"))) {
            if (button->text() == label && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no visible action " << label.toStdString();
    }

    // Each line of a list as shown, its columns joined by " | ".
    static QStringList lines(StaffManagementPage *page, const char *list)
    {
        auto *view = test::child<QTableView>(page, list);
        return viewLines(view);
    }
    static QStringList viewLines(QTableView *view)
    {
        QStringList shown;
        const QAbstractItemModel *model = view->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            // Stops one short of the last column, which holds widgets and not text. A list of two
            // columns therefore gives one cell and no separator.
            for (int c = 0; c + 1 < model->columnCount(); ++c)
                cells.append(model->index(r, c).data().toString());
            shown.append(cells.join(QStringLiteral(" | ")));
        }
        return shown;
    }
    // The buttons and labels at the end of the line whose text starts with `start`.
    static QWidget *trailing(QTableView *view, const QString &start)
    {
        const QAbstractItemModel *model = view->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, 0).data().toString().startsWith(start))
                return view->indexWidget(model->index(r, model->columnCount() - 1));
        }
        ADD_FAILURE() << "no line starting " << start.toStdString();
        return nullptr;
    }
    static QWidget *trailing(StaffManagementPage *page, const char *list, const QString &start)
    {
        return trailing(test::child<QTableView>(page, list), start);
    }
    // `name` at the end of a line: the widget there or one inside it.
    template <typename T> static T *within(QWidget *end, const char *name)
    {
        // A null `end` is passed on as null, so the caller reports it as a widget not found.
        if (!end)
            return nullptr;
        // findChild() looks at descendants only, so the widget itself is tested first.
        if (end->objectName() == QLatin1String(name))
            return qobject_cast<T *>(end);
        return end->findChild<T *>(QLatin1String(name));
    }
    static void pressIn(QWidget *parent, const char *name)
    {
        auto *button = within<QAbstractButton>(parent, name);
        // ASSERT leaves only this helper, and the calling test carries on after the failure.
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static bool has(QWidget *parent, const char *name) { return within<QAbstractButton>(parent, name) != nullptr; }
    static QString labelIn(QWidget *parent, const char *name)
    {
        auto *label = within<QLabel>(parent, name);
        // ASSERT cannot be used in a function that returns a value, so a missing label is recorded
        // here and gives an empty string.
        EXPECT_NE(label, nullptr) << name;
        return label ? label->text() : QString();
    }

    // Answers the next entry dialog with `act`; the dialog stays as `act`
    // leaves it (a refused save keeps it open, so `act` closes it then).
    void onEntryDialog(std::function<void(StaffEntryDialog *)> act)
    {
        onNextModalDialog<StaffEntryDialog>(stack.get(), std::move(act));
    }
    static void pressButton(QWidget *dialog, const QString &text)
    {
        for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
            if (button->text() == text && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << text.toStdString();
    }
    static void type(QWidget *dialog, const char *field, const QString &text)
    {
        typeInto(test::child<QWidget>(dialog, field), text);
    }
    static void choose(QWidget *dialog, const char *box, const QString &text)
    {
        auto *combo = test::child<QComboBox>(dialog, box);
        const int index = combo->findText(text);
        // findText() gives -1 for an unknown text, and setting that index would clear the choice.
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
    }
    // Taps the date field and picks `day` in its calendar.
    static void pickDate(QWidget *dialog, const char *field, const QDate &day)
    {
        // Started before the click, because a modal calendar can hold that click until it closes.
        // The timer then fires inside the calendar's event loop. Its parent is the dialog, so it
        // goes away with it if no calendar ever appears.
        auto *watch = new QTimer(dialog);
        watch->setInterval(10);
        QObject::connect(watch, &QTimer::timeout, watch, [watch, day] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *calendar = modal ? modal->findChild<QCalendarWidget *>() : nullptr;
            // The entry dialog is modal too, so until the calendar is up the search finds none and
            // the next tick tries again.
            if (!calendar)
                return;
            // Stopped before the click on OK, so that a further tick cannot pick the date twice.
            // deleteLater() is used because this code runs inside the timer's own signal.
            watch->stop();
            watch->deleteLater();
            calendar->setSelectedDate(day);
            QTest::mouseClick(modal->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        watch->start();
        QTest::mouseClick(test::child<QPushButton>(dialog, field), Qt::LeftButton);
    }
    static QString dialogError(QWidget *dialog)
    {
        // Looks for a message on the dialog itself, whereas errorSnack() looks on the page stack.
        // An empty result means no message or one that is not an error.
        SnackBar *bar = SnackBar::current(dialog);
        return bar && bar->isError() ? bar->text() : QString();
    }
    QString errorSnack() const
    {
        SnackBar *bar = SnackBar::current(stack.get());
        return bar && bar->isError() ? bar->text() : QString();
    }

    // Answers the password step with `password`; a wrong one is given up
    // with CANCEL. The message shown lands in `message`.
    void passwordNext(const QString &password, QString *message = nullptr)
    {
        // The password is copied because the answer runs after this function has returned.
        // `message` is kept as a pointer, so its target must live until the dialog has been
        // answered.
        onNextModalDialog<PasswordPromptDialog>(stack.get(), [password, message](PasswordPromptDialog *dialog) {
            if (message)
                *message = test::child<QLabel>(dialog, "dialog-message")->text();
            QTest::keyClicks(test::child<QLineEdit>(dialog, "password-field"), password);
            // The confirming button is taken by position, as the last push button in the dialog,
            // so its text does not matter but the order of the buttons does.
            QPushButton *action = dialog->findChildren<QPushButton *>().last();
            QTest::mouseClick(action, Qt::LeftButton);
            // An accepted password has closed the prompt by now. One that is still visible was
            // refused and has to be closed, or the press that opened it would not be finished.
            if (dialog->isVisible())
                pressButton(dialog, QStringLiteral("CANCEL"));
        });
    }
};

} // namespace erp::test
