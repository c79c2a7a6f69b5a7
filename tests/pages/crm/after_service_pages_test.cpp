/*
 * Drives the after-service list page and lead detail page with simulated clicks and keys, then
 * compares the titles, chips, button states, snack bars and database values that result. Tests
 * write leads and reminders first and then open a page, which openList or openDetail leaves in a
 * member that the reading helpers use. Dates are judged against the fixture's clock, so a due date
 * means today, overdue or upcoming only in relation to it. A dialog is answered by a handler that
 * has to be registered before the click that raises it. Links go to a recording launcher, so
 * nothing leaves the test.
 */
#include "crm_page_fixture.h"
#include "support/event_wait.h"

#include "database/crm/after_service_store.h"
#include "pages/crm/after_service_crm_page.h"
#include "pages/crm/after_service_lead_detail_page.h"
#include "pages/crm/after_service_list_model.h"
#include "support/recording_url_launcher.h"
#include "widgets/card_list_view.h"

#include <QAbstractItemModelTester>
#include <QScrollArea>

namespace erp::test {
namespace {

// After-service leads written as the delivery writes them, with the
// fixture's clock on Wednesday 06-05-2026.
class AfterServicePagesTest : public CrmPageFixture {
protected:
    // Returns the new row's id, which addReminder and openDetail take. Entries in values win over
    // the defaults, so a test names only the columns it cares about.
    qint64 addLead(const QString &customer, const QVariantMap &values = {})
    {
        // Braced lists are evaluated left to right, so the increment happens before the two
        // numbers below are built. The first lead of a test gets card 1, JC-1 and GST-1, and later
        // expectations spell these out.
        QVariantMap row{{QStringLiteral("job_card_id"), ++m_jobCards},
                        {QStringLiteral("job_card_number"), QStringLiteral("JC-%1").arg(m_jobCards)},
                        {QStringLiteral("invoice_number"), QStringLiteral("GST-%1").arg(m_jobCards)},
                        {QStringLiteral("customer_name"), customer},
                        {QStringLiteral("mobile_number"), QStringLiteral("98765 43210")},
                        {QStringLiteral("delivery_date"), QStringLiteral("2026-05-03")}};
        // insert() replaces a default under the same key and adds a key that has none, such as id
        // or status.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row.insert(it.key(), it.value());
        return insert(*db, QStringLiteral("after_service_leads"), row);
    }
    // sequence has to lie between 1 and 4, because it indexes the two tables below as sequence -
    // 1. Sequence 2, for example, becomes "3rd Month - WhatsApp" of type WhatsApp.
    qint64 addReminder(qint64 lead, int sequence, const QString &due, const QString &status = QStringLiteral("Pending"))
    {
        static const char *labels[] = {"3rd Day - Call", "3rd Month - WhatsApp", "6th Month - WhatsApp",
                                       "1 Year - Call"};
        static const char *types[] = {"Call", "WhatsApp", "WhatsApp", "Call"};
        return insert(*db, QStringLiteral("after_service_reminders"),
                      map({{"after_service_lead_id", lead},
                           {"sequence_no", sequence},
                           {"label", QString::fromUtf8(labels[sequence - 1])},
                           {"reminder_type", QString::fromUtf8(types[sequence - 1])},
                           {"due_date", due},
                           {"status", status}}));
    }

