/*
 * Exercises the CRM lead list page from its first load through paging, search, filters, failures,
 * drawing and layout to the return from pages opened on top of it. Tests fill the shared `leads`
 * store behind the fake `server`, open the page with openList() and wrap user actions in
 * andWait(), which waits only when a load was started. Results are read from the page's widgets
 * and row count and checked against the GET requests the server recorded. The page asks for 100
 * leads at a time, so many of the expected numbers follow from how a store divides into hundreds.
 * One-time answers have to be queued before the action whose request should receive them.
 */
#include "pages/server/crm_lead_form_page.h"
#include "pages/server/server_cards.h"
#include "pages/server/server_crm_lead_list_model.h"
#include "pages/server/server_crm_leads_page.h"
#include "pages/server/server_page_factory.h"

#include "server_crm_fixture.h"
#include "support/drawn_card.h"
#include "support/event_wait.h"
#include "widgets/theme_palette.h"

#include <QAbstractItemModelTester>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>

namespace erp::test {
namespace {

using json = nlohmann::ordered_json;

class ServerCrmLeadsPageTest : public ServerCrmFixture {
protected:
    // Opens the list from the hub and waits for its first page.
    ServerCrmLeadsPage *openList()
    {
        auto *page = static_cast<ServerCrmLeadsPage *>(ServerPageFactory::crmLeadList(*config, session));
        // Created before the page is shown, so a load that ends while show() runs is still
        // counted; the check below looks at the count before it waits.
        QSignalSpy loaded(page, &ServerCrmLeadsPage::loadFinished);
        show(page);
        EXPECT_TRUE(loaded.count() > 0 || loaded.wait(5000)) << "the first page never came";
        return page;
    }

    // Runs a user's action and waits for the load it starts, if any.
    template <typename Action> static void andWait(ServerCrmLeadsPage *page, Action action)
    {
        // The spy comes before the action so that no signal is lost. Afterwards isLoading()
        // decides whether there is anything to wait for: a search refused locally or a press that
        // is ignored starts no load, and waiting then would last the full five seconds and fail.
        QSignalSpy loaded(page, &ServerCrmLeadsPage::loadFinished);
        action();
        if (page->isLoading()) {
            EXPECT_TRUE(loaded.wait(5000)) << "the load never ended";
        }
    }

    void addLeads(int count, const json &base = json::object())
    {
        for (int i = 0; i < count; ++i)
            leads->add(base);
    }

    static QListView *list(QWidget *page) { return child<QListView>(page, "crm-leads-list"); }
    // May return null, since the button need not exist. Callers that click it first rely on a full
    // page of rows being shown.
    static QPushButton *loadMoreButton(QWidget *page)
    {
        return page->findChild<QPushButton *>(QStringLiteral("crm-leads-load-more"));
    }
    // Treats a missing button and a hidden one alike, so the tests do not depend on which of the
    // two the page uses.
    static bool loadMoreShown(QWidget *page)
    {
        QPushButton *button = loadMoreButton(page);
        return button && button->isVisible();
    }
    // Reads the row from the model's roles in the order title, stage, contact, badge. It does not
    // involve any painting; the drawn card is checked separately.
    static QStringList rowText(QWidget *page, int row)
    {
        const QModelIndex index = list(page)->model()->index(row, 0);
        return {index.data(ServerCrmLeadListModel::TitleRole).toString(),
                index.data(ServerCrmLeadListModel::StageRole).toString(),
                index.data(ServerCrmLeadListModel::ContactRole).toString(),
                index.data(ServerCrmLeadListModel::BadgeRole).toString()};
    }
    // Needs at least one recorded GET, because last() on an empty list is not allowed. openList()
    // provides it.
    QUrlQuery lastListQuery() const { return requests("GET").last().queryItems(); }
    static QString item(const QUrlQuery &query, const char *key)
    {
        return query.queryItemValue(QString::fromLatin1(key), QUrl::FullyDecoded);
    }
};

// Covers the page with no rows: the empty text takes the place of the list, and the first request
// is examined parameter by parameter.
TEST_F(ServerCrmLeadsPageTest, NoLeadsShowsTheEmptyTextAndNoLoadMore)
{
    ServerCrmLeadsPage *page = openList();
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("Server CRM Leads"));
    auto *empty = child<QLabel>(page, "load-state-empty");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), QStringLiteral("No server CRM leads found."));
    EXPECT_FALSE(list(page)->isVisible());
    EXPECT_FALSE(loadMoreShown(page));
    ASSERT_EQ(requests("GET").size(), 1);
    const QUrlQuery query = lastListQuery();
    // Unset filters are sent as blank parameters and not left out. hasQueryItem() is needed for
    // this, because queryItemValue() returns an empty string for a blank parameter and for a
    // missing one.
    const QStringList expected[] = {{QStringLiteral("search"), QString()},
                                    {QStringLiteral("status"), QString()},
                                    {QStringLiteral("priority"), QString()},
                                    {QStringLiteral("temperature"), QString()},
                                    {QStringLiteral("limit"), QStringLiteral("100")},
                                    {QStringLiteral("offset"), QStringLiteral("0")}};
    for (const QStringList &pair : expected) {
        EXPECT_TRUE(query.hasQueryItem(pair[0])) << pair[0].toStdString();
        EXPECT_EQ(query.queryItemValue(pair[0]), pair[1]) << pair[0].toStdString();
    }
}

