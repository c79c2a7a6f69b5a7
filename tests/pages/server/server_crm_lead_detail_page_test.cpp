/*
 * Drives the CRM lead detail page, and the form, picker and quotation pages it opens, through
 * their real widgets against a fake HTTP server. A test first stores a lead's detail in `details`
 * or queues a one-time answer on `server`, then opens the page on `stack`, acts on its buttons and
 * compares labels, rows and the recorded requests. The order counts: an answer has to be in place
 * before the request that uses it, and a signal spy has to exist before the signal comes. Tests
 * that open a page for each table row use a new id per row and pop the page at the end, so counts
 * and widgets of one row do not mix with the next.
 */
#include "pages/server/crm_lead_form_page.h"
#include "pages/server/crm_quotation_picker_page.h"
#include "pages/server/lead_summary_card.h"
#include "pages/server/quotation_summary_card.h"
#include "pages/server/server_quotation_detail_page.h"
#include "support/event_wait.h"

#include "server_crm_detail_fixture.h"
#include "support/find_child.h"

#include <QLineEdit>
#include <QScrollArea>

namespace erp::test {
namespace {

class ServerCrmLeadDetailPageTest : public ServerCrmDetailFixture {
protected:
    // Finds the value label of one summary line by its object name, so "mobile" reads the label
    // "lead-summary-mobile". The pointer from constData() belongs to a temporary that lives until
    // the end of the full expression; storing it in a variable before calling child() would leave
    // it dangling.
    static QString summary(QWidget *page, const char *key)
    {
        return child<QLabel>(page, (QStringLiteral("lead-summary-") + QLatin1String(key)).toUtf8().constData())->text();
    }
    // Flattens rows into "title | text" strings, so a single list comparison checks the number of
    // rows, their order and their content. A row with no text still ends in " | ".
    static QStringList titles(const QList<CrmActivityRow *> &list)
    {
        QStringList out;
        for (const CrmActivityRow *row : list)
            out << row->title() + QStringLiteral(" | ") + row->text();
        return out;
    }
};

// The lock is checked against the JSON type as well as the value: the boolean true locks, while
// the text "true", the number 1 and an absent key leave the lead open for editing.
TEST_F(ServerCrmLeadDetailPageTest, OnlyAnExactTrueLocksTheLeadAndALockedLeadOffersNoEditing)
{
    // One open follow-up and one scheduled visit give an unlocked page exactly one Complete button
    // and one visit menu. Without them the zero counts of the locked case would prove nothing.
    const json followups = json::array({{{"follow_up_date", "01-02-2026"}, {"status", "Pending"}, {"note", "Call"}}});
    const json visits = json::array({{{"visit_date", "03-02-2026"}, {"status", "Scheduled"}}});
    const struct {
        const char *name;
        json locked;
        bool isLocked;
    } cases[] = {
        {"true", true, true}, {"the text true", "true", false}, {"one", 1, false}, {"missing", nullptr, false}};
    qint64 id = 1;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        json detail = detailOf(id, json::object(), {{"followups", followups}, {"site_visits", visits}});
        // A null in the table stands for a key that is absent, so the key is erased instead of
        // being sent as null. Erasing by key does nothing when the key is not there.
        if (c.locked.is_null())
            detail.erase("locked");
        else
            detail["locked"] = c.locked;
        details->setDetail(detail);
        ServerCrmLeadDetailPage *page = openDetail(id);
        EXPECT_EQ(page->isLocked(), c.isLocked);
        // The banner may be missing altogether on an unlocked lead, so it is looked up with
        // findChild() and a null result counts the same as a hidden banner.
        QWidget *banner = page->findChild<QWidget *>(QStringLiteral("crm-lead-locked"));
        EXPECT_EQ(banner != nullptr && banner->isVisible(), c.isLocked);
        if (c.isLocked) {
            EXPECT_EQ(child<QLabel>(banner, "crm-lead-locked-title")->text(),
                      QStringLiteral("Lead locked after active Sales/Service conversion"));
        }
        auto *edit = child<QToolButton>(page, "crm-lead-edit");
        EXPECT_EQ(edit->isEnabled(), !c.isLocked);
        EXPECT_EQ(edit->toolTip(),
                  c.isLocked ? QStringLiteral("Locked after conversion") : QStringLiteral("Edit lead"));
        for (const char *name : {"crm-add-followup", "crm-add-site-visit", "crm-link-quotation"})
            EXPECT_EQ(button(page, name)->isEnabled(), !c.isLocked) << name;
        EXPECT_EQ(page->findChildren<QPushButton *>(QStringLiteral("crm-followup-complete")).size(),
                  c.isLocked ? 0 : 1);
        EXPECT_EQ(page->findChildren<QToolButton *>(QStringLiteral("crm-site-visit-menu")).size(), c.isLocked ? 0 : 1);
        if (c.isLocked) {
            // Asked directly, the actions of a locked lead still do nothing.
            const qsizetype before = server->requests().size();
            // These calls go past the disabled buttons. They hold the page's methods to checking
            // the lock themselves, so that another caller or a shortcut cannot start an edit on a
            // locked lead.
            page->addFollowup();
            page->addSiteVisit();
            page->_linkQuotation();
            page->_editLead();
            // Gives work queued by the four calls a turn, so that a page pushed late or a dialog
            // opened late would show up in the checks below.
            QCoreApplication::processEvents();
            EXPECT_EQ(stack->top(), page);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_EQ(server->requests().size(), before);
        }
        // Pops the page before the next case opens its own; `id` then moves on, so each case loads
        // a different lead.
        stack->back();
        ++id;
    }
}

// Checks how summary values are formatted and that the lost reason depends on the exact status
// "Lost". The won and lower-case cases carry a reason too, so its absence there comes from the
// status and not from missing data.
TEST_F(ServerCrmLeadDetailPageTest, TheSummaryReadsEachFieldAndTheLostReasonOnlyOnALostLead)
{
    // An empty mobile reads "-" and an absent value reads "Rs. 0.00". Amounts may come as text or
    // number and are shown with two decimals: "2500.456" becomes 2500.46 and 7 becomes 7.00.
    const struct {
        const char *name;
        json fields;
        QString mobile, expected, lostReason;
        bool lostLine;
    } cases[] = {
        {"lost",
         {{"status", "Lost"}, {"lost_reason", "Price"}, {"mobile", ""}, {"expected_value", nullptr}},
         QStringLiteral("-"),
         QStringLiteral("Rs. 0.00"),
         QStringLiteral("Price"),
         true},
        {"won",
         {{"status", "Won"}, {"lost_reason", "Price"}, {"expected_value", "2500.456"}},
         QStringLiteral("98765 43210"),
         QStringLiteral("Rs. 2500.46"),
         QString(),
         false},
        {"lower-case lost",
         {{"status", "lost"}, {"lost_reason", "Price"}, {"expected_value", 7}},
         QStringLiteral("98765 43210"),
         QStringLiteral("Rs. 7.00"),
         QString(),
         false},
    };
    qint64 id = 10;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        json detail = detailOf(id, c.fields);
        // Null in the table means that the lead has no such key. contains() has to come first,
        // because reading a missing key with [] on a const JSON object is undefined.
        if (c.fields.contains("expected_value") && c.fields["expected_value"].is_null())
            detail["lead"].erase("expected_value");
        details->setDetail(detail);
        ServerCrmLeadDetailPage *page = openDetail(id);
        // The id is padded with zeros to five digits, so id 10 gives "LEAD-00010".
        EXPECT_EQ(child<QLabel>(page, "page-title")->text(),
                  QStringLiteral("LEAD-%1").arg(id, 5, 10, QLatin1Char('0')));
        EXPECT_EQ(child<QLabel>(page, "lead-summary-name")->text(), QStringLiteral("Ravi Kumar"));
        EXPECT_EQ(summary(page, "mobile"), c.mobile);
        EXPECT_EQ(summary(page, "expected_value"), c.expected);
        EXPECT_EQ(summary(page, "whatsapp"), QStringLiteral("-"));
        const QStringList labels = child<LeadSummaryCard>(page, "lead-summary")->labels();
        EXPECT_EQ(labels.contains(QStringLiteral("Lost reason")), c.lostLine);
        // The total pins the lost reason as the one line that comes and goes: 14 lines without it,
        // 15 with it. Adding a summary field means changing both numbers.
        EXPECT_EQ(labels.size(), c.lostLine ? 15 : 14);
        if (c.lostLine) {
            EXPECT_EQ(summary(page, "lost_reason"), c.lostReason);
        }
        stack->back();
        ++id;
    }
}

