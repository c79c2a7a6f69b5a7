/*
 * Checks adding and completing follow-ups, recording site visits, and the two history windows,
 * through CrmLeadActivities and its dialogs. Tests seed rows directly, queue a handler that plays
 * the user, and then call an activity with a snapshot of the lead taken by leadMap. Because the
 * snapshot is older than whatever a handler does to the database, the same pattern covers leads
 * that change while a dialog is open. Results are checked in the stored rows and in the snack or
 * error text. The dates in the dialogs depend on the fixture's clock, which one test moves past
 * midnight.
 */
#include "crm_page_fixture.h"

#include "pages/crm/crm_followup_dialog.h"
#include "pages/crm/crm_lead_activities.h"
#include "pages/crm/crm_site_visit_dialog.h"

#include <QCalendarWidget>
#include <QScrollArea>

namespace erp::test {
namespace {

class CrmLeadActivitiesTest : public CrmPageFixture {
protected:
    // Writes the follow-up row alone and returns its id. The lead's own next_follow_up is not
    // touched, so a test that needs the two to agree must seed the same date on the lead.
    qint64 addFollowupRow(qint64 leadId, const QString &date, const QString &next, const QString &status,
                          const QString &note = QStringLiteral("call back"))
    {
        return insert(*db, QStringLiteral("crm_lead_followups"),
                      map({{"lead_id", leadId},
                           {"follow_up_date", date},
                           {"next_follow_up_date", next},
                           {"note", note},
                           {"status", status}}));
    }
    // The status is fixed to Completed and no next follow-up date is given; a test that needs that
    // column set writes it separately.
    qint64 addVisit(qint64 leadId, const QString &date, const QString &result)
    {
        return insert(*db, QStringLiteral("crm_lead_site_visits"),
                      map({{"lead_id", leadId},
                           {"visit_date", date},
                           {"status", QStringLiteral("Completed")},
                           {"visit_result", result}}));
    }
    Row leadRow(qint64 id)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM crm_leads WHERE id = ?"), {id}).value(0);
    }
    Rows followupsOf(qint64 id)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM crm_lead_followups WHERE lead_id = ? ORDER BY id"), {id});
    }
    Rows visitsOf(qint64 id)
    {
        return db->rawQuery(QStringLiteral("SELECT * FROM crm_lead_site_visits WHERE lead_id = ? ORDER BY id"), {id});
    }
    // Reads the lead at the moment of the call. As an argument it is evaluated before the dialog
    // opens, so later changes to the row are not in it.
    QVariantMap leadMap(qint64 id) { return leadRow(id); }