// With exactly 100 leads the first page is full, so the page cannot know that nothing follows. It
// offers one more load, which comes back empty at offset 100 and takes the button away.
TEST_F(ServerCrmLeadsPageTest, AFullPageOffersLoadMoreAndAnEmptyNextPageTakesItAway)
{
    addLeads(100);
    ServerCrmLeadsPage *page = openList();
    // Watches the model for broken row signals while the second page is added. In Warning mode a
    // breach is written to the log and does not fail the test by itself.
    QAbstractItemModelTester tester(list(page)->model(), QAbstractItemModelTester::FailureReportingMode::Warning);
    EXPECT_EQ(page->leadCount(), 100);
    ASSERT_TRUE(loadMoreShown(page));
    EXPECT_EQ(loadMoreButton(page)->text(), QStringLiteral("Load more"));
    EXPECT_FALSE(child<QLabel>(page, "load-state-empty")->isVisible());

    // The checks inside the action run after the click and before andWait() waits, which is the
    // moment when the load is still under way.
    andWait(page, [&] {
        QTest::mouseClick(loadMoreButton(page), Qt::LeftButton);
        EXPECT_TRUE(page->isLoading());
        EXPECT_FALSE(loadMoreButton(page)->isEnabled()) << "no second press while the page loads";
        EXPECT_FALSE(child<QProgressBar>(page, "crm-leads-progress")->isVisible()) << "rows are held";
    });
    EXPECT_EQ(item(lastListQuery(), "offset"), QStringLiteral("100"));
    EXPECT_EQ(page->leadCount(), 100);
    EXPECT_EQ(list(page)->model()->rowCount(), 100);
    EXPECT_FALSE(loadMoreShown(page));
    EXPECT_EQ(requests("GET").size(), 2);
}

// The submitted search and the text in the field are two separate things. Load more continues the
// submitted one, since mixing in a half-typed text would join pages of two different results.
TEST_F(ServerCrmLeadsPageTest, LoadMoreKeepsToTheAppliedSearchWhileTheFieldIsEdited)
{
    // The search "ravi" matches 130 leads: a full page of 100, then 30. The second page is short,
    // which tells the page that there is no more to load.
    addLeads(130, json{{"name", "Ravi Kumar"}});
    addLeads(40, json{{"name", "Asha"}});
    ServerCrmLeadsPage *page = openList();
    auto *search = child<QLineEdit>(page, "crm-leads-search");
    // The text is typed with blanks around it and sent without them.
    andWait(page, [&] {
        QTest::keyClicks(search, QStringLiteral("  ravi "));
        QTest::keyClick(search, Qt::Key_Return);
    });
    EXPECT_EQ(item(lastListQuery(), "search"), QStringLiteral("ravi"));
    EXPECT_EQ(page->leadCount(), 100);

    search->setText(QStringLiteral("asha")); // typed, not submitted
    andWait(page, [&] { QTest::mouseClick(loadMoreButton(page), Qt::LeftButton); });
    const QUrlQuery next = lastListQuery();
    EXPECT_EQ(item(next, "search"), QStringLiteral("ravi"));
    EXPECT_EQ(item(next, "offset"), QStringLiteral("100"));
    EXPECT_EQ(page->leadCount(), 130);
    // The title reads "number • name", so everything after the first bullet is the name. Row 129
    // is the last of the 130 rows.
    EXPECT_EQ(rowText(page, 129).at(0).section(QStringLiteral(" • "), 1), QStringLiteral("Ravi Kumar"));
    EXPECT_FALSE(loadMoreShown(page));

    // The arrow applies what the field holds now.
    andWait(page, [&] { QTest::mouseClick(child<QToolButton>(page, "crm-leads-search-button"), Qt::LeftButton); });
    EXPECT_EQ(item(lastListQuery(), "search"), QStringLiteral("asha"));
    EXPECT_EQ(item(lastListQuery(), "offset"), QStringLiteral("0"));
    EXPECT_EQ(page->leadCount(), 40);
}

