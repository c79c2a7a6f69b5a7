/*
 * Renders service job cards to PDF, reads the text back through PdfProbe and compares it with the
 * wording a printed card must show. Two routes lead to the PDF: one takes a Letterhead directly,
 * the other takes a session and helper and works the letterhead out from the stored company. Tests
 * of the second route therefore save the company before they build. The text is flattened first,
 * so an expected string can run across fields and lines with single spaces. File naming, saving
 * without overwriting and the answer of the print dialog are checked through the same service.
 */
#include "database/company/company_store.h"
#include "pdf_probe.h"
#include "services/printing/service_job_card_print_service.h"
#include "support/recording_print_dialog_service.h"
#include "support/session_fixture.h"
#include "support/test_environment.h"
#include "support/utf8_text.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace erp::test {
namespace {

using Letterhead = ServiceJobCardPrintService::Letterhead;

// All six fields are filled. In the printed heading they follow in this order: business name,
// town, address, mobile, email and GSTIN.
const Letterhead kFull{s("Brivane Traders"), s("Kelvanur"),          s("12 Temple Street, Kelvanur"),
                       s("9443012345"),      s("a@brivane.example"), s("33ABCDE1234F1Z5")};

// The base card that the tests vary by inserting over its keys or removing them. It has no serial
// number, warranty or branch key, which is why the details test expects a dash after the first
// two. The estimate is held as a double, so it prints as 1500.0 and not 1500.
QVariantMap card(const char *status, const char *notes)
{
    return {{s("job_card_number"), s("JC-00042")},
            {s("created_at"), s("2026-05-02T10:00:00.000")},
            {s("service_category"), s("CCTV")},
            {s("job_status"), s(status)},
            {s("customer_name"), s("Ravi Kumar")},
            {s("mobile_number"), s("9876543210")},
            {s("product_or_project"), s("4 camera kit")},
            {s("complaint"), s("No video on channel 2")},
            {s("estimate_amount"), 1500.0},
            {s("delivery_date"), s("2026-05-09")},
            {s("notes"), s(notes)}};
}

// One plain line, then a note under its marker, then a checklist under its own. The REASON line
// belongs to the NOT DONE entry above it, while the last line has no entry form and is dropped
// from the printed checklist. The note comes before the checklist here but is printed after it.
const char *kCompletionNotes = "Received with adapter\nTECHNICIAN COMPLETION NOTE:\nReplaced the DVR fan.\n"
                               "SERVICE COMPLETION CHECKLIST:\n- DONE: Cable check\n- NOT DONE: Lens clean\n"
                               "  REASON: Customer declined\nstray remark";

class JobCardPdfTest : public SessionFixture {
protected:
    // The base set-up runs first, so the fixture is complete even when the tools are missing.
    // GTEST_SKIP in SetUp keeps the test body from running at all.
    void SetUp() override
    {
        SessionFixture::SetUp();
        if (!PdfProbe::available())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) is not installed";
    }

    // Goes through the overload that is handed its letterhead, so the heading depends on the
    // argument and not on a saved company.
    static QString printed(const QVariantMap &jobCard, const Letterhead &letterhead = kFull)
    {
        const QString path = PdfProbe::save(ServiceJobCardPrintService::buildJobCardPdf(jobCard, letterhead));
        return PdfProbe::flat(PdfProbe::text(path));
    }
};