    // Call it after the leads are written, so that the counts loaded here include them. A wait
    // that runs out is recorded as a failure, but the page is still returned.
    AfterServiceCrmPage *openList()
    {
        list = new AfterServiceCrmPage(*session, *db, stack);
        stack->push(list);
        QApplication::processEvents();
        // The counts come from the read pool.
        EXPECT_TRUE(erp::test::eventually([this] { return !list->isLoading(); }));
        return list;
    }
    // The model hands out rows in batches, and rowCount() covers only those fetched so far.
    // Fetching until canFetchMore() turns false makes the result the whole filtered list.
    QStringList titles()
    {
        AfterServiceListModel *model = list->listModel();
        while (model->canFetchMore({}))
            model->fetchMore({});
        QStringList out;
        for (int row = 0; row < model->rowCount(); ++row)
            out << model->index(row, 0).data(AfterServiceListModel::TitleRole).toString();
        return out;
    }
    QString listed(int row, int role) { return list->listModel()->index(row, 0).data(role).toString(); }
    // Reads the label inside the filter button as text, so callers compare it with a string such
    // as "7" and not with a number.
    QString cardCount(const QString &title)
    {
        return child<QLabel>(child<QPushButton>(list, QStringLiteral("card-") + title), "count")->text();
    }

    // The launcher is set before the page is shown, so no press can reach another one. The detail
    // member follows the page opened last, and the helpers below read that page.
    AfterServiceLeadDetailPage *openDetail(qint64 lead)
    {
        detail = new AfterServiceLeadDetailPage(*session, *db, {{QStringLiteral("id"), lead}});
        detail->setUrlLauncher(&links);
        stack->push(detail);
        QApplication::processEvents();
        return detail;
    }
    // Looked up anew on each call, so callers hold no card pointer across an action or load() that
    // may replace the cards. The tests index the result from 0, with reminder 1 at index 0.
    QList<QFrame *> reminderCards() { return detail->findChildren<QFrame *>(QStringLiteral("reminder-card")); }
    QString chip(int index) { return child<QLabel>(reminderCards().at(index), "reminder-chip")->text(); }
    // Gives object names in the order findChildren meets the buttons, so comparing against a list
    // checks their order as well as their state.
    QStringList enabledActions(int index)
    {
        QStringList names;
        for (QPushButton *button : reminderCards().at(index)->findChildren<QPushButton *>()) {
            if (button->isEnabled())
                names << button->objectName();
        }
        return names;
    }
    // For an action that asks something, register the dialog handler first, since the dialog comes
    // up during this click.
    void pressAction(int index, const char *name)
    {
        QTest::mouseClick(child<QPushButton>(reminderCards().at(index), name), Qt::LeftButton);
        QApplication::processEvents();
    }
    // An empty string stands for no snack bar on the page, so a comparison fails plainly instead
    // of reading through a null pointer.
    QString detailSnack()
    {
        SnackBar *bar = SnackBar::current(detail);
        return bar ? bar->text() : QString();
    }