// Changes one filter at a time on the same page. Each choice keeps the other two, drops the old
// rows at once and starts again at offset 0.
TEST_F(ServerCrmLeadsPageTest, AFilterChoiceEmptiesTheListAndLoadsTheFirstPageOfTheNewCombination)
{
    // Over i from 0 to 119 each status falls on 40 leads and each priority on 60. The temperature
    // index is the result of a comparison, so i % 4 == 0 picks "COLD" for 30 leads and the other
    // 90 are "HOT".
    const char *statuses[] = {"New", "Won", "Lost"};
    const char *priorities[] = {"Normal", "High"};
    const char *temperatures[] = {"HOT", "COLD"};
    for (int i = 0; i < 120; ++i)
        leads->add(json{
            {"status", statuses[i % 3]}, {"priority", priorities[i % 2]}, {"temperature", temperatures[i % 4 == 0]}});
    ServerCrmLeadsPage *page = openList();
    ASSERT_EQ(page->leadCount(), 100);

    // Won needs i % 3 == 1 and Normal an even i; together that is i % 6 == 4, or 20 leads, and
    // COLD narrows it to i % 12 == 4, or 10. COLD leads have an even i and so are Normal anyway,
    // which is why 30 stays 30 when the priority is lifted. The final 100 is the page limit, not
    // the 120 stored.
    const struct {
        const char *box;
        QString entry;
        QString status, priority, temperature;
        int rows;
    } cases[] = {
        {"crm-filter-status", QStringLiteral("Won"), QStringLiteral("Won"), QString(), QString(), 40},
        {"crm-filter-priority", QStringLiteral("Normal"), QStringLiteral("Won"), QStringLiteral("Normal"), QString(),
         20},
        {"crm-filter-temperature", QStringLiteral("COLD"), QStringLiteral("Won"), QStringLiteral("Normal"),
         QStringLiteral("COLD"), 10},
        {"crm-filter-status", QStringLiteral("All Status"), QString(), QStringLiteral("Normal"), QStringLiteral("COLD"),
         30},
        {"crm-filter-priority", QStringLiteral("All Priority"), QString(), QString(), QStringLiteral("COLD"), 30},
        {"crm-filter-temperature", QStringLiteral("All Temperature"), QString(), QString(), QString(), 100},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        // These checks have to stay inside the action, because the progress bar and the disabled
        // boxes can be seen only while the load runs.
        andWait(page, [&] {
            pick(child<QComboBox>(page, c.box), c.entry);
            EXPECT_EQ(page->leadCount(), 0) << "the old rows go at once";
            EXPECT_TRUE(child<QProgressBar>(page, "crm-leads-progress")->isVisible());
            for (const char *box : {"crm-filter-status", "crm-filter-priority", "crm-filter-temperature"})
                EXPECT_FALSE(child<QComboBox>(page, box)->isEnabled()) << box;
        });
        const QUrlQuery query = lastListQuery();
        EXPECT_TRUE(query.hasQueryItem(QStringLiteral("status")));
        EXPECT_EQ(item(query, "status"), c.status);
        EXPECT_EQ(item(query, "priority"), c.priority);
        EXPECT_EQ(item(query, "temperature"), c.temperature);
        EXPECT_EQ(item(query, "offset"), QStringLiteral("0"));
        EXPECT_EQ(page->leadCount(), c.rows);
    }
}

