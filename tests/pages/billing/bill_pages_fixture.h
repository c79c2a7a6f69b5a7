/*
 * Sets up the history, details, billing and preview pages over the fixture's database and gives
 * tests short ways to seed bills, click cards and answer dialogs. addBill writes straight to the
 * tables; openHistory then builds the history page with factories that store each page they create
 * in a member, so a test can reach pages opened by its clicks. Those members are meaningful once
 * the matching page has been opened, and they hold the latest one. Steps that make the list read
 * again need waitForList before its rows or tiles are checked.
 */
#pragma once

#include "billing_fixture.h"
#include "support/event_wait.h"

#include "pages/billing/bill_card.h"
#include "pages/billing/bill_details_page.h"
#include "pages/billing/bill_history_page.h"
#include "support/find_child.h"
#include "support/recording_url_launcher.h"
#include "widgets/card_list.h"
#include "widgets/paged_table_model.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

namespace erp::test {

// The invoice screens over the program's database, with bills written as
// the stores leave them.
class BillPagesFixture : public BillingFixture {
protected:
    // Filled with designated initialisers, which must follow the order of declaration, so moving a
    // field breaks the callers. The number is the one field without a default.
    struct Spec {
        const char *number;
        const char *type = "GST";
        double total = 1000.0;
        double advance = 0.0;
        // Left invalid, the balance is worked out as total minus advance. Cancelled bills in the
        // tests pass 0.0 to override that.
        QVariant balance = QVariant();
        const char *status = "ACTIVE";
        QVariant jobCard = QVariant();
        QVariant customer = QVariant();
        const char *mobile = "9876543210";
    };

    qint64 addBill(const Spec &spec)
    {
        // A total of 100.10 with an advance of 40.05 is stored with a balance of 60.05. The
        // advance is written as the received amount too, so the two columns agree.
        const qint64 id =
            insert(*db, QStringLiteral("bills"),
                   map({{"bill_number", QString::fromUtf8(spec.number)},
                        {"bill_type", QString::fromUtf8(spec.type)},
                        {"bill_date", QStringLiteral("2026-04-10T10:00:00.000")},
                        {"customer_id", spec.customer},
                        {"customer_name", QStringLiteral("Ravi Kumar")},
                        {"customer_mobile", QString::fromUtf8(spec.mobile)},
                        {"branch", QStringLiteral("Head Office")},
                        {"subtotal", spec.total},
                        {"grand_total", spec.total},
                        {"advance_paid", spec.advance},
                        {"received_amount", spec.advance},
                        {"balance_amount", spec.balance.isValid() ? spec.balance : QVariant(spec.total - spec.advance)},
                        {"payment_mode", QStringLiteral("Cash")},
                        {"bill_status", QString::fromUtf8(spec.status)},
                        {"service_job_card_id", spec.jobCard}}));
        // One unit at the bill's total and 0 % tax, so the single item adds up to both the
        // subtotal and the grand total.
        insert(*db, QStringLiteral("bill_items"),
               map({{"bill_id", id},
                    {"product_name", QStringLiteral("Wiring")},
                    {"hsn_code", QStringLiteral("9987")},
                    {"quantity", 1},
                    {"rate", spec.total},
                    {"gst_percentage", 0},
                    {"total", spec.total}}));
        return id;
    }

    // An unknown id gives an empty row, as value(0) on an empty result is not an error.
    Row billRow(qint64 id) { return db->rawQuery(QStringLiteral("SELECT * FROM bills WHERE id = ?"), {id}).value(0); }
    QList<QVariantMap> itemsOf(qint64 id)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM bill_items WHERE bill_id = ? ORDER BY id"), {id});
    }