    // Counts the leads added by the current test. GoogleTest builds a new fixture object for each
    // test, so numbering starts again at 1.
    qint64 m_jobCards = 0;
    // Null until openList() runs; titles(), listed() and cardCount() read through it unchecked.
    AfterServiceCrmPage *list = nullptr;
    // Null until openDetail() runs, and replaced by each further call.
    AfterServiceLeadDetailPage *detail = nullptr;
    RecordingUrlLauncher links;
};

// Each customer is named after the case it stands for. With today at 2026-05-06, the dates fall
// one day before, on and one day after it, which tests both edges of Today.
TEST_F(AfterServicePagesTest, FiltersFollowTheNextDueDateAndCardsCountAsTheStore)
{
    const qint64 today = addLead(QStringLiteral("TODAY"));
    addReminder(today, 1, QStringLiteral("2026-05-06"));
    // This later reminder must not bring TODAY into Upcoming: the earliest pending date decides,
    // and the expected Upcoming list leaves the lead out.
    addReminder(today, 2, QStringLiteral("2026-08-03"));
    addReminder(addLead(QStringLiteral("YESTERDAY")), 1, QStringLiteral("2026-05-05"));
    addReminder(addLead(QStringLiteral("TOMORROW")), 1, QStringLiteral("2026-05-07"));
    // A completed lead that still has a pending reminder belongs to two filters, Upcoming by its
    // date and Completed by its status.
    addReminder(addLead(QStringLiteral("CLOSED"), {{QStringLiteral("status"), QStringLiteral("COMPLETED")}}), 1,
                QStringLiteral("2026-05-07"));
    // Here the lead's own status is left alone. It counts as completed because its only reminder
    // is done, and its past date does not make it overdue.
    addReminder(addLead(QStringLiteral("DONE")), 1, QStringLiteral("2026-05-01"), QStringLiteral("Completed"));
    // Pending but without a due date, so it fits none of the dated filters and shows up under All
    // alone.
    addReminder(addLead(QStringLiteral("UNDATED")), 1, QString());
    addReminder(addLead(QStringLiteral("CANCELLED"), {{QStringLiteral("status"), QStringLiteral("CANCELLED")}}), 1,
                QStringLiteral("2026-05-06"));
    openList();
    // Checks the model's signals and indexes while the filters change its rows. In Warning mode a
    // breach is logged and does not fail the test by itself.
    QAbstractItemModelTester tester(list->listModel(), QAbstractItemModelTester::FailureReportingMode::Warning);

    // Cuts the number off a title, so "ASC-001 • TODAY" gives "TODAY". Sorting leaves the page's
    // row order out of the comparison.
    const auto names = [this] {
        QStringList out;
        for (const QString &title : titles())
            out << title.section(QStringLiteral(" • "), 1);
        out.sort();
        return out;
    };
    struct Case {
        const char *filter;
        QStringList customers;
    };
    // The customer lists must be in alphabetical order, because names() sorts what it reads.
    const Case cases[] = {
        {"Today", {QStringLiteral("CANCELLED"), QStringLiteral("TODAY")}},
        {"Overdue", {QStringLiteral("YESTERDAY")}},
        {"Upcoming", {QStringLiteral("CLOSED"), QStringLiteral("TOMORROW")}},
        {"Completed", {QStringLiteral("CLOSED"), QStringLiteral("DONE")}},
        {"All",
         {QStringLiteral("CANCELLED"), QStringLiteral("CLOSED"), QStringLiteral("DONE"), QStringLiteral("TODAY"),
          QStringLiteral("TOMORROW"), QStringLiteral("UNDATED"), QStringLiteral("YESTERDAY")}},
    };
    for (const Case &c : cases) {
        QTest::mouseClick(child<QPushButton>(list, QStringLiteral("card-") + QString::fromUtf8(c.filter)),
                          Qt::LeftButton);
        // Read straight after the click without waiting, so the list has to apply a filter within
        // the click itself.
        EXPECT_EQ(names(), c.customers) << c.filter;
    }

    // The store is asked for the same day as the fixture's clock; another date would shift today,
    // overdue and upcoming against the page.
    const AfterServiceStore::Summary expected = AfterServiceStore(*db).getAfterServiceSummary(QDate(2026, 5, 6));
    EXPECT_EQ(cardCount(QStringLiteral("Today")), QString::number(expected.today));
    EXPECT_EQ(cardCount(QStringLiteral("Overdue")), QString::number(expected.overdue));
    EXPECT_EQ(cardCount(QStringLiteral("Upcoming")), QString::number(expected.upcoming));
    EXPECT_EQ(cardCount(QStringLiteral("Completed")), QString::number(expected.completed));
    // Fixed figures back up the comparison above, which would also pass if page and store were
    // wrong in the same way. Today counts 1 although its list shows two names, TODAY and
    // CANCELLED, so a count and its list need not agree.
    EXPECT_EQ(cardCount(QStringLiteral("Today")), QStringLiteral("1"));
    EXPECT_EQ(cardCount(QStringLiteral("Completed")), QStringLiteral("2"));
    EXPECT_EQ(cardCount(QStringLiteral("All")), QStringLiteral("7"));

    // A completed lead with a pending reminder still names it.
    QTest::mouseClick(child<QPushButton>(list, "card-Completed"), Qt::LeftButton);
    // The two rows are CLOSED, whose chip names the reminder due on 2026-05-07, and DONE, which
    // has nothing pending and reads "Completed". After sorting, the digit comes before the letter.
    QStringList chips;
    for (int row = 0; row < list->listModel()->rowCount(); ++row)
        chips << listed(row, AfterServiceListModel::ChipRole);
    chips.sort();
    EXPECT_EQ(chips, (QStringList{QStringLiteral("3rd Day - Call • 2026-05-07"), QStringLiteral("Completed")}));
}

// A lead's card shows its number and customer, the facts line and the
// reminder chip; a click on the card, or Enter on it, opens the lead.
TEST_F(AfterServicePagesTest, ALeadCardShowsItsFactsAndOpensTheLead)
{
    // The id is fixed because a lead without a stored number shows one made from it: 7 becomes
    // ASC-007.
    const qint64 lead = addLead(QStringLiteral("RAVI KUMAR"), {{QStringLiteral("id"), 7}});
    addReminder(lead, 1, QStringLiteral("2026-05-07"));
    openList();
    auto *cards = child<CardListView>(list, "after-service-list");
    ASSERT_EQ(cards->model()->rowCount(), 1);
    EXPECT_EQ(
        cards->cardTexts(0),
        (QStringList{QStringLiteral("ASC-007 • RAVI KUMAR"),
                     QStringLiteral("Mobile: 98765 43210    JC: JC-1    Invoice: GST-1    Satisfaction: Not rated"),
                     QStringLiteral("3rd Day - Call • 2026-05-07")}));

    // visualRect() is in viewport coordinates, so the click has to go to the viewport and not to
    // the list widget.
    const QRect card = cards->visualRect(cards->model()->index(0, 0));
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, card.center());
    // The cast gives null for another page type, so this waits until a detail page is on top. It
    // is an ASSERT because the pop() below would otherwise take away the list page.
    ASSERT_TRUE(erp::test::eventually([this] { return qobject_cast<AfterServiceLeadDetailPage *>(stack->top()); }))
        << "a click on the card opens no lead";
    stack->pop();
    ASSERT_TRUE(erp::test::eventually([this] { return stack->top() == list; }));
    cards->setFocus();
    // Enter acts on the current item, so the card is made current before the key is sent.
    cards->setCurrentIndex(cards->model()->index(0, 0));
    QTest::keyClick(cards, Qt::Key_Return);
    EXPECT_TRUE(erp::test::eventually([this] { return qobject_cast<AfterServiceLeadDetailPage *>(stack->top()); }))
        << "Enter on the card opens no lead";
}

// Covers the three sources of a lead number: an id padded to three digits (7 gives ASC-007), a
// stored number used as it is, and a longer id kept whole (4521 gives ASC-4521).
TEST_F(AfterServicePagesTest, NumbersSearchAndRatingsReadAsTheUserTypesThem)
{
    addLead(QStringLiteral("RAVI KUMAR"), {{QStringLiteral("id"), 7}, {QStringLiteral("satisfaction_rating"), 5}});
    addLead(QStringLiteral("MEENA"),
            {{QStringLiteral("id"), 15}, {QStringLiteral("after_service_number"), QStringLiteral("ASC-015")}});
    addLead(QStringLiteral("ANAND"), {{QStringLiteral("id"), 4521}});
    openList();

    QStringList all = titles();
    all.sort();
    EXPECT_EQ(all, (QStringList{QStringLiteral("ASC-007 • RAVI KUMAR"), QStringLiteral("ASC-015 • MEENA"),
                                QStringLiteral("ASC-4521 • ANAND")}));

    // Blanks around the text and its case must not matter: " raVI " still finds RAVI KUMAR.
    QTest::keyClicks(child<QLineEdit>(list, "after-service-search"), QStringLiteral(" raVI "));
    ASSERT_EQ(titles(), QStringList{QStringLiteral("ASC-007 • RAVI KUMAR")});
    EXPECT_EQ(listed(0, AfterServiceListModel::FactsRole),
              QStringLiteral("Mobile: 98765 43210    JC: JC-1    Invoice: GST-1    Satisfaction: 5 / 5"));
    // The counts ignore the search. All stays at 3 while one row is listed.
    EXPECT_EQ(cardCount(QStringLiteral("All")), QStringLiteral("3"));

    // setText() replaces the earlier search, whereas further keyClicks() would add to it.
    child<QLineEdit>(list, "after-service-search")->setText(QStringLiteral("anand"));
    ASSERT_EQ(titles().size(), 1);
    EXPECT_TRUE(listed(0, AfterServiceListModel::FactsRole).endsWith(QStringLiteral("Satisfaction: Not rated")));

    QTest::mouseClick(child<QPushButton>(list, "card-Completed"), Qt::LeftButton);
    // The search is what empties the list here. These leads have no pending reminders, which is
    // enough to place them under Completed. The message names the filter, not the searched word.
    child<QLineEdit>(list, "after-service-search")->setText(QStringLiteral("nobody"));
    auto *empty = child<QLabel>(list, "empty-text");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("No Completed After Service Call leads."));

