/*
 * Drives a lead's detail sheet, its status dialog and its lost-reason dialog by clicking their
 * buttons, then checks the stored rows and the snack text. A test seeds the database, opens the
 * page, queues a handler with onDialog, and then makes the call that opens the dialog. The handler
 * has to be queued first, because it does the clicking while that call is still running.
 * Afterwards the lead and its status history are read from the database again, so the checks don't
 * rest on what the page shows.
 */
#include "crm_page_fixture.h"

#include "pages/crm/crm_lead_actions.h"
#include "pages/crm/crm_lead_details_sheet.h"
#include "pages/crm/crm_lead_status_dialog.h"
#include "pages/crm/crm_lost_reason_dialog.h"

namespace erp::test {
namespace {

class CrmLeadActionsTest : public CrmPageFixture {
protected:
    // The sheet's buttons by object name, read while it is open, then closed.
    QStringList sheetButtons(const QString &number, QStringList *followupTitles = nullptr, bool *lockShown = nullptr)
    {
        QStringList names;
        // The lambda may capture the locals by reference because showLeadDetails runs it before
        // returning; names is already filled on the return line below.
        onDialog<CrmLeadDetailsSheet>([&](CrmLeadDetailsSheet *sheet) {
            // The search is limited to the button container, so buttons elsewhere in the sheet
            // don't get into the list. Callers compare the whole list, so its order matters as
            // well as its content.
            for (QPushButton *button : child<QWidget>(sheet, "sheet-buttons")->findChildren<QPushButton *>())
                names << button->objectName();
            if (followupTitles) {
                for (QWidget *row : sheet->findChildren<QWidget *>(QStringLiteral("followup-row")))
                    followupTitles->append(child<QLabel>(row, "title")->text());
            }
            if (lockShown)
                *lockShown = sheet->findChild<QFrame *>(QStringLiteral("lock-notice")) != nullptr;
            QTest::mouseClick(child<QPushButton>(sheet, "close-sheet"), Qt::LeftButton);
        });
        page->showLeadDetails(listedRow(number));
        return names;
    }

    Row lead(qint64 id) { return db->rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE id = ?"), {id}).value(0); }
    Rows historyOf(qint64 id)
    {
        // Ordering by id keeps the rows in the order they were written, so index 1 is the second
        // status change.
        return db->rawQuery(QStringLiteral("SELECT * FROM crm_lead_status_history WHERE lead_id = ? ORDER BY id"),
                            {id});
    }

    // Picks the status in the status dialog and saves it.
    void chooseStatus(const QString &status, QString *startedOn = nullptr)
    {
        // Captures by value because the handler runs after chooseStatus has returned, when a
        // reference to status could dangle. startedOn is copied as a pointer, so the caller's
        // string must still exist when the dialog opens.
        onDialog<CrmLeadStatusDialog>([=](CrmLeadStatusDialog *dialog) {
            auto *box = child<QComboBox>(dialog, "lead-status");
            if (startedOn)
                *startedOn = box->currentText();
            // The starting text is read above, before this line replaces it.
            box->setCurrentText(status);
            QTest::mouseClick(child<QPushButton>(dialog, "save-status"), Qt::LeftButton);
        });
    }
};

TEST_F(CrmLeadActionsTest, TheSheetOffersWhatFitsTheLead)
{
    // This lead is both Won and converted, which is what locks it. LEAD-00003 below is Won too but
    // has just a cancelled bill, so the two together show that the status alone doesn't lock a
    // lead.
    const qint64 locked =
        addCrmLead(*db, QStringLiteral("LEAD-00001"), {{QStringLiteral("status"), QStringLiteral("Won")}});
    insert(*db, QStringLiteral("quotations"),
           map({{"quotation_number", QStringLiteral("QUO-00001")},
                {"quotation_date", QStringLiteral("01-03-2025")},
                {"status", QStringLiteral("Sales")}}));
    addCrmConversion(*db, locked, QStringLiteral("Quotation"), QStringLiteral("QUO-00001"));
    addCrmConversion(*db, locked, QStringLiteral("Sales Bill"), QStringLiteral("GST-00001"));
    // Inserted out of order on purpose. The sheet is expected to show 01-03-2025, then 15-03-2025,
    // then "-" for the undated one, which neither insertion order nor a plain text sort (empty
    // first) would give.
    for (const auto &[date, note] : {std::pair{"15-03-2025", "second"}, {"", "undated"}, {"01-03-2025", "first"}})
        insert(*db, QStringLiteral("crm_lead_followups"),
               map({{"lead_id", locked},
                    {"follow_up_date", QString::fromUtf8(date)},
                    {"note", QString::fromUtf8(note)},
                    {"status", QStringLiteral("Pending")}}));
    addCrmLead(*db, QStringLiteral("LEAD-00002"), {{QStringLiteral("status"), QStringLiteral("Lost")}});
    const qint64 won =
        addCrmLead(*db, QStringLiteral("LEAD-00003"), {{QStringLiteral("status"), QStringLiteral("Won")}});
    // A cancelled conversion must not lock the lead, so its sheet still offers change-status and
    // create-quotation.
    addCrmConversion(*db, won, QStringLiteral("Sales Bill"), QStringLiteral("GST-00009"), QStringLiteral("CANCELLED"));
    // Only the exact "Completed" closes a follow-up; this one still waits.
    insert(*db, QStringLiteral("crm_lead_followups"),
           map({{"lead_id", won},
                {"follow_up_date", QStringLiteral("01-03-2025")},
                {"status", QStringLiteral("completed")}}));
    openPage(QStringLiteral("LEAD"));

    QStringList titles;
    bool lockShown = false;
    const QStringList lockedButtons = sheetButtons(QStringLiteral("LEAD-00001"), &titles, &lockShown);
    EXPECT_TRUE(lockShown);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("01-03-2025"), QStringLiteral("15-03-2025"), QStringLiteral("-")}));
    // The three pending follow-ups don't bring up complete-followup here, because the lock takes
    // precedence over them.
    EXPECT_EQ(lockedButtons, (QStringList{QStringLiteral("quotation-preview"), QStringLiteral("invoice-preview"),
                                          QStringLiteral("cancel-sale"), QStringLiteral("conversion-history"),
                                          QStringLiteral("close-sheet")}));

