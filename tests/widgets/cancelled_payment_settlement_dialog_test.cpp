/*
 * Drives the modal dialog that asks what becomes of money already paid on a cancelled document:
 * keep it as an advance or refund it. The function that shows the dialog blocks until it closes,
 * so a test first registers its steps with the fixture, whose timer finds the open dialog and runs
 * them from inside that wait. The optional that comes back is then checked: it holds a value when
 * the user decided, and is empty when the user backed out or the parent screen was hidden.
 */
#include "widgets/cancelled_payment_settlement_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace erp {
namespace {

using Settlement = CancelledPaymentSettlementResult::Settlement;

// Supplies the parent window, the poll timer that acts while the blocking call waits, and lookups
// for the dialog's widgets. Steps must be registered before the call that opens the dialog, since
// that call does not return until the dialog is gone.
class SettlementDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen.resize(700, 500);
        screen.show();
    }
    // The poll is still running here when a test registered steps but its dialog never opened.
    void TearDown() override { m_poll.stop(); }

    // Runs `steps` on the settlement dialog once it is open; a dialog still
    // open a while later is closed so that a failing test never hangs.
    void whenDialogOpens(std::function<void(CancelledPaymentSettlementDialog *)> steps)
    {
        m_steps = std::move(steps);
        // Without this, a second call in the same test would leave two handlers on the timer, and
        // both could run the new steps.
        m_poll.disconnect();
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] {
            // The cast gives null while nothing is modal and also when some other dialog is, and
            // in both cases the timer keeps polling.
            auto *dialog = qobject_cast<CancelledPaymentSettlementDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // Stopped before the steps run, because simulated input can process events and another
            // tick would start the steps again.
            m_poll.stop();
            m_steps(dialog);
            // The dialog is the context object of this timer, so the callback is dropped if the
            // dialog is destroyed within the two seconds. Otherwise the test fails and the
            // rejection lets the blocked call return.
            QTimer::singleShot(2000, dialog, [dialog] {
                ADD_FAILURE() << "the dialog was left open";
                dialog->done(QDialog::Rejected);
            });
        });
        m_poll.start();
    }

    static QPushButton *button(QWidget *dialog, const QString &text)
    {
        for (QPushButton *candidate : dialog->findChildren<QPushButton *>()) {
            // Hidden buttons are passed over, so finding a caption also proves that the user can
            // see it.
            if (candidate->text() == text && candidate->isVisible())
                return candidate;
        }
        ADD_FAILURE() << "no visible button " << text.toStdString();
        return nullptr;
    }
    static QRadioButton *radio(QWidget *dialog, const QString &text)
    {
        for (QRadioButton *candidate : dialog->findChildren<QRadioButton *>()) {
            if (candidate->text() == text)
                return candidate;
        }
        ADD_FAILURE() << "no choice " << text.toStdString();
        return nullptr;
    }
    static QStringList texts(QWidget *dialog)
    {
        QStringList result;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            // Hidden labels are left out, whereas the radio captions below are added whether
            // visible or not.
            if (label->isVisible())
                result.append(label->text());
        }
        for (QRadioButton *choice : dialog->findChildren<QRadioButton *>())
            result.append(choice->text());
        return result;
    }
    // This lookup and the two after it go by object name, so renaming one of these widgets in the
    // dialog needs the same change here.
    static QLineEdit *reference(QWidget *dialog)
    {
        return dialog->findChild<QLineEdit *>(QStringLiteral("settlement-refund-reference"));
    }
    static QPlainTextEdit *notes(QWidget *dialog)
    {
        return dialog->findChild<QPlainTextEdit *>(QStringLiteral("settlement-refund-notes"));
    }
    static QComboBox *mode(QWidget *dialog)
    {
        return dialog->findChild<QComboBox *>(QStringLiteral("settlement-refund-payment-mode"));
    }

    QWidget screen;

private:
    QTimer m_poll;
    std::function<void(CancelledPaymentSettlementDialog *)> m_steps;
};