// The link button still takes the click on a lost lead; the refusal comes afterwards as a message.
// The empty request list shows that the page decides this from the status it already holds, before
// any quotation is fetched.
TEST_F(ServerCrmLeadDetailPageTest, ALostLeadRefusesTheLinkWithoutOpeningThePicker)
{
    details->setDetail(detailOf(1, {{"status", "Lost"}, {"lost_reason", "Budget"}}));
    ServerCrmLeadDetailPage *page = openDetail(1);
    click(button(page, "crm-link-quotation"));
    QCoreApplication::processEvents();
    EXPECT_EQ(snackText(page), QStringLiteral("A Lost lead cannot be linked to a quotation."));
    EXPECT_EQ(stack->top(), page);
    EXPECT_TRUE(requests("GET", FakeServerCrmDetail::quotationsPath()).isEmpty());
}

// Goes through the picker three times on one page: left without a choice, refused by the server,
// then accepted. The steps share the page and the request log, so the POST counts of a later step
// include those of an earlier one.
TEST_F(ServerCrmLeadDetailPageTest, LinkingAQuotationOnAWonLeadSendsTheChoiceAndShowsRefusalOrSuccess)
{
    details->setDetail(detailOf(4, {{"status", "Won"}}));
    details->addQuotation({{"id", 31},
                           {"quotation_number", "QUO-00031"},
                           {"customer_name", "Ravi Kumar"},
                           {"quotation_date", "02-02-2026"},
                           {"status", "Sent"},
                           {"grand_total", 18500}});
    // Has neither status nor total, which gives the picker row " • Rs. 0.00": the separator stays
    // and the missing amount counts as zero.
    details->addQuotation({{"id", 32}, {"quotation_number", "QUO-00032"}, {"customer_name", "Asha"}});
    ServerCrmLeadDetailPage *page = openDetail(4);
    EXPECT_EQ(page->findChild<QuotationSummaryCard *>(), nullptr) << "no quotation linked yet";
    const QString linkPath = FakeServerCrmDetail::leadPath(4, QStringLiteral("quotation-link"));
    // Opens the picker and returns it once its first search has ended. The checks are EXPECT and
    // not ASSERT because a fatal assertion returns without a value, which does not compile in a
    // lambda that returns a pointer.
    const auto openPicker = [&] {
        click(button(page, "crm-link-quotation"));
        auto *picker = qobject_cast<CrmQuotationPickerPage *>(stack->top());
        EXPECT_TRUE(picker);
        // Attached straight after the click, while the first search is still running. Running the
        // event loop between the two could let searchFinished pass unseen, and the wait below
        // would then time out.
        QSignalSpy searched(picker, &CrmQuotationPickerPage::searchFinished);
        EXPECT_TRUE(searched.wait(5000));
        return picker;
    };

    // Left without a choice: nothing goes.
    CrmQuotationPickerPage *picker = openPicker();
    EXPECT_EQ(child<QLabel>(picker, "page-title")->text(), QStringLiteral("Link Server Quotation"));
    ASSERT_EQ(picker->rowCount(), 2);
    const auto pickerRows = picker->findChildren<CrmActivityRow *>(QStringLiteral("quotation-row"));
    EXPECT_EQ(pickerRows.at(0)->title(), QStringLiteral("QUO-00031 • Ravi Kumar"));
    EXPECT_EQ(pickerRows.at(0)->text(), QStringLiteral("Sent • Rs. 18500.00"));
    EXPECT_EQ(pickerRows.at(1)->text(), QStringLiteral(" • Rs. 0.00"));
    EXPECT_TRUE(stack->back());
    // Lets whatever the return from the picker queued run to its end. Only then does an empty POST
    // list show that leaving without a choice sends nothing.
    ASSERT_TRUE(drainEvents());
    EXPECT_EQ(stack->top(), page);
    EXPECT_FALSE(page->isBusy());
    EXPECT_TRUE(requests("POST", linkPath).isEmpty());
    EXPECT_EQ(snackText(page), QString());

    // The server refuses: its message shows and nothing reloads.
    server->answerOnce("POST", linkPath, FakeAnswer::detail(409, "Quotation QUO-00032 is linked to another lead"));
    picker = openPicker();
    // Taken after the picker has opened and before the choice, so the comparison further down
    // covers just the refused link.
    const int loads = loadsOf(4);
    // Row 1 is QUO-00032, the quotation named in the queued refusal, so the body sent has to carry
    // id 32.
    andAction(page, [&] { click(picker->findChildren<CrmActivityRow *>(QStringLiteral("quotation-row")).at(1)); });
    EXPECT_EQ(stack->top(), page);
    ASSERT_EQ(requests("POST", linkPath).size(), 1);
    EXPECT_EQ(requests("POST", linkPath).last().json(), json({{"quotation_id", 32}}));
    EXPECT_EQ(snackText(page), QStringLiteral("Quotation QUO-00032 is linked to another lead"));
    EXPECT_EQ(loadsOf(4), loads);

    // Linked: the message names the quotation and the card shows after the reload.
    picker = openPicker();
    // The inner wait covers the link request and the outer one the reload that follows it. The
    // message is read between the two, as soon as the link has ended.
    andReload(page, [&] {
        andAction(page, [&] { click(picker->findChildren<CrmActivityRow *>(QStringLiteral("quotation-row")).at(0)); });
        EXPECT_EQ(snackText(page), QStringLiteral("Quotation QUO-00031 linked."));
    });
    EXPECT_EQ(requests("POST", linkPath).last().json(), json({{"quotation_id", 31}}));
    auto *card = page->findChild<QuotationSummaryCard *>();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->title(), QStringLiteral("QUO-00031 • Ravi Kumar"));
    EXPECT_EQ(card->text(), QStringLiteral("02-02-2026 • Sent\nRs. 18500.00"));
    // On the lead page the card can be clicked through to the quotation. The same card type on the
    // quotation's own page reports false here.
    EXPECT_TRUE(card->opens());
}