    // Clicks a date field and picks `day` in the calendar it opens.
    void pickDate(QWidget *dialog, const char *field, const QDate &day)
    {
        // Queued before the click below, because that click opens the picker and the handler must
        // be ready to accept it. The day is captured by value, so the handler doesn't depend on
        // this function's arguments.
        onDialog<QDialog>([day](QDialog *picker) {
            auto *calendar = picker->findChild<QCalendarWidget *>();
            // On failure this leaves the lambda alone, not the calling test, which carries on with
            // its own checks.
            ASSERT_NE(calendar, nullptr) << "no calendar opened";
            calendar->setSelectedDate(day);
            picker->accept();
        });
        // Fields are named by their stem: "next-date" becomes the line edit "next-date-text".
        QTest::mouseClick(child<QLineEdit>(dialog, QString::fromUtf8(field) + QStringLiteral("-text")), Qt::LeftButton);
        QApplication::processEvents();
    }
    static void typeNote(QDialog *dialog, const QString &text)
    {
        auto *note = child<QPlainTextEdit>(dialog, "followup-note");
        note->setFocus();
        QTest::keyClicks(note, text);
    }
    // Returns the choices in the order they are shown, and the tests compare that order too.
    static QStringList modes(QDialog *dialog)
    {
        QStringList items;
        auto *box = child<QComboBox>(dialog, "reminder-mode");
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
    static void chooseMode(QDialog *dialog, const QString &text)
    {
        auto *box = child<QComboBox>(dialog, "reminder-mode");
        const int index = box->findText(text);
        // findText returns -1 for a missing entry, and setting that index would silently clear the
        // box instead of failing.
        ASSERT_GE(index, 0) << text.toStdString();
        box->setCurrentIndex(index);
        // Qt emits activated for a user's choice but not for setCurrentIndex, so it is sent by
        // hand to make this count as a real pick.
        Q_EMIT box->activated(index);
    }
    static QString errorText(QDialog *dialog) { return child<QLabel>(dialog, "followup-error")->text(); }
    static void press(QWidget *dialog, const char *name)
    {
        QTest::mouseClick(child<QPushButton>(dialog, name), Qt::LeftButton);
    }
};

TEST_F(CrmLeadActivitiesTest, OnlyTheNewestRecordHoldingTheReminderMayChangeIt)
{
    // One row of the table: the lead's status, which of its two follow-ups to complete, and what
    // the dialog should then offer. The field "what" just labels failures.
    struct Case {
        const char *what;
        const char *status;
        bool newest;
        QStringList modes;
        bool greyNote;
    };
    const QStringList all{QStringLiteral("Keep current reminder"), QStringLiteral("Set next date"),
                          QStringLiteral("No further follow-up")};
    // The full choice needs both conditions at once: the newest follow-up and an open lead. The
    // first case breaks the first condition, the third breaks the second, and both are left with
    // "Keep current reminder".
    const Case cases[] = {
        {"older of two pending", "Follow-up", false, {QStringLiteral("Keep current reminder")}, true},
        {"newest holding the reminder", "Follow-up", true, all, false},
        {"newest of a Won lead", "Won", true, {QStringLiteral("Keep current reminder")}, true},
    };
    int number = 0;
    for (const Case &c : cases) {
        // Pads to five digits, so the first pass gives LEAD-00001 and the next LEAD-00002.
        const QString leadNumber = QStringLiteral("LEAD-%1").arg(++number, 5, 10, QLatin1Char('0'));
        const qint64 id = addCrmLead(*db, leadNumber,
                                     {{QStringLiteral("status"), QString::fromUtf8(c.status)},
                                      {QStringLiteral("next_follow_up"), QStringLiteral("10-05-2026")}});
        // The lead's reminder is 10-05-2026, which matches the newer follow-up and not this one
        // with 08-05-2026. That makes the newer one the holder of the reminder.
        const qint64 older = addFollowupRow(id, QStringLiteral("01-05-2026"), QStringLiteral("08-05-2026"),
                                            QStringLiteral("Pending"), QStringLiteral("first call"));
        const qint64 newest =
            addFollowupRow(id, QStringLiteral("03-05-2026"), QStringLiteral("10-05-2026"), QStringLiteral("Pending"));
        // The page is opened once, on the first pass. Later leads are added after that, which
        // works because completeFollowup is handed the lead directly and not a row from the page's
        // list.
        if (!page)
            openPage();
        // The whole row is kept, so the comparison after saving would also catch a change to a
        // column that nobody thought to check.
        const Row before = leadRow(id);
        QStringList offered;
        bool grey = false;
        QString originalNote;
        // Everything is read before the save, since the dialog is finished once that succeeds. The
        // reminder mode is left as it opened, so all three cases save with "keep".
        onDialog<CrmFollowupDialog>([&](CrmFollowupDialog *dialog) {
            offered = modes(dialog);
            grey = child<QLabel>(dialog, "older-record-line")->isVisible();
            originalNote = child<QLabel>(dialog, "original-note")->text();
            typeNote(dialog, QStringLiteral("spoke to customer"));
            press(dialog, "save-followup");
        });
        page->activities().completeFollowup(leadMap(id), c.newest ? newest : older);

        EXPECT_EQ(offered, c.modes) << c.what;
        EXPECT_EQ(grey, c.greyNote) << c.what;
        EXPECT_EQ(originalNote,
                  c.newest ? QStringLiteral("Original note: call back") : QStringLiteral("Original note: first call"))
            << c.what;
        // "keep" never touches the lead, not even its change stamp.
        EXPECT_EQ(leadRow(id), before) << c.what;
        const Rows rows = followupsOf(id);
        // Rows come back by id and the older one was inserted first, so index 0 is the older and
        // index 1 the newest.
        const Row &done = rows.at(c.newest ? 1 : 0);
        EXPECT_EQ(done.value(QStringLiteral("status")).toString(), QStringLiteral("Completed")) << c.what;
        EXPECT_EQ(done.value(QStringLiteral("completion_note")).toString(), QStringLiteral("spoke to customer"));
        // The follow-up that was not chosen must stay Pending.
        EXPECT_EQ(rows.at(c.newest ? 0 : 1).value(QStringLiteral("status")).toString(), QStringLiteral("Pending"));
        EXPECT_EQ(snack(), QStringLiteral("Follow-up completed. Current lead reminder kept.")) << c.what;
    }
}

TEST_F(CrmLeadActivitiesTest, SetMovesTheReminderOnLeadAndRecordAndRefusesYesterday)
{
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00001"),
                                 {{QStringLiteral("next_follow_up"), QStringLiteral("06-05-2026")}});
    const qint64 followup =
        addFollowupRow(id, QStringLiteral("01-05-2026"), QStringLiteral("06-05-2026"), QStringLiteral("Pending"));
    openPage();
    QString midnightError;
    onDialog<CrmFollowupDialog>([&](CrmFollowupDialog *dialog) {
        chooseMode(dialog, QStringLiteral("Set next date"));
        // Today, picked before midnight and saved after it.
        pickDate(dialog, "next-date", QDate(2026, 5, 6));
        typeNote(dialog, QStringLiteral("visit planned"));
        // The clock moves to one minute past midnight, so 6 May, valid when it was picked, is now
        // yesterday. The save must therefore compare with the current time and not with the time
        // the dialog opened.
        clock = QDateTime(QDate(2026, 5, 7), QTime(0, 1));
        press(dialog, "save-followup");
        midnightError = errorText(dialog);
        // The refused save leaves the dialog open, so a later date can be picked and saved in the
        // same session.
        pickDate(dialog, "next-date", QDate(2026, 5, 20));
        press(dialog, "save-followup");
    });
    // No follow-up id is passed, so the pending one has to be found; the id check below confirms
    // that it was.
    page->activities().completeFollowup(leadMap(id));