TEST_F(JobCardPdfTest, NotesBlockFollowsTheStatusAndTheLastCompletionRecord)
{
    // Strings in present must all be found in the flat text and strings in absent must all be
    // missing from it.
    struct Case {
        const char *name;
        const char *status;
        const char *notes;
        QStringList present;
        QStringList absent;
    };
    // Completed and Invoiced cards with a marker print the completion block in place of the notes.
    // Work in Process prints the same notes raw, and a Delivered card without a marker keeps its
    // notes too. The search is case-sensitive, which lets "Technician Completion Note" pick out
    // the printed heading while the raw marker in capitals may stay in the text.
    const QList<Case> cases{
        {"completed with a record",
         "Completed",
         kCompletionNotes,
         {s("SERVICE COMPLETION Service Completion Checklist - DONE: Cable check - NOT DONE: Lens clean REASON: "
            "Customer declined Technician Completion Note Replaced the DVR fan.")},
         {s("Service Notes"), s("stray remark"), s("Received with adapter")}},
        {"work in process keeps its notes",
         "Work in Process",
         kCompletionNotes,
         {s("Service Notes Received with adapter TECHNICIAN COMPLETION NOTE: Replaced the DVR fan."),
          s("stray remark")},
         {s("SERVICE COMPLETION Service"), s("Technician Completion Note")}},
        {"marker without a kept line",
         "Invoiced",
         "SERVICE COMPLETION CHECKLIST:\nnothing usable",
         {s("Service Completion Checklist - No checklist recorded.")},
         {s("Technician Completion Note"), s("Service Notes")}},
        {"completed without a marker", "Delivered", "Fan replaced", {s("Service Notes Fan replaced")}, {}},
        {"no notes at all", "New / Received", "", {s("Service Notes -")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = printed(card(c.status, c.notes));
        for (const QString &expected : c.present)
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        for (const QString &unexpected : c.absent)
            EXPECT_FALSE(text.contains(unexpected)) << unexpected.toStdString() << "\n" << text.toStdString();
    }
}

TEST_F(JobCardPdfTest, DetailsBoxesAndLetterhead)
{
    QVariantMap delivered = card("Delivered", "");
    // The key stays but its value is empty, so in the flat text the label is followed directly by
    // the words SERVICE JOB CARD.
    delivered.insert(s("job_card_number"), QString());
    const QString text = printed(delivered);
    // Stored dates are year first and print day first: 2026-05-02T10:00:00.000 becomes 02-05-2026,
    // without its time. The status Delivered is shown under another wording, Delivery / Done.
    for (const QString &expected :
         {s("Brivane Traders Kelvanur 12 Temple Street, Kelvanur Mobile: 9443012345 Email: a@brivane.example GSTIN: "
            "33ABCDE1234F1Z5 SERVICE JOB CARD"),
          s("Job Card No.: SERVICE JOB CARD"), s("Date: 02-05-2026"), s("Job Status: Delivery / Done"),
          s("Estimated Amount: Rs. 1500.0"), s("Expected Delivery: 09-05-2026"), s("Serial Number: -"),
          s("Warranty Details: -"), s("Customer Signature"), s("Authorized Signature For Brivane Traders"),
          s("Thank you for your business - Brivane Traders")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    QVariantMap blank = card("", "");
    // With the key gone nothing follows "Rs.", so the next label, Expected Delivery, comes
    // straight after it. That is what the string "Rs. Expected" below proves.
    blank.remove(s("estimate_amount"));
    // Mobile, email and GSTIN are empty here; their labels must go with them instead of standing
    // alone in the heading.
    const Letterhead plain{s("Brivane Traders"), s("Kelvanur"), s("12 Temple Street"), QString(), QString(), QString()};
    const QString bare = printed(blank, plain);
    EXPECT_TRUE(bare.contains(s("Job Status: -"))) << bare.toStdString();
    EXPECT_TRUE(bare.contains(s("Estimated Amount: Rs. Expected"))) << bare.toStdString();
    for (const char *absent : {"Mobile: 9443", "Email:", "GSTIN:"})
        EXPECT_FALSE(bare.contains(s(absent))) << absent;
}

// The estimate prints as the card holds it, at every size: a lakh is no
// "1e+05", a whole real keeps its ".0", an integer and a text stay as they are.
TEST_F(JobCardPdfTest, TheEstimatePrintsAsTheCardHoldsIt)
{
    // The type inside the QVariant decides the text, so the cast matters: 1500 held as an integer
    // prints as 1500, whereas the double 1500.0 of the base card prints as 1500.0.
    const std::pair<QVariant, const char *> cases[] = {
        {100000.0, "Estimated Amount: Rs. 100000.0"},    {1250000.0, "Estimated Amount: Rs. 1250000.0"},
        {2345.5, "Estimated Amount: Rs. 2345.5"},        {QVariant(qlonglong(1500)), "Estimated Amount: Rs. 1500"},
        {s("1200.50"), "Estimated Amount: Rs. 1200.50"},
    };
    for (const auto &[estimate, shown] : cases) {
        QVariantMap held = card("Completed", "");
        held.insert(s("estimate_amount"), estimate);
        const QString text = printed(held);
        EXPECT_TRUE(text.contains(s(shown))) << shown << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(s("e+"))) << shown;
    }
}

TEST_F(JobCardPdfTest, LetterheadComesFromTheCompanyOfTheCardsBranch)
{
    // The branch is saved with a name and an address only, so the heading must run from the
    // address straight to the title with no contact labels between.
    CompanyStore(*db).saveCompanyProfile({{s("business_name"), s("Brivane Traders")}},
                                         {{{s("branch_name"), s("North")}, {s("address_line1"), s("4 Market Road")}}});
    QVariantMap north = card("Completed", "");
    // The spaces around the name must not stop the match with the saved branch North.
    north.insert(s("branch"), s(" North "));
    const QString text = PdfProbe::flat(
        PdfProbe::text(PdfProbe::save(ServiceJobCardPrintService::buildJobCardPdf(north, *session, helper()))));
    EXPECT_TRUE(text.contains(s("Brivane Traders North 4 Market Road SERVICE JOB CARD"))) << text.toStdString();
    for (const char *absent : {"Mobile: ", "Email:", "GSTIN:"})
        EXPECT_FALSE(text.contains(s(absent))) << absent << "\n" << text.toStdString();
}

TEST_F(JobCardPdfTest, AHeadOfficeCardIsLetterheadedWithTheProfilesTown)
{
    struct Case {
        const char *city;
        const char *branch;
        const char *heading;
    };
    // An empty or blank city leaves the second heading line out, so the address follows the
    // business name at once. With a city set, a card of the head office, or of no branch, shows
    // that town, and a card of another branch shows the branch name trimmed: " North " gives
    // "Brivane Traders North".
    const Case cases[] = {
        {"", "Head Office", "Brivane Traders 12 Main Road,"}, {"", "", "Brivane Traders 12 Main Road,"},
        {" ", "Kelvanur", "Brivane Traders 12 Main Road,"},   {"Thanjavur", "Head Office", "Brivane Traders Thanjavur"},
        {"Thanjavur", "", "Brivane Traders Thanjavur"},       {"Thanjavur", " North ", "Brivane Traders North"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.city) + " / " + c.branch);
        // Must come before the build, which reads the company as it is stored at that moment.
        saveCompanyIn(s(c.city));
        QVariantMap jobCard = card("Completed", "");
        jobCard.insert(s("branch"), s(c.branch));
        const QString text = PdfProbe::flat(
            PdfProbe::text(PdfProbe::save(ServiceJobCardPrintService::buildJobCardPdf(jobCard, *session, helper()))));
        // The heading is the first text of the page, so a match from the very start also proves
        // that no extra line stands between the name and what follows it.
        EXPECT_TRUE(text.startsWith(s(c.heading))) << text.toStdString();
        EXPECT_FALSE(text.contains(s("Kelvanur"))) << text.toStdString();
    }
}

TEST_F(JobCardPdfTest, LongComplaintFlowsOntoASecondPage)
{
    // The words are numbered, so a lost or misplaced one can be named when the check fails.
    QStringList words;
    for (int i = 1; i <= 700; ++i)
        words.append(QStringLiteral("word%1").arg(i));
    QVariantMap jobCard = card("Completed", kCompletionNotes);
    // With an ordinary complaint the completed card, checklist and note
    // included, is one sheet.
    EXPECT_EQ(PdfProbe::pageCount(
                  PdfProbe::save(ServiceJobCardPrintService::buildJobCardPdf(jobCard, kFull), s("short.pdf"))),
              1);
    jobCard.insert(s("complaint"), words.join(QLatin1Char(' ')));
    const QString path = PdfProbe::save(ServiceJobCardPrintService::buildJobCardPdf(jobCard, kFull));
    EXPECT_EQ(PdfProbe::pageCount(path), 2);
    const QString all = PdfProbe::flat(PdfProbe::text(path));
    // Every word once, in order: nothing clipped or printed twice.
    qsizetype from = 0;
    for (const QString &word : words) {
        // The added space keeps word1 from matching inside word10 or word100. The search resumes
        // at the end of the previous hit, so a word printed out of order is not found and at
        // becomes -1.
        const qsizetype at = all.indexOf(word + QLatin1Char(' '), from);
        ASSERT_GE(at, 0) << word.toStdString();
        from = at + word.size();
    }
    // The end of the complaint and the closing line belong to page two. Page one holds the start
    // of the complaint and no closing line, so that line follows the content and is not repeated
    // on each sheet.
    const QString second = PdfProbe::flat(PdfProbe::text(path, 2));
    EXPECT_TRUE(second.contains(s("word700"))) << second.toStdString();
    EXPECT_TRUE(second.contains(s("Thank you for your business - Brivane Traders")));
    const QString first = PdfProbe::flat(PdfProbe::text(path, 1));
    EXPECT_TRUE(first.contains(s("Service Complaint Checklist word1 word2 "))) << first.toStdString();
    EXPECT_FALSE(first.contains(s("Thank you for your business")));
}

TEST_F(JobCardPdfTest, SavedFilesAreNamedFromTheNumberAndNeverOverwritten)
{
    struct Case {
        const char *number;
        const char *base;
    };
    // An empty number falls back to a fixed name. Otherwise letters, digits, hyphen and underscore
    // stay and each other character here becomes one underscore: in "../x" the two dots and the
    // slash give "___x", so no path separator reaches the file name.
    for (const Case &c :
         {Case{"", "service_job_card"}, Case{"JC 01/A", "JC_01_A"}, Case{"JC-0_9", "JC-0_9"}, Case{"../x", "___x"}})
        EXPECT_EQ(ServiceJobCardPrintService::fileBaseName({{s("job_card_number"), s(c.number)}}), s(c.base));

    const QString folder = testHome() + s("/saves");
    QDir().mkpath(folder);
    QStringList names;
    // The same base name is asked for three times. The first call gets it as it is, and the later
    // ones get _1 and _2 because the earlier files exist.
    for (const char *content : {"first", "second", "third"})
        names.append(
            QFileInfo(ServiceJobCardPrintService::writeNewFile(folder, s("service_job_card"), content)).fileName());
    EXPECT_EQ(names,
              QStringList({s("service_job_card.pdf"), s("service_job_card_1.pdf"), s("service_job_card_2.pdf")}));
    // Names alone would not show an overwrite, so the first file is read again after the other two
    // were written.
    QFile first(folder + s("/service_job_card.pdf"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("first"));

    // The real save lands in Downloads and reads back as the job card.
    QVariantMap numbered = card("Completed", "");
    numbered.insert(s("job_card_number"), s("JC 01/A"));
    // The exact names here and below need a Downloads folder without a JC_01_A.pdf when the test
    // starts; the second save of the same card then has to take the suffix _1.
    const QString saved = ServiceJobCardPrintService::saveJobCardPdf(numbered, *session, helper());
    EXPECT_EQ(QFileInfo(saved).fileName(), s("JC_01_A.pdf"));
    EXPECT_EQ(QFileInfo(saved).absolutePath(),
              QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation)).absoluteFilePath());
    EXPECT_TRUE(PdfProbe::flat(PdfProbe::text(saved)).contains(s("Job Card No.: JC 01/A")));
    EXPECT_EQ(QFileInfo(ServiceJobCardPrintService::saveJobCardPdf(numbered, *session, helper())).fileName(),
              s("JC_01_A_1.pdf"));
}

TEST_F(JobCardPdfTest, PrintReportsWhetherTheUserPrinted)
{
    RecordingPrintDialogService dialog;
    // The dialog is told what to answer, and printJobCard must return that same answer.
    for (const bool confirm : {true, false}) {
        dialog.confirm = confirm;
        EXPECT_EQ(
            ServiceJobCardPrintService::printJobCard(card("Completed", kCompletionNotes), *session, helper(), dialog),
            confirm);
    }
    // The refused run counts as well, since the job reaches the dialog before the answer is known.
    // Stopping here on a wrong count also keeps the index below in range.
    ASSERT_EQ(dialog.jobs.size(), 2);
    EXPECT_EQ(dialog.jobs[0].name, s("Service Job Card"));
    const QString text = PdfProbe::flat(PdfProbe::text(PdfProbe::save(dialog.jobs[0].pdf, s("printed.pdf"))));
    EXPECT_TRUE(text.contains(s("- NOT DONE: Lens clean"))) << text.toStdString();
}

} // namespace
} // namespace erp::test
