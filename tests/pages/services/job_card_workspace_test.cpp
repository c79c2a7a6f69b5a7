/*
 * Drives the job card list page through its own widgets and checks what it then shows. A test
 * writes its cards to the database first, opens the page, acts on it by key, click or direct call,
 * waits for the answer, and compares the listed numbers and the stage figures with what the cards
 * should give. Reads can finish after the call that started them, so the order of insert, act,
 * wait and check matters. Several tests stop between act and wait on purpose, to see what the page
 * shows while an answer is still due. The base fixture's page pointer is shared by the lookups, so
 * it has to name the page under test.
 */
#include "main/navigation_registry.h"
#include "pages/services/job_card_page_fixture.h"
#include "pages/services/service_job_card_card.h"
#include "pages/services/service_job_card_page.h"
#include "pages/services/service_job_card_stage_card.h"
#include "support/find_child.h"
#include "support/held_pool_statement.h"
#include "support/sql_activity_recorder.h"
#include "widgets/card_list.h"
#include "widgets/live_data_refresh_state.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>

namespace erp {
namespace {

// The lookups search the children of the current page again at each call and keep nothing, so they
// follow a page that is replaced, but they need one to be open.
class JobCardWorkspaceTest : public test::JobCardPageTest {
protected:
    // Matches the whole title as shown and gives null when no card has it. The tests use the
    // result without a check, so a changed title has to be changed here in the tests too.
    ServiceJobCardStageCard *stageCard(const QString &title) const
    {
        for (ServiceJobCardStageCard *card : page->findChildren<ServiceJobCardStageCard *>()) {
            if (card->title() == title)
                return card;
        }
        return nullptr;
    }
    // The list, its empty text or its loading, as the list's state shows.
    QString bodyShown() const
    {
        // There is no default branch, so a compiler that checks enum switches can point out a
        // state added later. Error leaves the switch and shares the last return, which also covers
        // a value outside the enum.
        switch (page->findChild<CardList *>()->state()) {
        case LoadState::State::Content:
            return QStringLiteral("job-card-list");
        case LoadState::State::Empty:
            return QStringLiteral("emptyList");
        case LoadState::State::Loading:
            return QStringLiteral("loading");
        case LoadState::State::Error:
            break;
        }
        return QStringLiteral("error");
    }
    QPushButton *chip(const QString &name, const QString &text) const
    {
        for (QPushButton *candidate : page->findChildren<QPushButton *>(name)) {
            // Qt reads a single & in a button's text as a shortcut mark, so a literal one is
            // stored doubled: a chip stored as "A && B" is found as "A & B". The replacement works
            // on the returned copy and leaves the button as it was.
            if (candidate->text().replace(QStringLiteral("&&"), QStringLiteral("&")) == text)
                return candidate;
        }
        return nullptr;
    }
};

TEST_F(JobCardWorkspaceTest, AnInitialSearchOpensOnEveryStageAndDate)
{
    // The first two cards are closed, and one has an old date while the other has none. The
    // default stage would hide both, so they are found only when a search opens the page on every
    // stage and date.
    jobCard(QStringLiteral("JC-CCTV-007"), QStringLiteral("Delivered"), QStringLiteral("2021-01-03T10:00:00.000"));
    jobCard(QStringLiteral("JC-CCTV-0071"), QStringLiteral("Cancelled"), QString());
    jobCard(QStringLiteral("JC-CCTV-008"), QStringLiteral("Work in Process"));
    struct Case {
        const char *search;
        const char *field;
        const char *workflow;
        const char *date;
        QStringList listed;
    };
    // In the first case the blanks are cut off and the rest matches as part of a number, so
    // "JC-CCTV-007" finds JC-CCTV-0071 as well. In the second nothing is left after trimming, so
    // the page keeps its usual Pending filter and lists the one open card.
    const Case cases[] = {
        {" JC-CCTV-007 ", "JC-CCTV-007", "All", "All", {QStringLiteral("JC-CCTV-0071"), QStringLiteral("JC-CCTV-007")}},
        {"   ", "", "Pending", "All", {QStringLiteral("JC-CCTV-008")}},
    };
    for (const Case &c : cases) {
        open(QString::fromUtf8(c.search));
        EXPECT_EQ(page->searchText(), QString::fromUtf8(c.field)) << c.search;
        EXPECT_EQ(page->workflowFilter(), QString::fromUtf8(c.workflow)) << c.search;
        EXPECT_EQ(page->dateFilter(), QString::fromUtf8(c.date)) << c.search;
        EXPECT_TRUE(chip(QStringLiteral("workflow-chip"), QString::fromUtf8(c.workflow))->isChecked()) << c.search;
        // Only the start is compared, which leaves the button free to show more after the filter's
        // name.
        EXPECT_TRUE(
            test::child<QToolButton>(page.get(), "date-filter-button")->text().startsWith(QString::fromUtf8(c.date)));
        EXPECT_EQ(listedNumbers(), c.listed) << c.search;
        // Takes the page off again so that the next case opens its own over the same starting
        // stack.
        stack->pop();
    }
}

TEST_F(JobCardWorkspaceTest, DefaultsListWorkStillOpenAndFoldOlderStatuses)
{
    jobCard(QStringLiteral("JC-1"), QStringLiteral("Completed"));
    jobCard(QStringLiteral("JC-2"), QStringLiteral("Invoiced"));
    jobCard(QStringLiteral("JC-3"), QStringLiteral("Delivered"));
    jobCard(QStringLiteral("JC-4"), QStringLiteral("Cancelled"));
    const qint64 checking = jobCard(QStringLiteral("JC-5"), QStringLiteral("Checking"));
    open();
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(bodyShown(), QStringLiteral("job-card-list"));
    EXPECT_EQ(listedNumbers(), QStringList({QStringLiteral("JC-5"), QStringLiteral("JC-1")}));
    // The figures take in cards that the default list leaves out: Ready and Delivery / Done add up
    // to three cards, while JC-1 is the only one of them listed.
    EXPECT_EQ(stageCard(QStringLiteral("Work in Process"))->countText(), QStringLiteral("1"));
    EXPECT_EQ(stageCard(QStringLiteral("Ready"))->countText(), QStringLiteral("2"));
    EXPECT_EQ(stageCard(QStringLiteral("Delivery / Done"))->countText(), QStringLiteral("1"));
    // The stored status is Checking, but the badge shows the stage it is folded into, Work in
    // Process.
    EXPECT_EQ(
        ServiceJobCardCard::badgeTexts(cardRow(checking)),
        QStringList({QStringLiteral("Service / Repair"), QStringLiteral("CCTV"), QStringLiteral("Work in Process")}));
    // The card shows them under its number and customer.
    const QStringList card = page->findChild<CardList *>()->cardTexts(0);
    const qsizetype type = card.indexOf(QStringLiteral("Service / Repair"));
    // At least two texts, the number and the customer, must come before the type. The check also
    // stops the test when the type is missing, since indexOf() then gives -1 and the slice below
    // would mean nothing.
    ASSERT_GE(type, 2) << card.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(card.mid(type, 3), QStringList({QStringLiteral("Service / Repair"), QStringLiteral("CCTV"),
                                              QStringLiteral("Work in Process")}));

    // The stage card selects its stage.
    QTest::mouseClick(stageCard(QStringLiteral("Work in Process")), Qt::LeftButton);
    EXPECT_EQ(page->workflowFilter(), QStringLiteral("Work in Process"));
    EXPECT_TRUE(stageCard(QStringLiteral("Work in Process"))->isSelected());
    EXPECT_EQ(listedNumbers(), QStringList({QStringLiteral("JC-5")}));
}

TEST_F(JobCardWorkspaceTest, OnAWednesdayTheWeekRunsFromMondayToTheNextMonday)
{
    // The cards sit on both edges of the week. Monday at midnight is the first moment inside and
    // the next Monday at midnight the first one outside, so JC-MON and JC-SUN count while JC-PREV,
    // one millisecond too early, and JC-NEXT do not. JC-BAD holds a text that is no date and must
    // fall out without upsetting the others.
    jobCard(QStringLiteral("JC-MON"), QStringLiteral("Site Visit"), QStringLiteral("2026-05-04T00:00:00.000"));
    jobCard(QStringLiteral("JC-SUN"), QStringLiteral("Site Visit"), QStringLiteral("2026-05-10T23:59:59.999"));
    jobCard(QStringLiteral("JC-PREV"), QStringLiteral("Site Visit"), QStringLiteral("2026-05-03T23:59:59.999"));
    jobCard(QStringLiteral("JC-NEXT"), QStringLiteral("Site Visit"), QStringLiteral("2026-05-11T00:00:00.000"));
    jobCard(QStringLiteral("JC-BAD"), QStringLiteral("Site Visit"), QStringLiteral("someday"));
    open();
    auto *button = test::child<QToolButton>(page.get(), "date-filter-button");
    // Triggering the action runs what a choice in the menu runs, without opening the popup, which
    // would wait for input.
    for (QAction *action : button->menu()->actions()) {
        if (action->text() == QLatin1String("Week"))
            action->trigger();
    }
    EXPECT_EQ(page->dateFilter(), QStringLiteral("Week"));
    EXPECT_EQ(listedNumbers(), QStringList({QStringLiteral("JC-SUN"), QStringLiteral("JC-MON")}));
    // Five cards are in this stage, but the figure says 2, because the date filter narrows the
    // figures as well as the list.
    EXPECT_EQ(stageCard(QStringLiteral("Work in Process"))->countText(), QStringLiteral("2"));
}

TEST_F(JobCardWorkspaceTest, TypedSearchIsTrimmedAndCaseBlind)
{
    // JC-1 keeps the fixture's own customer, and JC-2 replaces both name and mobile number, so
    // that nothing in it can match the typed text.
    jobCard(QStringLiteral("JC-1"), QStringLiteral("Site Visit"));
    jobCard(QStringLiteral("JC-2"), QStringLiteral("Site Visit"), QStringLiteral("2026-05-06T09:00:00.000"),
            {{QStringLiteral("customer_name"), QStringLiteral("Meena")},
             {QStringLiteral("mobile_number"), QStringLiteral("9000000000")}});
    open();
    QTest::keyClicks(test::child<QLineEdit>(page.get(), "search-field"), QStringLiteral(" rAVi "));
    // A typed search is answered from another thread, so the rows are not yet the new ones when
    // the last key returns.
    waitForList();
    EXPECT_EQ(listedNumbers(), QStringList({QStringLiteral("JC-1")}));
}

TEST_F(JobCardWorkspaceTest, TheWaitingFigureCountsExactTextsOnly)
{
    // The leading blank is the point of this card. It still belongs to the Waiting stage, so the
    // headline is 2, but its text is not exactly "Waiting for Parts", so the subtitle counts 0
    // parts beside the 1 approval.
    jobCard(QStringLiteral("JC-1"), QStringLiteral(" Waiting for Parts"));
    jobCard(QStringLiteral("JC-2"), QStringLiteral("Waiting for Customer Approval"));
    open();
    ServiceJobCardStageCard *waiting = stageCard(QStringLiteral("Waiting"));
    EXPECT_EQ(waiting->countText(), QStringLiteral("2"));
    EXPECT_EQ(waiting->subtitle(), QStringLiteral("Approval 1 \u2022 Parts 0 \u2022 Warranty 0"));
}

TEST_F(JobCardWorkspaceTest, ACardsEstimateShowsAsMoney)
{
    jobCard(QStringLiteral("JC-1"), QStringLiteral("New / Received"), QStringLiteral("2026-05-06T09:00:00.000"),
            {{QStringLiteral("estimate_amount"), 1500.0}});
    open();
    ASSERT_EQ(listedNumbers(), QStringList{QStringLiteral("JC-1")});
    // The first line of the card the list paints: the number, the estimate after it.
    const CardListDescription::Line first = ServiceJobCardCard::description().lines.value(0);
    // value(0) gives a default line when the description has none, and its trailing function would
    // then be empty. Calling an empty function throws, so the test stops here first.
    ASSERT_TRUE(first.trailing);
    EXPECT_EQ(first.trailing(page->listModel()->rowAt(0)), QStringLiteral("\u20B91500.00"));
}

TEST_F(JobCardWorkspaceTest, AnEmptyListStillShowsTheFigures)
{
    jobCard(QStringLiteral("JC-1"), QStringLiteral("Site Visit"));
    jobCard(QStringLiteral("JC-2"), QStringLiteral("Completed"));
    open();
    // Neither card is cancelled, so the list runs empty. The figures do not follow the chosen
    // stage, which is why both cards are still counted below.
    QTest::mouseClick(chip(QStringLiteral("workflow-chip"), QStringLiteral("Cancelled")), Qt::LeftButton);
    EXPECT_EQ(page->workflowFilter(), QStringLiteral("Cancelled"));
    EXPECT_EQ(bodyShown(), QStringLiteral("emptyList"));
    EXPECT_EQ(test::child<QLabel>(page.get(), "load-state-empty")->text(), QStringLiteral("No Job Cards Found"));
    EXPECT_EQ(stageCard(QStringLiteral("Work in Process"))->countText(), QStringLiteral("1"));
    EXPECT_EQ(stageCard(QStringLiteral("Ready"))->countText(), QStringLiteral("1"));

    // A category chip narrows the figures too.
    QTest::mouseClick(chip(QStringLiteral("category-chip"), QStringLiteral("Mobile")), Qt::LeftButton);
    EXPECT_EQ(page->category(), QStringLiteral("Mobile"));
    // The card in this stage is not in the Mobile category, so its figure drops from 1 to 0.
    // Unlike the stage, the category applies to list and figures alike.
    EXPECT_EQ(stageCard(QStringLiteral("Work in Process"))->countText(), QStringLiteral("0"));
}

TEST_F(JobCardWorkspaceTest, ALiveRefreshDuringAUserLoadAddsNoSpinnerAndTheOlderResultIsDropped)
{
    jobCard(QStringLiteral("JC-1"), QStringLiteral("Site Visit"));
    open(QString(), &sync);
    const int ticksBefore = sync.ticks;
    // Attached after the page has opened, so the opening load is not among the counted signals.
    QSignalSpy loaded(page.data(), &ServiceJobCardManagementPage::jobCardsLoaded);

    page->loadJobCards();
    EXPECT_TRUE(page->isLoading());
    // A load the user asks for also asks for one sync, which is the single tick added here.
    EXPECT_EQ(sync.ticks, ticksBefore + 1);
    // Added after the first load was started and before the second, so that the final list can
    // tell the newer read from the older one.
    jobCard(QStringLiteral("JC-2"), QStringLiteral("Site Visit"));
    page->reloadLiveData();
    // The live load asks for no sync of its own.
    EXPECT_EQ(sync.ticks, ticksBefore + 1);
    settle();
    // Two loads were started but one is reported, as the older result is dropped. The spinner of
    // the user's load must still end, although it is the live load that finishes it.
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(listedNumbers(), QStringList({QStringLiteral("JC-2"), QStringLiteral("JC-1")}));

    // A live refresh alone never shows the spinner.
    page->reloadLiveData();
    EXPECT_FALSE(page->isLoading());
    settle();
    EXPECT_EQ(loaded.count(), 2);
}

TEST_F(JobCardWorkspaceTest, ASyncNoticeReloadsTheVisibleList)
{
    open(QString(), &sync);
    jobCard(QStringLiteral("JC-LATE"), QStringLiteral("Site Visit"));
    QSignalSpy loaded(page.data(), &ServiceJobCardManagementPage::jobCardsLoaded);
    sync.announce();
    // wait() succeeds only on a signal that arrives while it runs, so the reload has to come
    // through the event loop within two seconds. A signal sent inside announce() itself would not
    // satisfy it.
    EXPECT_TRUE(loaded.wait(2000));
    EXPECT_EQ(listedNumbers(), QStringList({QStringLiteral("JC-LATE")}));
}

TEST_F(JobCardWorkspaceTest, ClosingDuringTheFirstLoadLeavesNoListener)
{
    // Built by hand rather than with open(), which returns after the first load is over. Here the
    // page has to be closed while that load is still running.
    auto *early = new ServiceJobCardManagementPage(*session, *db, stack, QString(), &sync);
    stack->push(early);
    EXPECT_TRUE(early->isLoading());
    EXPECT_EQ(sync.changeListenerCount(), 1u);
    stack->pop();
    // deleteLater() takes effect only when its event is delivered, so the event is sent now.
    // Without this the page could still exist, and still be listening, when the count is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(sync.changeListenerCount(), 0u);
    // Gives the answer of the abandoned load time to arrive after its page is gone, then announces
    // a change to nobody. There is nothing to compare: the test passes by getting through both.
    settle();
    sync.announce();
    settle();
}

TEST_F(JobCardWorkspaceTest, TheListModelPagesAndPassesTheModelTester)
{
    // Numbers are padded to four digits, JC-0001 to JC-0450, so the search further down can pick
    // out a known block of them.
    for (int i = 1; i <= 450; ++i)
        jobCard(QStringLiteral("JC-%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Site Visit"));
    open();
    ServiceJobCardListModel *model = page->listModel();
    // The view asked for the first page only.
    EXPECT_EQ(model->rowCount(), model->pageSize());
    // The tester is attached before the remaining rows are asked for, so it watches the model
    // while pages are added and again when the search replaces them. Fatal ends the run at the
    // first broken model rule.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model->rowAt(0).value(QStringLiteral("job_card_number")).toString(), QStringLiteral("JC-0450"));
    const QStringList numbers = listedNumbers();
    ASSERT_EQ(numbers.size(), 450);
    EXPECT_EQ(numbers.last(), QStringLiteral("JC-0001"));
    page->setSearchText(QStringLiteral("jc-01"));
    waitForList();
    // "jc-01" fits JC-0100 to JC-0199, which is 100 cards, whatever the letter case.
    EXPECT_EQ(listedNumbers().size(), 100);
}

// A long list is read in slices between events: the first page shows once
// found, the figures keep the last read's values until every slice is in,
// and the rows and figures then are those of one whole read.
TEST_F(JobCardWorkspaceTest, ALongListIsReadInSlicesAndEndsAsOneWholeRead)
{
    // More cards than one slice takes; only the oldest holds "zeta".
    test::execute(
        *db,
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4500) "
                       "INSERT INTO service_job_cards (job_card_number, customer_name, mobile_number, "
                       "service_category, product_or_project, estimate_date, delivery_date, delivery_time, job_status, "
                       "created_at) "
                       "SELECT printf('JC-%05d', i), CASE WHEN i = 1 THEN 'Zeta Stores' ELSE "
                       "'Ravi ' || i END, '98765' || printf('%05d', i), 'CCTV', 'DVR', "
                       "'2026-05-02', '2026-05-09', '17:00', "
                       "CASE i % 3 WHEN 0 THEN 'Site Visit' WHEN 1 THEN 'Waiting for Parts' "
                       "ELSE 'Completed' END, '2026-05-06T09:00:00.000' FROM n"));
    open();
    // Runs the event loop by hand, because the slices are read between events and would not
    // advance in a plain wait. After ten seconds it gives up and returns false, so that a read
    // that never ends fails the test instead of hanging it.
    const auto waitForFigures = [this] {
        QElapsedTimer waited;
        waited.start();
        while (page->isCounting() && waited.elapsed() < 10000)
            QCoreApplication::processEvents();
        return !page->isCounting();
    };
    ASSERT_TRUE(waitForFigures());
    ServiceJobCardListModel *model = page->listModel();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QString waitingBefore = stageCard(QStringLiteral("Waiting"))->countText();
    // The status follows i % 3, and a remainder of 1 means Waiting for Parts: 4500 / 3 = 1500
    // cards.
    EXPECT_EQ(waitingBefore, QStringLiteral("1500"));

