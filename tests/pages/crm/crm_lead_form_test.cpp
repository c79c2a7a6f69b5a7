/*
 * Checks the lead form from opening to saving: numbering, required fields, defaults for unknown
 * stored values, customer suggestions and refused saves. Forms are opened from the list page by
 * the New button or for a listed lead, filled by simulated typing and saved with the form's own
 * button. A successful save reports on the page, while a refused one reports on the form, which
 * stays open. Afterwards the tests read crm_leads and crm_lead_status_history to see what was
 * really written.
 */
#include "crm_page_fixture.h"

#include "support/find_child.h"
#include "widgets/entry/suggestion_popup.h"

#include <QAbstractItemView>

namespace erp::test {
namespace {

class CrmLeadFormTest : public CrmPageFixture {
protected:
    // Opens the form as a user would and looks it up below the main window. It may return null, so
    // callers assert on the pointer before using it.
    CrmLeadFormDialog *newForm()
    {
        QTest::mouseClick(child<QPushButton>(page, "new-lead-button"), Qt::LeftButton);
        auto *form = window->findChild<CrmLeadFormDialog *>();
        EXPECT_NE(form, nullptr);
        return form;
    }
    // The lead has to be in the list already, since the form opens from its listed row. A null
    // form counts as a failure here, so this helper does not suit leads that are expected to be
    // refused.
    CrmLeadFormDialog *editForm(const QString &number)
    {
        CrmLeadFormDialog *form = page->openLeadForm(listedRow(number));
        EXPECT_NE(form, nullptr);
        return form;
    }
    // Replaces the text key by key instead of setting it, so the field's input rules and typing
    // signals apply as they do for a user.
    static void type(QWidget *form, const char *name, const QString &text)
    {
        auto *edit = child<QLineEdit>(form, name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    // Clicks save and lets the posted events run, so that the outcome is on screen when the caller
    // looks at it.
    static void save(CrmLeadFormDialog *form)
    {
        QTest::mouseClick(child<QPushButton>(form, "save-lead-button"), Qt::LeftButton);
        QApplication::processEvents();
    }
    Rows history(qint64 leadId)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM crm_lead_status_history WHERE lead_id = ? ORDER BY id"),
                            {leadId});
    }
    // Reads the message shown on the form itself, where refusals appear. Gives an empty string
    // when there is none, so a comparison fails without a null access.
    QString formSnack(QWidget *form)
    {
        SnackBar *bar = SnackBar::current(form);
        return bar ? bar->text() : QString();
    }
};

// Follows one form through a refused and an accepted save, then makes a second lead to see the
// number move on.
TEST_F(CrmLeadFormTest, NewLeadsTakeTheNextNumbersWithACreatedHistoryRow)
{
    openPage();
    CrmLeadFormDialog *form = newForm();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("New CRM Lead"));
    save(form);
    EXPECT_EQ(formSnack(form), QStringLiteral("Lead name is required."));
    // The refused save must leave no row behind. The first lead still becoming LEAD-00001 below
    // shows that no number was used up either.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_leads")), 0);

    // The outer spaces are there to be trimmed on save.
    type(form, "lead-name", QStringLiteral("  Priya Traders "));
    type(form, "lead-assigned-to", QStringLiteral("Ravi"));
    // Grouping commas never reach the money field: "1,50,000" is typed as 150000.
    type(form, "lead-expected-value", QStringLiteral("1,50,000"));
    EXPECT_EQ(test::child<QLineEdit>(form, "lead-expected-value")->text(), QStringLiteral("150000"));
    save(form);
    EXPECT_EQ(snack(), QStringLiteral("Lead created."));
    const Row first = leadByNumber(QStringLiteral("LEAD-00001"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(first.value(QStringLiteral("name")).toString(), QStringLiteral("Priya Traders"));
    EXPECT_DOUBLE_EQ(first.value(QStringLiteral("expected_value")).toDouble(), 150000.0);
    const Rows made = history(first.value(QStringLiteral("id")).toLongLong());
    ASSERT_EQ(made.size(), 1);
    // An empty old status marks the history row as the creation of the lead and not as a move.
    EXPECT_EQ(made.first().value(QStringLiteral("old_status")).toString(), QStringLiteral(""));
    EXPECT_EQ(made.first().value(QStringLiteral("new_status")).toString(), QStringLiteral("New"));
    EXPECT_EQ(made.first().value(QStringLiteral("notes")).toString(), QStringLiteral("Lead created"));
    EXPECT_EQ(made.first().value(QStringLiteral("changed_by")).toString(), QStringLiteral("Ravi"));

    CrmLeadFormDialog *second = newForm();
    ASSERT_TRUE(second);
    type(second, "lead-name", QStringLiteral("Second"));
    save(second);
    EXPECT_FALSE(leadByNumber(QStringLiteral("LEAD-00002")).isEmpty());
    // The list refreshes after a save and puts the newest lead first.
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("LEAD-00002"), QStringLiteral("LEAD-00001")}));
}