// A failed second page must not cost the user the first one: the rows stay, the message appears
// above them and the same button tries again.
TEST_F(ServerCrmLeadsPageTest, AFailedLoadMoreKeepsTheRowsAndShowsTheFailureAboveThem)
{
    // The first page takes 100 and leaves 50, so Load more is on offer throughout and the final
    // success brings the count to 150.
    addLeads(150);
    ServerCrmLeadsPage *page = openList();
    auto *error = child<QLabel>(page, "crm-leads-error");
    // A refusal and a server fault each have their own text, and the 500 names its code. "items"
    // holding an object counts as an invalid list, while cut-off JSON and no answer at all share
    // the general loading message.
    const struct {
        const char *name;
        FakeAnswer answer;
        QString message;
    } cases[] = {
        {"not allowed", FakeAnswer::detail(403, "forbidden"),
         QStringLiteral("This ERP user is not allowed to view server CRM leads.")},
        {"server fault", FakeAnswer::detail(500, "boom"),
         QStringLiteral("Server CRM leads request failed with HTTP 500.")},
        {"not a list", FakeAnswer::json(200, json{{"items", json{{"id", 1}}}}),
         QStringLiteral("The server returned an invalid CRM lead list.")},
        {"answer that is no JSON", FakeAnswer::raw(200, "{\"items\": [", "application/json"),
         QStringLiteral("Server data could not be loaded. Check the tunnel and retry.")},
        {"no answer", FakeAnswer::noAnswer(),
         QStringLiteral("Server data could not be loaded. Check the tunnel and retry.")},
    };
    // Each queued failure is used up by one click. The rows stay at 100, so the next case asks for
    // the same page again.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->answerOnce("GET", FakeServerCrmLeads::path(), c.answer);
        andWait(page, [&] { QTest::mouseClick(loadMoreButton(page), Qt::LeftButton); });
        EXPECT_EQ(error->text(), c.message);
        EXPECT_TRUE(error->isVisible());
        // The error label has just become visible and pushes the list down. Reading positions
        // before the layout has settled could compare the old places.
        ASSERT_TRUE(layoutSettled(error));
        EXPECT_LT(error->mapTo(page, QPoint()).y(), list(page)->mapTo(page, QPoint()).y());
        EXPECT_EQ(page->leadCount(), 100);
        EXPECT_TRUE(list(page)->isVisible());
        EXPECT_TRUE(loadMoreShown(page)) << "Load more retries";
    }
    andWait(page, [&] { QTest::mouseClick(loadMoreButton(page), Qt::LeftButton); });
    EXPECT_FALSE(error->isVisible());
    EXPECT_EQ(page->leadCount(), 150);
}