    // Capitals beyond ASCII fold as the typed text does.
    addLead(QStringLiteral("ÉMILE STORES"), {{QStringLiteral("id"), 30}});
    // The lead was added after the page was opened, so the search has to query the database again.
    // The Completed filter is still on, and the lead passes it because it has no pending reminder.
    child<QLineEdit>(list, "after-service-search")->setText(QStringLiteral(" éMILE "));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("ASC-030 • ÉMILE STORES")});
}

// A line opens only when its due date has come and the line before it is no longer pending. The
// second line meets the first condition from the start and stays locked by the other.
TEST_F(AfterServicePagesTest, ALineWaitsForItsDayAndForTheLineBeforeIt)
{
    const qint64 lead = addLead(QStringLiteral("RAVI"));
    addReminder(lead, 1, QStringLiteral("2026-05-07"));
    // Past due, but behind the first line.
    addReminder(lead, 2, QStringLiteral("2026-05-01"));
    openDetail(lead);

    ASSERT_EQ(reminderCards().size(), 2);
    EXPECT_EQ(chip(0), QStringLiteral("Locked until 07-05-2026"));
    EXPECT_TRUE(enabledActions(0).isEmpty());
    EXPECT_NE(reminderCards().at(0)->findChild<QLabel *>(QStringLiteral("lock-note")), nullptr);
    // The chip shows the line's own due date, even though that day has passed and the first line
    // is what holds it back.
    EXPECT_EQ(chip(1), QStringLiteral("Locked until 01-05-2026"));

    // Moving the clock alone changes nothing that is checked here; load() makes the page judge the
    // lines by the new day.
    clock = QDateTime(QDate(2026, 5, 7), QTime(9, 0));
    detail->load();
    EXPECT_EQ(chip(0), QStringLiteral("Action Due"));
    EXPECT_EQ(enabledActions(0), (QStringList{QStringLiteral("contact-action"), QStringLiteral("communication-action"),
                                              QStringLiteral("crm-action"), QStringLiteral("satisfied-action"),
                                              QStringLiteral("correction-action")}));
    // The note has to go when the lock does. The card is fetched again because the reload may have
    // replaced it.
    EXPECT_EQ(reminderCards().at(0)->findChild<QLabel *>(QStringLiteral("lock-note")), nullptr);
    EXPECT_EQ(chip(1), QStringLiteral("Locked until 01-05-2026"));
}

