/*
 * Checks that the Excel, PDF and print exports of the lead list cover exactly the leads that pass
 * the current filters. SetUp seeds 233 leads and sets the filters to Won and High, which leaves
 * 231. The tests press the export buttons and read the result back from the written file or the
 * recorded print job. The path the user would pick is set through files.answer beforehand.
 */
#include "crm_page_fixture.h"

#include "support/xlsx_sheet_reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace erp::test {
namespace {

class CrmLeadExportTest : public CrmPageFixture {
protected:
    void SetUp() override
    {
        CrmPageFixture::SetUp();
        // Comes before the inserts because LEAD-00002 carries values the normal table is not meant
        // to hold, such as text as an amount and a null temperature.
        loosenCrmLeadsTable(*db);
        // Won but Low, so the priority filter must drop it. LEAD-00003 below is High but New and
        // must fall to the status filter.
        addCrmLead(
            *db, QStringLiteral("LEAD-00001"),
            {{QStringLiteral("status"), QStringLiteral("Won")}, {QStringLiteral("priority"), QStringLiteral("Low")}});
        // Passes both filters with awkward values: a name that looks like a formula, an amount
        // that is not a number and no temperature. The exports must cope with each of them.
        addCrmLead(*db, QStringLiteral("LEAD-00002"),
                   {{QStringLiteral("status"), QStringLiteral("Won")},
                    {QStringLiteral("priority"), QStringLiteral("High")},
                    {QStringLiteral("name"), QStringLiteral("=1+1")},
                    {QStringLiteral("expected_value"), QStringLiteral("abc")},
                    {QStringLiteral("temperature"), QVariant()},
                    {QStringLiteral("next_follow_up"), QStringLiteral("06-05-2026")}});
        addCrmLead(
            *db, QStringLiteral("LEAD-00003"),
            {{QStringLiteral("status"), QStringLiteral("New")}, {QStringLiteral("priority"), QStringLiteral("High")}});
        // Beyond the first page of the list: exports take every matching lead.
        for (int i = 0; i < 230; ++i) {
            // The numbers run from LEAD-00100 to LEAD-00329, padded to five digits.
            addCrmLead(*db, QStringLiteral("LEAD-%1").arg(100 + i, 5, 10, QLatin1Char('0')),
                       {{QStringLiteral("status"), QStringLiteral("Won")},
                        {QStringLiteral("priority"), QStringLiteral("High")},
                        {QStringLiteral("expected_value"), 1000 + i}});
        }
        openPage();
        QTest::mouseClick(child<QPushButton>(page, "status-chip-Won"), Qt::LeftButton);
        // Together with the Won chip this leaves 230 leads from the loop plus LEAD-00002, 231 in
        // all.
        child<QComboBox>(page, "priority-filter")->setCurrentText(QStringLiteral("High"));
    }
    // A folder of this test's own: a second run of the suite at once wrote the same names.
    QTemporaryDir exports;
    // The folder is removed along with the fixture, so exported files have to be read within the
    // test.
    QString target(const QString &name) { return exports.filePath(name); }
};

TEST_F(CrmLeadExportTest, ExcelHoldsEveryHighWonLead)
{
    files.answer = target(QStringLiteral("crm-export.xlsx"));
    QTest::mouseClick(child<QPushButton>(page, "excel-button"), Qt::LeftButton);
    // The suggested name carries the priority filter but not the status.
    EXPECT_EQ(files.lastSuggested, QStringLiteral("CRM_High_Leads.xlsx"));
    ASSERT_EQ(files.lastTypes.size(), 1);
    EXPECT_EQ(files.lastTypes.first().label, QStringLiteral("Excel"));
    EXPECT_EQ(snack(), QStringLiteral("CRM Excel exported."));
    const XlsxSheetReader sheet(*files.answer);
    EXPECT_EQ(sheet.sheetNames(), QStringList{QStringLiteral("CRM Leads")});
    // The heading row and 231 leads, newest first; LEAD-00002 is the last.
    ASSERT_EQ(sheet.rows().size(), 232);
    // Rows count from 1 and columns from 0. Row 1 is the heading, so row 2 is the newest lead and
    // row 232 the oldest.
    EXPECT_EQ(sheet.cell(2, 0).text, QStringLiteral("LEAD-00329"));
    EXPECT_EQ(sheet.cell(232, 0).text, QStringLiteral("LEAD-00002"));
    EXPECT_EQ(sheet.cell(232, 1).text, QStringLiteral("=1+1"));
    // The name must stay plain text. As a formula cell, =1+1 would show 2 instead of the lead's
    // name.
    EXPECT_FALSE(sheet.cell(232, 1).formula);
    EXPECT_TRUE(sheet.cell(232, 8).number);
    // The stored amount abc cannot be read as a number, so the cell holds a numeric 0 and the
    // column can still be summed.
    EXPECT_EQ(sheet.cell(232, 8).text.toDouble(), 0.0);
    // A missing temperature is exported as WARM.
    EXPECT_EQ(sheet.cell(232, 11).text, QStringLiteral("WARM"));
    EXPECT_EQ(sheet.cell(232, 12).text, QStringLiteral("06-05-2026"));
}

TEST_F(CrmLeadExportTest, PdfIsSavedAndPrintedOverTheSameLeads)
{
    files.answer = target(QStringLiteral("crm-export.pdf"));
    QTest::mouseClick(child<QPushButton>(page, "save-pdf-button"), Qt::LeftButton);
    EXPECT_EQ(files.lastSuggested, QStringLiteral("CRM_High_Leads.pdf"));
    EXPECT_EQ(snack(), QStringLiteral("CRM PDF saved."));
    QProcess pdftotext;
    // Needs the pdftotext program on the path. The final dash sends the text to standard output,
    // and a program that cannot start makes the wait below fail.
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), *files.answer, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    EXPECT_TRUE(text.contains(session->company().businessName() + QStringLiteral(" - CRM LEAD REPORT")));
    // The layout option pads columns with spaces, so runs of whitespace are collapsed before the
    // filter line is compared.
    EXPECT_TRUE(text.simplified().contains(QStringLiteral("Priority: High Status: Won")));
    // This is the amount of LEAD-00002, whose abc counts as zero.
    EXPECT_TRUE(text.contains(QStringLiteral("Rs. 0.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("LEAD-00002")));
    // The oldest lead of the loop lies past the first page of the list, so finding it shows that
    // the report is not limited to the loaded rows.
    EXPECT_TRUE(text.contains(QStringLiteral("LEAD-00100")));
    EXPECT_FALSE(text.contains(QStringLiteral("LEAD-00001")));
    EXPECT_FALSE(text.contains(QStringLiteral("LEAD-00003")));

    QTest::mouseClick(child<QPushButton>(page, "print-button"), Qt::LeftButton);
    ASSERT_EQ(printer.jobs.size(), 1);
    EXPECT_EQ(printer.jobs.first().name, QStringLiteral("CRM_High_Leads.pdf"));
    // A PDF document begins with these characters, so the job holds a finished report.
    EXPECT_TRUE(printer.jobs.first().pdf.startsWith("%PDF"));
    // The dialog asks the printer for the report's own A4 landscape sheet.
    EXPECT_EQ(printer.jobs.first().sheet.pageSize().id(), QPageSize::A4);
    EXPECT_EQ(printer.jobs.first().sheet.orientation(), QPageLayout::Landscape);
}

TEST_F(CrmLeadExportTest, NothingVisibleOpensNoDialog)
{
    // Added on top of Won and High, this filter leaves no lead at all. The three buttons must then
    // stop before asking for a file or a printer.
    child<QComboBox>(page, "followup-filter")->setCurrentText(QStringLiteral("Overdue"));
    for (const char *button : {"excel-button", "save-pdf-button", "print-button"}) {
        QTest::mouseClick(child<QPushButton>(page, button), Qt::LeftButton);
        EXPECT_EQ(snack(), QStringLiteral("No leads match the selected filters.")) << button;
    }
    EXPECT_EQ(files.calls, 0);
    EXPECT_TRUE(printer.jobs.isEmpty());
}

TEST_F(CrmLeadExportTest, LeavingTheSaveDialogWritesNothing)
{
    // An empty answer stands for a cancelled dialog. The dialog is still asked once, unlike in the
    // test above.
    files.answer.reset();
    QTest::mouseClick(child<QPushButton>(page, "excel-button"), Qt::LeftButton);
    EXPECT_EQ(files.calls, 1);
    EXPECT_NE(snack(), QStringLiteral("CRM Excel exported."));
}

} // namespace
} // namespace erp::test