// A section counts only the entries it can show, and that count drives its title, its rows and
// whether it starts expanded. An absent key and a value of the wrong type both behave like an
// empty list.
TEST_F(ServerCrmLeadDetailPageTest, SectionsCountTheirEntriesAndStartOpenOnlyWithEntries)
{
    // Entries that are not objects are skipped without spoiling the others: an object, the number
    // 5 and another object give "Follow-ups (2)" and two rows.
    const struct {
        const char *name;
        json rest;
        int followups;
    } cases[] = {
        {"no followups key", json::object(), 0},
        {"followups not a list", {{"followups", "none"}}, 0},
        {"only non-map entries", {{"followups", json::array({1, "x", nullptr})}}, 0},
        {"two entries among others", {{"followups", json::array({{{"note", "a"}}, 5, {{"note", "b"}}})}}, 2},
    };
    qint64 id = 20;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        details->setDetail(detailOf(id, json::object(), c.rest));
        ServerCrmLeadDetailPage *page = openDetail(id);
        CrmLeadSection *followups = section(page, "crm-section-followups");
        EXPECT_EQ(followups->title(), QStringLiteral("Follow-ups (%1)").arg(c.followups));
        EXPECT_EQ(followups->isExpanded(), c.followups > 0);
        EXPECT_EQ(rows(page, "crm-section-followups").size(), c.followups);
        QLabel *none = followups->findChild<QLabel *>(QStringLiteral("crm-section-empty"));
        EXPECT_EQ(none != nullptr, c.followups == 0);
        // The placeholder label already exists in the collapsed section but is not visible,
        // because its parent is closed. One click on the header has to reveal it.
        if (none) {
            EXPECT_EQ(none->text(), QStringLiteral("No records."));
            EXPECT_FALSE(none->isVisible()) << "collapsed";
            click(test::child<QToolButton>(followups, "crm-section-header"));
            EXPECT_TRUE(none->isVisible()) << "opened by its header";
        }
        // No case supplies entries for these three sections, so they stay closed even in the case
        // where the follow-ups open.
        for (const char *name :
             {"crm-section-site-visits", "crm-section-status-history", "crm-section-conversion-history"})
            EXPECT_FALSE(section(page, name)->isExpanded()) << name;
        EXPECT_EQ(page->findChild<QuotationSummaryCard *>(), nullptr);
        stack->back();
        ++id;
    }
}