    BillHistoryPage *openHistory()
    {
        history = new BillHistoryPage(*session, *db, stack);
        // The factories capture the fixture, so it has to outlive the page. They are set before
        // the push, ahead of any click that could need them.
        history->setBillingPageFactory([this] {
            page = new BillingPage(*session, *db, stack);
            page->setPreviewFactory(
                [this](const QVariantMap &bill, const QList<QVariantMap> &items, const QString &branch) {
                    // Receives the fixture's printer and file dialogs, through which a test sets
                    // the answers and reads what was asked.
                    preview = new BillPreviewPage(*session, *db, bill, items, branch, printer, files);
                    return preview;
                });
            return page;
        });
        history->setDetailsPageFactory([this](const QVariantMap &bill, const QList<QVariantMap> &items) {
            details = new BillDetailsPage(*session, *db, bill, items, false);
            prepare(details);
            return details;
        });
        stack->push(history);
        waitForList();
        return history;
    }
    void waitForList()
    {
        // Rows and summary figures are read separately, and either can finish first, so both flags
        // have to clear. A failed assertion returns from this helper while the calling test runs
        // on.
        ASSERT_EVENTUALLY(!history->isLoading(), erp::test::kGenerousWaitMs);
        ASSERT_EVENTUALLY(!history->isSummarizing(), erp::test::kGenerousWaitMs);
    }
    BillDetailsPage *openDetails(qint64 id)
    {
        // Goes round the history page and takes bill and items fresh from the tables, so the bill
        // has to be written first.
        details = new BillDetailsPage(*session, *db, billRow(id), itemsOf(id), false);
        prepare(details);
        stack->push(details);
        return details;
    }
    void prepare(BillDetailsPage *shown)
    {
        // The page gets pointers to fixture members, which stay owned by the fixture.
        shown->setPrintDialog(&printer);
        shown->setFileDialogs(&files);
        shown->setUrlLauncher(&launcher);
        shown->setClickToChatHost(QStringLiteral("chat.example"));
    }

    QStringList listedNumbers() const
    {
        QStringList numbers;
        PagedTableModel *model = history->model();
        // Reads the model and not the painted cards: top to bottom, the rows it holds at this
        // moment.
        for (int row = 0; row < model->rowCount(); ++row)
            numbers << model->rowAt(row).value(QStringLiteral("bill_number")).toString();
        return numbers;
    }
    // Where the card of `row` shows the button of `action` (empty when it shows none).
    QRect actionRect(int row, BillCard::Action action) const
    {
        return test::child<CardList>(history, "load-state")->actionRect(row, static_cast<int>(action));
    }
    void clickCard(int row, BillCard::Action action)
    {
        const QRect card = history->cardRect(row);
        // Opening has no button of its own, so the target is a single pixel at the card's centre.
        // Other actions aim at their button.
        const QRect target =
            action == BillCard::Action::Open ? QRect(card.center(), QSize(1, 1)) : actionRect(row, action);
        // A card without the wanted button gives an empty rectangle. Stopping here keeps the click
        // from landing on some other place.
        ASSERT_FALSE(target.isEmpty());
        // An item view takes its mouse events through the viewport, so the click is sent there and
        // not to the list itself.
        QTest::mouseClick(history->list()->viewport(), Qt::LeftButton, {}, target.center());
    }

    static QAbstractButton *buttonIn(QWidget *dialog, const QString &text)
    {
        // Matches the whole text and passes over hidden buttons, so a button of a step not on show
        // is not picked.
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>())
            if (button->text() == text && button->isVisible())
                return button;
        return nullptr;
    }
    static void press(QWidget *dialog, const QString &text)
    {
        QAbstractButton *button = buttonIn(dialog, text);
        // Ends this helper alone; the answer that called it carries on with its next line.
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QLineEdit *passwordField(QWidget *dialog)
    {
        return dialog->findChild<QLineEdit *>(QStringLiteral("password-field"));
    }
    // Answers the cancellation's two steps with the administrator's password.
    void authorizeCancellation()
    {
        onDialog<QDialog>([](QDialog *dialog) {
            press(dialog, QStringLiteral("CONTINUE"));
            // Runs pending events between the steps, so the password field is looked up after the
            // first press has taken effect.
            QCoreApplication::processEvents();
            QTest::keyClicks(passwordField(dialog), QStringLiteral("admin-pass"));
            press(dialog, QStringLiteral("CONFIRM CANCELLATION"));
        });
    }
    QString snackOn(QWidget *anchor) const
    {
        // Without a snack bar the result is empty, which lets tests compare directly against an
        // empty string.
        SnackBar *bar = SnackBar::current(anchor);
        return bar ? bar->text() : QString();
    }

    BillHistoryPage *history = nullptr;
    // Set by openDetails or by the history page's factory, whichever opened a details page last.
    BillDetailsPage *details = nullptr;
    RecordingUrlLauncher launcher;
};

} // namespace erp::test