// Follows one line through its states: due, correction pending, corrected, then completed as
// satisfied. Each stage checks which actions the card offers, since these keep the steps in order.
TEST_F(AfterServicePagesTest, ACorrectionRunsToSatisfied)
{
    const qint64 lead = addLead(QStringLiteral("RAVI"));
    addReminder(lead, 1, QStringLiteral("2026-05-06"));
    addReminder(lead, 2, QStringLiteral("2026-08-03"));
    openDetail(lead);

    // Saving needs some details. The button starts disabled, and the later click works only
    // because the typed text has enabled it.
    onDialog<QDialog>([](QDialog *dialog) {
        auto *save = child<QPushButton>(dialog, "save-correction");
        EXPECT_FALSE(save->isEnabled());
        QTest::keyClicks(child<QPlainTextEdit>(dialog, "correction-details"), QStringLiteral("fix remote"));
        QTest::mouseClick(save, Qt::LeftButton);
    });
    pressAction(0, "correction-action");
    EXPECT_EQ(chip(0), QStringLiteral("Correction Pending"));
    EXPECT_EQ(child<QLabel>(reminderCards().at(0), "correction-note")->text(),
              QStringLiteral("Correction Pending: fix remote"));
    // While the correction is pending, the line can be neither completed nor turned into a CRM
    // lead. Contacting and logging stay possible.
    EXPECT_EQ(enabledActions(0), (QStringList{QStringLiteral("contact-action"), QStringLiteral("communication-action"),
                                              QStringLiteral("correction-done-action")}));
    EXPECT_EQ(detailSnack(), QStringLiteral("3rd Day - Call correction saved as pending."));

    onDialog<QDialog>([](QDialog *dialog) {
        QTest::mouseClick(child<QPushButton>(dialog, "confirm-correction-done"), Qt::LeftButton);
    });
    pressAction(0, "correction-done-action");
    EXPECT_EQ(chip(0), QStringLiteral("Corrected • Choose Satisfied / Add CRM"));
    EXPECT_EQ(child<QLabel>(reminderCards().at(0), "correction-note")->text(),
              QStringLiteral("Correction: fix remote"));
    // A corrected line takes no second correction, but it can now be closed as satisfied.
    EXPECT_FALSE(child<QPushButton>(reminderCards().at(0), "correction-action")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(reminderCards().at(0), "satisfied-action")->isEnabled());

    onDialog<QDialog>([](QDialog *dialog) {
        child<QComboBox>(dialog, "satisfaction-rating")->setCurrentText(QStringLiteral("4 / 5"));
        QTest::mouseClick(child<QPushButton>(dialog, "save-satisfied"), Qt::LeftButton);
    });
    pressAction(0, "satisfied-action");
    EXPECT_EQ(chip(0), QStringLiteral("Completed • Satisfied • 4 / 5"));
    // The rating given on the reminder also becomes the lead's rating: the header shows "4 / 5",
    // and the lead's row holds the plain number 4.
    EXPECT_EQ(child<QLabel>(detail, "header-Satisfaction")->text(), QStringLiteral("4 / 5"));
    EXPECT_EQ(detailSnack(), QStringLiteral("3rd Day - Call completed as Satisfied • 4 / 5."));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT satisfaction_rating FROM after_service_leads WHERE id = ?"), {lead})
                  .toLongLong(),
              4);
}