    auto *field = test::child<QLineEdit>(page.get(), "search-field");
    QTest::keyClicks(field, QStringLiteral("ravi 4"));
    // The search is read off the window's thread: the rows and figures of
    // the read before stay until its answer.
    EXPECT_TRUE(page->isCounting());
    EXPECT_EQ(bodyShown(), QStringLiteral("job-card-list"));
    // The cards share one creation time, so the later row comes first. JC-04500 does not depend on
    // the search yet, as it matches both before and after.
    EXPECT_EQ(model->rowAt(0).value(QStringLiteral("job_card_number")).toString(), QStringLiteral("JC-04500"));
    EXPECT_EQ(stageCard(QStringLiteral("Waiting"))->countText(), waitingBefore);
    ASSERT_TRUE(waitForFigures());
    // The reference is one undivided read with the filters the page has now, taken straight from
    // the store. The fixed time keeps the two reads from differing over the date.
    const ServiceJobCardListing whole = ServiceJobCardListStore(*db).getServiceJobCardListing(
        {QStringLiteral("ravi 4"), QStringLiteral("All"), QStringLiteral("Pending"), QStringLiteral("All"), kNow});
    EXPECT_EQ(page->stageCounts(), whole.counts);
    EXPECT_EQ(stageCard(QStringLiteral("Waiting"))->countText(), QString::number(whole.counts.waiting));
    QStringList expected;
    for (const Row &row : ServiceJobCardListStore(*db).getServiceJobCardsByIds(whole.ids))
        expected.append(row.value(QStringLiteral("job_card_number")).toString());
    // Customer names holding "ravi 4" are those with i = 4, 40 to 49, 400 to 499 and 4000 to 4500:
    // 1 + 10 + 100 + 501 = 612. The bound makes sure that a long list is compared and not two
    // short or empty ones.
    ASSERT_GT(expected.size(), 600);
    EXPECT_EQ(listedNumbers(), expected);