// Feeds complete and sparse entries to all four sections and compares the exact row text,
// including the separators that remain when a value is missing.
TEST_F(ServerCrmLeadDetailPageTest, RowsShowTheirEntriesAndACompletedFollowUpHasTheDoneMarkAndNoComplete)
{
    // The entries differ on purpose. Follow-up 71 is complete in every field, 72 has an empty
    // completion note, and 73 has a numeric date, a lower-case status and no note. Visit 82 lacks
    // its time, address, requirement and result.
    details->setDetail(
        detailOf(5, json::object(),
                 {{"followups", json::array({{{"id", 71},
                                              {"follow_up_date", "01-02-2026"},
                                              {"status", "Completed"},
                                              {"note", "Called"},
                                              {"next_follow_up_date", "05-02-2026"},
                                              {"completion_note", "Wants a quote"}},
                                             {{"id", 72},
                                              {"follow_up_date", "06-02-2026"},
                                              {"status", "Pending"},
                                              {"note", "Send quote"},
                                              {"completion_note", ""}},
                                             {{"id", 73}, {"follow_up_date", 20260207}, {"status", "completed"}}})},
                  {"site_visits", json::array({{{"id", 81},
                                                {"visit_date", "03-02-2026"},
                                                {"visit_time", "10:30"},
                                                {"status", "Completed"},
                                                {"site_address", "12 Gandhi Road"},
                                                {"requirement", "4 cameras"},
                                                {"visit_result", "Measured"}},
                                               {{"id", 82}, {"visit_date", "09-02-2026"}, {"status", "Scheduled"}}})},
                  {"status_history", json::array({{{"old_status", "New"},
                                                   {"new_status", "Contacted"},
                                                   {"changed_at", "2026-02-01 10:00"},
                                                   {"changed_by", "ravi"},
                                                   {"notes", "first call"}}})},
                  {"conversion_history", json::array({{{"conversion_type", "Sales Bill"},
                                                       {"reference_number", "GST-00012"},
                                                       {"converted_at", "2026-02-10"},
                                                       {"conversion_status", "CANCELLED"},
                                                       {"notes", ""}}})}}));
    ServerCrmLeadDetailPage *page = openDetail(5);
    // The number 20260207 is printed as it stands, not read as a date. "Next: " stays even without
    // a next date, while the "Completed: " line is left out when the completion note is empty or
    // absent.
    EXPECT_EQ(
        titles(rows(page, "crm-section-followups")),
        QStringList({QStringLiteral("01-02-2026 • Completed | Called\nNext: 05-02-2026\nCompleted: Wants a quote"),
                     QStringLiteral("06-02-2026 • Pending | Send quote\nNext: "),
                     QStringLiteral("20260207 • completed | \nNext: ")}));
    // The status is compared exactly. "Completed" gets the check mark and loses its Complete
    // button, whereas "completed" is treated like a pending entry and keeps both the clock icon
    // and the button.
    const QString icons[] = {QStringLiteral("check_circle"), QStringLiteral("schedule"), QStringLiteral("schedule")};
    const bool completes[] = {false, true, true};
    const QList<CrmActivityRow *> followups = rows(page, "crm-section-followups");
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(followups.at(i)->iconName(), icons[i]);
        EXPECT_EQ(followups.at(i)->findChild<QPushButton *>(QStringLiteral("crm-followup-complete")) != nullptr,
                  completes[i]);
    }
    // The blank between date and time is there even without a time, hence the two spaces before
    // the bullet for visit 82. Address and requirement keep their line break when both are empty,
    // but the "Result: " line is dropped.
    EXPECT_EQ(titles(rows(page, "crm-section-site-visits")),
              QStringList({QStringLiteral("03-02-2026 10:30 • Completed | 12 Gandhi Road\n4 cameras\nResult: Measured"),
                           QStringLiteral("09-02-2026  • Scheduled | \n")}));
    EXPECT_EQ(titles(rows(page, "crm-section-status-history")),
              QStringList({QStringLiteral("New → Contacted | 2026-02-01 10:00 • ravi\nfirst call")}));
    // Empty notes still leave the line break behind the status, so the text ends in a newline.
    EXPECT_EQ(titles(rows(page, "crm-section-conversion-history")),
              QStringList({QStringLiteral("Sales Bill • GST-00012 | 2026-02-10 • CANCELLED\n")}));
    for (const char *name : {"crm-section-followups", "crm-section-site-visits", "crm-section-status-history",
                             "crm-section-conversion-history"})
        EXPECT_TRUE(section(page, name)->isExpanded()) << name;
}