    EXPECT_EQ(midnightError, QStringLiteral("The next reminder must be today or later."));
    EXPECT_EQ(leadRow(id).value(QStringLiteral("next_follow_up")).toString(), QStringLiteral("20-05-2026"));
    const Row done = followupsOf(id).value(0);
    EXPECT_EQ(done.value(QStringLiteral("id")).toLongLong(), followup);
    // The new date replaces 06-05-2026 on the completed record as well as on the lead.
    EXPECT_EQ(done.value(QStringLiteral("next_follow_up_date")).toString(), QStringLiteral("20-05-2026"));
    EXPECT_EQ(snack(), QStringLiteral("Follow-up completed. Next reminder saved."));
}

TEST_F(CrmLeadActivitiesTest, ALeadChangedWhileTheDialogIsOpenIsNeverOverwritten)
{
    const qint64 adding = addCrmLead(*db, QStringLiteral("LEAD-00001"));
    const qint64 completing = addCrmLead(*db, QStringLiteral("LEAD-00002"),
                                         {{QStringLiteral("next_follow_up"), QStringLiteral("08-05-2026")}});
    addFollowupRow(completing, QStringLiteral("01-05-2026"), QStringLiteral("08-05-2026"), QStringLiteral("Pending"));
    openPage();
    // Stands for an edit made elsewhere. It alters nothing but updated_at, so a changed stamp
    // alone must be enough for the lead to count as changed.
    const auto touch = [this](qint64 id) {
        db->transaction([&](Transaction &txn) {
            txn.rawUpdate(QStringLiteral("UPDATE crm_leads SET updated_at = 'elsewhere' WHERE id = ?"), {id});
        });
    };

    QString addError;
    onDialog<CrmFollowupDialog>([&](CrmFollowupDialog *dialog) {
        // Runs while the dialog is open, after leadMap took its snapshot, so the save meets a
        // newer stamp than the one it started from.
        touch(adding);
        typeNote(dialog, QStringLiteral("first call"));
        press(dialog, "save-followup");
        addError = errorText(dialog);
        // The refusal keeps the dialog open, so it has to be cancelled for addFollowup to return.
        press(dialog, "cancel-followup");
    });
    page->activities().addFollowup(leadMap(adding));
    EXPECT_EQ(addError, QStringLiteral("The lead changed or is Won/Lost. Close this window, refresh CRM and try "
                                       "again. No follow-up was saved."));
    EXPECT_TRUE(followupsOf(adding).isEmpty());

    // Completing treats the same conflict differently from adding: the follow-up is still marked
    // Completed, and just the change to the reminder is dropped. Without the conflict, "No further
    // follow-up" would not have left 08-05-2026 on the lead.
    onDialog<CrmFollowupDialog>([&](CrmFollowupDialog *dialog) {
        touch(completing);
        chooseMode(dialog, QStringLiteral("No further follow-up"));
        typeNote(dialog, QStringLiteral("done"));
        press(dialog, "save-followup");
    });
    page->activities().completeFollowup(leadMap(completing));
    EXPECT_EQ(snack(), QStringLiteral("Follow-up completed. A newer or changed lead reminder was kept. Refresh CRM "
                                      "to review it."));
    EXPECT_EQ(leadRow(completing).value(QStringLiteral("next_follow_up")).toString(), QStringLiteral("08-05-2026"));
    EXPECT_EQ(followupsOf(completing).value(0).value(QStringLiteral("status")).toString(), QStringLiteral("Completed"));
}