    // A search only the oldest card holds: no empty list meanwhile, then
    // that card alone.
    field->clear();
    ASSERT_TRUE(waitForFigures());
    QTest::keyClicks(field, QStringLiteral("zeta"));
    EXPECT_TRUE(page->isCounting());
    EXPECT_NE(bodyShown(), QStringLiteral("emptyList"));
    ASSERT_TRUE(waitForFigures());
    EXPECT_EQ(listedNumbers(), QStringList({QStringLiteral("JC-00001")}));
    EXPECT_EQ(bodyShown(), QStringLiteral("job-card-list"));
}

// Watches the statements of the file from its open on.
class JobCardSearchReadsTest : public JobCardWorkspaceTest {
protected:
    // As a member it is built with the fixture object, before GoogleTest calls SetUp(), and so is
    // already there when the file is opened.
    test::SqlActivityRecorder recorder;
};

TEST_F(JobCardSearchReadsTest, EachSearchIsReadOffTheWindowsThreadAndTheNewestIsShown)
{
    const auto named = [](const char *name) {
        return QVariantMap{{QStringLiteral("customer_name"), QString::fromUtf8(name)}};
    };
    // "r" fits both JC-1 and JC-3, while "ravindra" fits JC-3 alone, so the answers to the two
    // searches can be told apart. JC-2 is delivered and stays out of the default stage until the
    // filter is changed.
    jobCard(QStringLiteral("JC-1"), QStringLiteral("Site Visit"), QStringLiteral("2026-05-06T09:00:00.000"),
            named("Ravi Kumar"));
    jobCard(QStringLiteral("JC-2"), QStringLiteral("Delivered"), QStringLiteral("2026-05-06T09:00:00.000"),
            named("Meena"));
    jobCard(QStringLiteral("JC-3"), QStringLiteral("Waiting for Parts"), QStringLiteral("2026-05-06T09:00:00.000"),
            named("Ravindra"));
    open();
    ASSERT_EQ(listedNumbers(), QStringList({QStringLiteral("JC-3"), QStringLiteral("JC-1")}));
    const QString file = QFileInfo(db->path()).absoluteFilePath();
    // The search's own test of each job card row.
    const QByteArray searching = "erp_job_card_search(?";
    // Starting values, taken before any key is typed. The checks at the end compare against them,
    // so searches run while opening do not count.
    const int onWindow = recorder.countOnMainThread(file, searching);
    const int everywhere = recorder.count(file, searching);
    auto *field = test::child<QLineEdit>(page.get(), "search-field");
    test::HeldPoolStatement held(recorder);

    // The first key's search is held: the rows and figures before stay.
    // The user types on; the newer search is answered, and the held one's
    // answer, let go afterwards, never replaces it.
    held.holdNext(searching);
    QTest::keyClick(field, Qt::Key_R);
    ASSERT_TRUE(held.waitUntilHeld());
    EXPECT_TRUE(page->isCounting());
    EXPECT_EQ(listedNumbers(), QStringList({QStringLiteral("JC-3"), QStringLiteral("JC-1")}));
    EXPECT_EQ(stageCard(QStringLiteral("Waiting"))->countText(), QStringLiteral("1"));
    EXPECT_EQ(stageCard(QStringLiteral("Work in Process"))->countText(), QStringLiteral("1"));
    QTest::keyClicks(field, QStringLiteral("avindra"));
    // The newer answer has to show while the older search is still held, which proves that it does
    // not queue behind it.
    ASSERT_TRUE(test::eventually([&] { return listedNumbers() == QStringList{QStringLiteral("JC-3")}; }));
    held.release();
    // Leaves time for the late answer to arrive. If it were taken, JC-1 would be listed again and
    // Work in Process would go back to 1.
    waitForList();
    EXPECT_EQ(listedNumbers(), QStringList{QStringLiteral("JC-3")});
    EXPECT_EQ(stageCard(QStringLiteral("Waiting"))->countText(), QStringLiteral("1"));
    EXPECT_EQ(stageCard(QStringLiteral("Work in Process"))->countText(), QStringLiteral("0"));

    // A stage chosen while a search is read reads again for both; the held
    // answer, let go afterwards, changes nothing.
    held.holdNext(searching);
    // Selects the old text so that typing replaces it; otherwise the field would read
    // "ravindrameena".
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("meena"));
    ASSERT_TRUE(held.waitUntilHeld());
    page->setWorkflowFilter(QStringLiteral("All"));
    // Checked without waiting, because a change of stage reads on the window's thread and is done
    // when the call returns. Both parts are needed for this row: the search for Meena and the
    // stage All, as the card is delivered.
    EXPECT_EQ(listedNumbers(), QStringList{QStringLiteral("JC-2")});
    held.release();
    waitForList();
    EXPECT_EQ(listedNumbers(), QStringList{QStringLiteral("JC-2")});
    EXPECT_EQ(stageCard(QStringLiteral("Delivery / Done"))->countText(), QStringLiteral("1"));

    // Only a lower bound, since the number of searches that thirteen quick keys lead to is not
    // fixed. The count on the window's thread below is exact, so none of those keys may add to it.
    EXPECT_GT(recorder.count(file, searching), everywhere);
    // Only the stage's read looked for a search on the window's thread.
    EXPECT_EQ(recorder.countOnMainThread(file, searching), onWindow + 1);
}