// Follows the card from the lead to the quotation page and compares the lines shown there. Items
// that are an empty list or not a list at all lead to the same "No quotation items." text.
TEST_F(ServerCrmLeadDetailPageTest, TheQuotationCardOpensTheQuotationWithItsLinesOrNoneAtAll)
{
    // Line values may be numbers or text. The rate "5300.5" given as text is shown as 5300.50,
    // just as the number 1800 is shown as 1800.00, while the quantity gets no decimals.
    const struct {
        const char *name;
        json items;
        QStringList lines;
    } cases[] = {
        {"no lines", json::array(), {}},
        {"lines not a list", "x", {}},
        {"two lines",
         json::array({{{"product_name", "Dome camera"}, {"quantity", 4}, {"rate", 1800}, {"total", 7200}},
                      {{"product_name", "DVR 8ch"}, {"quantity", "1"}, {"rate", "5300.5"}, {"total", "5300.5"}}}),
         {QStringLiteral("Dome camera | Qty 4 × 1800.00 | Rs. 7200.00"),
          QStringLiteral("DVR 8ch | Qty 1 × 5300.50 | Rs. 5300.50")}},
    };
    qint64 quotationId = 40;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The same object is used twice: stored as a quotation for the quotation page to load, and
        // embedded in the lead's detail for the card to show. Lead and quotation also share one
        // id, which is only a convenience of this loop.
        const json quotation = {{"id", quotationId},
                                {"quotation_number", QStringLiteral("QUO-%1").arg(quotationId).toStdString()},
                                {"customer_name", "Ravi Kumar"},
                                {"grand_total", 12500.5}};
        details->addQuotation(quotation, c.items);
        details->setDetail(detailOf(quotationId, json::object(), {{"quotation", quotation}}));
        ServerCrmLeadDetailPage *page = openDetail(quotationId);
        auto *card = page->findChild<QuotationSummaryCard *>();
        ASSERT_TRUE(card);
        QTest::mouseClick(card, Qt::LeftButton);
        ASSERT_TRUE(erp::test::eventually([this] { return qobject_cast<ServerQuotationDetailPage *>(stack->top()); }));
        auto *detail = qobject_cast<ServerQuotationDetailPage *>(stack->top());
        // The page has just been found on the stack and its load is still running. Nothing that
        // runs the event loop may stand between finding it and creating this spy, or loadFinished
        // could be missed and the wait would fail.
        QSignalSpy loaded(detail, &ServerQuotationDetailPage::loadFinished);
        ASSERT_TRUE(loaded.wait(5000));
        EXPECT_EQ(child<QLabel>(detail, "page-title")->text(), QStringLiteral("QUO-%1").arg(quotationId));
        auto *shown = detail->findChild<QuotationSummaryCard *>();
        ASSERT_TRUE(shown);
        // The quotation page reuses the card as a plain header, so it must not offer to open the
        // quotation a second time.
        EXPECT_FALSE(shown->opens());
        // The quotation has no date and no status, which leaves only the bullet between them on
        // the first line.
        EXPECT_EQ(shown->text(), QStringLiteral(" • \nRs. 12500.50"));
        QStringList lines;
        for (const CrmActivityRow *row : detail->findChildren<CrmActivityRow *>(QStringLiteral("quotation-line")))
            lines << row->title() + QStringLiteral(" | ") + row->text() + QStringLiteral(" | ") +
                         test::child<QLabel>(row, "quotation-line-total")->text();
        EXPECT_EQ(lines, c.lines);
        // With lines present the label may be missing or merely hidden; both are accepted. Its
        // text is compared whenever it exists.
        QLabel *none = detail->findChild<QLabel *>(QStringLiteral("quotation-no-lines"));
        EXPECT_EQ(none != nullptr && none->isVisible(), c.lines.isEmpty());
        if (none) {
            EXPECT_EQ(none->text(), QStringLiteral("No quotation items."));
        }
        // Two pages were opened in this case: the first call closes the quotation, the second the
        // lead.
        stack->back();
        stack->back();
        ++quotationId;
    }
}