TEST_F(SettlementDialogTest, NoMoneyToSettleAnswersAtOnceWithoutADialog)
{
    // An amount of 0.01 still counts as nothing to settle, just like zero and a negative one. The
    // answer is then an advance in Cash with empty reference and notes.
    for (const double amount : {0.01, 0.0, -25.0}) {
        SCOPED_TRACE(amount);
        bool shown = false;
        QTimer watch;
        // This timer can fire only if the call runs an event loop, as a waiting dialog would. Once
        // true, the flag stays true, so a later sample cannot hide an earlier sighting.
        QObject::connect(&watch, &QTimer::timeout, [&] { shown = shown || QApplication::activeModalWidget(); });
        watch.start(1);
        const auto answer = showCancelledPaymentSettlementDialog(&screen, true, QStringLiteral("GST-00001"), amount);
        watch.stop();
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(answer->settlement, Settlement::advance);
        EXPECT_EQ(answer->paymentMode, QStringLiteral("Cash"));
        EXPECT_EQ(answer->referenceNumber, QString());
        EXPECT_EQ(answer->notes, QString());
        EXPECT_EQ(answer->toSettlement().settlementMode, QStringLiteral("ADVANCE"));
        EXPECT_FALSE(shown);
    }
}

TEST_F(SettlementDialogTest, EachSideSpeaksItsOwnWords)
{
    struct Case {
        bool customer;
        QStringList expected;
    };
    // The window title must stay first in each list, because the loop compares the first entry
    // with windowTitle() as well as looking for it among the labels.
    const QList<Case> cases = {
        {true,
         {QStringLiteral("Customer Payment Settlement"),
          QStringLiteral("Received amount: ₹1500.50\nGST-00012 is being cancelled. Choose what should happen to this "
                         "money."),
          QStringLiteral("Keep as Customer Advance"),
          QStringLiteral("No cash movement. Use this credit on a future Sales/Service invoice."),
          QStringLiteral("Refund Customer"),
          QStringLiteral("Records money returned to the customer and reduces Cash/Bank.")}},
        {false,
         {QStringLiteral("Supplier Payment Settlement"),
          QStringLiteral("Paid amount: ₹1500.50\nGST-00012 is being cancelled. Choose what should happen to this "
                         "money."),
          QStringLiteral("Keep as Supplier Advance"),
          QStringLiteral("No cash movement. Use this advance on a future Purchase Bill."),
          QStringLiteral("Supplier Refund Received"),
          QStringLiteral("Records money returned by the supplier and increases Cash/Bank.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.customer);
        // Built directly and shown without blocking, so its widgets can be read here with no steps
        // registered.
        CancelledPaymentSettlementDialog dialog(c.customer, QStringLiteral("GST-00012"), 1500.5, &screen);
        dialog.show();
        const QStringList shown = texts(&dialog);
        for (const QString &text : c.expected)
            EXPECT_TRUE(shown.contains(text)) << text.toStdString();
        EXPECT_EQ(dialog.windowTitle(), c.expected.first());
        // Nothing has been clicked yet, so this fixes the starting choice: the advance, with the
        // refund fields hidden and the confirm button worded to match.
        EXPECT_FALSE(reference(&dialog)->isVisible());
        EXPECT_NE(button(&dialog, QStringLiteral("KEEP ADVANCE")), nullptr);
        EXPECT_LE(dialog.width(), 520 + 2 * 18);
        dialog.done(QDialog::Rejected);
    }
    // No thousands separators, always two decimals.
    EXPECT_TRUE(CancelledPaymentSettlementDialog::message(true, QStringLiteral("B"), 1234567.0)
                    .startsWith(QStringLiteral("Received amount: ₹1234567.00\n")));
}

TEST_F(SettlementDialogTest, RefundFieldsHideKeepTheirTextAndAnswersAreTrimmed)
{
    whenDialogOpens([](CancelledPaymentSettlementDialog *dialog) {
        QTest::mouseClick(radio(dialog, QStringLiteral("Refund Customer")), Qt::LeftButton);
        // A failed ASSERT leaves only this lambda, not the test. The dialog then stays open until
        // the fixture rejects it after two seconds, and the has_value() check after the call fails
        // too.
        ASSERT_TRUE(reference(dialog)->isVisible());
        ASSERT_TRUE(notes(dialog)->isVisible());
        ASSERT_TRUE(mode(dialog)->isVisible());
        EXPECT_EQ(mode(dialog)->currentText(), QStringLiteral("Cash"));
        EXPECT_NE(button(dialog, QStringLiteral("CONFIRM REFUND")), nullptr);
        QTest::keyClicks(reference(dialog), QStringLiteral("  UTR 991  "));
        QTest::mouseClick(radio(dialog, QStringLiteral("Keep as Customer Advance")), Qt::LeftButton);
        EXPECT_FALSE(reference(dialog)->isVisible());
        // The field itself keeps the spaces as typed; trimming happens only in the answer.
        EXPECT_EQ(reference(dialog)->text(), QStringLiteral("  UTR 991  "));
        QTest::mouseClick(button(dialog, QStringLiteral("KEEP ADVANCE")), Qt::LeftButton);
    });
    auto answer = showCancelledPaymentSettlementDialog(&screen, true, QStringLiteral("GST-00012"), 800.0);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->settlement, Settlement::advance);
    // A reference typed under refund is returned even though the final choice was the advance,
    // trimmed from "  UTR 991  " to "UTR 991".
    EXPECT_EQ(answer->referenceNumber, QStringLiteral("UTR 991"));
    EXPECT_EQ(answer->paymentMode, QStringLiteral("Cash"));

    whenDialogOpens([](CancelledPaymentSettlementDialog *dialog) {
        QTest::mouseClick(radio(dialog, QStringLiteral("Refund Customer")), Qt::LeftButton);
        mode(dialog)->setCurrentText(QStringLiteral("UPI"));
        QTest::keyClicks(notes(dialog), QStringLiteral("  paid back at counter "));
        QTest::mouseClick(button(dialog, QStringLiteral("CONFIRM REFUND")), Qt::LeftButton);
    });
    answer = showCancelledPaymentSettlementDialog(&screen, true, QStringLiteral("GST-00012"), 800.0);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->settlement, Settlement::refund);
    EXPECT_EQ(answer->paymentMode, QStringLiteral("UPI"));
    // The reference typed into the first dialog must not carry over into this new one.
    EXPECT_EQ(answer->referenceNumber, QString());
    EXPECT_EQ(answer->notes, QStringLiteral("paid back at counter"));
    EXPECT_EQ(answer->toSettlement().settlementMode, QStringLiteral("REFUND"));
    EXPECT_EQ(answer->toSettlement().refundPaymentMode, QStringLiteral("UPI"));
}

TEST_F(SettlementDialogTest, EscapeAndBackAnswerNothing)
{
    // Both ways out must give an empty optional, which callers can tell apart from a decision to
    // keep the advance.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape);
        whenDialogOpens([escape](CancelledPaymentSettlementDialog *dialog) {
            if (escape)
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(button(dialog, QStringLiteral("BACK")), Qt::LeftButton);
        });
        EXPECT_FALSE(showCancelledPaymentSettlementDialog(&screen, false, QStringLiteral("PUR-00003"), 50.0));
    }
}

