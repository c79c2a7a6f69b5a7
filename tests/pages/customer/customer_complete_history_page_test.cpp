/*
 * Tests the page that gathers a customer's sales, payments, job cards, quotations, leads and
 * follow-ups, along with the sheet that shows one row in detail. Rows are inserted first, then
 * openHistory builds the page and waits until its loading is over, since the rows and figures are
 * not complete before that. Checks read the section lists, the summary cards or a sheet; a sheet
 * is modal, so its handler is registered before the row is opened and must close it. Stored logins
 * are written through the same store and session cipher that the test shares with the page.
 */
#include "customer_pages_fixture.h"
#include "support/event_wait.h"

#include "database/service/service_job_card_credential_store.h"
#include "pages/customer/customer_complete_history_page.h"
#include "pages/customer/customer_history_sheet.h"
#include "services/service/job_card_credential_cipher.h"
#include "support/find_child.h"
#include "widgets/card_list_view.h"

#include <QListView>
#include <QToolButton>

#include <algorithm>

namespace erp::test {
namespace {

using Section = CustomerCompleteHistoryPage::Section;

// The complete history of the fixture's customer, read through the page.
class CustomerCompleteHistoryPageTest : public CustomerPagesFixture {
protected:
    // Keeps the new page in history, where the other helpers look for it. A load that never ends
    // is reported as a failure, but the page is still returned, so the checks after it run on
    // whatever it holds.
    CustomerCompleteHistoryPage *openHistory(const Customer &whose)
    {
        history = new CustomerCompleteHistoryPage(*session, *db, stack, whose);
        stack->push(history);
        QApplication::processEvents();
        // Sales and payments are read off the window's thread.
        EXPECT_TRUE(erp::test::eventually([this] { return !history->isLoading(); })) << "the history never loaded";
        return history;
    }
    CustomerCompleteHistoryPage *openHistory() { return openHistory(customer()); }
    // The fourth summary card: its title and amount.
    std::pair<QString, QString> owing()
    {
        // Title and amount are compared together because the title carries the sign: the amount
        // reads ₹500.00 both for money owed and for an advance.
        return {textOf(history, "summary-title3"), textOf(history, "summary-value3")};
    }

    // The customer id is a QVariant so that a test can store it as a number, as text or as null.
    // The customer's name is the same on every card, so only the id can tell whose card it is.
    qint64 addJobCard(const QString &number, const QString &category, const QVariant &customerIdValue)
    {
        return insert(*db, QStringLiteral("service_job_cards"),
                      map({{"job_card_number", number},
                           {"service_category", category},
                           {"customer_id", customerIdValue},
                           {"customer_name", QStringLiteral("Ravi Kumar")},
                           {"product_or_project", QStringLiteral("4 camera kit")},
                           {"job_status", QStringLiteral("New / Received")},
                           {"estimate_date", QStringLiteral("2026-05-02")},
                           {"delivery_date", QStringLiteral("2026-05-09")},
                           {"delivery_time", QStringLiteral("17:00")},
                           {"created_at", QStringLiteral("2026-05-02T10:00:00.000")}}));
    }
    void storeLogin(qint64 card, const QString &category, const ServiceJobCardCredential &login)
    {
        // The cipher comes from the test's own session, so the page, which is given the same
        // session, can open what is saved here. The job card number passed is made from the row id
        // and need not equal the number on the card.
        ServiceJobCardCredentialStore(*db, JobCardCredentialCipher::instance(*session))
            .save(card, QStringLiteral("JC-%1").arg(card), category, login);
    }
    // Opens the job card's sheet and lets `look` read it before closing it.
    void inSheet(int row, const std::function<void(CustomerHistorySheet *)> &look)
    {
        // Set by the handler while showDetails runs. The check comes right after that call with no
        // waiting, so it fails if no sheet opened, and `look` cannot be skipped unnoticed.
        bool seen = false;
        onDialog<CustomerHistorySheet>([&](CustomerHistorySheet *sheet) {
            look(sheet);
            seen = true;
            // Closing the sheet lets the modal call return to the test.
            sheet->reject();
        });
        history->showDetails(Section::JobCards, row);
        EXPECT_TRUE(seen);
    }
    static QString valueOf(CustomerHistorySheet *sheet, const QString &label)
    {
        auto *value = sheet->findChild<QLabel *>(QStringLiteral("value-") + label);
        // The marker keeps a line that is missing from the sheet apart from one that is there but
        // empty or shows "-".
        return value ? value->text() : QStringLiteral("<none>");
    }