TEST_F(CrmLeadActivitiesTest, AddingRewritesTheReminderAndNeedsAFollowupDate)
{
    // Stored the other way round by an older version.
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00001"),
                                 {{QStringLiteral("next_follow_up"), QStringLiteral("2026-05-20")},
                                  {QStringLiteral("assigned_to"), QStringLiteral("Meena")}});
    openPage();
    QString prefilled;
    QString clearedError;
    onDialog<CrmFollowupDialog>([&](CrmFollowupDialog *dialog) {
        // The stored text is shown as it is, in year-first form. Saving is what turns 2026-05-20
        // into 20-05-2026, even though the test doesn't touch this field.
        prefilled = child<QLineEdit>(dialog, "next-date-text")->text();
        typeNote(dialog, QStringLiteral("asked for brochure"));
        // Empties the follow-up date to show that saving without one is refused and that the
        // dialog stays open for another try.
        QTest::mouseClick(child<QToolButton>(dialog, "followup-date-clear"), Qt::LeftButton);
        press(dialog, "save-followup");
        clearedError = errorText(dialog);
        pickDate(dialog, "followup-date", QDate(2026, 5, 6));
        press(dialog, "save-followup");
    });
    page->activities().addFollowup(leadMap(id));

    EXPECT_EQ(prefilled, QStringLiteral("2026-05-20"));
    EXPECT_EQ(clearedError, QStringLiteral("Please select a valid follow-up date."));
    EXPECT_EQ(leadRow(id).value(QStringLiteral("next_follow_up")).toString(), QStringLiteral("20-05-2026"));
    const Rows rows = followupsOf(id);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("follow_up_date")).toString(), QStringLiteral("06-05-2026"));
    // As with status changes, the name is taken from the lead's assigned_to.
    EXPECT_EQ(rows[0].value(QStringLiteral("created_by")).toString(), QStringLiteral("Meena"));
    EXPECT_EQ(rows[0].value(QStringLiteral("status")).toString(), QStringLiteral("Pending"));
    EXPECT_EQ(snack(), QStringLiteral("Follow-up saved."));
}