TEST_F(JobCardWorkspaceTest, ATappedRowOpensItsSheet)
{
    jobCard(QStringLiteral("JC-TAP"), QStringLiteral("Site Visit"));
    open();
    auto *list = test::child<QListView>(page.get(), "job-card-list");
    const QRect cell = list->visualRect(page->listModel()->index(0, 0));
    // visualRect() is in the viewport's coordinates, so the click has to go to the viewport and
    // not to the list around it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    settle();
    ASSERT_NE(page->openSheet(), nullptr);
    EXPECT_EQ(test::child<QLabel>(page->openSheet(), "job-card-number")->text(), QStringLiteral("JC-TAP"));
}

TEST_F(JobCardWorkspaceTest, TheRegistryOpensTheWorkspaceOnItsSearchText)
{
    // Delivered is outside the default stage, so this card is listed only if the search text from
    // the arguments really reaches the page.
    jobCard(QStringLiteral("JC-CCTV-042"), QStringLiteral("Delivered"));
    NavigationContext context;
    context.workspaceStack = stack;
    context.session = session.get();
    context.database = db;
    context.arguments.insert(ServiceJobCardManagementPage::kInitialSearch, QStringLiteral("JC-CCTV-042"));
    QWidget *created = NavigationRegistry::create(NavigationTarget::ServiceJobCards, context);
    // Puts the created page in the fixture's own pointer, because listedNumbers() and the other
    // lookups read from there. The cast gives null for any other kind of widget.
    page = qobject_cast<ServiceJobCardManagementPage *>(created);
    ASSERT_NE(page, nullptr);
    stack->push(page);
    settle();
    EXPECT_EQ(NavigationTargets::label(NavigationTarget::ServiceJobCards), QStringLiteral("Service/Install JC"));
    EXPECT_EQ(page->searchText(), QStringLiteral("JC-CCTV-042"));
    EXPECT_EQ(listedNumbers(), QStringList({QStringLiteral("JC-CCTV-042")}));
}

TEST_F(JobCardWorkspaceTest, TheAddButtonOpensTheNewJobCardScreenAndReloadsAfterIt)
{
    open();
    QTest::mouseClick(test::child<QToolButton>(page.get(), "new-job-card-button"), Qt::LeftButton);
    auto *form = qobject_cast<ServiceJobCardPage *>(stack->top());
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->heldJobCard().has_value());
    // Written straight to the database while the form is on top, in place of a save. The list can
    // know of it only by reading again once the form is left.
    jobCard(QStringLiteral("JC-NEW"), QStringLiteral("New / Received"));
    QSignalSpy loaded(page.data(), &ServiceJobCardManagementPage::jobCardsLoaded);
    stack->back();
    EXPECT_EQ(stack->top(), page.data());
    EXPECT_TRUE(loaded.wait(2000));
    EXPECT_EQ(listedNumbers(), QStringList({QStringLiteral("JC-NEW")}));
}

} // namespace
} // namespace erp