// Starts two loads of the same lead and lets the first one answer last. The page has to keep the
// newer data and drop the late answer without a trace.
TEST_F(ServerCrmLeadDetailPageTest, OfTwoOverlappingLoadsTheNewerShowsWhenTheOlderAnswersLast)
{
    details->setDetail(detailOf(6, {{"name", "First"}}));
    ServerCrmLeadDetailPage *page = openDetail(6);
    const QString path = FakeServerCrmDetail::leadPath(6);
    // Both one-time answers wait on the same path and are handed out in the order they were
    // queued. The first request therefore gets "Older" after 600 ms and the second gets "Newer" at
    // once; swapping these two statements would remove the overlap.
    server->answerOnce("GET", path, FakeAnswer::delayed(600, FakeAnswer::json(200, detailOf(6, {{"name", "Older"}}))));
    server->answerOnce("GET", path, FakeAnswer::json(200, detailOf(6, {{"name", "Newer"}}, {{"locked", true}})));
    QSignalSpy loaded(page, &ServerCrmLeadDetailPage::loadFinished);
    const int loads = loadsOf(6);
    page->reload();
    EXPECT_FALSE(child<QToolButton>(page, "crm-lead-refresh")->isEnabled()) << "Refresh waits while a load runs";
    // The first request is at the server before the second goes.
    ASSERT_TRUE(eventually([&] { return loadsOf(6) == loads + 1; }));
    // Called directly because the Refresh button is disabled while the first load runs, so a click
    // could not produce the overlap.
    page->reload();
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(child<QLabel>(page, "lead-summary-name")->text(), QStringLiteral("Newer"));
    ASSERT_TRUE(everyRequestEnded(*server)); // the older answer has arrived
    // Two loads were started but just one announces its end. The replaced load emits nothing, so
    // whoever waits for loadFinished is not woken by stale data.
    EXPECT_EQ(loaded.count(), 1);
    EXPECT_EQ(child<QLabel>(page, "lead-summary-name")->text(), QStringLiteral("Newer"));
    // The lock came only with the newer detail, so it shows that the late answer replaced neither
    // the name nor the rest of the state.
    EXPECT_TRUE(page->isLocked());
    EXPECT_FALSE(page->isLoading());
    EXPECT_TRUE(child<QToolButton>(page, "crm-lead-refresh")->isEnabled());
}

// A failure has two places to appear: in the middle of the page while no lead is shown, and on a
// line above the lead once there is one. A failed refresh keeps the old lead in view.
TEST_F(ServerCrmLeadDetailPageTest, AFailedLoadShowsItsTextWithoutALeadAndAboveALeadOnceShown)
{
    server->answerOnce("GET", FakeServerCrmDetail::leadPath(7), FakeAnswer::detail(404, "CRM lead not found"));
    ServerCrmLeadDetailPage *page = openDetail(7);
    // Both labels are fetched once and read after several reloads, so this test also relies on the
    // page keeping them and not building new ones for each load.
    auto *message = child<QLabel>(page, "load-state-error");
    auto *line = child<QLabel>(page, "crm-lead-error");
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("CRM lead not found"));
    EXPECT_FALSE(line->isVisible()) << "without a lead the page says it once";
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("Server CRM Lead"));
    EXPECT_FALSE(child<QToolButton>(page, "crm-lead-edit")->isEnabled());

    // The 404 was queued for one request only. From here on the fake server answers from this
    // stored detail, and the same Refresh button recovers the page.
    details->setDetail(detailOf(7));
    andReload(page, [&] { click(child<QToolButton>(page, "crm-lead-refresh")); });
    EXPECT_FALSE(message->isVisible());
    EXPECT_EQ(child<QLabel>(page, "page-title")->text(), QStringLiteral("LEAD-00007"));

    // The detail text of the 500 is not shown, only its status code, unlike the 404 text above. A
    // well-formed answer for lead 8 is turned down as invalid because lead 7 was asked for.
    const struct {
        const char *name;
        FakeAnswer answer;
        QString error;
    } cases[] = {
        {"server fault", FakeAnswer::detail(500, "boom"),
         QStringLiteral("Server CRM lead request failed with HTTP 500.")},
        {"another lead", FakeAnswer::json(200, detailOf(8)),
         QStringLiteral("The server returned an invalid CRM lead.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server->answerOnce("GET", FakeServerCrmDetail::leadPath(7), c.answer);
        andReload(page, [&] { click(child<QToolButton>(page, "crm-lead-refresh")); });
        EXPECT_EQ(page->errorText(), c.error);
        EXPECT_FALSE(message->isVisible()) << "the lead stays shown";
        EXPECT_EQ(child<QLabel>(page, "lead-summary-name")->text(), QStringLiteral("Ravi Kumar"));
        // The refresh did not happen, and the page says so above the lead.
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), c.error);
    }
    // No failure is queued now, so the stored lead comes back and the error line of the last case
    // has to go.
    andReload(page, [&] { click(child<QToolButton>(page, "crm-lead-refresh")); });
    EXPECT_FALSE(line->isVisible());
    EXPECT_TRUE(page->errorText().isEmpty());
}