TEST_F(CrmLeadActivitiesTest, RefusedLeadsOpenNoDialog)
{
    const qint64 locked =
        addCrmLead(*db, QStringLiteral("LEAD-00001"), {{QStringLiteral("status"), QStringLiteral("Won")}});
    addCrmConversion(*db, locked, QStringLiteral("Sales Bill"), QStringLiteral("GST-00001"));
    // Gives the locked lead a pending follow-up, so that refusing to complete it must come from
    // the lock and not from having nothing to complete.
    addFollowupRow(locked, QStringLiteral("01-05-2026"), QString(), QStringLiteral("Pending"));
    const qint64 lost =
        addCrmLead(*db, QStringLiteral("LEAD-00002"), {{QStringLiteral("status"), QStringLiteral("Lost")}});
    const qint64 done = addCrmLead(*db, QStringLiteral("LEAD-00003"));
    // The lead is open and has a follow-up, but a completed one, which leaves nothing pending.
    addFollowupRow(done, QStringLiteral("01-05-2026"), QString(), QStringLiteral("Completed"));
    openPage();

    struct Case {
        qint64 lead;
        // The three lambdas below have different types; std::function lets them share one field.
        std::function<void(CrmLeadActivities &, const QVariantMap &)> act;
        const char *message;
    };
    const auto add = [](CrmLeadActivities &a, const QVariantMap &lead) { a.addFollowup(lead); };
    const auto complete = [](CrmLeadActivities &a, const QVariantMap &lead) { a.completeFollowup(lead); };
    const auto visit = [](CrmLeadActivities &a, const QVariantMap &lead) { a.manageSiteVisit(lead); };
    // The locked lead is also Won, yet adding to it must give the linked-document message and not
    // the Won/Lost one, so the lock is checked first.
    const Case cases[] = {
        {locked, add, "This lead is linked to an active document. Only follow-up history is available."},
        {locked, complete, "This lead is linked to an active document. Follow-up history is read-only."},
        {locked, visit, "Site visits and other activities are locked for this converted lead."},
        {lost, add, "This lead is Won/Lost. Reopen it before adding a follow-up."},
        {done, complete, "No pending follow-up found."},
    };
    for (const Case &c : cases) {
        // Cleared so that a message left from the previous case can't satisfy this one.
        clearSnack();
        c.act(page->activities(), leadMap(c.lead));
        EXPECT_EQ(snack(), QString::fromUtf8(c.message));
        EXPECT_TRUE(snackIsError()) << c.message;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << c.message;
    }
}

