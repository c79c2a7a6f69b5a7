// Measures the GST filing assistant's files on the five-year data set: the
// import of a 5,000-row GSTR-2B statement (CSV and workbook, read, normalised
// and reconciled with a year's purchases), the three exports for a year
// (sales CSV, six-sheet workbook, PDF) and the PDF for a month. The derived
// values are computed before the clock starts, as the page has them memoised.
// Then the page's own year exports: how long the workbook and the PDF take to
// reach the save dialog, and the longest the window's thread was held
// meanwhile (they are made on the read pool).
//
// Usage: bench_gst_papers [folder] [--runs N]   (works on a copy; adds the
// GST rows of bench_gst_data.h when the data set has none)
#include "bench_data_copy.h"
#include "bench_gst_data.h"
#include "bench_preamble.h"

#include "database/gst/gst_filing_store.h"
#include "models/gst/gst_filing_view.h"
#include "pages/gst/gst_filing_page.h"
#include "platform/file_dialogs.h"
#include "services/printing/gst_filing_papers.h"
#include "services/printing/gst_filing_pdf.h"
#include "services/printing/xlsx_workbook_writer.h"
#include "services/spreadsheet/gst_two_b_file.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace erp;

namespace {

// Counts the data rows only: statementRows() puts a title row and a heading row before them, so
// the files made from it hold 5,002 rows. It is also the bound of the loop that copies purchases,
// so in a year with more than 5,000 of them the later ones are left out of the statement.
constexpr int kStatementRows = 5000;

// A statement of the year's purchases as the portal would list them.
QList<XlsxWorkbookWriter::SheetRow> statementRows(const GstPurchaseRegister &purchases)
{
    // The first row is a one-cell title and the second the column headings, so data starts on the
    // third. The cells of each data row must keep the order of these headings, as nothing else
    // ties a value to its column.
    QList<XlsxWorkbookWriter::SheetRow> rows;
    rows.append({QStringLiteral("GSTR-2B B2B invoices")});
    rows.append({QStringLiteral("GSTIN of supplier"), QStringLiteral("Trade name"), QStringLiteral("Invoice number"),
                 QStringLiteral("Invoice date"), QStringLiteral("Taxable Value (₹)"), QStringLiteral("Central Tax"),
                 QStringLiteral("State/UT Tax"), QStringLiteral("Integrated Tax"), QStringLiteral("Invoice Value")});
    // The year's purchases as bought, then invoices the shop has no bill for.
    for (int i = 0; i < kStatementRows; ++i) {
        // With 1,200 purchases, rows 0 to 1199 repeat a purchase and rows 1200 to 4999 are made
        // up. The same flag guards purchases.at(i), which must not be called past the end.
        const bool bought = i < purchases.size();
        // Made-up rows use a default entry, so the amounts below can be read the same way for both
        // kinds of row.
        const GstPurchaseEntry purchase = bought ? purchases.at(i) : GstPurchaseEntry();
        // The row number is padded to four digits to keep the made-up GSTIN at 15 characters: row
        // 1234 gives 29BBBBB1234B1Z5. As the row number stays below 5,000, no two made-up rows
        // share a GSTIN. The trade name holds a comma, which a CSV field can only carry when it is
        // quoted.
        rows.append({bought ? purchase.purchase.supplierGstin.toString()
                            : QStringLiteral("29BBBBB%1B1Z5").arg(i % 10000, 4, 10, QLatin1Char('0')),
                     QStringLiteral("Supplier, Ltd"),
                     bought ? purchase.purchase.supplierInvoiceNumber.toString() : QStringLiteral("EXT-%1").arg(i),
                     QStringLiteral("05-04-2026"), purchase.totals.taxable, purchase.totals.cgst, purchase.totals.sgst,
                     purchase.totals.igst, GstFilingRules::number(purchase.purchase.grandTotal)});
    }
    return rows;
}

// The save dialog, cancelled: the file has been made when it is asked.
class CancelledDialogs : public FileDialogs {
public:
    std::optional<QString> openFile(const QString &, const QList<FileType> &) override { return std::nullopt; }
    std::optional<QString> saveFile(const QString &, const QString &, const QList<FileType> &) override
    {
        // This count is the only sign main() has that an export has finished its file and reached
        // the dialog; the wait there ends when it changes.
        ++asked;
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return std::nullopt; }
    int asked = 0;
};

// Writes the same rows as the workbook gets, so both imports carry the same statement. Each cell
// goes through csvEscape(), because a bare comma in a cell would shift the columns after it.
QByteArray csvOf(const QList<XlsxWorkbookWriter::SheetRow> &rows)
{
    QStringList lines;
    for (const auto &row : rows) {
        QStringList cells;
        // A double is written with two fixed decimals, 1234.5 as 1234.50; cells of other types are
        // passed on as they are.
        for (const QVariant &cell : row)
            cells.append(GstFilingPapers::csvEscape(
                cell.typeId() == QMetaType::Double ? QVariant(QString::number(cell.toDouble(), 'f', 2)) : cell));
        lines.append(cells.join(QLatin1Char(',')));
    }
    // The line ends stand between the rows, with none after the last. UTF-8 is needed for the
    // rupee sign in the headings.
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}

} // namespace