// Opens a lead whose stored status, source and lost reason are not among the form's choices. Each
// falls back to a default, and saving writes those defaults even though the user picked nothing
// else.
TEST_F(CrmLeadFormTest, StoredValuesOutsideTheListsOpenAsDefaultsAndSaveFromThere)
{
    loosenCrmLeadsTable(*db);
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00005"),
                                 {{QStringLiteral("status"), QStringLiteral("Negotiation")},
                                  {QStringLiteral("lead_source"), QStringLiteral("After Service Call")},
                                  {QStringLiteral("lost_reason"), QStringLiteral("Went elsewhere")},
                                  {QStringLiteral("expected_value"), 15000.0}});
    openPage(QStringLiteral("LEAD-00005"));
    CrmLeadFormDialog *form = editForm(QStringLiteral("LEAD-00005"));
    ASSERT_TRUE(form);
    EXPECT_EQ(child<QComboBox>(form, "lead-status")->currentText(), QStringLiteral("New"));
    EXPECT_EQ(child<QComboBox>(form, "lead-source")->currentText(), QStringLiteral("Walk-in"));
    EXPECT_EQ(child<QComboBox>(form, "lead-lost-reason")->currentText(), QStringLiteral("Other"));
    // An unknown lost reason is not dropped: the list shows Other and the stored text moves to the
    // free text field.
    EXPECT_EQ(child<QPlainTextEdit>(form, "lead-other-lost-reason")->toPlainText(), QStringLiteral("Went elsewhere"));
    EXPECT_EQ(child<QLineEdit>(form, "lead-expected-value")->text(), QStringLiteral("15000.0"));
    // The status fell back to New, so the reason stays hidden although it is filled in.
    // isVisibleTo asks about the field relative to the form.
    EXPECT_FALSE(child<QComboBox>(form, "lead-lost-reason")->isVisibleTo(form));
    child<QComboBox>(form, "lead-status")->setCurrentText(QStringLiteral("Lost"));
    EXPECT_TRUE(child<QPlainTextEdit>(form, "lead-other-lost-reason")->isVisibleTo(form));
    // Back to New before saving, so the reason is hidden again and is stored as empty below.
    child<QComboBox>(form, "lead-status")->setCurrentText(QStringLiteral("New"));
    save(form);
    EXPECT_EQ(snack(), QStringLiteral("Lead updated."));
    const Row saved = leadByNumber(QStringLiteral("LEAD-00005"));
    EXPECT_EQ(saved.value(QStringLiteral("status")).toString(), QStringLiteral("New"));
    EXPECT_EQ(saved.value(QStringLiteral("lead_source")).toString(), QStringLiteral("Walk-in"));
    EXPECT_EQ(saved.value(QStringLiteral("lost_reason")).toString(), QStringLiteral(""));
    const Rows moved = history(id);
    ASSERT_EQ(moved.size(), 1);
    // The history compares with the stored status, not with the New that the form showed on
    // opening, so the fallback itself is recorded as a move from Negotiation to New.
    EXPECT_EQ(moved.first().value(QStringLiteral("old_status")).toString(), QStringLiteral("Negotiation"));
    EXPECT_EQ(moved.first().value(QStringLiteral("new_status")).toString(), QStringLiteral("New"));
}

