/*
 * Builds an expense report from hand-made rows, writes it out as a workbook and as a PDF, and
 * reads both back with separate readers. The helpers feed each other: expense() makes one row,
 * content() wraps the rows with a heading and fixed figures, and saved() or PdfProbe::save() puts
 * the resulting bytes on disk for the reader. The figures do not follow from the rows, so the
 * tests also show that the report prints the totals it is handed. The PDF tests are skipped where
 * the poppler tools are absent.
 */
#include "services/printing/expense_report.h"

#include "pdf_probe.h"
#include "support/xlsx_sheet_reader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace erp;
using erp::test::PdfProbe;
using erp::test::XlsxSheetReader;

namespace {

// Branch, payment mode, reference and notes are the same in every row, so an expected line of text
// can be written out once. Date, category, description, amount and status are what the tests vary.
QVariantMap expense(const QString &date, const QString &category, const QString &description, double amount,
                    const QString &status = QStringLiteral("ACTIVE"))
{
    return {{QStringLiteral("expense_date"), date},
            {QStringLiteral("branch"), QStringLiteral("Head Office")},
            {QStringLiteral("category"), category},
            {QStringLiteral("description"), description},
            {QStringLiteral("amount"), amount},
            {QStringLiteral("payment_mode"), QStringLiteral("Cash")},
            {QStringLiteral("reference_number"), QStringLiteral("R-9")},
            {QStringLiteral("notes"), QStringLiteral("kept")},
            {QStringLiteral("expense_status"), status}};
}

// The figures stay the same whatever rows are passed. With two rows of 1250 and 400 the workbook
// must still show 7210 and 7 active entries, which fails if the report adds up the rows itself.
ExpenseReport::Content content(const Rows &shown)
{
    ExpenseReport::Content c;
    c.businessName = QStringLiteral("Brivane Zuri Stores");
    c.filterLabel = QStringLiteral("Branch: All Branches  \u2022  Period: Custom  \u2022  Category: All Categories  "
                                   "\u2022  From 05-03-2026 to 10-03-2026  \u2022  Cancelled shown");
    c.figures.overallTotal = 7210;
    c.figures.activeCount = 7;
    // The lower-case name is kept apart from the built-in "Rent": the workbook test finds "Rent"
    // in row 4 and "rent" in row 16, after the twelve others.
    c.figures.allCategories = ExpenseHistoryRules::allCategories({QStringLiteral("rent")});
    // Food alone gets an amount, so a total written beside the wrong category shows up as a wrong
    // cell. std::as_const keeps the loop from detaching the shared list.
    for (const QString &category : std::as_const(c.figures.allCategories))
        c.figures.categoryTotals.append({category, category == QLatin1String("Food") ? 1250.0 : 0.0});
    c.shown = shown;
    return c;
}

// The folder is static, so the files last until the process ends and the returned path stays good
// after the call. A name used twice overwrites the earlier file. The QFile closes on return, which
// flushes the bytes before a reader opens the path.
QString saved(const QByteArray &bytes, const QString &name)
{
    // Each test process writes in a folder of its own: two runs of the suite at once shared one name in the
    // system's temporary folder and read each other's half-written workbooks.
    static QTemporaryDir folder;
    const QString path = folder.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

TEST(ExpenseReportTest, WorkbookHoldsTheTwoSheetsWithNumbersAsNumbersAndTextNeverAFormula)
{
    // The first row carries text that looks like a formula, the second a date that cannot be read
    // and a cancelled status.
    const Rows shown = {
        expense(QStringLiteral("2026-03-05"), QStringLiteral("Food"), QStringLiteral("=SUM(A1:A9)"), 1250),
        expense(QStringLiteral("garbage"), QStringLiteral("Travel"), QStringLiteral("Cab"), 400,
                QStringLiteral("CANCELLED"))};
    const QString path = saved(ExpenseReport::workbook(content(shown)), QStringLiteral("full.xlsx"));
    // This reader counts sheets and rows from 1 but columns from 0, so cell(2, 1) is what a
    // spreadsheet calls B2.
    const XlsxSheetReader totals(path, 1);
    EXPECT_EQ(totals.sheetNames(), QStringList({QStringLiteral("Category Totals"), QStringLiteral("Expense History")}));
    EXPECT_EQ(totals.cell(1, 0).text, QStringLiteral("Brivane Zuri Stores - EXPENSE REPORT"));
    EXPECT_TRUE(totals.cell(1, 1).text.endsWith(QStringLiteral("Cancelled shown")));
    // The number flag is needed beside the text: 7210 stored as a string would read back with the
    // same text and differ in the flag alone.
    const struct {
        int row;
        int column;
        const char *text;
        bool number;
    } cells[] = {
        {2, 0, "Total Expense", false}, {2, 1, "7210", true},   {2, 2, "Active Entries", false}, {2, 3, "7", true},
        {3, 0, "Category", false},      {3, 1, "Total", false}, {4, 0, "Rent", false},           {4, 1, "0", true},
        {12, 0, "Food", false},         {12, 1, "1250", true},  {16, 0, "rent", false},          {16, 1, "0", true},
    };
    for (const auto &c : cells) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(totals.cell(c.row, c.column).text, QString::fromLatin1(c.text));
        EXPECT_EQ(totals.cell(c.row, c.column).number, c.number);
    }
    // The thirteen categories fill rows 4 to 16, so the sheet must end there.
    EXPECT_FALSE(totals.rows().contains(17));

    const XlsxSheetReader history(path, 2);
    QStringList headers;
    for (int column = 0; column < 9; ++column)
        headers << history.cell(1, column).text;
    EXPECT_EQ(headers.join(QLatin1Char('|')),
              QStringLiteral("Date|Category|Description|Amount|Payment Mode|Branch|Reference|Notes|Status"));
    // The stored ISO date 2026-03-05 is shown day first.
    EXPECT_EQ(history.cell(2, 0).text, QStringLiteral("05-03-2026"));
    EXPECT_EQ(history.cell(2, 2).text, QStringLiteral("=SUM(A1:A9)"));
    // Text and kind are checked separately, because a real formula cell could carry the same
    // characters.
    EXPECT_FALSE(history.cell(2, 2).formula);
    EXPECT_FALSE(history.cell(2, 2).number);
    EXPECT_EQ(history.cell(2, 3).text, QStringLiteral("1250"));
    EXPECT_TRUE(history.cell(2, 3).number);
    EXPECT_EQ(history.cell(2, 7).text, QStringLiteral("kept"));
    EXPECT_EQ(history.cell(2, 8).text, QStringLiteral("ACTIVE"));
    // A date that cannot be read becomes a dash, and the row is still listed.
    EXPECT_EQ(history.cell(3, 0).text, QStringLiteral("-"));
    EXPECT_EQ(history.cell(3, 8).text, QStringLiteral("CANCELLED"));

    const XlsxSheetReader empty(saved(ExpenseReport::workbook(content({})), QStringLiteral("empty.xlsx")), 2);
    // With no expenses the header row remains and nothing follows it.
    EXPECT_EQ(empty.rows().keys(), QList<int>{1});
}

TEST(ExpenseReportTest, PdfRepeatsTheHeaderAndNumbersEveryPageOfALongHistory)
{
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils not installed";
    Rows shown;
    // Row 0 costs 1250 and the others run from 11 to 309, so the full line looked for below can
    // come from that row alone. Row 1 is the single cancelled entry.
    for (int i = 0; i < 300; ++i)
        shown.append(expense(QStringLiteral("2026-03-05"), QStringLiteral("Food"), QStringLiteral("Item %1 end").arg(i),
                             i == 0 ? 1250 : 10 + i, i == 1 ? QStringLiteral("CANCELLED") : QStringLiteral("ACTIVE")));
    const QString path = PdfProbe::save(ExpenseReport::pdf(content(shown)), QStringLiteral("expense.pdf"));
    const int pages = PdfProbe::pageCount(path);
    ASSERT_GE(pages, 3);
    // The page count the layout reports must agree with the pages really found in the file.
    EXPECT_EQ(pages, A4LandscapeReport::pageCount(ExpenseReport::document(content(shown))));
    QString all;
    for (int page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        // Compatibility forms undo the font's ligatures ("ﬃ" of "Office").
        const QString text = PdfProbe::flat(PdfProbe::text(path, page)).normalized(QString::NormalizationForm_KC);
        EXPECT_TRUE(text.contains(QStringLiteral("Brivane Zuri Stores - EXPENSE REPORT")));
        EXPECT_TRUE(text.contains(QStringLiteral("From 05-03-2026 to 10-03-2026")));
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)));
        EXPECT_TRUE(text.contains(QStringLiteral("Date Category Description Amount Mode Branch Reference Status")))
            << text.left(600).toStdString();
        all += text;
    }
    EXPECT_TRUE(all.contains(QStringLiteral("Total Expense Rs 7210.00 7 active entries")));
    EXPECT_TRUE(all.contains(QStringLiteral("Category-wise Expense Total")));
    EXPECT_TRUE(all.contains(QStringLiteral("Food Rs 1250.00")));
    // Amount, mode, branch, reference and status have to follow one another in the extracted text,
    // which ties the values to one printed row.
    EXPECT_TRUE(all.contains(QStringLiteral("Rs 1250.00 Cash Head Office R-9 ACTIVE"))) << all.left(1500).toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("CANCELLED")));
    EXPECT_FALSE(all.contains(QStringLiteral("kept"))); // notes are not printed
    // Every row once, none split at a page break.
    for (int i = 0; i < 300; i += 37)
        EXPECT_EQ(all.count(QStringLiteral("Item %1 end").arg(i)), 1) << i;

    // pdfinfo belongs to the same poppler tools the test checked for at its start. A4 lying on its
    // side is 297 by 210 mm, which at 72 points to the inch gives 841.89 by 595.28. The wait ends
    // after 30 seconds at the latest.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(30000);
    const QString pageInfo = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(pageInfo.contains(QStringLiteral("841.89 x 595.28 pts"))) << pageInfo.toStdString();
}

TEST(ExpenseReportTest, PdfWithoutRowsSaysSoUnderTheHistoryHeading)
{
    if (!PdfProbe::available())
        GTEST_SKIP() << "poppler-utils not installed";
    const QString path = PdfProbe::save(ExpenseReport::pdf(content({})), QStringLiteral("expense-empty.pdf"));
    EXPECT_EQ(PdfProbe::pageCount(path), 1);
    const QString text = PdfProbe::flat(PdfProbe::text(path)).normalized(QString::NormalizationForm_KC);
    // The sentence must come directly after the heading, with no table header between them.
    EXPECT_TRUE(text.contains(QStringLiteral("Expense History No expense history for this filter.")))
        << text.toStdString();
    // Categories without expenses are still printed, with a zero total.
    EXPECT_TRUE(text.contains(QStringLiteral("rent Rs 0.00")));
    // This word comes from the table's header row, so its absence shows that an empty history
    // draws no table.
    EXPECT_FALSE(text.contains(QStringLiteral("Reference")));
}

} // namespace
