/*
 * Builds the CRM lead report as a workbook and as a PDF from rows made in memory, writes each to a
 * file and reads it back to check what a user would see. Both tests start from the same two leads,
 * which hold awkward values on purpose: a name that looks like a formula, an amount that is not a
 * number, and a missing and an empty temperature. The PDF test adds enough rows to fill several
 * pages. It needs poppler-utils and is skipped without it, while the workbook test runs
 * regardless.
 */
#include "pdf_probe.h"
#include "services/printing/crm_lead_report.h"
#include "support/xlsx_sheet_reader.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace erp::test {
namespace {

// Lets a lead name only the columns it needs. A column left out is absent from the row, which is a
// different case from one given as a null QVariant or an empty string.
Row leadRow(std::initializer_list<std::pair<const char *, QVariant>> entries)
{
    Row row;
    for (const auto &[key, value] : entries)
        row.insert(QString::fromUtf8(key), value);
    return row;
}

// These land in sheet rows 2 and 3, below the headings. The second lead has no mobile, priority or
// status, so absent columns are covered as well.
const Rows kLeads{
    leadRow({{"lead_number", QStringLiteral("LEAD-00012")},
             {"name", QStringLiteral("=1+1")},
             {"mobile", 9876543210LL},
             {"expected_value", QStringLiteral("abc")},
             {"temperature", QVariant()},
             {"next_follow_up", QStringLiteral("06-05-2026")},
             {"priority", QStringLiteral("High")},
             {"status", QStringLiteral("Won")}}),
    leadRow({{"lead_number", QStringLiteral("LEAD-00011")},
             {"name", QStringLiteral("Meena Stores")},
             {"expected_value", 150000.5},
             {"temperature", QStringLiteral("")},
             {"next_follow_up", QStringLiteral("2026-05-07")},
             {"notes", QStringLiteral("Call after 5")}}),
};

QString written(const QByteArray &bytes, const QString &name)
{
    // A folder of this process's own: a second run of the suite at once wrote the same names.
    static QTemporaryDir folder;
    // The folder is static, so it outlives this call and the returned path stays usable until the
    // process ends. Two calls with the same name would write to the same file.
    const QString path = folder.filePath(name);
    QFile file(path);
    // EXPECT is used because a function that returns a value cannot use ASSERT. The file closes
    // when it goes out of scope, so the bytes are on disk before the caller opens the path.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

TEST(CrmLeadReportTest, WorkbookHoldsTheSeventeenColumnsAsValuesNotFormulas)
{
    const XlsxSheetReader sheet(written(CrmLeadReport::workbook(kLeads), QStringLiteral("crm.xlsx")));
    EXPECT_EQ(sheet.sheetNames(), QStringList{QStringLiteral("CRM Leads")});
    const QStringList headers{
        QStringLiteral("Lead No"),        QStringLiteral("Name"),          QStringLiteral("Mobile"),
        QStringLiteral("WhatsApp"),       QStringLiteral("Department"),    QStringLiteral("Requirement"),
        QStringLiteral("Source"),         QStringLiteral("Source Detail"), QStringLiteral("Expected Value"),
        QStringLiteral("Assigned To"),    QStringLiteral("Priority"),      QStringLiteral("Temperature"),
        QStringLiteral("Next Follow-up"), QStringLiteral("Next Action"),   QStringLiteral("Status"),
        QStringLiteral("Lost Reason"),    QStringLiteral("Notes")};
    // The reader counts rows from 1 and columns from 0, so the seventeen headings are in row 1,
    // columns 0 to 16.
    for (int column = 0; column < headers.size(); ++column) {
        EXPECT_EQ(sheet.cell(1, column).text, headers.at(column));
        EXPECT_FALSE(sheet.cell(1, column).number);
    }
    // Column 17 would be an eighteenth one.
    EXPECT_FALSE(sheet.rows().value(1).contains(17));
    // "=1+1" stays a text; the mobile number is a text cell too.
    EXPECT_EQ(sheet.cell(2, 1).text, QStringLiteral("=1+1"));
    EXPECT_FALSE(sheet.cell(2, 1).formula);
    EXPECT_FALSE(sheet.cell(2, 1).number);
    EXPECT_EQ(sheet.cell(2, 2).text, QStringLiteral("9876543210"));
    EXPECT_FALSE(sheet.cell(2, 2).number);
    // "abc" exports as the number 0; a real keeps its value.
    EXPECT_TRUE(sheet.cell(2, 8).number);
    EXPECT_DOUBLE_EQ(sheet.cell(2, 8).text.toDouble(), 0.0);
    EXPECT_TRUE(sheet.cell(3, 8).number);
    EXPECT_DOUBLE_EQ(sheet.cell(3, 8).text.toDouble(), 150000.5);
    // A missing temperature is "WARM", an empty one stays empty.
    EXPECT_EQ(sheet.cell(2, 11).text, QStringLiteral("WARM"));
    EXPECT_EQ(sheet.cell(3, 11).text, QString());
    // Reminders as stored.
    EXPECT_EQ(sheet.cell(2, 12).text, QStringLiteral("06-05-2026"));
    EXPECT_EQ(sheet.cell(3, 12).text, QStringLiteral("2026-05-07"));
    EXPECT_EQ(sheet.cell(3, 16).text, QStringLiteral("Call after 5"));
}

TEST(CrmLeadReportTest, PdfNamesTheBusinessAndFiltersAndRepeatsTheHeadingOnEveryPage)
{
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo, pdffonts) is not installed";
    Rows many = kLeads;
    // The number is padded to five digits, so i = 0 gives LEAD-00100 and i = 119 gives LEAD-00219,
    // the two counted at the end. Neither clashes with the numbers in kLeads.
    for (int i = 0; i < 120; ++i) {
        many.append(leadRow({{"lead_number", QStringLiteral("LEAD-%1").arg(100 + i, 5, 10, QLatin1Char('0'))},
                             {"name", QStringLiteral("Customer %1").arg(i)},
                             {"expected_value", 1000 + i}}));
    }
    // The priority and status only label the report. The added rows have neither, yet they are
    // expected in the PDF, so the rows have to be filtered before they are passed in.
    const A4LandscapeReport::Table table =
        CrmLeadReport::pdfTable(many, QStringLiteral("Brivane Traders"), QStringLiteral("High"), QStringLiteral("Won"));
    const QString path = PdfProbe::save(A4LandscapeReport::pdf(table), QStringLiteral("crm.pdf"));
    const int pages = PdfProbe::pageCount(path);
    // With a single page the loop below would check nothing and still pass, so the test stops
    // here.
    ASSERT_GT(pages, 1);
    const QString first = PdfProbe::text(path, 1, true);
    EXPECT_TRUE(first.contains(QStringLiteral("Brivane Traders - CRM LEAD REPORT")));
    // The line reads "Priority: High    Status: Won"; text extraction keeps
    // the words, not the exact run of blanks.
    EXPECT_EQ(table.subtitle, QStringLiteral("Priority: High    Status: Won"));
    EXPECT_TRUE(PdfProbe::flat(first).contains(QStringLiteral("Priority: High Status: Won")));
    // This is the amount given as "abc", which prints as zero just as it exports as 0 in the
    // workbook.
    EXPECT_TRUE(first.contains(QStringLiteral("Rs. 0.00")));
    EXPECT_TRUE(first.contains(QStringLiteral("Rs. 150000.50")));
    EXPECT_TRUE(first.contains(QStringLiteral("WARM")));
    // Later pages repeat the column headings but not the report title, which belongs to page 1
    // alone.
    for (int page = 2; page <= pages; ++page) {
        const QString text = PdfProbe::flat(PdfProbe::text(path, page, true));
        EXPECT_TRUE(text.contains(QStringLiteral("Lead No Name Mobile Department Source Priority Temp. Expected")))
            << page;
        EXPECT_FALSE(text.contains(QStringLiteral("CRM LEAD REPORT"))) << page;
    }
    // Every row lands on some page exactly once.
    const QString all = PdfProbe::text(path);
    EXPECT_EQ(all.count(QStringLiteral("LEAD-00219")), 1);
    EXPECT_EQ(all.count(QStringLiteral("LEAD-00100")), 1);
}

TEST(CrmLeadReportTest, SuggestedNamesFollowThePriorityFilter)
{
    // The filter goes into the name as it is, so "All" is treated like any other priority.
    EXPECT_EQ(CrmLeadReport::workbookName(QStringLiteral("High")), QStringLiteral("CRM_High_Leads.xlsx"));
    EXPECT_EQ(CrmLeadReport::pdfName(QStringLiteral("All")), QStringLiteral("CRM_All_Leads.pdf"));
}

} // namespace
} // namespace erp::test