int main(int argc, char **argv)
{
    BenchPreamble<QApplication> bench(argc, argv, 5, QStringLiteral("bench-gst-papers"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    DatabaseHelper &helper = DatabaseHelper::instance();
    Database &db = helper.database();
    // The rows are added while the arguments of printf are evaluated, so the line appears only
    // once the work is done.
    if (!bench::hasGstData(db))
        std::printf("Adding the GST rows: %.0f ms\n", benchMillis([&] { bench::addGstData(db); }));
    // The newest bill sets the date instead of the system clock, so the periods fall where the
    // data set has bills. Ten characters keep the date part: 2026-04-01T00:00:00.000 becomes
    // 2026-04-01.
    const QDate today = QDate::fromString(
        db.scalar(QStringLiteral("SELECT MAX(bill_date) FROM bills")).toString().left(10), Qt::ISODate);

    const GstFilingFilter month =
        GstFilingFilter::startingOn(today, QStringLiteral("All Branches"), QStringLiteral("Head Office"));
    // Copied from the month so that the branch settings stay equal and only the period differs.
    // The dates below span the calendar year of the newest bill, January to December.
    GstFilingFilter year = month;
    year.period = QStringLiteral("Custom");
    year.customFrom = QDate(today.year(), 1, 1);
    year.customTo = QDate(today.year(), 12, 31);

    const GstFilingStore store(db);
    // Raised before each use, so every data set loaded or imported below gets a number of its own,
    // starting with 1.
    quint64 version = 0;
    GstReportCache yearCache;
    GstFilingView yearView(yearCache);
    // Loaded once and shared by all import runs, so their times hold no database read of the
    // purchases.
    const auto yearData = std::make_shared<GstFilingData>(store.load(year, ++version));
    yearView.setInputs(yearData, std::make_shared<GstTwoBData>(), year);
    const GstPurchaseRegister purchases = yearView.purchaseRegister();

    // The import: bytes in memory, read, normalised, then reconciled.
    const QList<XlsxWorkbookWriter::SheetRow> statement = statementRows(purchases);
    const QByteArray csv = csvOf(statement);
    const QByteArray workbook = XlsxWorkbookWriter::write(QStringLiteral("B2B"), statement);
    for (const auto &[name, bytes] : {std::pair{"2b.csv", csv}, std::pair{"2b.xlsx", workbook}}) {
        std::vector<double> times;
        // Both counts live outside the timed lambda and keep the values of the last run for the
        // line printed below.
        qsizetype matched = 0;
        qsizetype rows = 0;
        for (int i = 0; i < runs; ++i) {
            times.push_back(benchMillis([&] {
                auto twoB = std::make_shared<GstTwoBData>();
                twoB->version = ++version;
                twoB->rows = GstTwoBFile::rowsOf(QString::fromLatin1(name), bytes);
                rows = twoB->rows.size();
                yearView.setInputs(yearData, twoB, year);
                // The loop below adds to this count, so without the reset five runs would print
                // five times the matches.
                matched = 0;
                // Asking for the results inside the clock is what brings the reconciliation into
                // the measured time.
                for (const GstReconciliation &result : yearView.twoBResults())
                    matched += result.status == GstFilingRules::kMatched ? 1 : 0;
            }));
        }
        benchReport(qPrintable(QStringLiteral("GSTR-2B import of %1 rows (%2, %3 KiB), reconciled with a year")
                                   .arg(kStatementRows)
                                   .arg(QString::fromLatin1(name))
                                   .arg(bytes.size() / 1024)),
                    times);
        std::printf("    %lld rows, %lld matched, %lld purchases\n", static_cast<long long>(rows),
                    static_cast<long long>(matched), static_cast<long long>(purchases.size()));
    }

    // The exports, each from the memoised values of its period.
    struct Export {
        const char *name;
        std::function<QByteArray(const GstFilingPapers &)> build;
    };
    // Each builder ends in a QByteArray, so one loop can time all three and report their size; the
    // CSV text is encoded first, which makes its size bytes and not characters.
    const Export exports[] = {
        {"sales CSV", [](const GstFilingPapers &papers) { return papers.salesCsv().toUtf8(); }},
        {"workbook", [](const GstFilingPapers &papers) { return papers.workbook(); }},
        {"PDF", [](const GstFilingPapers &papers) { return GstFilingPdf(papers).pdf(); }},
    };
    struct Period {
        const char *name;
        GstFilingFilter filter;
        bool pdfOnly;
    };
    for (const Period &period : {Period{"year", year, false}, Period{"month", month, true}}) {
        // A cache for each period, so that nothing computed for the year can speed up the month.
        GstReportCache cache;
        GstFilingView view(cache);
        view.setInputs(std::make_shared<GstFilingData>(store.load(period.filter, ++version)),
                       std::make_shared<GstTwoBData>(), period.filter);
        // Warms the memo, as the page's tabs have; then what gathering costs.
        GstFilingPapers::from(view, QStringLiteral("Bench Shop"), QStringLiteral("Bench"));
        std::vector<double> gathered;
        for (int i = 0; i < runs; ++i)
            gathered.push_back(benchMillis(
                [&] { GstFilingPapers::from(view, QStringLiteral("Bench Shop"), QStringLiteral("Bench")); }));
        benchReport(
            qPrintable(
                QStringLiteral("GST papers gathered from the memo for a %1").arg(QString::fromLatin1(period.name))),
            gathered);
        for (const Export &output : exports) {
            // The name is wrapped in a QByteArray to compare its text; two plain char pointers
            // would be compared by address.
            if (period.pdfOnly && QByteArray(output.name) != "PDF")
                continue;
            std::vector<double> times;
            qsizetype size = 0;
            for (int i = 0; i < runs; ++i) {
                times.push_back(benchMillis([&] {
                    // The papers are gathered anew in each run, so this time includes the
                    // gathering cost reported just above.
                    size =
                        output.build(GstFilingPapers::from(view, QStringLiteral("Bench Shop"), QStringLiteral("Bench")))
                            .size();
                }));
            }
            benchReport(qPrintable(QStringLiteral("GST %1 for a %2")
                                       .arg(QString::fromLatin1(output.name), QString::fromLatin1(period.name))),
                        times);
            std::printf("    %lld sales bills, %lld purchases, %lld KiB\n",
                        static_cast<long long>(view.salesRegister().size()),
                        static_cast<long long>(view.purchaseRegister().size()), static_cast<long long>(size / 1024));
        }
    }

    // The page's year exports, made off the window's thread.
    SessionContext session(nullptr, [today] { return QDateTime(today, QTime(12, 0)); });
    if (!signInBenchAdmin(helper, session))
        return 1;
    GstFilingPage page(session, db);
    CancelledDialogs dialogs;
    // Must be set before the first export, so that no real dialog opens and waits for a user.
    page.setFileDialogs(&dialogs);
    page.resize(1280, 720);
    page.show();
    double held = 0;
    // Runs the event loop until busy() is false or 120 seconds have passed, and raises held to the
    // longest single pass in milliseconds. At least one pass is made. The 200 microsecond sleep
    // between passes keeps the loop from spinning; it counts towards the time until the dialog but
    // not towards held.
    const auto wait = [&held](const std::function<bool()> &busy) {
        QElapsedTimer clock;
        clock.start();
        do {
            QElapsedTimer step;
            step.start();
            QApplication::processEvents(QEventLoop::AllEvents);
            held = std::max(held, double(step.nsecsElapsed()) / 1e6);
            if (busy())
                QThread::usleep(200);
        } while (busy() && clock.elapsed() < 120000);
    };
    page.choosePeriod(QStringLiteral("Custom"));
    page.pickCustomFrom(year.customFrom);
    page.pickCustomTo(year.customTo);
    // The exports must not start before the chosen year is loaded, or loading would be timed with
    // them.
    wait([&page] { return page.isLoading(); });
    struct PageExport {
        const char *name;
        void (GstFilingPage::*run)();
    };
    for (const PageExport &action :
         {PageExport{"workbook", &GstFilingPage::exportExcel}, PageExport{"PDF", &GstFilingPage::savePdf}}) {
        std::vector<double> times;
        std::vector<double> holds;
        for (int i = 0; i < runs; ++i) {
            held = 0;
            // Taken before the export starts, so a dialog asked for during the call itself is
            // noticed too.
            const int asked = dialogs.asked;
            times.push_back(benchMillis([&] {
                QElapsedTimer click;
                click.start();
                (page.*action.run)();
                // The click handler is the first hold, and wait() can only raise it: a click of 3
                // ms followed by a pass of 12 ms gives 12.
                held = double(click.nsecsElapsed()) / 1e6;
                wait([&] { return dialogs.asked == asked; });
            }));
            holds.push_back(held);
        }
        benchReport(
            qPrintable(QStringLiteral("GST page year %1 until the save dialog").arg(QString::fromLatin1(action.name))),
            times);
        benchReport(qPrintable(QStringLiteral("GST page year %1: longest hold of the window's thread")
                                   .arg(QString::fromLatin1(action.name))),
                    holds);
    }
    return 0;
}