TEST_F(AfterServicePagesTest, AddCrmMakesOneLeadAndLinksTheLine)
{
    const qint64 lead = addLead(QStringLiteral("RAVI"));
    addReminder(lead, 1, QStringLiteral("2026-05-06"));
    addReminder(lead, 2, QStringLiteral("2026-08-03"));
    openDetail(lead);
    // Counted beforehand, so the check is for exactly one new lead whatever the table already
    // holds.
    const qint64 before = db->scalar(QStringLiteral("SELECT COUNT(*) FROM crm_leads")).toLongLong();

    pressAction(0, "crm-action");
    const Rows created = db->rawQuery(QStringLiteral("SELECT lead_number FROM crm_leads"));
    ASSERT_EQ(created.size(), before + 1);
    const QString number = created.last().value(QStringLiteral("lead_number")).toString();
    EXPECT_TRUE(number.startsWith(QStringLiteral("LEAD-"))) << number.toStdString();
    EXPECT_EQ(chip(0), QStringLiteral("Completed • CRM ") + number);
    // Once linked, the button carries the lead's number and is disabled, so the same line cannot
    // create a second lead.
    auto *crm = child<QPushButton>(reminderCards().at(0), "crm-action");
    EXPECT_EQ(crm->text(), QStringLiteral("CRM ") + number);
    EXPECT_FALSE(crm->isEnabled());
    EXPECT_EQ(child<QLabel>(child<QFrame>(detail, "conversion-card"), "title")->text(),
              QStringLiteral("CRM Lead • ") + number);
}