    // Every row the sections show, as they read.
    QStringList shownTexts() const
    {
        QStringList texts;
        // The section lists share one object name, so they are all found by it and their rows are
        // joined in the order the lists are found.
        for (QListView *rows : history->findChildren<QListView *>(QStringLiteral("history-rows")))
            for (int i = 0; i < rows->model()->rowCount(); ++i)
                texts.append(rows->model()->index(i, 0).data().toString());
        return texts;
    }
    // Clicks the first row that begins with `start`, where it is drawn; or
    // makes it the current row and presses `key`.
    void clickRow(const QString &start, Qt::Key key = Qt::Key_unknown)
    {
        // Goes through the sections in turn and stops at the first match. A start that fits rows
        // in two sections therefore picks the earlier one, so callers should pass a text that is
        // unique on the page.
        for (QListView *rows : history->findChildren<QListView *>(QStringLiteral("history-rows"))) {
            for (int i = 0; i < rows->model()->rowCount(); ++i) {
                const QModelIndex index = rows->model()->index(i, 0);
                if (!index.data().toString().startsWith(start))
                    continue;
                // Qt::Key_unknown stands for "use the mouse". With a real key the row is made
                // current first, because the list acts on its current row.
                if (key == Qt::Key_unknown) {
                    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualRect(index).center());
                    // A card asks for its action once the click has returned.
                    QCoreApplication::processEvents();
                } else {
                    rows->setCurrentIndex(index);
                    QTest::keyClick(rows, key);
                }
                return;
            }
        }
        // Reached only when no section has such a row. Without this, the caller would just see an
        // empty or stale value from a sheet that never opened.
        ADD_FAILURE() << "no row " << start.toStdString();
    }