// The limit of 250 characters applies to the trimmed text and is checked before sending. Both
// cases end with an empty list, but only the one over the limit shows an error and sends no
// request.
TEST_F(ServerCrmLeadsPageTest, ASearchLongerThanTheServerTakesEmptiesTheListAndSendsNothing)
{
    addLeads(3, json{{"name", "Ravi"}});
    ServerCrmLeadsPage *page = openList();
    auto *search = child<QLineEdit>(page, "crm-leads-search");
    const struct {
        const char *name;
        QString text;
        int sent;
        QString message;
    } cases[] = {
        {"251 after trimming", QStringLiteral("   ") + QString(251, QLatin1Char('r')) + QStringLiteral("  "), 0,
         QStringLiteral("Invalid server CRM lead page request.")},
        {"250 after trimming", QStringLiteral("  ") + QString(250, QLatin1Char('r')) + QStringLiteral(" "), 1,
         QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the three leads back first, so that the later zero is known to come from this
        // case's search.
        andWait(page, [&] { QTest::mouseClick(child<QToolButton>(page, "crm-leads-refresh"), Qt::LeftButton); });
        ASSERT_EQ(page->leadCount(), 3);
        const qsizetype before = requests("GET").size();
        search->setText(c.text);
        andWait(page, [&] { QTest::keyClick(search, Qt::Key_Return); });
        EXPECT_EQ(requests("GET").size() - before, c.sent);
        EXPECT_EQ(page->leadCount(), 0);
        EXPECT_EQ(page->errorText(), c.message);
        EXPECT_EQ(child<QLabel>(page, "crm-leads-error")->isVisible(), !c.message.isEmpty());
        // The field is emptied so that the refresh at the start of the next case finds all three
        // leads again.
        search->clear();
    }
}

// Checks the row texts once in the model and once as painted, then the lock tooltip, and finally
// that a locked lead can still be opened.
TEST_F(ServerCrmLeadsPageTest, RowsReadAsTheServerSentThemAndALockedLeadStillOpens)
{
    leads->add(json{{"lead_number", "LEAD-00012"},
                    {"name", "Ravi"},
                    {"status", "New"},
                    {"priority", "High"},
                    {"department", "CCTV"},
                    {"mobile", "98765 43210"},
                    {"temperature", "HOT"},
                    {"followup_count", 2},
                    {"site_visit_count", "1"},
                    {"locked", true}});
    leads->add(json{{"lead_number", "LEAD-00013"}, {"name", "Asha"}, {"temperature", ""}, {"locked", "true"}});
    // The count 3.7 is cut to 3, not rounded, and the lower-case "cold" gives the letter "c"
    // unchanged. In the lead above, the empty temperature becomes "?" and the text "true" does not
    // lock.
    leads->add(json{{"lead_number", "LEAD-00014"}, {"name", "Mani"}, {"temperature", "cold"}, {"followup_count", 3.7}});
    ServerCrmLeadsPage *page = openList();
    const QStringList expected[] = {
        {QStringLiteral("LEAD-00012 • Ravi"), QStringLiteral("New • High • CCTV"),
         QStringLiteral("98765 43210 • Follow-ups 2 • Visits 1"), QStringLiteral("H")},
        {QStringLiteral("LEAD-00013 • Asha"), QStringLiteral(" •  • "), QStringLiteral(" • Follow-ups 0 • Visits 0"),
         QStringLiteral("?")},
        {QStringLiteral("LEAD-00014 • Mani"), QStringLiteral(" •  • "), QStringLiteral(" • Follow-ups 3 • Visits 0"),
         QStringLiteral("c")},
    };
    // The cards as drawn: the temperature's letter as the lead has it, then
    // the three lines.
    const QStringList drawn[] = {
        {QStringLiteral("H"), QStringLiteral("LEAD-00012 • Ravi"), QStringLiteral("New • High • CCTV"),
         QStringLiteral("98765 43210 • Follow-ups 2 • Visits 1")},
        {QStringLiteral("?"), QStringLiteral("LEAD-00013 • Asha"), QStringLiteral(" •  • "),
         QStringLiteral(" • Follow-ups 0 • Visits 0")},
        {QStringLiteral("c"), QStringLiteral("LEAD-00014 • Mani"), QStringLiteral(" •  • "),
         QStringLiteral(" • Follow-ups 3 • Visits 0")},
    };
    const bool locked[] = {true, false, false};
    QListView *view = list(page);
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rowText(page, row), expected[row]);
        // Reads back what is drawn for the row, so a mistake in the painting is found even when
        // the model's roles are right.
        const DrawnCard card(view, row);
        EXPECT_EQ(card.texts(), drawn[row]);
        // Hovering the trailing icon tells why a lead is locked.
        const QRect icon = card.actionRect(CardListDescription::kOpen);
        ASSERT_TRUE(card.cell().contains(icon)) << "the lock or chevron stands on the card";
        const QPoint at = icon.center();
        // A tooltip request is sent straight to the viewport, which spares the test from moving
        // the mouse and waiting for the hover delay. It needs the position twice, once in the
        // viewport and once on the screen.
        QHelpEvent hover(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &hover);
        if (locked[row]) {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), QStringLiteral("Locked after active Sale/Service conversion"));
            // Hidden by hand, or the tooltip of the locked row could still be showing when the
            // next row is checked.
            QToolTip::hideText();
        }
        // Hiding a tooltip may take effect only after a short delay, hence the repeated check
        // instead of a single one.
        EXPECT_TRUE(erp::test::eventually([] { return !QToolTip::isVisible(); })) << "no tooltip stays";
    }
    EXPECT_EQ(ServerCards::lockedLeadToolTip(), QStringLiteral("Locked after active Sale/Service conversion"));

    // The locked lead opens; coming back loads the list afresh.
    const qsizetype before = requests("GET").size();
    // Clicks the middle of the card, away from the trailing icon, so the row itself is what opens
    // the lead.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(0, 0)).center());
    ASSERT_TRUE(
        erp::test::eventually([this] { return stack->top()->objectName() == QStringLiteral("crm-lead-detail"); }));
    andWait(page, [&] { EXPECT_TRUE(stack->back()); });
    EXPECT_EQ(stack->top(), page);
    EXPECT_EQ(requests("GET").size() - before, 1);
    EXPECT_EQ(page->leadCount(), 3);
}