TEST_F(CrmLeadFormTest, SuggestionsLinkACustomerAndUnlinkSavesNoLink)
{
    for (int i = 1; i <= 24; ++i)
        addCustomer(QStringLiteral("Customer %1").arg(i), QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0')));
    const qint64 anand = insert(*db, QStringLiteral("customers"),
                                map({{"name", QStringLiteral("Anand Electricals")},
                                     {"mobile", QStringLiteral("7012345678")},
                                     {"whatsapp", QStringLiteral("7012345679")},
                                     {"address", QStringLiteral("12 Market Road")}}));
    openPage();
    CrmLeadFormDialog *form = newForm();
    ASSERT_TRUE(form);
    auto *name = child<QLineEdit>(form, "lead-name");
    QTest::keyClicks(name, QStringLiteral("9"));
    // One character is too little to search for; suggestions start with the second.
    EXPECT_TRUE(form->suggestions().isEmpty());
    QTest::keyClicks(name, QStringLiteral("8"));
    // All 24 customers match, but the list stops at 20.
    EXPECT_EQ(form->suggestions().size(), 20);
    name->clear();
    QTest::keyClicks(name, QStringLiteral("23"));
    // Customer 23's mobile and name, and Anand's mobile 7012345678.
    ASSERT_EQ(form->suggestions().size(), 2);
    name->clear();
    QTest::keyClicks(name, QStringLiteral("an"));
    // The letters are typed in lower case and still find the capitalised name, so case does not
    // matter.
    ASSERT_EQ(form->suggestions().size(), 1);
    // The suggestion list opens inside the form's window, under the name.
    auto *popup = child<SuggestionPopup>(form, "customer-suggestions");
    ASSERT_TRUE(popup->isVisible());
    // Enter picks the highlighted customer rather than saving the form.
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(name->text(), QStringLiteral("Anand Electricals"));
    // The Enter key must have been used up by the suggestion list; no lead was saved by it.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT COUNT(*) FROM crm_leads")).toLongLong(), 0);
    name->clear();
    // A different mobile is typed first, so the check below shows that picking a customer
    // overwrites it.
    type(form, "lead-mobile", QStringLiteral("9000000000"));
    QTest::keyClicks(name, QStringLiteral("an"));
    ASSERT_TRUE(popup->isVisible());
    QListView *list = popup->list();
    const QModelIndex first = list->model()->index(0, 0);
    // An item view takes its mouse events on the viewport, so the click goes there, at the middle
    // of the first entry.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    QApplication::processEvents();
    EXPECT_EQ(name->text(), QStringLiteral("Anand Electricals"));
    EXPECT_EQ(child<QLineEdit>(form, "lead-mobile")->text(), QStringLiteral("7012345678"));
    EXPECT_EQ(child<QLineEdit>(form, "lead-whatsapp")->text(), QStringLiteral("7012345679"));
    EXPECT_EQ(child<QLineEdit>(form, "lead-address")->text(), QStringLiteral("12 Market Road"));
    EXPECT_EQ(form->linkedCustomerId(), anand);
    EXPECT_TRUE(child<QWidget>(form, "link-line")->isVisible());
    EXPECT_EQ(child<QLabel>(form, "link-title")->text(),
              QStringLiteral("Customer Master: Anand Electricals - 7012345678"));
    save(form);
    const Row linked = leadByNumber(QStringLiteral("LEAD-00001"));
    EXPECT_EQ(linked.value(QStringLiteral("customer_id")).toLongLong(), anand);

    CrmLeadFormDialog *edit = editForm(QStringLiteral("LEAD-00001"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(child<QLabel>(edit, "link-title")->text(),
              QStringLiteral("Customer Master: Anand Electricals - 7012345678"));
    QTest::mouseClick(child<QPushButton>(edit, "unlink-button"), Qt::LeftButton);
    EXPECT_TRUE(child<QLabel>(edit, "link-note")->isVisible());
    // Unlinking removes the link but keeps the contact details that were copied from the customer.
    EXPECT_EQ(child<QLineEdit>(edit, "lead-mobile")->text(), QStringLiteral("7012345678"));
    save(edit);
    // The link is stored as null and not as 0, so the lead counts as having no customer.
    EXPECT_TRUE(leadByNumber(QStringLiteral("LEAD-00001")).value(QStringLiteral("customer_id")).isNull());
}

// Makes the second write of a save fail to show that the lead and its history row are kept or
// dropped together.
TEST_F(CrmLeadFormTest, AFailedSaveWritesNothing)
{
    openPage();
    // The history insert fails: neither the lead nor a number is kept.
    execute(*db, QStringLiteral("CREATE TRIGGER refuse_history BEFORE INSERT ON crm_lead_status_history "
                                "BEGIN SELECT RAISE(ABORT, 'history refused'); END"));
    // ABORT undoes only the failing insert and leaves the transaction open. The lead row written
    // before it disappears only if the save rolls back as a whole.
    CrmLeadFormDialog *form = newForm();
    ASSERT_TRUE(form);
    type(form, "lead-name", QStringLiteral("Kumar"));
    save(form);
    EXPECT_TRUE(formSnack(form).startsWith(QStringLiteral("Could not save lead: ")));
    EXPECT_TRUE(formSnack(form).contains(QStringLiteral("history refused")));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_leads")), 0);
    // The retry after the cause is gone makes one lead.
    execute(*db, QStringLiteral("DROP TRIGGER refuse_history"));
    // The same form is saved again without retyping, so the failed attempt must have left both its
    // fields and its save button usable. The lead gets LEAD-00001.
    save(form);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM crm_leads")), 1);
    EXPECT_FALSE(leadByNumber(QStringLiteral("LEAD-00001")).isEmpty());
}

// Changes two leads behind an open form, one by locking it and one by editing it. Checks made on
// opening have already passed by then, so the save has to look at the stored lead again.
TEST_F(CrmLeadFormTest, AnEditIsRefusedWhenTheLeadWasLockedOrChangedSinceOpening)
{
    const qint64 locked = addCrmLead(*db, QStringLiteral("LEAD-00001"));
    const qint64 moved = addCrmLead(*db, QStringLiteral("LEAD-00002"),
                                    {{QStringLiteral("next_follow_up"), QStringLiteral("07-05-2026")}});
    openPage(QStringLiteral("LEAD"));

    CrmLeadFormDialog *first = editForm(QStringLiteral("LEAD-00001"));
    ASSERT_TRUE(first);
    // Gives the lead an active sales bill while its form is open, which locks it.
    addCrmConversion(*db, locked, QStringLiteral("Sales Bill"), QStringLiteral("INV-7"));
    type(first, "lead-name", QStringLiteral("Renamed"));
    save(first);
    EXPECT_EQ(formSnack(first),
              QStringLiteral("Could not save lead: Bad state: This lead is locked because it has an active "
                             "converted document."));
    EXPECT_NE(leadByNumber(QStringLiteral("LEAD-00001")).value(QStringLiteral("name")).toString(),
              QStringLiteral("Renamed"));
    // The refused form stays open, so it is closed by hand before the next one is opened.
    first->reject();
    // Now locked, the form does not open at all.
    page->loadLeads();
    // The list was reloaded so that its row knows about the lock. The page is called directly
    // because editForm would count the null form as a failure.
    EXPECT_EQ(page->openLeadForm(listedRow(QStringLiteral("LEAD-00001"))), nullptr);
    EXPECT_EQ(snack(), QStringLiteral("This Won lead is linked to an active document. Cancel the document before "
                                      "editing the lead."));

    CrmLeadFormDialog *second = editForm(QStringLiteral("LEAD-00002"));
    ASSERT_TRUE(second);
    // A follow-up moves the reminder meanwhile.
    update(*db, QStringLiteral("crm_leads"),
           {{QStringLiteral("next_follow_up"), QStringLiteral("12-05-2026")},
            {QStringLiteral("updated_at"), QStringLiteral("2026-05-06T10:59:00.000")}},
           QStringLiteral("id = ?"), {moved});
    // Edits a different field from the one changed meanwhile. The save is still refused as a
    // whole, because the form holds the old follow-up date and would write it back over
    // 12-05-2026.
    type(second, "lead-assigned-to", QStringLiteral("Ravi"));
    save(second);
    EXPECT_EQ(formSnack(second),
              QStringLiteral("Could not save lead: Bad state: This lead was changed after it was opened. Close this "
                             "window, refresh CRM and try again."));
    const Row kept = leadByNumber(QStringLiteral("LEAD-00002"));
    EXPECT_EQ(kept.value(QStringLiteral("next_follow_up")).toString(), QStringLiteral("12-05-2026"));
    // The assigned name typed in the form was not written either, so no part of the refused edit
    // got through.
    EXPECT_EQ(kept.value(QStringLiteral("assigned_to")).toString(), QStringLiteral(""));
}

} // namespace
} // namespace erp::test