    CustomerCompleteHistoryPage *history = nullptr;
};

TEST_F(CustomerCompleteHistoryPageTest, WithoutDocumentsTheOpeningDecidesTheFourthCard)
{
    struct Case {
        double opening;
        const char *type;
        const char *title;
        const char *amount;
    };
    // The type is trimmed and read in any case, so " payable " turns the same 500 into an advance.
    // A balance of 0.01 already counts as cleared, although the card still shows that ₹0.01.
    const Case cases[] = {
        {500, "RECEIVABLE", "Outstanding", "₹500.00"},
        {500, " payable ", "Customer Advance", "₹500.00"},
        {0, "RECEIVABLE", "Balance Cleared", "₹0.00"},
        {0.01, "RECEIVABLE", "Balance Cleared", "₹0.01"},
    };
    for (const Case &c : cases) {
        Customer whose = customer();
        whose.openingBalance = c.opening;
        whose.openingBalanceType = QString::fromUtf8(c.type);
        openHistory(whose);
        EXPECT_EQ(owing(), (std::pair<QString, QString>{QString::fromUtf8(c.title), QString::fromUtf8(c.amount)}))
            << c.opening << c.type;
        // The opening balance goes into the fourth card only; the two cards before it stay at zero
        // without any documents.
        EXPECT_EQ(textOf(history, "summary-value1"), QStringLiteral("₹0.00"));
        EXPECT_EQ(textOf(history, "summary-value2"), QStringLiteral("₹0.00"));
        QStringList empties;
        for (QLabel *label : history->findChildren<QLabel *>(QStringLiteral("section-empty")))
            empties.append(label->text());
        // The comparison is on the whole list, so it fixes the order of the sections as well as
        // the wording of each empty text.
        EXPECT_EQ(empties,
                  (QStringList{QStringLiteral("No sales found"), QStringLiteral("No payments found"),
                               QStringLiteral("No service Job Cards found"), QStringLiteral("No quotations found"),
                               QStringLiteral("No CRM leads linked to this customer"),
                               QStringLiteral("No CRM follow-up records for this customer")}));
        // Removes this case's page before the next one is opened on the same stack.
        stack->pop();
    }
}

TEST_F(CustomerCompleteHistoryPageTest, ListsTheCustomersRowsAndFiguresWithLeadsAndFollowups)
{
    // Two bills of 1000 and 500 less a receipt of 300 leave the 1200 expected on the fourth card.
    addBill(QStringLiteral("GST-1"), 1000);
    const qint64 bill = addBill(QStringLiteral("GST-2"), 500);
    addReceipt(bill, 300);
    const qint64 other = insert(*db, QStringLiteral("customers"),
                                map({{"name", QStringLiteral("Other")}, {"mobile", QStringLiteral("9000000009")}}));
    // The id is stored as text here and must still match the customer. JC-2 belongs to somebody
    // else and JC-3 to nobody; both carry this customer's name, so a match by name would wrongly
    // bring them in.
    addJobCard(QStringLiteral("JC-1"), QStringLiteral("CCTV"), QString::number(customerId));
    addJobCard(QStringLiteral("JC-2"), QStringLiteral("CCTV"), other);
    addJobCard(QStringLiteral("JC-3"), QStringLiteral("CCTV"), QVariant());
    const qint64 lead = insert(*db, QStringLiteral("crm_leads"),
                               map({{"lead_number", QStringLiteral("LEAD-7")},
                                    {"name", QStringLiteral("Ravi Kumar")},
                                    {"requirement", QStringLiteral("Shop cameras")},
                                    {"temperature", QString()},
                                    {"customer_id", customerId}}));
    insert(*db, QStringLiteral("crm_lead_followups"),
           map({{"lead_id", lead},
                {"follow_up_date", QStringLiteral("2026-09-01")},
                {"note", QStringLiteral("Called")},
                {"status", QStringLiteral("completed")}}));
    openHistory();

    // Stops the test if the count is wrong, since first() on an empty list must not be called.
    ASSERT_EQ(history->history().jobCards.size(), 1);
    EXPECT_EQ(history->history().jobCards.first().value(QStringLiteral("job_card_number")).toString(),
              QStringLiteral("JC-1"));
    EXPECT_EQ(owing(), (std::pair<QString, QString>{QStringLiteral("Outstanding"), QStringLiteral("₹1200.00")}));
    EXPECT_EQ(textOf(history, "summary-value4"), QStringLiteral("1"));
    EXPECT_EQ(textOf(history, "summary-value6"), QStringLiteral("1"));
    const QString all = shownTexts().join(QLatin1Char('|'));
    EXPECT_TRUE(all.contains(QStringLiteral("LEAD-7 • New")));
    // An empty temperature reads WARM; "completed" in lower case is still pending.
    EXPECT_TRUE(all.contains(QStringLiteral("WARM • ₹0.00 • Salesperson: "))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("LEAD-7 • 01-09-2026 • Pending"))) << all.toStdString();