TEST_F(CrmLeadActivitiesTest, HistoryCompletesThePressedRowAndIsReadOnlyWhenLocked)
{
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00001"));
    addFollowupRow(id, QStringLiteral("01-05-2026"), QStringLiteral("04-05-2026"), QStringLiteral("Completed"));
    addFollowupRow(id, QStringLiteral("04-05-2026"), QString(), QStringLiteral("Pending"));
    // The last row has no date at all; it must still be listed, as "-", and be possible to
    // complete.
    const qint64 third = addFollowupRow(id, QString(), QString(), QStringLiteral("Pending"));
    openPage();
    QStringList titles;
    int buttons = 0;
    // Starts empty, so the comparison with the third id fails if the follow-up dialog doesn't
    // open.
    std::optional<qint64> preselected;
    onDialog<QDialog>([&](QDialog *history) {
        for (QWidget *row : history->findChildren<QWidget *>(QStringLiteral("followup-history-row")))
            titles << child<QLabel>(row, "title")->text();
        // Two buttons for three rows, because the completed follow-up gets none.
        const QList<QToolButton *> complete = history->findChildren<QToolButton *>(QStringLiteral("complete-this"));
        buttons = complete.size();
        // Queued from inside the outer handler, as this dialog opens on top of the history window
        // when the button below is clicked.
        onDialog<CrmFollowupDialog>([&](CrmFollowupDialog *dialog) {
            preselected = dialog->selectedId();
            press(dialog, "cancel-followup");
        });
        // The last button belongs to the undated third row, so preselected must be that id and not
        // the first pending one.
        QTest::mouseClick(complete.last(), Qt::LeftButton);
    });
    page->activities().showFollowupHistory(leadMap(id));
    EXPECT_EQ(titles, (QStringList{QStringLiteral("01-05-2026 → Next: 04-05-2026"), QStringLiteral("04-05-2026"),
                                   QStringLiteral("-")}));
    EXPECT_EQ(buttons, 2);
    EXPECT_EQ(preselected, third);

    // A job card locks the lead just as a Sales Bill does in the other tests.
    addCrmConversion(*db, id, QStringLiteral("Service Job Card"), QStringLiteral("JC-00001"));
    // Starts at -1 because 0 is the expected result; a handler that didn't run would otherwise
    // pass unnoticed.
    int lockedButtons = -1;
    int lockedRows = 0;
    onDialog<QDialog>([&](QDialog *history) {
        lockedButtons = int(history->findChildren<QToolButton *>(QStringLiteral("complete-this")).size());
        lockedRows = int(history->findChildren<QWidget *>(QStringLiteral("followup-history-row")).size());
        press(history, "close-history");
    });
    page->activities().showFollowupHistory(leadMap(id));
    EXPECT_EQ(lockedButtons, 0);
    EXPECT_EQ(lockedRows, 3);
}

