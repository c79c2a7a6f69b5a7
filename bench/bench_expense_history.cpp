// Times the expense history on the five-year data set: the first page (the
// figures, the count and the first 50 rows of the month), a filter change,
// and the report of a year (the shown rows read through the store, then the
// workbook and the PDF) and the PDF of one month.
//
// Usage: bench_expense_history [folder] [--runs N]   (run generate_dataset
// first; the data set is opened read-only)
#include "bench_common.h"

#include "database/accounts/expense_history_store.h"
#include "services/printing/expense_report.h"

#include <QGuiApplication>

#include <cstdio>
#include <vector>

using namespace erp;

namespace {

constexpr qint64 kPage = 50;

struct Read {
    ExpenseHistoryStore::Figures figures;
    Rows page;
};

// Reads the figures, then the first kPage rows, both under the same filter. The loop in main drops
// the result and keeps the time.
Read firstPage(const ExpenseHistoryStore &store, const ExpenseHistoryFilter &filter)
{
    Read read{store.figures(filter), {}};
    read.page = store.shownPage(filter, kPage, 0);
    return read;
}

// Reads the store afresh on every call, passing -1 in place of a page size to ask for all the
// rows. A timed call that contains it therefore includes the read.
ExpenseReport::Content content(const ExpenseHistoryStore &store, const ExpenseHistoryFilter &filter)
{
    return {QStringLiteral("Brivane Zuri"), ExpenseHistoryRules::filterLabel(filter), store.figures(filter),
            store.shownPage(filter, -1, 0)};
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing text into a PDF needs Qt's fonts, and those require a QGuiApplication; a
    // QCoreApplication would not do.
    QGuiApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 10);
    const std::unique_ptr<Database> db = openBenchDataSetReadOnly(argc, argv);
    if (!db)
        return 1;
    ExpenseHistoryStore store(*db);
    // The base that the other filters copy, directly or through year, so a value set here reaches
    // them too unless they replace it. The fixed today keeps a period such as Month on the same
    // rows whatever day the bench runs.
    ExpenseHistoryFilter month;
    month.branch = QStringLiteral("All Branches");
    month.today = QDate(2026, 12, 16);
    ExpenseHistoryFilter food = month;
    food.category = QStringLiteral("Food");
    food.period = QStringLiteral("Year");
    ExpenseHistoryFilter branch = month;
    branch.branch = QStringLiteral("Head Office");
    branch.period = QStringLiteral("All");
    ExpenseHistoryFilter year = month;
    year.period = QStringLiteral("Custom");
    year.from = QDate(2025, 1, 1);
    year.to = QDate(2025, 12, 31);
    // Takes the Custom period and the start of 2025-01-01 from year; moving the end alone makes it
    // January 2025.
    ExpenseHistoryFilter oneMonth = year;
    oneMonth.to = QDate(2025, 1, 31);

    ExpenseHistoryFilter all = month;
    all.period = QStringLiteral("All");
    // The counts are printed first so that the times below can be read against the number of rows
    // behind them.
    std::printf("expenses listed: %lld; a year: %lld; a month: %lld\n",
                static_cast<long long>(store.figures(all).shownCount),
                static_cast<long long>(store.figures(year).shownCount),
                static_cast<long long>(store.figures(oneMonth).shownCount));

    std::vector<double> layout, drawn, figuresOnly, pageOnly, first, period, category, branchChange, yearRead, workbook,
        pdf, monthPdf;
    for (int run = 0; run < runs; ++run) {
        figuresOnly.push_back(benchMillis([&] { store.figures(month); }));
        pageOnly.push_back(benchMillis([&] { store.shownPage(month, kPage, 0); }));
        first.push_back(benchMillis([&] { firstPage(store, month); }));
        period.push_back(benchMillis([&] { firstPage(store, all); }));
        category.push_back(benchMillis([&] { firstPage(store, food); }));
        branchChange.push_back(benchMillis([&] { firstPage(store, branch); }));
        // Declared outside the timed lambda so that the rows read there last until the document is
        // built from them below.
        ExpenseReport::Content report;
        yearRead.push_back(benchMillis([&] { report = content(store, year); }));
        // Calls content again instead of using report, so that the read counts towards the
        // workbook time, as it does for the PDF on the next line.
        workbook.push_back(benchMillis([&] { ExpenseReport::workbook(content(store, year)); }));
        pdf.push_back(benchMillis([&] { ExpenseReport::pdf(content(store, year)); }));
        // Built outside the timers from rows already read, so the next two measures leave out both
        // the reading and the building of the document.
        const A4LandscapeReport::Document document = ExpenseReport::document(report);
        layout.push_back(benchMillis([&] { A4LandscapeReport::pageCount(document); }));
        drawn.push_back(benchMillis([&] { A4LandscapeReport::pdf(document); }));
        monthPdf.push_back(benchMillis([&] { ExpenseReport::pdf(content(store, oneMonth)); }));
    }
    // Names that begin with two spaces are parts timed on their own: these two belong to the first
    // page, the last two to the PDF of a year.
    benchReport("  figures and count alone (Month)", figuresOnly);
    benchReport("  first 50 rows alone (Month)", pageOnly);
    benchReport("first page (Month, figures, count, 50 rows)", first);
    benchReport("filter change: period All", period);
    benchReport("filter change: Food in the year", category);
    benchReport("filter change: one branch, All", branchChange);
    benchReport("a year of shown rows and figures read", yearRead);
    benchReport("workbook of a year (read included)", workbook);
    benchReport("PDF of a year (read included)", pdf);
    benchReport("PDF of one month (read included)", monthPdf);
    benchReport("  a year: pages laid out alone", layout);
    benchReport("  a year: PDF of rows already read", drawn);
    return 0;
}