    // A click on a row opens its details.
    QString opened;
    // Registered anew before each way of opening a row. The invoice number read from the sheet
    // proves that the right row was opened and not just some sheet.
    onDialog<CustomerHistorySheet>([&](CustomerHistorySheet *sheet) {
        opened = valueOf(sheet, QStringLiteral("Invoice"));
        sheet->reject();
    });
    clickRow(QStringLiteral("GST-1"));
    EXPECT_EQ(opened, QStringLiteral("GST-1"));
    // Return on the current row opens it too.
    onDialog<CustomerHistorySheet>([&](CustomerHistorySheet *sheet) {
        opened = valueOf(sheet, QStringLiteral("Invoice"));
        sheet->reject();
    });
    clickRow(QStringLiteral("GST-2"), Qt::Key_Return);
    EXPECT_EQ(opened, QStringLiteral("GST-2"));
    // And Space, as on a button.
    opened.clear();
    onDialog<CustomerHistorySheet>([&](CustomerHistorySheet *sheet) {
        opened = valueOf(sheet, QStringLiteral("Invoice"));
        sheet->reject();
    });
    clickRow(QStringLiteral("GST-1"), Qt::Key_Space);
    EXPECT_EQ(opened, QStringLiteral("GST-1"));
    // Each card draws every line of its row: a lead's four under its title.
    QStringList leadCard;
    // Looks at what the card draws, where shownTexts reads the model's text; a line that is in the
    // model but not drawn is caught only here.
    for (auto *rows : history->findChildren<CardListView *>(QStringLiteral("history-rows"))) {
        for (int i = 0; i < rows->model()->rowCount(); ++i) {
            if (rows->cardTexts(i).value(0).startsWith(QStringLiteral("LEAD-7 • New")))
                leadCard = rows->cardTexts(i);
        }
    }
    // The title and four lines make 5. Stopping on any other size keeps the at() calls below
    // within range.
    ASSERT_EQ(leadCard.size(), 5) << leadCard.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(leadCard.at(2).startsWith(QStringLiteral("WARM • ₹0.00 • Salesperson: ")))
        << leadCard.at(2).toStdString();
    EXPECT_TRUE(leadCard.at(3).startsWith(QStringLiteral("Follow-up: "))) << leadCard.at(3).toStdString();
    EXPECT_TRUE(leadCard.at(4).startsWith(QStringLiteral("Next action: "))) << leadCard.at(4).toStdString();

    // The search narrows the sections, not the figures.
    typeInto(child<QLineEdit>(history, "history-search"), QStringLiteral("  gst-2 "));
    // The typed text has outer blanks and lower case, "  gst-2 ", and still finds GST-2 alone.
    EXPECT_EQ(history->shownRows(Section::Sales).size(), 1);
    // Still 1000 + 500, although only the 500 bill is listed.
    EXPECT_EQ(textOf(history, "summary-value1"), QStringLiteral("₹1500.00"));
    QStringList empties;
    for (QLabel *label : history->findChildren<QLabel *>(QStringLiteral("section-empty")))
        empties.append(label->text());
    // A section emptied by the search has another text than one without data: here it speaks of no
    // match, while a customer without leads gets "No CRM leads linked to this customer".
    EXPECT_TRUE(empties.contains(QStringLiteral("No linked leads match your search")));
}