    // Set to true first so that the EXPECT_FALSE below passes only if the sheet was really opened
    // and examined.
    lockShown = true;
    EXPECT_EQ(sheetButtons(QStringLiteral("LEAD-00002"), nullptr, &lockShown),
              (QStringList{QStringLiteral("add-followup"), QStringLiteral("conversion-history"),
                           QStringLiteral("change-status"), QStringLiteral("close-sheet")}));
    EXPECT_FALSE(lockShown);
    // Compared with the Lost lead, this one also gets create-quotation, and complete-followup
    // because its follow-up still counts as pending.
    EXPECT_EQ(sheetButtons(QStringLiteral("LEAD-00003")),
              (QStringList{QStringLiteral("create-quotation"), QStringLiteral("add-followup"),
                           QStringLiteral("complete-followup"), QStringLiteral("conversion-history"),
                           QStringLiteral("change-status"), QStringLiteral("close-sheet")}));
}

TEST_F(CrmLeadActionsTest, ChangeStatusFromTheSheetWritesTheLeadAndOneHistoryRow)
{
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00001"),
                                 {{QStringLiteral("status"), QStringLiteral("Negotiation")},
                                  {QStringLiteral("assigned_to"), QStringLiteral("Meena")}});
    openPage(QStringLiteral("LEAD"));
    onDialog<CrmLeadDetailsSheet>([](CrmLeadDetailsSheet *sheet) {
        QTest::mouseClick(child<QPushButton>(sheet, "change-status"), Qt::LeftButton);
    });
    // Both handlers are in place before showLeadDetails runs, since the click on change-status
    // leads straight on to the status dialog.
    QString startedOn;
    chooseStatus(QStringLiteral("Follow-up"), &startedOn);
    page->showLeadDetails(listedRow(QStringLiteral("LEAD-00001")));

    // The box starts on Follow-up although the lead is stored as Negotiation. The history row must
    // still record Negotiation, so old_status has to come from the lead and not from the box.
    EXPECT_EQ(startedOn, QStringLiteral("Follow-up"));
    EXPECT_EQ(lead(id).value(QStringLiteral("status")).toString(), QStringLiteral("Follow-up"));
    const Rows history = historyOf(id);
    ASSERT_EQ(history.size(), 1);
    EXPECT_EQ(history[0].value(QStringLiteral("old_status")).toString(), QStringLiteral("Negotiation"));
    // No user is passed in; the name comes from the lead's assigned_to.
    EXPECT_EQ(history[0].value(QStringLiteral("changed_by")).toString(), QStringLiteral("Meena"));
    EXPECT_EQ(snack(), QStringLiteral("Lead status changed to Follow-up."));
}

