/*
 * Drives the modal date picker from inside its own event loop. pickWith opens it over a small
 * owner window, and a repeating timer waits until the dialog is on screen and then hands it to the
 * test's callback, all before pick() has returned. What the callback saw in the widgets is then
 * compared with the date that pick() answered, once for typed dates and once for the calendar
 * grid.
 */
#include "support/find_child.h"
#include "widgets/date_picker_dialog.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace erp {
namespace {

// Opens the picker over the days of 2026 on 10-06-2026 and hands it to
// `keys` once it shows; answers what the picker answered.
std::optional<QDate> pickWith(const std::function<void(QDialog *)> &keys)
{
    QWidget owner;
    owner.show();
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        // Stopped first, because the wait below runs the event loop: a live timer would enter this
        // lambda again and send the keys twice.
        poll.stop();
        // The offscreen platform activates a new window only when asked.
        dialog->activateWindow();
        // EXPECT and not ASSERT: an ASSERT would leave the lambda here, with the timer stopped and
        // nothing left to close the modal dialog.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        keys(dialog);
        // A picker the keys left open is closed so the test goes on.
        if (dialog->isVisible())
            dialog->reject();
    });
    // Has to run before pick(), which gives its answer only once the dialog is closed.
    poll.start();
    return DatePickerDialog::pick(&owner, QStringLiteral("Next Follow-up"), QDate(2026, 6, 10), QDate(2026, 1, 1),
                                  QDate(2026, 12, 31));
}

TEST(DatePickerDialogTest, ADayIsTypedAsDdMmYyyyAndEnterTakesIt)
{
    struct Case {
        QString typed;
        std::optional<QDate> answered; // none: refused, the picker stays
    };
    // 5-1-2026 shows that leading zeros are optional; 31-02-2026 is no calendar day, and
    // 01-01-2027 is one day past the latest date allowed.
    for (const Case &c :
         {Case{QStringLiteral("25-12-2026"), QDate(2026, 12, 25)}, Case{QStringLiteral("5-1-2026"), QDate(2026, 1, 5)},
          Case{QStringLiteral("31-02-2026"), std::nullopt}, Case{QStringLiteral("01-01-2027"), std::nullopt},
          Case{QStringLiteral("tomorrow"), std::nullopt}}) {
        // Read inside the callback, since pickWith rejects a picker that is still open as soon as
        // the callback returns.
        bool stayed = false;
        QString refusal;
        const std::optional<QDate> answered = pickWith([&](QDialog *dialog) {
            auto *typed = test::child<QLineEdit>(dialog, "date-picker-typed");
            ASSERT_NE(typed, nullptr);
            ASSERT_EQ(QApplication::focusWidget(), typed);
            EXPECT_EQ(typed->text(), QStringLiteral("10-06-2026"));
            // The shown day is selected: typing replaces it.
            QTest::keyClicks(typed, c.typed);
            QTest::keyClick(typed, Qt::Key_Return);
            stayed = dialog->isVisible();
            refusal = test::child<QLabel>(dialog, "date-picker-refusal")->text();
        });
        EXPECT_EQ(answered, c.answered) << c.typed.toStdString();
        EXPECT_EQ(stayed, !c.answered.has_value()) << c.typed.toStdString();
        if (!c.answered) {
            EXPECT_EQ(refusal, QStringLiteral("Type a date from 01-01-2026 to 31-12-2026 as DD-MM-YYYY."));
        }
    }
}

TEST(DatePickerDialogTest, TheCalendarStillChoosesByArrowsAndEnter)
{
    const std::optional<QDate> answered = pickWith([](QDialog *dialog) {
        auto *calendar = dialog->findChild<QCalendarWidget *>(QStringLiteral("date-picker-calendar"));
        auto *typed = test::child<QLineEdit>(dialog, "date-picker-typed");
        ASSERT_NE(calendar, nullptr);
        ASSERT_NE(typed, nullptr);
        // Tab moves from the typed field into a child of the calendar, and that child, not the
        // QCalendarWidget itself, takes the arrow keys.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *grid = QApplication::focusWidget();
        ASSERT_TRUE(grid && calendar->isAncestorOf(grid));
        // Right goes from the 10th to the 11th, Down a week on to the 18th.
        QTest::keyClick(grid, Qt::Key_Right);
        QTest::keyClick(grid, Qt::Key_Down);
        EXPECT_EQ(typed->text(), QStringLiteral("18-06-2026"));
        QTest::keyClick(grid, Qt::Key_Return);
    });
    EXPECT_EQ(answered, QDate(2026, 6, 18));
}

} // namespace
} // namespace erp