TEST_F(CustomerCompleteHistoryPageTest, StoredTimestampsReadAsDates)
{
    // The dates in this test carry a time of day, with the day differing by table: the 19th for
    // the bill and its receipt, the 18th for the quotation and the 17th for the follow-up. A date
    // taken from the wrong record would show.
    const qint64 bill = addBill(QStringLiteral("GST-9"), 1000, 0, QStringLiteral("2026-12-19T12:52:11.938"));
    addReceipt(bill, 300, {}, QStringLiteral("2026-12-19T13:05:40.120"));
    insert(*db, QStringLiteral("quotations"),
           map({{"quotation_number", QStringLiteral("QUO-3")},
                {"customer_id", customerId},
                {"customer_name", QStringLiteral("Ravi Kumar")},
                {"quotation_date", QStringLiteral("2026-12-18T09:30:00.000")},
                {"status", QStringLiteral("Draft")},
                {"grand_total", 400}}));
    const qint64 lead = insert(*db, QStringLiteral("crm_leads"),
                               map({{"lead_number", QStringLiteral("LEAD-8")},
                                    {"name", QStringLiteral("Ravi Kumar")},
                                    {"customer_id", customerId}}));
    // The status is written with a capital here and reads Completed; the test above stores it in
    // lower case and gets Pending.
    insert(*db, QStringLiteral("crm_lead_followups"),
           map({{"lead_id", lead},
                {"follow_up_date", QStringLiteral("2026-12-17T16:45:00.000")},
                {"note", QStringLiteral("Called")},
                {"status", QStringLiteral("Completed")}}));
    openHistory();

    struct Case {
        Section section;
        const char *title; // what the row starts with
        const char *line;  // its second line
        const char *label; // the date's line on the details sheet
        const char *date;
    };
    const Case cases[] = {
        {Section::Sales, "GST-9", "19-12-2026  •  GST", "Date", "19-12-2026"},
        {Section::Payments, "REC-00001", "19-12-2026  •  UPI", "Date", "19-12-2026"},
        {Section::Quotations, "QUO-3", "18-12-2026  •  Draft", "Date", "18-12-2026"},
        {Section::Followups, "LEAD-8 • 17-12-2026 • Completed", "Called", "Follow-up Date", "17-12-2026"},
    };
    const QStringList shown = shownTexts();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        // The row is found by how it starts, and the second line is then cut from that same text.
        // The titles are distinct enough to pick one row each.
        const auto row = std::find_if(shown.cbegin(), shown.cend(), [&c](const QString &text) {
            return text.startsWith(QString::fromUtf8(c.title));
        });
        ASSERT_NE(row, shown.cend()) << shown.join(QLatin1Char('|')).toStdString();
        // Parts are counted from 0 between the line breaks, so part 1 is the line under the title.
        EXPECT_EQ(row->section(QLatin1Char('\n'), 1, 1), QString::fromUtf8(c.line));
        QString date;
        onDialog<CustomerHistorySheet>([&](CustomerHistorySheet *sheet) {
            date = valueOf(sheet, QString::fromUtf8(c.label));
            sheet->reject();
        });
        // Row 0 is enough because each of these four sections holds a single row in this test.
        history->showDetails(c.section, 0);
        EXPECT_EQ(date, QString::fromUtf8(c.date));
    }
}