TEST_F(CrmLeadActionsTest, LostAsksWhyAndOtherNeedsATypedReason)
{
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00001"));
    openPage(QStringLiteral("LEAD"));
    bool keptOpen = false;
    onDialog<CrmLostReasonDialog>([&](CrmLostReasonDialog *dialog) {
        child<QComboBox>(dialog, "lost-reason")->setCurrentText(QStringLiteral("Other"));
        QTest::mouseClick(child<QPushButton>(dialog, "save-lost-reason"), Qt::LeftButton);
        // Read right after the click, which is delivered synchronously. Saving "Other" with no
        // text must leave the dialog open so that a reason can still be typed.
        keptOpen = dialog->isVisible();
        // The outer spaces are there to be trimmed: "Went abroad" is what must reach both the lead
        // and the history notes.
        QTest::keyClicks(child<QPlainTextEdit>(dialog, "other-lost-reason"), QStringLiteral("  Went abroad  "));
        QTest::mouseClick(child<QPushButton>(dialog, "save-lost-reason"), Qt::LeftButton);
    });
    page->leadActions().updateLeadStatus(listedRow(QStringLiteral("LEAD-00001")), QStringLiteral("Lost"));
    EXPECT_TRUE(keptOpen);
    EXPECT_EQ(lead(id).value(QStringLiteral("lost_reason")).toString(), QStringLiteral("Went abroad"));
    EXPECT_EQ(historyOf(id).value(0).value(QStringLiteral("notes")).toString(),
              QStringLiteral("Lost reason: Went abroad"));

    // Cancelling the reason writes nothing.
    onDialog<CrmLostReasonDialog>([](CrmLostReasonDialog *dialog) {
        QTest::mouseClick(child<QPushButton>(dialog, "cancel-lost-reason"), Qt::LeftButton);
    });
    // The stored lead is Lost by now, so this copy of the row is set back to New to make the call
    // a fresh change to Lost that asks for a reason.
    QVariantMap fresh = listedRow(QStringLiteral("LEAD-00001"));
    fresh.insert(QStringLiteral("status"), QStringLiteral("New"));
    page->leadActions().updateLeadStatus(fresh, QStringLiteral("Lost"));
    // Still the one row from the first change.
    EXPECT_EQ(historyOf(id).size(), 1);

    // Back from Lost: the reason is cleared and the notes are empty.
    page->leadActions().updateLeadStatus(listedRow(QStringLiteral("LEAD-00001")), QStringLiteral("Follow-up"));
    EXPECT_EQ(lead(id).value(QStringLiteral("lost_reason")).toString(), QString());
    ASSERT_EQ(historyOf(id).size(), 2);
    EXPECT_EQ(historyOf(id)[1].value(QStringLiteral("old_status")).toString(), QStringLiteral("Lost"));
    EXPECT_EQ(historyOf(id)[1].value(QStringLiteral("notes")).toString(), QString());
}

TEST_F(CrmLeadActionsTest, ALockOrAFailedHistoryWriteLeavesTheStatus)
{
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00001"));
    openPage(QStringLiteral("LEAD"));
    // Read once and used for both attempts, so by the second one it no longer matches the
    // database.
    const QVariantMap listed = listedRow(QStringLiteral("LEAD-00001"));

    // The trigger aborts the history insert. The status must then stay New, which holds only if
    // the lead update and the history insert succeed or fail together.
    execute(*db, QStringLiteral("CREATE TRIGGER fail_history BEFORE INSERT ON crm_lead_status_history "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    page->leadActions().updateLeadStatus(listed, QStringLiteral("Site Visit"));
    EXPECT_EQ(lead(id).value(QStringLiteral("status")).toString(), QStringLiteral("New"));
    EXPECT_TRUE(snack().startsWith(QStringLiteral("Could not change lead status: "))) << snack().toStdString();
    EXPECT_TRUE(snack().contains(QStringLiteral("disk full")));
    // Dropped so that the next refusal can come only from the lock and not from a failing insert.
    execute(*db, QStringLiteral("DROP TRIGGER fail_history"));

    // Converted on another device after the list was read.
    addCrmConversion(*db, id, QStringLiteral("Sales Bill"), QStringLiteral("GST-00001"));
    // The map was read before the conversion existed, so the lock has to be looked up in the
    // database when the status is changed.
    page->leadActions().updateLeadStatus(listed, QStringLiteral("Site Visit"));
    EXPECT_EQ(lead(id).value(QStringLiteral("status")).toString(), QStringLiteral("New"));
    EXPECT_EQ(snack(),
              QStringLiteral("Status is locked while this lead has an active Sales Bill or Service Job Card."));
    EXPECT_TRUE(historyOf(id).isEmpty());
}

} // namespace
} // namespace erp::test