// The three filters stand in one row or one below the other depending on the page width. In both
// arrangements nothing may overlap or be squeezed, and the list has to start below the filters.
TEST_F(ServerCrmLeadsPageTest, TheFiltersStandSideBySideOnlyWhereThereIsRoom)
{
    ServerCrmLeadsPage *page = openList();
    // The widths go wide, narrow, wide, narrow, so the switch is made in both directions. The last
    // one is a single pixel short of 760 plus the padding on both sides, which pins the limit.
    const struct {
        int width;
        bool sideBySide;
    } cases[] = {{1280, true}, {700, false}, {900, true}, {760 + 2 * ThemePalette::kPagePadding - 1, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        stack->resize(c.width, 720);
        // Two passes, because handling the resize can itself queue further layout work. Positions
        // are read only after that and after the layout is reported as settled.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_TRUE(layoutSettled(child<QComboBox>(page, "crm-filter-temperature")));
        // `places` holds the corner of each box, for checking alignment. `fields` holds the parent
        // that also contains the caption, since a caption could overlap its neighbour even when
        // the boxes do not.
        QList<QPoint> places;
        QList<QRect> fields;
        for (const char *name : {"crm-filter-status", "crm-filter-priority", "crm-filter-temperature"}) {
            const QWidget *box = child<QComboBox>(page, name);
            places.append(box->mapTo(page, QPoint()));
            // The field with its caption.
            fields.append(QRect(box->parentWidget()->mapTo(page, QPoint()), box->parentWidget()->size()));
        }
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(fields[i].height(), child<QComboBox>(page, "crm-filter-status")->sizeHint().height())
                << "no field is squeezed";
            for (int j = i + 1; j < 3; ++j)
                EXPECT_FALSE(fields[i].intersects(fields[j])) << i << " overlaps " << j;
        }
        EXPECT_GT(list(page)->mapTo(page, QPoint()).y(), fields[2].bottom()) << "the list starts below the filters";
        if (c.sideBySide) {
            EXPECT_EQ(places[0].y(), places[1].y());
            EXPECT_EQ(places[1].y(), places[2].y());
            EXPECT_LT(places[0].x(), places[1].x());
            EXPECT_LT(places[1].x(), places[2].x());
        } else {
            EXPECT_EQ(places[0].x(), places[1].x());
            EXPECT_EQ(places[1].x(), places[2].x());
            EXPECT_LT(places[0].y(), places[1].y());
            EXPECT_LT(places[1].y(), places[2].y());
        }
    }
}

// Presses Enter twice during one load. Only the first press may send a request, while the buttons
// wait and come back once the load has ended, even though it failed.
TEST_F(ServerCrmLeadsPageTest, WhileALoadRunsItsControlsWaitAndEnterAgainSendsNothing)
{
    addLeads(2);
    ServerCrmLeadsPage *page = openList();
    // Without an answer the load lasts until it times out, which leaves room to look at the
    // controls in the meantime.
    server->answerOnce("GET", FakeServerCrmLeads::path(), FakeAnswer::noAnswer());
    auto *search = child<QLineEdit>(page, "crm-leads-search");
    const qsizetype before = requests("GET").size();
    andWait(page, [&] {
        QTest::keyClick(search, Qt::Key_Return);
        ASSERT_TRUE(page->isLoading());
        QTest::keyClick(search, Qt::Key_Return);
        for (const char *name : {"crm-leads-refresh", "crm-leads-search-button"})
            EXPECT_FALSE(child<QToolButton>(page, name)->isEnabled()) << name;
        EXPECT_FALSE(child<QPushButton>(page, "crm-leads-new")->isEnabled());
        EXPECT_TRUE(child<QProgressBar>(page, "crm-leads-progress")->isVisible());
        EXPECT_FALSE(child<QLabel>(page, "load-state-empty")->isVisible()) << "the list shows while it loads";
    });
    EXPECT_EQ(requests("GET").size() - before, 1);
    EXPECT_EQ(page->errorText(), QStringLiteral("Server data could not be loaded. Check the tunnel and retry."));
    EXPECT_TRUE(child<QPushButton>(page, "crm-leads-new")->isEnabled());
    EXPECT_FALSE(child<QProgressBar>(page, "crm-leads-progress")->isVisible());
}