TEST_F(SettlementDialogTest, ADoubleClickClosesOnceWithOneAnswer)
{
    int finished = 0;
    // The first click already decides the answer. The double click, BACK and Escape that follow
    // must neither replace it nor emit finished a second time.
    whenDialogOpens([&finished](CancelledPaymentSettlementDialog *dialog) {
        QObject::connect(dialog, &QDialog::finished, [&finished] { ++finished; });
        QPushButton *confirm = button(dialog, QStringLiteral("KEEP ADVANCE"));
        QTest::mouseClick(confirm, Qt::LeftButton);
        QTest::mouseDClick(confirm, Qt::LeftButton);
        // BACK is found only while visible, so this step also needs the dialog to be still on
        // screen after the first click.
        QTest::mouseClick(button(dialog, QStringLiteral("BACK")), Qt::LeftButton);
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    const auto answer = showCancelledPaymentSettlementDialog(&screen, true, QStringLiteral("GST-00012"), 10.0);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->settlement, Settlement::advance);
    EXPECT_EQ(finished, 1);
}

TEST_F(SettlementDialogTest, AScreenGoneDuringTheWaitGetsNothing)
{
    // Fires inside the blocking call. No steps are registered, so the fixture's two-second closer
    // is not armed and only the hiding of the screen can end the wait.
    QTimer::singleShot(50, &screen, [this] { screen.hide(); });
    EXPECT_FALSE(showCancelledPaymentSettlementDialog(&screen, true, QStringLiteral("GST-00012"), 10.0));
    // Returning is not enough: a modal dialog left behind would go on blocking the other windows.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
} // namespace erp