TEST_F(AfterServicePagesTest, ContactLinksDialTheFullNumber)
{
    struct Case {
        const char *mobile;
        const char *name;
        // Picks the reminder to press and with it the kind of link: 1 is a call, 2 is a WhatsApp
        // message.
        int sequence;
        const char *expected;
    };
    // Ten bare digits, a +91 prefix and a leading 0 all lead to +919876543210. The WhatsApp link
    // uses the same digits without the plus. With an empty name the greeting reads "Hello , this
    // is ", which is encoded as Hello%20%2C%20this%20is%20.
    const Case cases[] = {
        {"98765 43210", "RAVI", 1, "tel:+919876543210"},
        {"+91 98765 43210", "RAVI", 1, "tel:+919876543210"},
        {"09876543210", "RAVI", 1, "tel:+919876543210"},
        {"98765-43210", "", 2, "https://wa.me/919876543210?text=Hello%20%2C%20this%20is%20"},
    };
    for (const Case &c : cases) {
        const qint64 lead =
            addLead(QString::fromUtf8(c.name), {{QStringLiteral("mobile_number"), QString::fromUtf8(c.mobile)}});
        for (int sequence = 1; sequence <= c.sequence; ++sequence)
            addReminder(lead, sequence, QStringLiteral("2026-05-01"),
                        sequence < c.sequence ? QStringLiteral("Completed") : QStringLiteral("Pending"));
        openDetail(lead);
        // The launcher is shared by the cases and keeps its list, so it is cleared for the size
        // check below to count this press alone.
        links.opened.clear();
        pressAction(c.sequence - 1, "contact-action");
        ASSERT_EQ(links.opened.size(), 1) << c.mobile;
        // Compared in encoded form so that %20 and %2C stay visible, and only by its beginning,
        // because the message goes on after the greeting.
        EXPECT_TRUE(links.opened[0].toString(QUrl::FullyEncoded).startsWith(QString::fromUtf8(c.expected)))
            << links.opened[0].toString(QUrl::FullyEncoded).toStdString();
        stack->pop();
    }
}

TEST_F(AfterServicePagesTest, AnEmptyCommunicationShowsDashes)
{
    const qint64 lead = addLead(QStringLiteral("RAVI"));
    addReminder(lead, 1, QStringLiteral("2026-05-06"));
    openDetail(lead);
    EXPECT_NE(detail->findChild<QFrame *>(QStringLiteral("no-communication")), nullptr);

    // Saves the form untouched, which is allowed: blank fields are shown as "-" and a missing
    // rating as "Not rated".
    onDialog<QDialog>(
        [](QDialog *dialog) { QTest::mouseClick(child<QPushButton>(dialog, "save-communication"), Qt::LeftButton); });
    pressAction(0, "communication-action");
    auto *card = child<QFrame>(detail, "communication-card");
    EXPECT_EQ(child<QLabel>(card, "lines")->text(),
              QStringLiteral("Staff: -\nCustomer: -\nNotes: -\nSatisfaction: Not rated"));
    EXPECT_TRUE(child<QLabel>(card, "title")->text().startsWith(QStringLiteral("3rd Day - Call • Call • ")));
    EXPECT_EQ(detailSnack(), QStringLiteral("3rd Day - Call communication saved."));
    // Logging does not complete the line.
    EXPECT_EQ(chip(0), QStringLiteral("Action Due"));
}

} // namespace
} // namespace erp::test
