/*
 * Exercises the dialog that puts unused return credit towards a bill. Each dialog is built from a
 * bill number, the amount due, a list of credit rows and a callback that returns a future; a valid
 * Apply hands the callback an input, and the future's end decides whether the dialog accepts or
 * shows an error. The early cases use a finished future and no stored data, while the last one
 * holds its promises open and completes them through the real store, so the busy state, a refusal
 * and a retry can be seen in turn. Limits are integer paise, while typed text is in rupees.
 */
#include "database/returns/return_fixture.h"
#include "support/event_wait.h"

#include "pages/returns/return_credit_dialog.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace erp::test {
namespace {

class ReturnCreditDialogTest : public ReturnsDatabaseTest {
protected:
    // A missing label and a hidden one both give an empty string, so a match on expected text also
    // proves the label is visible. isVisibleTo() answers this even though the dialog itself is not
    // shown.
    static QString shown(const ReturnCreditDialog &dialog, const char *name)
    {
        const auto *label = dialog.findChild<QLabel *>(QString::fromLatin1(name));
        return label && label->isVisibleTo(&dialog) ? label->text() : QString();
    }
    static QLineEdit *amount(ReturnCreditDialog &dialog)
    {
        return dialog.findChild<QLineEdit *>(QStringLiteral("amount"));
    }
    static QPushButton *button(ReturnCreditDialog &dialog, const QString &text)
    {
        // The match is on the current caption. Apply reads "Applying…" while a request runs, so a
        // caller that needs it then must keep the pointer from before the click.
        for (QPushButton *candidate : dialog.findChildren<QPushButton *>()) {
            if (candidate->text() == text)
                return candidate;
        }
        return nullptr;
    }
    static void type(ReturnCreditDialog &dialog, const QString &text)
    {
        amount(dialog)->selectAll();
        QTest::keyClick(amount(dialog), Qt::Key_Backspace);
        // setText() does not run a validator, so out-of-range and malformed text reaches the check
        // made on Apply.
        amount(dialog)->setText(text); // typed text the validator would also take
    }
    static QFuture<void> ready()
    {
        // The promise is finished before it is destroyed; destroying an unfinished QPromise would
        // cancel the future handed out.
        QPromise<void> promise;
        promise.start();
        promise.finish();
        return promise.future();
    }
    static Rows credit(qint64 id, qint64 available)
    {
        return {{{QStringLiteral("id"), id},
                 {QStringLiteral("source_number"), QStringLiteral("GST-7")},
                 {QStringLiteral("available_paise"), available}}};
    }
};

// The prefill is the lower of credit and due: 50000 against 125000 paise gives 500.00, and 200000
// against 125000 gives 1250.00.
TEST_F(ReturnCreditDialogTest, PrefillsTheSmallerLimitAndChecksTheAmount)
{
    struct Case {
        qint64 available, outstanding;
        QString prefill;
    };
    for (const Case &c :
         {Case{50000, 125000, QStringLiteral("500.00")}, Case{200000, 125000, QStringLiteral("1250.00")}}) {
        ReturnCreditDialog dialog(QStringLiteral("GST-9"), c.outstanding, credit(3, c.available),
                                  [](const auto &) { return ready(); });
        EXPECT_EQ(amount(dialog)->text(), c.prefill);
        EXPECT_EQ(dialog.findChild<QComboBox *>()->currentText(), QStringLiteral("RET-3 • GST-7"));
    }

    // Credit of 50000 paise is the lower limit here, so 500.01 (50001 paise) is over by a single
    // paisa.
    ReturnCreditDialog dialog(QStringLiteral("GST-9"), 125000, credit(3, 50000), [](const auto &) { return ready(); });
    QPushButton *apply = button(dialog, QStringLiteral("Apply Credit"));
    struct Amount {
        QString text, message;
    };
    const QString invalid = QStringLiteral("Enter an amount with up to 2 decimal places");
    for (const Amount &a :
         {Amount{QStringLiteral("500.01"), QStringLiteral("Amount exceeds unused credit")},
          Amount{QStringLiteral("0"), invalid}, Amount{QStringLiteral("0.00"), invalid},
          Amount{QStringLiteral(".5"), invalid}, Amount{QStringLiteral("5."), invalid},
          Amount{QStringLiteral("12.345"), invalid}, Amount{QStringLiteral("99999999999999999999"), invalid}}) {
        type(dialog, a.text);
        QTest::mouseClick(apply, Qt::LeftButton);
        EXPECT_EQ(shown(dialog, "amount-error"), a.message) << a.text.toStdString();
        // QDialog starts with Rejected as its result, so this shows that the bad amount did not
        // accept the dialog.
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
    // With the limits the other way round, 1300 is within the 2000.00 of credit but above the
    // 1250.00 due, which brings up the other message.
    ReturnCreditDialog due(QStringLiteral("GST-9"), 125000, credit(3, 200000), [](const auto &) { return ready(); });
    type(due, QStringLiteral("1300"));
    QTest::mouseClick(button(due, QStringLiteral("Apply Credit")), Qt::LeftButton);
    EXPECT_EQ(shown(due, "amount-error"), QStringLiteral("Amount exceeds bill due"));

    for (const char *text : {"-5", "1,000"})
        EXPECT_FALSE(ReturnCreditDialog::parseAmountPaise(QString::fromLatin1(text)).has_value()) << text;
    // A single decimal counts as tens of paise, so "12.5" is 1250. Below, the zero in "12.05"
    // keeps its place to give 1205, and surrounding spaces are ignored.
    EXPECT_EQ(ReturnCreditDialog::parseAmountPaise(QStringLiteral("12.5")), std::optional<qint64>(1250));
    EXPECT_EQ(ReturnCreditDialog::parseAmountPaise(QStringLiteral(" 12.05 ")), std::optional<qint64>(1205));
}

TEST_F(ReturnCreditDialogTest, NothingToApplyLeavesApplyDisabled)
{
    // Either limit at zero disables Apply: here there is no credit left, and further down the
    // credit is there but nothing is due.
    ReturnCreditDialog none(QStringLiteral("GST-9"), 125000, credit(3, 0), [](const auto &) { return ready(); });
    EXPECT_TRUE(none.findChildren<QLabel *>().size() > 0);
    bool listed = false;
    for (const QLabel *label : none.findChildren<QLabel *>())
        listed |= label->text() == QStringLiteral("No unused return credit is available.");
    EXPECT_TRUE(listed);
    EXPECT_FALSE(button(none, QStringLiteral("Apply Credit"))->isEnabled());
    ReturnCreditDialog paid(QStringLiteral("GST-9"), 0, credit(3, 5000), [](const auto &) { return ready(); });
    EXPECT_FALSE(button(paid, QStringLiteral("Apply Credit"))->isEnabled());
}

TEST_F(ReturnCreditDialogTest, AppliesThroughTheStoreAndRetriesWithTheSameRequest)
{
    const qint64 customer = addCustomer(QStringLiteral("Ravi Kumar"), QStringLiteral("9876543210"));
    const qint64 product = addProduct(QStringLiteral("Camera"), 10);
    const Bill source = addSaleBill(customer, 600.0, 600.0, {{product, 2, 600.0, 600.0, 0, 0}});
    // Returning one unit of the source bill creates the note whose credit the dialog offers. The
    // target is a separate bill, so the amount applied to it can be read on its own at the end.
    const qint64 note = post(request(source.id, {{source.lineIds[0], 1, {}}}));
    const Bill target = addSaleBill(customer, 1000.0, 0.0, {{product, 1, 1000.0, 1000.0, 0, 0}},
                                    QDate::currentDate().toString(Qt::ISODate));

    QList<ReturnCreditInput> sent;
    // QPromise cannot be copied, so the list holds pointers, and qDeleteAll() frees them once both
    // attempts are over.
    QList<QPromise<void> *> pending;
    bool refuse = true;
    ReturnCreditDialog dialog(QStringLiteral("GST-9"), 100000,
                              credit(note, ReturnCreditStore(*db).availablePaise(note)),
                              [&](const ReturnCreditInput &input) {
                                  sent << input;
                                  auto *promise = new QPromise<void>;
                                  // Started but left unfinished, the promise keeps the dialog busy
                                  // until the test completes it.
                                  promise->start();
                                  pending << promise;
                                  return promise->future();
                              });
    EXPECT_EQ(dialog.requestKey().size(), 48);
    type(dialog, QStringLiteral("12.5"));
    QPushButton *apply = button(dialog, QStringLiteral("Apply Credit"));
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].amountPaise, 1250);
    EXPECT_TRUE(dialog.isBusy());
    EXPECT_EQ(apply->text(), QStringLiteral("Applying…"));
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_FALSE(button(dialog, QStringLiteral("Cancel"))->isEnabled());
    // Neither Escape nor reject() may drop a request whose outcome is still unknown, so the dialog
    // must stay busy after both.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.isBusy());