// Opens the form twice: first to leave it unsaved, which must not cost a load, then to save, which
// must cause exactly one.
TEST_F(ServerCrmLeadDetailPageTest, EditingTheLeadOpensTheFormWithItAndAConfirmedSaveReloads)
{
    const json detail = detailOf(9, {{"department", "CCTV"}});
    // The form saves to the leads path and the page loads from the detail path, and each has its
    // own fake, so the lead has to be known to both.
    leads->add(detail["lead"]);
    details->setDetail(detail);
    ServerCrmLeadDetailPage *page = openDetail(9);
    const int before = loadsOf(9);
    click(child<QToolButton>(page, "crm-lead-edit"));
    auto *form = qobject_cast<CrmLeadFormPage *>(stack->top());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isEditing());
    EXPECT_EQ(child<QLineEdit>(form, "lead-name")->text(), QStringLiteral("Ravi Kumar"));
    // Leaving the form without saving reloads nothing.
    EXPECT_TRUE(stack->back());
    // Without letting pending events finish, a reload started by the return could begin only after
    // the checks and go unnoticed.
    ASSERT_TRUE(drainEvents());
    EXPECT_FALSE(page->isLoading());
    EXPECT_EQ(loadsOf(9), before);

    click(child<QToolButton>(page, "crm-lead-edit"));
    // The first form has left the stack, so the pointer has to be taken again; the old one must
    // not be used.
    form = qobject_cast<CrmLeadFormPage *>(stack->top());
    ASSERT_TRUE(form);
    child<QLineEdit>(form, "lead-name")->setText(QStringLiteral("Ravi K"));
    andReload(page, [&] { click(child<QPushButton>(form, "lead-save")); });
    EXPECT_EQ(stack->top(), page);
    // Since `before` was taken ahead of the first form, the single extra load also confirms that
    // the unsaved visit added none.
    EXPECT_EQ(loadsOf(9), before + 1);
    ASSERT_EQ(requests("PATCH", FakeServerCrmLeads::path(9)).size(), 1);
    EXPECT_EQ(requests("PATCH", FakeServerCrmLeads::path(9)).last().json()["name"], "Ravi K");
}

// Closes the page while its answer is still on the way. Beyond the final counts, the test passes
// by the late answer reaching no deleted page.
TEST_F(ServerCrmLeadDetailPageTest, AnAnswerAfterThePageClosedChangesNothing)
{
    details->setDetail(detailOf(3));
    // The delay of 300 ms leaves time to see the page loading and to close it before the answer
    // arrives.
    server->answerOnce("GET", FakeServerCrmDetail::leadPath(3),
                       FakeAnswer::delayed(300, FakeAnswer::json(200, detailOf(3))));
    // Built through the factory instead of openDetail(), because this test needs the page while
    // its first load is still running.
    QWidget *page = ServerPageFactory::crmLeadDetail(*config, session, 3, OstrelApiClient());
    stack->push(page);
    QCoreApplication::processEvents();
    ASSERT_TRUE(static_cast<ServerCrmLeadDetailPage *>(page)->isLoading());
    // The request has to reach the server before the page closes; otherwise no answer would be
    // under way and the test would show nothing.
    ASSERT_TRUE(eventually([this] { return loadsOf(3) == 1; }));
    stack->back();
    ASSERT_TRUE(everyRequestEnded(*server)); // the delayed answer has come
    // Only the bottom page is left. `page` is not used after back(), since the stack has let go of
    // it.
    EXPECT_EQ(stack->depth(), 1);
    EXPECT_EQ(loadsOf(3), 1);
}