TEST_F(CrmLeadActivitiesTest, AFirstVisitIsPrefilledFromTheLeadAndNeedsADate)
{
    // The lead is Lost, which blocks adding a follow-up but doesn't block a site visit.
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00001"),
                                 {{QStringLiteral("status"), QStringLiteral("Lost")},
                                  {QStringLiteral("assigned_to"), QStringLiteral("Ravi")},
                                  {QStringLiteral("address"), QStringLiteral("12 Main Road")},
                                  {QStringLiteral("requirement"), QStringLiteral("CCTV")},
                                  {QStringLiteral("expected_value"), 1500},
                                  {QStringLiteral("next_follow_up"), QStringLiteral("09-05-2026")}});
    openPage();
    // Collects what the dialog shows on opening, before the handler edits a field, so the checks
    // below see the prefilled values alone.
    QMap<QString, QString> shown;
    QString noDate;
    onDialog<CrmSiteVisitDialog>([&](CrmSiteVisitDialog *dialog) {
        shown[QStringLiteral("title")] = child<QLabel>(dialog, "site-visit-title")->text();
        shown[QStringLiteral("date")] = child<QLineEdit>(dialog, "visit-date-text")->text();
        shown[QStringLiteral("staff")] = child<QLineEdit>(dialog, "assigned-staff")->text();
        shown[QStringLiteral("address")] = child<QPlainTextEdit>(dialog, "site-address")->toPlainText();
        shown[QStringLiteral("requirement")] = child<QPlainTextEdit>(dialog, "site-requirement")->toPlainText();
        shown[QStringLiteral("estimate")] = child<QLineEdit>(dialog, "estimated-value")->text();
        shown[QStringLiteral("next")] = child<QLineEdit>(dialog, "visit-next-follow-up-text")->text();
        shown[QStringLiteral("status")] = child<QComboBox>(dialog, "visit-status")->currentText();
        // Pressed with the visit date still empty, the one field that has no value to take over
        // from the lead.
        press(dialog, "save-site-visit");
        // This dialog reports errors in a snack bar of its own, not in a label. The pointer is
        // null when no bar is showing, hence the test before reading the text.
        noDate = SnackBar::current(dialog) ? SnackBar::current(dialog)->text() : QString();
        pickDate(dialog, "visit-date", QDate(2026, 5, 8));
        child<QComboBox>(dialog, "visit-status")->setCurrentText(QStringLiteral("Cancelled"));
        auto *estimate = child<QLineEdit>(dialog, "estimated-value");
        // Selects the prefilled 1500.00 so that the typed text replaces it and isn't added to it.
        estimate->selectAll();
        QTest::keyClicks(estimate, QStringLiteral("1,50,000"));
        press(dialog, "save-site-visit");
    });
    page->activities().manageSiteVisit(leadMap(id));

    EXPECT_EQ(shown.value(QStringLiteral("title")), QStringLiteral("Schedule Site Visit"));
    EXPECT_EQ(shown.value(QStringLiteral("date")), QString());
    EXPECT_EQ(shown.value(QStringLiteral("staff")), QStringLiteral("Ravi"));
    EXPECT_EQ(shown.value(QStringLiteral("address")), QStringLiteral("12 Main Road"));
    EXPECT_EQ(shown.value(QStringLiteral("requirement")), QStringLiteral("CCTV"));
    EXPECT_EQ(shown.value(QStringLiteral("estimate")), QStringLiteral("1500.00"));
    EXPECT_EQ(shown.value(QStringLiteral("next")), QStringLiteral("09-05-2026"));
    EXPECT_EQ(shown.value(QStringLiteral("status")), QStringLiteral("Scheduled"));
    EXPECT_EQ(noDate, QStringLiteral("Please select Visit Date."));
    const Rows visits = visitsOf(id);
    ASSERT_EQ(visits.size(), 1);
    EXPECT_EQ(visits[0].value(QStringLiteral("visit_date")).toString(), QStringLiteral("08-05-2026"));
    EXPECT_EQ(visits[0].value(QStringLiteral("status")).toString(), QStringLiteral("Cancelled"));
    // The comma-grouped text is expected to be stored as 0.0, so the prefilled 1500 is not kept
    // either.
    EXPECT_EQ(visits[0].value(QStringLiteral("estimated_value")).toDouble(), 0.0);
    // A cancelled visit of a lost lead still makes it a site visit lead, without a history row.
    const Row lead = leadRow(id);
    EXPECT_EQ(lead.value(QStringLiteral("status")).toString(), QStringLiteral("Site Visit"));
    // The reminder was prefilled from the lead and saved back unchanged.
    EXPECT_EQ(lead.value(QStringLiteral("next_follow_up")).toString(), QStringLiteral("09-05-2026"));
    EXPECT_TRUE(db->rawQuery(QStringLiteral("SELECT id FROM crm_lead_status_history")).isEmpty());
    EXPECT_EQ(snack(), QStringLiteral("Site visit saved successfully."));
}