    // The first attempt fails inside the store's transaction (access gone).
    const auto complete = [&](QPromise<void> *promise, const ReturnCreditInput &input) {
        // Runs the store with exactly what the dialog sent, key and date included, and passes any
        // exception on through the promise. finish() follows on both paths, because the dialog
        // waits for the future to end.
        try {
            ReturnCreditRequest request;
            request.actor.userId = 1;
            request.actor.branchScope = AllBranches::kName;
            request.authorize = [&] {
                // The flag is captured by reference, so clearing it later lets the second attempt
                // through the same code.
                if (refuse)
                    throw StateError(QStringLiteral("Your access changed. Reopen Returns after signing in."));
            };
            request.amountPaise = input.amountPaise;
            request.date = input.allocationDate;
            request.requestKey = input.requestKey;
            request.returnId = input.returnId;
            request.targetId = target.id;
            ReturnCreditStore::apply(*db, request);
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    };
    complete(pending[0], sent[0]);
    ASSERT_EVENTUALLY(!dialog.isBusy(), erp::test::kGenerousWaitMs);
    // The dialog puts "Bad state: " before the message of a StateError.
    EXPECT_EQ(shown(dialog, "error"),
              QStringLiteral("Bad state: Your access changed. Reopen Returns after signing in."));
    EXPECT_EQ(apply->text(), QStringLiteral("Apply Credit"));

    refuse = false;
    QTest::mouseClick(apply, Qt::LeftButton);
    ASSERT_EQ(sent.size(), 2);
    // Key and date stay the same from one click to the next within a dialog, so the second attempt
    // repeats the first request instead of making a new one.
    EXPECT_EQ(sent[1].requestKey, sent[0].requestKey);
    EXPECT_EQ(sent[1].allocationDate, sent[0].allocationDate);
    complete(pending[1], sent[1]);
    ASSERT_EVENTUALLY_EQ(dialog.result(), int(QDialog::Accepted), erp::test::kGenerousWaitMs);
    // Two attempts leave 1250 paise applied in all: the refused one added nothing.
    EXPECT_EQ(ReturnCreditStore(*db).appliedPaise(ReturnKind::sale, target.id), 1250);
    qDeleteAll(pending);
}

} // namespace
} // namespace erp::test
