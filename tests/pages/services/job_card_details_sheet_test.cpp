/*
 * Checks what the details sheet shows for job cards, history rows and parts stored in different
 * shapes. A typical test writes rows straight to the database, opens the sheet through the page,
 * and finds labels and buttons by object name to compare their exact texts. The page is opened
 * once in SetUp. A test that needs a second sheet closes the first and calls settle() before
 * opening it.
 */
#include "pages/services/job_card_page_fixture.h"
#include "pages/services/service_part_inline_entry.h"
#include "support/find_child.h"

namespace erp {
namespace {

class JobCardDetailsSheetTest : public test::JobCardPageTest {
protected:
    void SetUp() override
    {
        JobCardPageTest::SetUp();
        open();
    }
    qint64 history(qint64 card, const QString &oldStatus, const QString &newStatus, const QString &at,
                   const QString &notes = {}, const QString &by = {})
    {
        // Writes the row as given, without going through a status change, so tests can store
        // outdated statuses and even a time that is no time.
        return test::insert(*db, QStringLiteral("service_job_card_status_history"),
                            test::map({{"job_card_id", card},
                                       {"old_status", oldStatus},
                                       {"new_status", newStatus},
                                       {"changed_at", at},
                                       {"changed_by", by},
                                       {"notes", notes}}));
    }
    static QString lockText(ServiceJobCardDetailsSheet *sheet)
    {
        // A sheet without a lock banner gives an empty string, which is what the unlocked cases
        // expect.
        auto *label = sheet->findChild<QLabel *>(QStringLiteral("lock-text"));
        return label ? label->text() : QString();
    }
};

// Locking has two degrees here. An invoiced card loses both buttons but keeps its status chip
// enabled, while a cancelled card has the chip disabled as well. A completed card can still be
// cancelled but takes no technician note.
TEST_F(JobCardDetailsSheetTest, LockBannersChipAndButtonsFollowTheStoredState)
{
    struct Case {
        const char *name;
        const char *status;
        const char *invoiceStatus;
        const char *invoiceNumber;
        QString banner;
        bool chipEnabled;
        bool cancelService;
        bool technicianNote;
        bool cancelledInvoiceNote;
    };
    // The last two rows are the subtle ones. A cancelled invoice leaves the card unlocked but adds
    // a note about it, and the old text "WORK ON PROCESS" must give the same chip and buttons as
    // "Work in Process".
    const Case cases[] = {
        {"invoiced", "Invoiced", "Invoiced", "GST-00012",
         QStringLiteral(
             "Service Invoice GST-00012 is active. Parts/Materials and Labour are locked. Cancel the invoice "
             "to reopen this Job Card."),
         true, false, false, false},
        {"cancelled", "Cancelled", "Not Invoiced", "", QStringLiteral("Cancelled Job Cards are locked."), false, false,
         false, false},
        {"completed", "Completed", "Not Invoiced", "", QString(), true, true, false, false},
        {"reopened after a cancelled invoice", "Work in Process", "Cancelled", "GST-00013", QString(), true, true, true,
         true},
        {"older work text", "WORK ON PROCESS", "Not Invoiced", "", QString(), true, true, true, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        // The counter gives each case its own card number, JC-1 to JC-5.
        const qint64 id = jobCard(QStringLiteral("JC-%1").arg(++n), QString::fromUtf8(c.status),
                                  QStringLiteral("2026-05-06T09:00:00"),
                                  {{QStringLiteral("invoice_status"), QString::fromUtf8(c.invoiceStatus)},
                                   {QStringLiteral("invoice_number"), QString::fromUtf8(c.invoiceNumber)}});
        ServiceJobCardDetailsSheet *sheet = openSheet(id);
        // The next lines use the sheet, so a missing one ends the whole test; the case name tells
        // which row failed.
        ASSERT_NE(sheet, nullptr) << c.name;
        EXPECT_EQ(lockText(sheet), c.banner) << c.name;
        EXPECT_EQ(test::child<QPushButton>(sheet, "status-chip")->isEnabled(), c.chipEnabled) << c.name;
        const QStringList buttons = sheet->buttonTexts();
        EXPECT_EQ(buttons.contains(QStringLiteral("CANCEL SERVICE")), c.cancelService) << c.name;
        EXPECT_EQ(buttons.contains(QStringLiteral("ADD TECHNICIAN NOTE")), c.technicianNote) << c.name;
        // The note is expected to be absent from the widget tree, not merely hidden, so the
        // pointer itself is compared.
        EXPECT_EQ(sheet->findChild<QLabel *>(QStringLiteral("cancelled-invoice-note")) != nullptr,
                  c.cancelledInvoiceNote)
            << c.name;
        // One sheet is open at a time: this one is closed before the loop opens the next card's.
        sheet->close();
        settle();
    }
}

TEST_F(JobCardDetailsSheetTest, OlderStatusTextsShowTheirLabelsButStayAsStored)
{
    const qint64 id = jobCard(QStringLiteral("JC-OLD"), QStringLiteral("Complete"));
    // The stored "Checking" is expected on screen as "Work in Process", while "Complete" keeps its
    // own wording.
    history(id, QStringLiteral("Checking"), QStringLiteral("Complete"), QStringLiteral("2026-04-05T14:07:00"));
    ServiceJobCardDetailsSheet *sheet = openSheet(id);
    EXPECT_EQ(test::child<QPushButton>(sheet, "status-chip")->text(), QStringLiteral("Status: Complete"));
    EXPECT_EQ(labelTexts(sheet, QStringLiteral("history-transition")),
              QStringList({QStringLiteral("Work in Process  \u2192  Complete")}));

    // Choosing "Complete" for it opens completion, not the already-completed note.
    sheet->close();
    settle();
    bool completionOpened = false;
    // Set up before updateStatus, since the dialog opens inside that call. Rejecting it lets the
    // call return without completing the card.
    onDialog<QDialog>([&](QDialog *dialog) {
        completionOpened = dialog->objectName() == QLatin1String("completion-dialog");
        dialog->reject();
    });
    addPartRow(id, addProduct(QStringLiteral("Cable"), 5), 1, 1);
    // The card stores "Complete" and is asked for "Completed". If the two counted as the same
    // status, the completion dialog would not open and the flag would stay false.
    page->workflowActions()->updateStatus(cardRow(id), QStringLiteral("Completed"));
    EXPECT_TRUE(completionOpened);
}

TEST_F(JobCardDetailsSheetTest, TheHistoryTimelineWritesTimesOnATwelveHourClock)
{
    // A card with no history rows must show the placeholder text instead of a blank timeline.
    const qint64 empty = jobCard(QStringLiteral("JC-NONE"), QStringLiteral("Site Visit"));
    ServiceJobCardDetailsSheet *sheet = openSheet(empty);
    EXPECT_EQ(labelTexts(sheet, QStringLiteral("empty-history")),
              QStringList({QStringLiteral("No status history recorded yet.")}));
    sheet->close();
    settle();

    const qint64 id = jobCard(QStringLiteral("JC-H"), QStringLiteral("Site Visit"));
    // Covers midnight and a space between date and time: 00:05 must read 12:05 AM. The next row
    // uses a T separator and an afternoon hour, 14:07, which must read 2:07 PM.
    history(id, QString(), QStringLiteral("New / Received"), QStringLiteral("2026-01-31 00:05:00"),
            QStringLiteral("Job Card created"));
    history(id, QStringLiteral("New / Received"), QStringLiteral("Site Visit"), QStringLiteral("2026-04-05T14:07:00"),
            QString(), QStringLiteral("Arun"));
    // A time that cannot be parsed is expected on screen exactly as stored.
    history(id, QStringLiteral("Site Visit"), QStringLiteral("Site Visit"), QStringLiteral("not a time"));
    sheet = openSheet(id);
    EXPECT_EQ(labelTexts(sheet, QStringLiteral("history-time")),
              QStringList({QStringLiteral("31-01-2026  12:05 AM"), QStringLiteral("05-04-2026  2:07 PM"),
                           QStringLiteral("not a time")}));
    // Three rows give one transition: the first has no old status, and the third goes from Site
    // Visit to Site Visit.
    EXPECT_EQ(labelTexts(sheet, QStringLiteral("history-transition")),
              QStringList({QStringLiteral("New / Received  \u2192  Site Visit")}));
    // Rows without a name or note get no such label, so each of these lists holds one entry.
    EXPECT_EQ(labelTexts(sheet, QStringLiteral("history-changed-by")),
              QStringList({QStringLiteral("Changed by: Arun")}));
    EXPECT_EQ(labelTexts(sheet, QStringLiteral("history-note")),
              QStringList({QStringLiteral("Note: Job Card created")}));
}

TEST_F(JobCardDetailsSheetTest, DetailsShowTheEstimateAndTotalsFollowNewParts)
{
    const qint64 id =
        jobCard(QStringLiteral("JC-EST"), QStringLiteral("Work in Process"), QStringLiteral("2026-05-06T09:00:00"),
                {{QStringLiteral("estimate_amount"), 1500.0},
                 {QStringLiteral("delivery_date"), QStringLiteral("2026-12-26T20:41:41.195")}});
    test::insert(*db, QStringLiteral("service_job_card_labour"),
                 test::map({{"job_card_id", id},
                            {"description", QStringLiteral("Fitting")},
                            {"quantity", 1},
                            {"amount", 250.5},
                            {"total", 250.5}}));
    ServiceJobCardDetailsSheet *sheet = openSheet(id);
    // Amounts carry the rupee sign and two decimals but no thousands separator; the delivery date
    // below loses its time of day.
    EXPECT_EQ(test::child<QLabel>(sheet, "detail:Estimate Amount")->text(), QStringLiteral("\u20B91500.00"));
    EXPECT_EQ(test::child<QLabel>(sheet, "detail:Expected Delivery")->text(), QStringLiteral("26-12-2026"));
    EXPECT_EQ(test::child<QLabel>(sheet, "detail:Serial Number")->text(), QStringLiteral("-"));
    // Both total rows name their value label "total-value", so the search starts inside the named
    // row, not at the sheet.
    auto totalOf = [sheet](const char *name) {
        return test::child<QLabel>(sheet->findChild<QWidget *>(QString::fromUtf8(name)), "total-value")->text();
    };
    EXPECT_EQ(totalOf("parts-total"), QStringLiteral("\u20B90.00"));
    EXPECT_EQ(totalOf("labour-total"), QStringLiteral("\u20B9250.50"));

    // The part goes into the database behind the open sheet, so the totals can only follow after
    // refreshEntries.
    addPartRow(id, addProduct(QStringLiteral("Cable"), 5), 2, 2);
    sheet->refreshEntries();
    EXPECT_EQ(totalOf("parts-total"), QStringLiteral("\u20B9200.00"));
    // Parts of 200.00 plus labour of 250.50 make 450.50.
    EXPECT_EQ(test::child<QLabel>(sheet, "grand-total-value")->text(), QStringLiteral("\u20B9450.50"));
    EXPECT_EQ(sheet->partEntry()->partIds().size(), 1);
}

TEST_F(JobCardDetailsSheetTest, ARowWithoutAUsableIdOpensNoSheet)
{
    struct Case {
        QVariant id;
        const char *message;
    };
    // An invalid QVariant stands for a row with no id key at all; "12a" is an id that is present
    // but not a number.
    const Case cases[] = {{QVariant(), "Job Card ID is missing."}, {QStringLiteral("12a"), "Invalid Job Card ID."}};
    for (const Case &c : cases) {
        QVariantMap row{{QStringLiteral("job_card_number"), QStringLiteral("JC-X")}};
        if (c.id.isValid())
            row.insert(QStringLiteral("id"), c.id);
        page->showJobCardDetails(row);
        EXPECT_EQ(page->openSheet(), nullptr);
        // The first case's message may still be showing, so the second passes only if its own text
        // has taken over.
        EXPECT_EQ(snack(), QString::fromUtf8(c.message));
        EXPECT_TRUE(snackIsError());
    }
}

TEST_F(JobCardDetailsSheetTest, InstallationsAndCategoriesWithoutLoginDetails)
{
    // Two fields are tested with one card: the category removes the login section, and the job
    // type changes the wording of the materials section and the grand total.
    const qint64 id = jobCard(QStringLiteral("JC-APP"), QStringLiteral("Site Visit"), QStringLiteral("2026-05-06"),
                              {{QStringLiteral("service_category"), QStringLiteral("App & Web Development")},
                               {QStringLiteral("job_type"), QStringLiteral("New Installation")}});
    ServiceJobCardDetailsSheet *sheet = openSheet(id);
    EXPECT_EQ(sheet->findChild<QWidget *>(QStringLiteral("login-section")), nullptr);
    QStringList sections = labelTexts(sheet, QStringLiteral("section-title"));
    EXPECT_TRUE(sections.contains(QStringLiteral("INSTALLATION MATERIALS")));
    EXPECT_EQ(test::child<QLabel>(sheet, "grand-total-label")->text(), QStringLiteral("INSTALLATION TOTAL"));
    sheet->close();
    settle();

    // The counterpart, with neither field set by the test: the login section is back and the
    // materials are titled as spare parts.
    const qint64 cctv = jobCard(QStringLiteral("JC-CAM"), QStringLiteral("Site Visit"));
    sheet = openSheet(cctv);
    EXPECT_NE(sheet->findChild<QWidget *>(QStringLiteral("login-section")), nullptr);
    sections = labelTexts(sheet, QStringLiteral("section-title"));
    EXPECT_TRUE(sections.contains(QStringLiteral("SPARE PARTS")));
    EXPECT_TRUE(sections.contains(QStringLiteral("LOGIN / PASSWORD DETAILS (OPTIONAL)")));
}

} // namespace
} // namespace erp
