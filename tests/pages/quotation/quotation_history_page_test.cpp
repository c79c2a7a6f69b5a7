/*
 * Tests the quotation history page: its period chips, summary cards, search, status badges and
 * tooltips, and the switch between table and compact cards. Each test stores quotations with
 * chosen dates and then opens the page on a session whose clock the fixture holds, so "today" does
 * not depend on the day of the run. Clicks land on real cell and card rectangles, and what they
 * open is read from the top of the stack or from the `opened` recorder. The width given to
 * openDashboard decides which of the two layouts is tested.
 */
#include "main/navigation_registry.h"
#include "quotation_fixture.h"

#include "pages/quotation/quotation_dashboard_model.h"
#include "support/find_child.h"
#include "support/tool_tip_probe.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTableView>

namespace erp::test {
namespace {

// Quotation fixture with a controllable date and helpers that find and click entries of the
// history list.
class QuotationHistoryPageTest : public QuotationFixture {
protected:
    void SetUp() override
    {
        QuotationFixture::SetUp();
        // The same administrator on a session whose clock the test sets.
        session = makeSession(store, [this] { return clock; });
        // The session was just replaced by a new one, so the sign-in has to be repeated on it.
        signInAdmin();
    }
    // Window and stack get their width before the page is made, so it opens in the matching
    // layout: the table at the default 1366, cards at 600. Events are processed before returning,
    // so that the layout is done when tests ask for cell rectangles.
    QuotationHistoryPage *openDashboard(int width = 1366)
    {
        window->resize(width, 768);
        stack->resize(width, 768);
        auto *shown = new QuotationHistoryPage(*session, *db, stack);
        record(shown->opener());
        stack->push(shown);
        QApplication::processEvents();
        return shown;
    }
    // `date` wins over a quotation_date in `extra`. The text is stored as given, which lets a test
    // store a date in another format.
    qint64 dated(const QString &number, const QString &date, const QVariantMap &extra = {})
    {
        QVariantMap values = extra;
        values.insert(QStringLiteral("quotation_date"), date);
        return addQuotation(number, values);
    }
    // visualRect answers in viewport coordinates, so the click goes to the viewport and not to the
    // table. The row must exist, because an invalid index has no rectangle to hit.
    void clickCell(QuotationHistoryPage *shown, int row, int column)
    {
        QTableView *table = shown->table();
        const QRect rect = table->visualRect(shown->model()->index(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Looks only through the rows now listed, so -1 also means that the current period, kind or
    // search has filtered the quotation out.
    int rowOf(QuotationHistoryPage *shown, const QString &number)
    {
        for (int row = 0; row < shown->model()->rowCount(); ++row) {
            if (shown->model()->rowAt(row).value(QStringLiteral("quotation_number")).toString() == number)
                return row;
        }
        return -1;
    }
    // The session reads this through a lambda that captures the fixture, so assigning a new value
    // moves "today" without making another session.
    QDateTime clock{QDate(2026, 4, 6), QTime(12, 0)};
};

TEST_F(QuotationHistoryPageTest, TheDashboardOpensItAsItsQuotationWorkspace)
{
    NavigationContext context;
    context.workspaceStack = stack;
    context.session = session.get();
    context.database = db;
    // The page is not pushed on the stack, so the unique_ptr deletes it at the end of the test.
    std::unique_ptr<QWidget> built(NavigationRegistry::create(NavigationTarget::Quotation, context));
    ASSERT_NE(qobject_cast<QuotationHistoryPage *>(built.get()), nullptr);
    EXPECT_EQ(NavigationTargets::label(NavigationTarget::Quotation), QStringLiteral("Quotation"));
}

TEST_F(QuotationHistoryPageTest, ChipsNameThePeriodsOfToday)
{
    struct Case {
        QDate today;
        const char *year;
    };
    // The financial year begins on 1 April: 31 March 2027 still belongs to 2026-27, and the day
    // after starts 2027-28.
    const Case cases[] = {{QDate(2027, 3, 31), "FY 2026-27"}, {QDate(2027, 4, 1), "FY 2027-28"}};
    for (const Case &c : cases) {
        clock = QDateTime(c.today, QTime(9, 0));
        QuotationHistoryPage *shown = openDashboard();
        EXPECT_EQ(shown->periodChip(QStringLiteral("Today"))->text(), QStringLiteral("Today"));
        EXPECT_EQ(shown->periodChip(QStringLiteral("Week"))->text(), QStringLiteral("This Week"));
        EXPECT_EQ(shown->periodChip(QStringLiteral("Month"))->text(), QStringLiteral("This Month"));
        EXPECT_EQ(shown->periodChip(QStringLiteral("Financial Year"))->text(), QString::fromUtf8(c.year));
        // Month is the period a newly opened page starts with; tests that press no chip depend on
        // it.
        EXPECT_TRUE(shown->periodChip(QStringLiteral("Month"))->isChecked());
        // Each date gets a page of its own, opened after the clock was set.
        stack->back();
    }
}

// Quotations 1 to 3 are dated today, the third without a time of day, which still counts. Number 4
// is from the day before. Number 5 has its date written with slashes, and number 6 lies in the
// next month.
TEST_F(QuotationHistoryPageTest, CardsCountThePeriodAndFiltersNarrowTheList)
{
    // Monday 6 April 2026.
    dated(QStringLiteral("QUO-00001"), QStringLiteral("2026-04-06T09:00:00.000"),
          map({{"conversion_type", QStringLiteral("Service")}, {"grand_total", 100.0}}));
    dated(QStringLiteral("QUO-00002"), QStringLiteral("2026-04-06T10:00:00.000"),
          map({{"status", QStringLiteral("Sales")}, {"grand_total", 200.0}}));
    dated(QStringLiteral("QUO-00003"), QStringLiteral("2026-04-06"), map({{"grand_total", 300.0}}));
    dated(QStringLiteral("QUO-00004"), QStringLiteral("2026-04-05T18:00:00.000"));
    dated(QStringLiteral("QUO-00005"), QStringLiteral("06/04/2026"));
    dated(QStringLiteral("QUO-00006"), QStringLiteral("2026-05-02T10:00:00.000"));
    QuotationHistoryPage *shown = openDashboard();
    // From here on the tester checks the model whenever it signals a change, so the filter steps
    // below are covered too. In Warning mode it logs a broken rule instead of failing the test.
    QAbstractItemModelTester tester(shown->model(), QAbstractItemModelTester::FailureReportingMode::Warning);

    QTest::mouseClick(shown->periodChip(QStringLiteral("Today")), Qt::LeftButton);
    // 100 + 200 + 300 make 600. The percentage is a share of the count and not of the money: one
    // of three is 33.3%, whereas 100 of 600 would be 16.7%.
    EXPECT_EQ(shown->cardText(QStringLiteral("All")), QStringLiteral("3 ₹600.00"));
    EXPECT_EQ(shown->cardText(QStringLiteral("Service")), QStringLiteral("1 ₹100.00 33.3%"));
    EXPECT_EQ(shown->cardText(QStringLiteral("Sales")), QStringLiteral("1 ₹200.00 33.3%"));

    // The Sunday before is not in this week; slashed and future dates are nowhere.
    QTest::mouseClick(shown->periodChip(QStringLiteral("Week")), Qt::LeftButton);
    // The week starts on Monday, which is today, so it holds the same three quotations as Today.
    EXPECT_EQ(shown->model()->rowCount(), 3);
    EXPECT_EQ(rowOf(shown, QStringLiteral("QUO-00004")), -1);
    QTest::mouseClick(shown->periodChip(QStringLiteral("Month")), Qt::LeftButton);
    // The three of today and number 4 from the fifth.
    EXPECT_EQ(shown->model()->rowCount(), 4);
    EXPECT_EQ(rowOf(shown, QStringLiteral("QUO-00005")), -1);
    EXPECT_EQ(rowOf(shown, QStringLiteral("QUO-00006")), -1);
    EXPECT_EQ(shown->table()->isVisibleTo(shown), true);

    // "Draft" converted to a job card counts as Service, but its badge is a
    // draft's and cannot be tapped.
    QTest::mouseClick(shown->summaryCard(QStringLiteral("Service")), Qt::LeftButton);
    // Only number 1 is left; its conversion_type makes it Service although its status is Draft.
    ASSERT_EQ(shown->model()->rowCount(), 1);
    EXPECT_TRUE(shown->showAllButton()->isVisibleTo(shown));
    EXPECT_EQ(shown->model()->index(0, QuotationDashboardModel::kStatusColumn).data().toString(),
              QStringLiteral("Draft"));
    clickCell(shown, 0, QuotationDashboardModel::kStatusColumn);
    EXPECT_TRUE(opened.isEmpty());
    // A Draft badge opens the quotation itself, as any other cell does.
    ASSERT_NE(qobject_cast<QuotationPreviewPage *>(stack->top()), nullptr);
    stack->back();

    // The search narrows the list within the chosen kind and period, and the text for an empty
    // list names both of them.
    typeInto(shown->searchField(), QStringLiteral("zzz"));
    EXPECT_TRUE(test::child<QLabel>(shown, "load-state-empty")->isVisibleTo(shown));
    EXPECT_EQ(test::child<QLabel>(shown, "load-state-empty")->text(),
              QStringLiteral("No Service quotations found for This Month."));
    // This resets the kind alone. The search text stays and still matches nothing, so the message
    // only loses the word "Service".
    QTest::mouseClick(shown->showAllButton(), Qt::LeftButton);
    EXPECT_EQ(shown->kind(), QStringLiteral("All"));
    EXPECT_EQ(shown->searchField()->text(), QStringLiteral("zzz"));
    EXPECT_EQ(test::child<QLabel>(shown, "load-state-empty")->text(),
              QStringLiteral("No quotations found for This Month."));
    EXPECT_FALSE(shown->showAllButton()->isVisibleTo(shown));

    // Choosing a period keeps the search and resets the kind.
    typeInto(shown->searchField(), QStringLiteral("quo-0000"));
    // The search ignores case, as "quo-0000" finds the QUO numbers. With Sales chosen, number 2 is
    // the only match; once the period resets the kind, all three of the week are back.
    QTest::mouseClick(shown->summaryCard(QStringLiteral("Sales")), Qt::LeftButton);
    EXPECT_EQ(shown->model()->rowCount(), 1);
    QTest::mouseClick(shown->periodChip(QStringLiteral("Week")), Qt::LeftButton);
    EXPECT_EQ(shown->kind(), QStringLiteral("All"));
    EXPECT_EQ(shown->model()->rowCount(), 3);
}

// A converted quotation has three outcomes here: a job card opens through the registry with the
// reference as its search text, an invoice that is not stored gives a message, and so does a
// conversion without any reference.
TEST_F(QuotationHistoryPageTest, BadgesOpenTheDocumentTheQuotationBecame)
{
    dated(QStringLiteral("QUO-00011"), QStringLiteral("2026-04-06T09:00:00.000"),
          map({{"status", QStringLiteral("Service")}, {"conversion_reference", QStringLiteral("JC-CCTV-009")}}));
    dated(QStringLiteral("QUO-00012"), QStringLiteral("2026-04-06T09:00:00.000"),
          map({{"status", QStringLiteral("Invoice")}, {"conversion_reference", QStringLiteral("GST-04040")}}));
    dated(QStringLiteral("QUO-00013"), QStringLiteral("2026-04-06T09:00:00.000"),
          map({{"status", QStringLiteral("Sales")}}));
    QuotationHistoryPage *shown = openDashboard();

    // Rows are looked up by number, so the test does not depend on how the list is sorted.
    clickCell(shown, rowOf(shown, QStringLiteral("QUO-00011")), QuotationDashboardModel::kStatusColumn);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().target, NavigationTarget::ServiceJobCards);
    EXPECT_EQ(opened.first().arguments.value(QStringLiteral("initialSearch")).toString(),
              QStringLiteral("JC-CCTV-009"));
    // The recorder's plain widget is on top now; going back makes the history page the top page
    // again for the next clicks.
    stack->back();

    // No bill GST-04040 was stored, so the lookup fails and the message names the reference.
    clickCell(shown, rowOf(shown, QStringLiteral("QUO-00012")), QuotationDashboardModel::kStatusColumn);
    EXPECT_EQ(snack(), QStringLiteral("Invoice GST-04040 could not be found."));
    clickCell(shown, rowOf(shown, QStringLiteral("QUO-00013")), QuotationDashboardModel::kStatusColumn);
    EXPECT_EQ(snack(), QStringLiteral("This older converted quotation has no direct document link. Open it from "
                                      "Invoice or Service history."));
    // Neither of the two messages came with a new page.
    EXPECT_EQ(stack->top(), shown);

    // Any other cell opens the quotation's preview with its lines.
    clickCell(shown, rowOf(shown, QStringLiteral("QUO-00012")), 1);
    auto *quotationShown = qobject_cast<QuotationPreviewPage *>(stack->top());
    ASSERT_NE(quotationShown, nullptr);
    EXPECT_EQ(quotationShown->title(), QStringLiteral("Quotation QUO-00012"));
    // The single line that addQuotation stores with each quotation.
    EXPECT_EQ(quotationShown->items().size(), 1);
}

// None of these quotations has a conversion reference, so the tip follows from the status alone. A
// draft has no tip, which the table of cases writes as an empty string.
TEST_F(QuotationHistoryPageTest, ResolvingOverABadgeSaysWhatTappingItOpens)
{
    dated(QStringLiteral("QUO-00031"), QStringLiteral("2026-04-06T09:00:00.000"),
          map({{"status", QStringLiteral("Invoice")}}));
    dated(QStringLiteral("QUO-00032"), QStringLiteral("2026-04-06T09:00:00.000"),
          map({{"status", QStringLiteral("Service")}}));
    dated(QStringLiteral("QUO-00033"), QStringLiteral("2026-04-06T09:00:00.000"));
    struct Case {
        const char *number;
        const char *tip;
    };
    const Case cases[] = {
        {"QUO-00031", "Invoice done - click to preview"},
        {"QUO-00032", "Job Card created - click to open Service management"},
        {"QUO-00033", ""},
    };
    // The table: the status cell is the badge; the number beside it has no tip.
    QuotationHistoryPage *wide = openDashboard();
    for (const Case &c : cases) {
        const int row = rowOf(wide, QString::fromUtf8(c.number));
        const QRect badge =
            wide->table()->visualRect(wide->model()->index(row, QuotationDashboardModel::kStatusColumn));
        const QRect number = wide->table()->visualRect(wide->model()->index(row, 1));
        EXPECT_EQ(toolTipAt(wide->table(), badge.center()), QString::fromUtf8(c.tip)) << c.number;
        EXPECT_EQ(toolTipAt(wide->table(), number.center()), QString()) << c.number;
    }
    // The wide page is closed first, and a second one is opened at 600 pixels to get the cards.
    stack->back();
    // The compact cards: the badge is the icon at the card's left end.
    QuotationHistoryPage *compact = openDashboard(600);
    ASSERT_TRUE(compact->isCompact());
    for (const Case &c : cases) {
        const QRect card =
            compact->cardList()->visualRect(compact->model()->index(rowOf(compact, QString::fromUtf8(c.number)), 0));
        // A point 20 pixels in from the left edge at mid-height falls on the badge; the same
        // distance in from the right edge is outside it and must give no tip.
        EXPECT_EQ(toolTipAt(compact->cardList(), QPoint(card.left() + 20, card.center().y())), QString::fromUtf8(c.tip))
            << c.number;
        EXPECT_EQ(toolTipAt(compact->cardList(), QPoint(card.right() - 20, card.center().y())), QString()) << c.number;
    }
}

TEST_F(QuotationHistoryPageTest, UnderSixHundredFiftyPixelsCardsReplaceTheTable)
{
    dated(QStringLiteral("QUO-00021"), QStringLiteral("2026-04-06T09:00:00.000"));
    QuotationHistoryPage *shown = openDashboard(600);
    EXPECT_TRUE(shown->isCompact());
    EXPECT_TRUE(shown->cardList()->isVisibleTo(shown));
    EXPECT_FALSE(shown->table()->isVisibleTo(shown));
    // The total that addQuotation stores by default.
    EXPECT_EQ(shown->cardText(QStringLiteral("All")), QStringLiteral("1 ₹236.00"));
    // The text starts with the position in the list, the number and the status in brackets, then
    // the customer, then the date as day-month-year: 2026-04-06 becomes 06-04-2026. The rest of
    // the text is not checked here.
    EXPECT_TRUE(shown->model()
                    ->index(0, 0)
                    .data(QuotationDashboardModel::CardTextRole)
                    .toString()
                    .startsWith(QStringLiteral("1. QUO-00021   [Draft]\nAsha Devi\n06-04-2026")));
    // The page that is already open is widened, not opened again, so this covers the switch back
    // to the table on a resize.
    window->resize(1000, 768);
    stack->resize(1000, 768);
    QApplication::processEvents();
    EXPECT_FALSE(shown->isCompact());
    EXPECT_TRUE(shown->table()->isVisibleTo(shown));
}

// The compact cards read as their card text and open as the table's rows
// do: the badge at the card's left the document the quotation became, the
// rest of the card, or Enter on it, the quotation's preview.
TEST_F(QuotationHistoryPageTest, CompactCardsOpenTheirBadgeOrTheQuotation)
{
    dated(QStringLiteral("QUO-00011"), QStringLiteral("2026-04-06T09:00:00.000"),
          map({{"status", QStringLiteral("Service")}, {"conversion_reference", QStringLiteral("JC-CCTV-009")}}));
    dated(QStringLiteral("QUO-00012"), QStringLiteral("2026-04-06T10:00:00.000"));
    QuotationHistoryPage *shown = openDashboard(600);
    ASSERT_TRUE(shown->isCompact());
    CardListView *cards = shown->cardList();
    const int service = rowOf(shown, QStringLiteral("QUO-00011"));
    const int draft = rowOf(shown, QStringLiteral("QUO-00012"));
    // A missing quotation would give -1 and an empty card rectangle, so the test stops here before
    // clicking on it.
    ASSERT_GE(service, 0);
    ASSERT_GE(draft, 0);
    // The list gives the card's lines as separate texts. Joining them with "|" and replacing the
    // line breaks of the model's text with the same sign makes the two comparable.
    EXPECT_EQ(cards->cardTexts(service).join(QLatin1Char('|')), shown->model()
                                                                    ->index(service, 0)
                                                                    .data(QuotationDashboardModel::CardTextRole)
                                                                    .toString()
                                                                    .replace(QLatin1Char('\n'), QLatin1Char('|')));
    // A point 30 pixels in from the top left corner falls on the badge; one 30 pixels in from the
    // right edge, at mid-height, falls on the rest of the card.
    const auto clickCard = [&](int row, bool onBadge) {
        const QRect card = cards->visualRect(shown->model()->index(row, 0));
        const QPoint at =
            onBadge ? QPoint(card.left() + 30, card.top() + 30) : QPoint(card.right() - 30, card.center().y());
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    };

    clickCard(service, true);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first().target, NavigationTarget::ServiceJobCards);
    EXPECT_EQ(opened.first().arguments.value(QStringLiteral("initialSearch")).toString(),
              QStringLiteral("JC-CCTV-009"));
    stack->back();

    // A draft's badge opens nothing else: the quotation itself.
    clickCard(draft, true);
    auto *shownQuotation = qobject_cast<QuotationPreviewPage *>(stack->top());
    ASSERT_NE(shownQuotation, nullptr);
    EXPECT_EQ(shownQuotation->title(), QStringLiteral("Quotation QUO-00012"));
    stack->back();

    // The same card as in the first click, now hit beside its badge, which must lead to the
    // quotation and not to its job card.
    clickCard(service, false);
    shownQuotation = qobject_cast<QuotationPreviewPage *>(stack->top());
    ASSERT_NE(shownQuotation, nullptr);
    EXPECT_EQ(shownQuotation->title(), QStringLiteral("Quotation QUO-00011"));
    stack->back();
    // Still the one request from the first badge click, so neither the draft's badge nor the
    // card's body went through the registry.
    EXPECT_EQ(opened.size(), 1);

    // Return acts on the current card, so the list needs the focus and a current index before the
    // key is sent.
    cards->setFocus();
    cards->setCurrentIndex(shown->model()->index(draft, 0));
    QTest::keyClick(cards, Qt::Key_Return);
    QApplication::processEvents();
    shownQuotation = qobject_cast<QuotationPreviewPage *>(stack->top());
    ASSERT_NE(shownQuotation, nullptr);
    EXPECT_EQ(shownQuotation->title(), QStringLiteral("Quotation QUO-00012"));
}

} // namespace
} // namespace erp::test