// Checks when coming back from the new-lead form reloads the list: after a confirmed save, and
// also after a save whose result is unclear, but not when the form is left unsaved.
TEST_F(ServerCrmLeadsPageTest, ANewLeadSavedOrUncertainBringsTheListBackFromTheStart)
{
    addLeads(1, json{{"name", "Asha"}});
    ServerCrmLeadsPage *page = openList();
    // A confirmed save closes the form by itself. An answer of 201 without an id does not say
    // which lead was created, so the form stays open and the user goes back by hand; the list
    // reloads because a lead may exist now.
    const struct {
        const char *name;
        std::optional<FakeAnswer> answer;
        bool leaveByBack;
        int reloads;
    } cases[] = {
        {"confirmed", std::nullopt, false, 1},
        {"answer without an id", FakeAnswer::json(201, json::object()), true, 1},
        {"left without saving", std::nullopt, true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(child<QPushButton>(page, "crm-leads-new"), Qt::LeftButton);
        auto *form = qobject_cast<CrmLeadFormPage *>(stack->top());
        ASSERT_TRUE(form);
        const qsizetype before = requests("GET").size();
        if (c.answer)
            server->answerOnce("POST", FakeServerCrmLeads::path(), *c.answer);
        // Skips the saving step only for the last case, which goes back by hand and has no queued
        // answer.
        if (!c.leaveByBack || c.answer) {
            QTest::keyClicks(child<QLineEdit>(form, "lead-name"), QStringLiteral("Ravi"));
            QSignalSpy ended(form, &CrmLeadFormPage::saveFinished);
            andWait(page, [&] {
                QTest::mouseClick(child<QPushButton>(form, "lead-save"), Qt::LeftButton);
                // The two saves end in different ways. With the unclear answer the form stays, so
                // its own signal is awaited; with the confirmed one the form disappears, so the
                // return to the list is awaited. andWait() then covers a reload that is still
                // running.
                if (c.leaveByBack) {
                    EXPECT_TRUE(ended.wait(5000));
                } else {
                    EXPECT_TRUE(erp::test::eventually([&] { return stack->top() == page; }));
                }
            });
        }
        if (c.leaveByBack) {
            andWait(page, [&] { EXPECT_TRUE(stack->back()); });
        }
        EXPECT_EQ(stack->top(), page);
        EXPECT_EQ(requests("GET").size() - before, c.reloads);
        EXPECT_EQ(item(lastListQuery(), "offset"), QStringLiteral("0"));
    }
    // Asha plus the one confirmed lead make two. The queued 201 was sent without the fake storing
    // anything, and the last case sent no save.
    EXPECT_EQ(page->leadCount(), 2) << "the confirmed create reached the server";
}

// Closes the list while its first load is still waiting. The request ends by timing out after the
// page has been deleted, and that must have no effect on the stack.
TEST_F(ServerCrmLeadsPageTest, AnAnswerAfterThePageClosedChangesNothing)
{
    server->answerOnce("GET", FakeServerCrmLeads::path(), FakeAnswer::noAnswer());
    // openList() cannot be used, because it would wait for the very load that this test leaves
    // unanswered.
    auto *page = ServerPageFactory::crmLeadList(*config, session);
    stack->push(page);
    QCoreApplication::processEvents();
    ASSERT_TRUE(static_cast<ServerCrmLeadsPage *>(page)->isLoading());
    // Makes sure that the request is with the server before the page goes; otherwise nothing would
    // be left to end afterwards.
    ASSERT_TRUE(eventually([this] { return !requests("GET").isEmpty(); }));
    stack->back(); // deletes the page while its load waits
    // The request times out after the page is gone.
    ASSERT_TRUE(everyRequestEnded(*server));
    EXPECT_EQ(stack->depth(), 1);
}

} // namespace
} // namespace erp::test