TEST_F(CrmLeadActivitiesTest, TheLatestVisitByDateIsEditedInPlace)
{
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00001"),
                                 {{QStringLiteral("next_follow_up"), QStringLiteral("09-05-2026")}});
    // The later visit is inserted first and so has the lower id. As text, "05-01-2027" also sorts
    // before "12-12-2026", so picking the latest by id or by text would give December; only
    // comparing real dates gives January.
    const qint64 january = addVisit(id, QStringLiteral("05-01-2027"), QStringLiteral("measured"));
    addVisit(id, QStringLiteral("12-12-2026"), QStringLiteral("first look"));
    openPage();

    QStringList historyTitles;
    QString openedOn;
    QString title;
    // The history lists visits from earliest to latest, so December comes first although it was
    // inserted second.
    onDialog<QDialog>([&](QDialog *history) {
        for (QWidget *row : history->findChildren<QWidget *>(QStringLiteral("site-visit-row")))
            historyTitles << child<QLabel>(row, "title")->text();
        // Queued inside the history handler because the click on Edit at its end is what opens
        // this dialog.
        onDialog<CrmSiteVisitDialog>([&](CrmSiteVisitDialog *dialog) {
            openedOn = child<QLineEdit>(dialog, "visit-date-text")->text();
            title = child<QLabel>(dialog, "site-visit-title")->text();
            auto *result = child<QPlainTextEdit>(dialog, "visit-result");
            // Selects the old result, "measured", so that typing replaces it.
            result->selectAll();
            QTest::keyClicks(result, QStringLiteral("order expected"));
            // No next date: the lead's reminder is cleared.
            press(dialog, "save-site-visit");
        });
        // The first row's Edit still opens the latest visit.
        QTest::mouseClick(history->findChildren<QToolButton *>(QStringLiteral("edit-visit")).first(), Qt::LeftButton);
    });
    // Runs before the history is opened, although it stands after the handler. With an empty next
    // date on the visit, saving must clear the lead's 09-05-2026.
    db->transaction([&](Transaction &txn) {
        txn.rawUpdate(QStringLiteral("UPDATE crm_lead_site_visits SET next_follow_up_date = '' WHERE id = ?"),
                      {january});
    });
    page->activities().showSiteVisitHistory(leadMap(id));

    EXPECT_EQ(historyTitles,
              (QStringList{QStringLiteral("12-12-2026  • Completed"), QStringLiteral("05-01-2027  • Completed")}));
    EXPECT_EQ(title, QStringLiteral("Site Visit Details"));
    EXPECT_EQ(openedOn, QStringLiteral("05-01-2027"));
    const Rows visits = visitsOf(id);
    // Still two rows, so the save updated the January visit and didn't add a third. Index 0 is
    // January, as the rows come back by id.
    ASSERT_EQ(visits.size(), 2);
    EXPECT_EQ(visits[0].value(QStringLiteral("visit_result")).toString(), QStringLiteral("order expected"));
    EXPECT_EQ(visits[1].value(QStringLiteral("visit_result")).toString(), QStringLiteral("first look"));
    EXPECT_EQ(leadRow(id).value(QStringLiteral("next_follow_up")).toString(), QString());
}

TEST_F(CrmLeadActivitiesTest, AVisitToALeadConvertedMeanwhileIsRefusedWhole)
{
    const qint64 id = addCrmLead(*db, QStringLiteral("LEAD-00001"));
    openPage();
    QString refusal;
    onDialog<CrmSiteVisitDialog>([&](CrmSiteVisitDialog *dialog) {
        // The date is filled in first, so the save can't be refused for a missing date and the
        // conversion is the one thing left to stop it.
        pickDate(dialog, "visit-date", QDate(2026, 5, 8));
        // The lead is converted while the dialog is open, and the dialog still works from the
        // earlier snapshot. The save therefore has to check the lock in the database again.
        db->transaction([&](Transaction &txn) {
            txn.rawUpdate(QStringLiteral("UPDATE crm_leads SET status = 'Won' WHERE id = ?"), {id});
        });
        addCrmConversion(*db, id, QStringLiteral("Sales Bill"), QStringLiteral("GST-00001"));
        press(dialog, "save-site-visit");
        SnackBar *bar = SnackBar::current(dialog);
        // Taken only from an error bar; a success message, or no bar, leaves the text empty and
        // fails the check below.
        refusal = bar && bar->isError() ? bar->text() : QString();
        // The refused save leaves the dialog open, so it is cancelled to let manageSiteVisit
        // return.
        press(dialog, "cancel-site-visit");
    });
    page->activities().manageSiteVisit(leadMap(id));

    EXPECT_EQ(refusal, QStringLiteral("Failed to save site visit: Site visits and other activities are locked for "
                                      "this converted lead."));
    // Neither half of the save may remain: no visit row is stored, and the status is still Won and
    // not Site Visit, which a successful save would have set.
    EXPECT_TRUE(visitsOf(id).isEmpty());
    EXPECT_EQ(leadRow(id).value(QStringLiteral("status")).toString(), QStringLiteral("Won"));
}

} // namespace
} // namespace erp::test