// Runs several searches in one picker. Later cases rely on the rows left by earlier ones, so the
// order of the table matters.
TEST_F(ServerCrmLeadDetailPageTest, ThePickerSearchesByEnterOrArrowShowsFailuresAndPreviewsARow)
{
    details->setDetail(detailOf(2));
    details->addQuotation({{"id", 31}, {"quotation_number", "QUO-00031"}, {"customer_name", "Ravi Kumar"}});
    details->addQuotation({{"id", 32}, {"quotation_number", "QUO-00032"}, {"customer_name", "Asha Traders"}});
    // An id of 0 is not accepted, and a single such row makes the page refuse the complete list,
    // including the two good quotations.
    details->addQuotation({{"id", 0}, {"quotation_number", "QUO-BAD"}, {"customer_name", "Asha"}});
    ServerCrmLeadDetailPage *page = openDetail(2);
    click(button(page, "crm-link-quotation"));
    auto *picker = qobject_cast<CrmQuotationPickerPage *>(stack->top());
    ASSERT_TRUE(picker);
    auto *field = child<QLineEdit>(picker, "quotation-search");
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Search quotation / customer / mobile"));
    // Runs one search and waits for its end. The spy is created before the action because a search
    // refused locally can finish within the call; checking count() first keeps that case from
    // waiting for a signal that has already gone.
    const auto search = [&](const std::function<void()> &how) {
        QSignalSpy searched(picker, &CrmQuotationPickerPage::searchFinished);
        how();
        EXPECT_TRUE(searched.count() > 0 || searched.wait(5000));
    };
    search([] {}); // the first search runs on opening
    EXPECT_EQ(picker->errorText(), QStringLiteral("The server returned an invalid quotation list."))
        << "a row without an id above 0 spoils the answer";

    const auto quotations = FakeServerCrmDetail::quotationsPath();
    // The first case trims its text and leaves one row. The next two fail in different ways, one
    // at the server and one on a text of 251 characters that is not sent at all, and both keep
    // that row.
    const struct {
        const char *name;
        QString text;
        bool byEnter;
        std::optional<FakeAnswer> answer;
        int sent, rows;
        QString sentSearch, error;
    } cases[] = {
        {"asha by Enter", QStringLiteral("  asha traders "), true,
         FakeAnswer::json(200, json{{"items", json::array({{{"id", 32}, {"quotation_number", "QUO-00032"}}})}}), 1, 1,
         QStringLiteral("asha traders"), QString()},
        {"refused by the server", QStringLiteral("x"), false, FakeAnswer::detail(403, "no"), 1, 1, QStringLiteral("x"),
         QStringLiteral("This ERP user is not allowed to view server quotations.")},
        {"too long", QString(251, QLatin1Char('q')), true, std::nullopt, 0, 1, QString(),
         QStringLiteral("Invalid server quotation page request.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The case that sends nothing has no queued answer. One left unused would be handed to a
        // later request for the quotation list.
        if (c.answer)
            server->answerOnce("GET", quotations, *c.answer);
        const qsizetype before = requests("GET", quotations).size();
        field->setText(c.text);
        search([&] {
            if (c.byEnter)
                QTest::keyClick(field, Qt::Key_Return);
            else
                click(child<QToolButton>(picker, "quotation-search-button"));
        });
        EXPECT_EQ(requests("GET", quotations).size() - before, c.sent);
        if (c.sent) {
            // The value is compared fully decoded, so the blank inside "asha traders" matches
            // however it was encoded in the address.
            EXPECT_EQ(requests("GET", quotations)
                          .last()
                          .queryItems()
                          .queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded),
                      c.sentSearch);
        }
        EXPECT_EQ(picker->errorText(), c.error);
        EXPECT_EQ(child<QLabel>(picker, "quotation-error")->isVisible(), !c.error.isEmpty());
        EXPECT_EQ(picker->rowCount(), c.rows) << "a failed search keeps the rows";
    }

    QCoreApplication::processEvents();
    // The list still holds the single row of the first case, id 32, so its preview button is the
    // only one to find. The quotation page then loads QUO-00032 from the stored quotations.
    click(test::child<QToolButton>(picker, "quotation-preview"));
    auto *preview = qobject_cast<ServerQuotationDetailPage *>(stack->top());
    ASSERT_TRUE(preview);
    QSignalSpy loaded(preview, &ServerQuotationDetailPage::loadFinished);
    ASSERT_TRUE(loaded.wait(5000));
    EXPECT_EQ(child<QLabel>(preview, "page-title")->text(), QStringLiteral("QUO-00032"));
    EXPECT_TRUE(stack->back());
    EXPECT_EQ(stack->top(), picker) << "the preview returns to the picker";
    // Looking at a quotation is not choosing it: after the preview the lead has still sent no link
    // request.
    EXPECT_TRUE(requests("POST", FakeServerCrmDetail::leadPath(2, QStringLiteral("quotation-link"))).isEmpty());
}

} // namespace
} // namespace erp::test