TEST_F(CustomerCompleteHistoryPageTest, LoginsStayMaskedUntilRevealedAndPasswordsAreNotSearched)
{
    // The two cards cover the two kinds of login: this one has a user name and a password, the
    // laptop card below only a pattern.
    const qint64 cctv = addJobCard(QStringLiteral("JC-10"), QStringLiteral("CCTV"), customerId);
    ServiceJobCardCredential login;
    login.username = QStringLiteral("dvradmin");
    login.password = QStringLiteral("s3cret-42");
    storeLogin(cctv, QStringLiteral("CCTV"), login);
    const qint64 laptop = addJobCard(QStringLiteral("JC-11"), QStringLiteral("Computer & Laptop"), customerId);
    ServiceJobCardCredential pattern;
    // The pattern is saved under Mobile while the card's own category is Computer & Laptop, so the
    // sheet must show it whatever the card's category is now.
    pattern.pattern = {1, 5, 9, 6};
    // Kept when the card was a phone job; the card is a laptop job now.
    storeLogin(laptop, QStringLiteral("Mobile"), pattern);
    openHistory();
    ASSERT_EQ(history->shownRows(Section::JobCards).size(), 2);

    // Newest first: the laptop card, with only a pattern.
    inSheet(0, [](CustomerHistorySheet *sheet) {
        // A login that was never stored reads "-" and not the mask, so the mask always stands for
        // a value that can be revealed.
        EXPECT_EQ(valueOf(sheet, QStringLiteral("Computer / Laptop Login ID")), QStringLiteral("-"));
        EXPECT_EQ(valueOf(sheet, QStringLiteral("Computer / Laptop Password")), QStringLiteral("-"));
        auto *drawing = test::child<QWidget>(sheet, "pattern-preview");
        // A failed ASSERT leaves only this lambda; inSheet still closes the sheet and the test
        // goes on.
        ASSERT_NE(drawing, nullptr);
        // The drawing exists from the start but stays hidden until its own reveal button is
        // clicked.
        EXPECT_FALSE(drawing->isVisible());
        test::child<QToolButton>(sheet, "reveal-Pattern")->click();
        EXPECT_TRUE(drawing->isVisible());
    });
    inSheet(1, [](CustomerHistorySheet *sheet) {
        // The user name is shown openly; only the password beside it is masked.
        EXPECT_EQ(valueOf(sheet, QStringLiteral("DVR / NVR User ID")), QStringLiteral("dvradmin"));
        EXPECT_EQ(valueOf(sheet, QStringLiteral("DVR / NVR Password")), CustomerHistorySheet::kMasked);
        EXPECT_EQ(valueOf(sheet, QStringLiteral("Mobile Login Password")), QStringLiteral("-"));
        test::child<QToolButton>(sheet, "reveal-DVR / NVR Password")->click();
        EXPECT_EQ(valueOf(sheet, QStringLiteral("DVR / NVR Password")), QStringLiteral("s3cret-42"));
    });
    // Reopened: masked again.
    inSheet(1, [](CustomerHistorySheet *sheet) {
        // The reveal belongs to the sheet that was open, so a new sheet for the same card starts
        // masked.
        EXPECT_EQ(valueOf(sheet, QStringLiteral("DVR / NVR Password")), CustomerHistorySheet::kMasked);
    });

    // The text is the start of the stored password. Finding no card shows that the search leaves
    // passwords out, even after one has been revealed.
    typeInto(child<QLineEdit>(history, "history-search"), QStringLiteral("s3cret"));
    EXPECT_TRUE(history->shownRows(Section::JobCards).isEmpty());
    // The user name can be searched, in any case, and leads back to the CCTV card alone.
    typeInto(child<QLineEdit>(history, "history-search"), QStringLiteral("DVRADMIN"));
    ASSERT_EQ(history->shownRows(Section::JobCards).size(), 1);
    EXPECT_EQ(history->shownRows(Section::JobCards).first().value(QStringLiteral("id")).toLongLong(), cctv);
}

TEST_F(CustomerCompleteHistoryPageTest, ALoginThatCannotBeOpenedHereIsNamedAndTheRestLoads)
{
    const qint64 card = addJobCard(QStringLiteral("JC-20"), QStringLiteral("CCTV"), customerId);
    ServiceJobCardCredential login;
    // Only the password is set, so the value overwritten below is the one the page has to open for
    // this card. It is saved through the store first, because the UPDATE needs an existing row.
    login.password = QStringLiteral("pw");
    storeLogin(card, QStringLiteral("CCTV"), login);
    // Sealed elsewhere: the stored value no longer opens with this key.
    execute(
        *db,
        QStringLiteral("UPDATE service_job_card_credentials SET password_encrypted = 'garbage' WHERE job_card_id = ?"),
        {card});
    // A bill in another section shows whether the rest of the history still loads beside the
    // unreadable login.
    addBill(QStringLiteral("GST-5"), 100);
    openHistory();
    // The failure stays with the one card: the page reports no error of its own, and the note
    // appears on that card's sheet.
    EXPECT_TRUE(history->errorText().isEmpty()) << history->errorText().toStdString();
    EXPECT_EQ(history->history().sales.size(), 1);
    inSheet(0, [](CustomerHistorySheet *sheet) {
        auto *note = test::child<QLabel>(sheet, "login-unavailable");
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->text(), QStringLiteral("Login details unavailable on this computer."));
    });
}

} // namespace
} // namespace erp::test
