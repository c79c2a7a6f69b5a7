// The GST figures kept per bill, HSN/SAC and rate against the stored lines:
// after every kind of write the filing's read of the kept figures gives the
// registers, HSN rows, issues and totals the whole tables give, and the
// recount finds nothing; a line written past the ledger is found.
#include "database/gst/gst_figure_ledger.h"
#include "database/gst/gst_filing_store.h"
#include "database/schema/migration_steps.h"
#include "database/sqlite/read_pool.h"
#include "database/sqlite/transaction.h"
#include "models/gst/gst_filing_view.h"
#include "support/sales_fixture.h"

#include <algorithm>
#include <functional>

namespace erp::test::kept_gst {
namespace {

// Writes bills, purchases and their lines, then reads them in two ways: through GstFilingStore,
// which can use the kept figures, and as whole tables through GstFilingData::fromRows. Both
// results pass through figuresOf, which turns a GstFilingView into text, so a difference in
// registers, HSN rows, issues or totals shows as a difference in strings. Writes made with the
// insert, update and execute helpers settle the ledger. Statements run straight on a transaction
// do not, and the tests use them to make a stale ledger or the file of an earlier version.
QVariant t(const char *value)
{
    return QVariant(QString::fromUtf8(value));
}

// Two reads count as equal when each list has the same rows in the same order. Amounts are already
// text of two decimals here, so smaller differences do not count.
struct Figures {
    QStringList sales;
    QStringList purchases;
    QStringList hsn;
    QStringList issues;
    qsizetype zeroTaxLines = 0;
    QString totals;
    // A field added above joins this comparison by itself, but PrintTo has to be extended by hand
    // for a failure to show it.
    bool operator==(const Figures &) const = default;
};

// GoogleTest finds this by its name and the argument's namespace, and uses it to print both sides
// of a failed EXPECT_EQ in readable form.
void PrintTo(const Figures &figures, std::ostream *out)
{
    *out << "sales[" << figures.sales.join(QStringLiteral("; ")).toStdString() << "] purchases["
         << figures.purchases.join(QStringLiteral("; ")).toStdString() << "] hsn["
         << figures.hsn.join(QStringLiteral("; ")).toStdString() << "] issues["
         << figures.issues.join(QStringLiteral("; ")).toStdString() << "] zero " << figures.zeroTaxLines << " totals "
         << figures.totals.toStdString();
}

// Works through a view of its own with a fresh cache, so nothing derived for one read can be
// reused for the other it is compared with. The data may hold more than the filter asks for, as
// that of whole() does; the view then has to narrow it.
Figures figuresOf(std::shared_ptr<const GstFilingData> data, const GstFilingFilter &filter)
{
    GstReportCache cache;
    GstFilingView view(cache);
    view.setInputs(std::move(data), std::make_shared<GstTwoBData>(), filter);
    Figures figures;
    // Grouped and single lines can be added up in a different order, which may change the last
    // binary digits of a sum; two decimals hide that and still show a paisa.
    const auto money = [](double value) { return GstFilingRules::fixed2(value); };
    for (const GstSaleEntry &row : view.salesRegister())
        figures.sales << QStringList{row.bill.billNumber.toString(), row.supplyClass,        money(row.totals.taxable),
                                     money(row.totals.cgst),         money(row.totals.sgst), money(row.totals.igst),
                                     money(row.totals.total)}
                             .join(u' ');
    for (const GstPurchaseEntry &row : view.purchaseRegister())
        figures.purchases << QStringList{row.purchase.purchaseNumber.toString(), row.itcStatus, money(row.potentialItc),
                                         money(row.totals.taxable)}
                                 .join(u' ');
    for (const GstHsnRow &row : view.hsnRows())
        figures.hsn
            << QStringList{row.hsnCode,     money(row.gstPercentage), money(row.quantity), money(row.taxableAmount),
                           money(row.cgst), money(row.sgst),          money(row.igst),     money(row.total),
                           row.unit}
                   .join(u' ');
    for (const GstIssue &issue : view.validationIssues())
        figures.issues << issue.type + QLatin1Char(' ') + issue.reference + QLatin1Char(' ') + issue.message;
    figures.zeroTaxLines = view.zeroTaxLineCount();
    const GstTaxTotals totals = view.salesTaxTotals();
    figures.totals = money(totals.taxable) + QLatin1Char('/') + money(totals.gst) + QLatin1Char('/') +
                     money(view.nilRatedValue()) + QLatin1Char('/') + money(view.purchaseTaxTotals().gst);
    return figures;
}

class GstFigureLedgerTest : public SalesDatabaseTest {
protected:
    qint64 bill(const char *number, const char *date, const char *branch, const QVariant &gstin = QVariant())
    {
        // The grand total is 1180 whatever lines follow, so it need not match them. That is enough
        // here, because one read is compared with the other and not with a correct bill.
        return insert(*db, QStringLiteral("bills"),
                      map({{"bill_number", t(number)},
                           {"bill_date", t(date)},
                           {"branch", t(branch)},
                           {"bill_status", t("ACTIVE")},
                           {"bill_type", t("GST")},
                           {"customer_name", t("Ravi")},
                           {"customer_gst", gstin},
                           {"grand_total", 1180.0}}));
    }
    // One amount serves as both CGST and SGST, and the total follows: 1000 with 90 gives 1180, and
    // so does 1000 with 0 and IGST of 180. Quantity comes last, so giving it means giving IGST as
    // well.
    qint64 line(qint64 billId, const char *name, const QVariant &hsn, double taxable, double rate, double cgst,
                double igst = 0, double quantity = 1)
    {
        return insert(*db, QStringLiteral("bill_items"),
                      map({{"bill_id", billId},
                           {"product_id", product},
                           {"product_name", t(name)},
                           {"hsn_code", hsn},
                           {"quantity", quantity},
                           {"taxable_amount", taxable},
                           {"gst_percentage", rate},
                           {"cgst", cgst},
                           {"sgst", cgst},
                           {"igst", igst},
                           {"total", taxable + 2 * cgst + igst}}));
    }
    qint64 purchase(const char *number, const char *date, const char *branch, const char *invoice)
    {
        return insert(*db, QStringLiteral("purchase_bills"),
                      map({{"purchase_number", t(number)},
                           {"purchase_date", t(date)},
                           {"branch", t(branch)},
                           {"bill_status", t("ACTIVE")},
                           {"supplier_name", t("Acme")},
                           {"supplier_gstin", t("33ABCDE1234F1Z5")},
                           {"supplier_invoice_number", t(invoice)},
                           {"gst_total", 180.0},
                           {"grand_total", 1180.0}}));
    }
    void purchaseLine(qint64 purchaseId, const QVariant &hsn, double taxable, double cgst)
    {
        insert(*db, QStringLiteral("purchase_items"),
               map({{"purchase_bill_id", purchaseId},
                    {"product_id", product},
                    {"product_name", t("Cable")},
                    {"hsn_code", hsn},
                    {"taxable_amount", taxable},
                    {"gst_percentage", 18.0},
                    {"cgst", cgst},
                    {"sgst", cgst},
                    {"total", taxable + 2 * cgst}}));
    }

    // Whole tables, as the plain rules read them.
    std::shared_ptr<GstFilingData> whole()
    {
        // These four queries go past the store and the ledger, so they stay right when the kept
        // figures are stale. Their order matters too, since Figures compares rows by position.
        return std::make_shared<GstFilingData>(GstFilingData::fromRows(
            1, db->rawQuery(QStringLiteral("SELECT * FROM bills ORDER BY bill_date DESC, id DESC")),
            db->rawQuery(QStringLiteral("SELECT * FROM bill_items ORDER BY id")),
            db->rawQuery(QStringLiteral("SELECT * FROM purchase_bills ORDER BY purchase_date DESC, id DESC")),
            db->rawQuery(QStringLiteral("SELECT * FROM purchase_items ORDER BY id"))));
    }

    // Every branch and period the kept read gives what the whole tables give
    // and, once settled, the recount agrees.
    void expectKeptReadAgrees(const std::string &step, bool settled = true)
    {
        // Read once per step and compared for all nine pairs of branch and period, each pair
        // without the pool and then with it.
        const std::shared_ptr<GstFilingData> tables = whole();
        const GstFilingFilter base = GstFilingFilter::startingOn(QDate(2026, 4, 10), QStringLiteral("All Branches"),
                                                                 QStringLiteral("Head Office"));
        for (const char *branch : {"All Branches", "Head Office", "North"}) {
            for (const char *period : {"Month", "Quarter", "All"}) {
                GstFilingFilter filter = base;
                filter.branch = QString::fromUtf8(branch);
                filter.period = QString::fromUtf8(period);
                const auto read = std::make_shared<GstFilingData>(GstFilingStore(*db).load(filter, 2));
                EXPECT_EQ(figuresOf(read, filter), figuresOf(tables, filter))
                    << step << " / " << branch << " / " << period;
                // The page's read: the rest on another connection of the
                // pool while the bills are read.
                ReadPool pool(db->path());
                const auto pooled = std::make_shared<GstFilingData>(GstFilingStore(*db, &pool).load(filter, 2));
                EXPECT_EQ(figuresOf(pooled, filter), figuresOf(tables, filter))
                    << step << " / " << branch << " / " << period << " / with the pool";
            }
        }
        // With marks still pending the recount is bound to report differences, so a caller in that
        // state passes false and checks the recount itself.
        if (settled) {
            EXPECT_EQ(recount(), QStringList()) << step;
        }
    }

    // The recount, in a transaction as the check runs it.
    QStringList recount()
    {
        // A deferred transaction takes no write lock until something writes, and it gives the
        // recount one steady view of lines and kept rows. An empty list means they agree.
        return db->transaction([](Transaction &txn) { return GstFigureLedger::differences(txn); },
                               Database::TransactionMode::Deferred);
    }

    void SetUp() override
    {
        SalesDatabaseTest::SetUp();
        product = insert(*db, QStringLiteral("products"), map({{"name", t("Router")}}));
    }

    qint64 product = 0;
};

TEST_F(GstFigureLedgerTest, KeptFiguresGiveThePlainFiguresAfterEveryKindOfWrite)
{
    // The ids outlive the steps that set them, because later steps edit, move, cancel or delete
    // rows made by earlier ones. The steps therefore have to run in this order, and each check
    // sees the result of all writes so far.
    qint64 head = 0;
    qint64 north = 0;
    qint64 moved = 0;
    qint64 edited = 0;
    qint64 late = 0;
    struct Step {
        const char *name;
        std::function<void()> write;
    };
    const Step steps[] = {
        {"lines of one code and rate, with nil-rated and unnamed ones",
         [&] {
             head = bill("GST-1", "2026-04-02", "Head Office", t("33ABCDE1234F1Z5"));
             line(head, "Router", t("8471"), 1000, 18, 90, 0, 2);
             // Both reads must handle the spaces around the code alike; trimmed in one and kept in
             // the other, the HSN rows would differ.
             edited = line(head, "Router", t(" 8471 "), 500.5, 18, 45.05);
             line(head, "Rice", t("1006"), 300, 0, 0);
             line(head, "Rice", t("1006"), 200, 0, 0);
             // The same code and rate with tax: not nil rated.
             line(head, "Rice", t("1006"), 50, 0, 2.5);
             line(head, "Cable", QVariant(), 100, 18, 9);
             line(head, "Switch", t("8517"), 100, 12, 20);
             // Each within a rupee of its rate; the two together are not.
             line(head, "Fan", t("8414"), 100, 18, 9.4);
             // Each line has 18.80 of tax against 18.00, which is 0.80 over. Together they have
             // 37.60 against 36.00, 1.60 over, so judging the summed row alone could raise an
             // issue that neither stored line has.
             line(head, "Fan", t("8414"), 100, 18, 9.4);
         }},
        {"an inter-state bill of another branch with IGST",
         [&] {
             north = bill("GST-2", "2026-04-15 10:00:00", "North", t("29ABCDE1234F1Z5"));
             line(north, "Router", t("8471"), 1000, 18, 0, 180);
             line(north, "Router", t("8471"), 1000, 18, 0, 180);
             moved = line(north, "Modem", t("8517"), 200, 18, 0, 36);
         }},
        {"unreadable and irregular dates",
         [&] {
             // One date cannot be read at all and the next is written day first. Both reads have
             // to put such bills in or out of a period alike.
             line(bill("GST-3", "someday", "Head Office"), "Router", t("8471"), 100, 18, 9);
             late = bill("GST-4", "05-04-2026", "North");
             line(late, "Router", t("8471"), 100, 18, 9);
         }},
        {"a cancelled bill",
         [&] {
             // Only the bill's row changes, so its lines have to be judged by the new status
             // without any write to the lines themselves.
             update(*db, QStringLiteral("bills"), map({{"bill_status", t("Cancelled")}}), QStringLiteral("id = ?"),
                    {late});
         }},
        {"an edited line changes its group",
         [&] {
             // The line leaves the bill's 18 percent group for a 12 percent one, so two groups
             // change. SGST and the total are left as they were, and both reads must show the
             // mixed values.
             update(*db, QStringLiteral("bill_items"), map({{"gst_percentage", 12.0}, {"cgst", 30.03}}),
                    QStringLiteral("id = ?"), {edited});
         }},
        {"a line moved to another bill",
         [&] {
             // Two bills change at once: the Modem's 200 + 36 leaves the northern bill and joins
             // the Head Office one. There it has the code of the Switch line but not its rate, 18
             // against 12.
             update(*db, QStringLiteral("bill_items"), map({{"bill_id", head}}), QStringLiteral("id = ?"), {moved});
         }},
        {"a deleted line and a deleted bill",
         [&] {
             execute(*db, QStringLiteral("DELETE FROM bill_items WHERE id = ?"), {edited});
             // The Modem line was moved away in the step before, so this removes only the two
             // Router lines, and it does so ahead of their bill.
             execute(*db, QStringLiteral("DELETE FROM bill_items WHERE bill_id = ?"), {north});
             execute(*db, QStringLiteral("DELETE FROM bills WHERE id = ?"), {north});
         }},
        {"purchases with grouped lines and a line without HSN/SAC",
         [&] {
             // Two lines share code and rate and can be grouped, the third has no code, and the
             // other purchase repeats the code to show that groups do not cross from one bill to
             // another.
             const qint64 first = purchase("PUR-1", "2026-04-05", "Head Office", "A1");
             purchaseLine(first, t("8544"), 1000, 90);
             purchaseLine(first, t("8544"), 500, 45);
             purchaseLine(first, QVariant(), 100, 9);
             purchaseLine(purchase("PUR-2", "2026-04-06", "North", "A2"), t("8544"), 100, 9);
         }},
    };
    for (const Step &step : steps) {
        step.write();
        expectKeptReadAgrees(step.name);
    }

    // The read took the kept rows: the bill's two Router lines are one row.
    ASSERT_TRUE(GstFigureLedger::readable(*db, GstFigureLedger::Sales));
    GstFilingFilter all =
        GstFilingFilter::startingOn(QDate(2026, 4, 10), QStringLiteral("All Branches"), QStringLiteral("Head Office"));
    all.period = QStringLiteral("All");
    const GstFilingData read = GstFilingStore(*db).load(all, 1);
    qsizetype routerRows = 0;
    int routerLines = 0;
    for (const GstLine &item : read.billItems) {
        if (item.parentId == head && item.hsn == QLatin1String("8471")) {
            ++routerRows;
            routerLines += item.lines;
        }
    }
    EXPECT_EQ(routerRows, 1);
    EXPECT_EQ(routerLines, 1); // the edited one was deleted
    // Rice at 300 and 200 carries no tax and counts as two lines even where one kept row holds
    // both; the Rice line with 2.50 on each head does not count.
    EXPECT_EQ(figuresOf(std::make_shared<GstFilingData>(read), all).zeroTaxLines, 2);
}

// The kept rows of a span read ahead on another connection give each bill
// its lines whether the span holds all the bills wanted, some or none (a bill
// written after the span was read lies outside it).
TEST_F(GstFigureLedgerTest, RowsReadAheadForASpanGiveEveryWantedBillItsLines)
{
    const qint64 first = bill("GST-1", "2026-04-02", "Head Office");
    line(first, "Router", t("8471"), 1000, 18, 90);
    line(first, "Cable", t("8544"), 100, 18, 9);
    const qint64 skipped = bill("GST-2", "2026-04-03", "Head Office");
    line(skipped, "Router", t("8471"), 500, 18, 45);
    const qint64 second = bill("GST-3", "2026-04-04", "North");
    line(second, "Router", t("8471"), 200, 18, 18);
    line(second, "Mouse", QVariant(), 50, 18, 4.5); // kept alone, with its name
    // Written after the lines of other bills, so this bill's line ids are not next to each other,
    // yet its 8471 row must gather both: 1000 + 300.
    line(first, "Router", t("8471"), 300, 18, 27);
    const qint64 third = bill("GST-4", "2026-04-05", "North");
    line(third, "Cable", t("8544"), 80, 0, 0);
    ASSERT_TRUE(GstFigureLedger::readable(*db, GstFigureLedger::Sales));

    const auto shown = [](const GstLines &lines) {
        QStringList rows;
        for (const GstLine &line : lines)
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(line.parentId)
                        .arg(line.hsn, GstFilingRules::fixed2(line.taxable), GstFilingRules::fixed2(line.tax()))
                        .arg(line.lines)
                        .arg(line.hasProductName ? line.productName : QStringLiteral("-"));
        return rows;
    };
    const QList<qint64> wanted{third, first, second};
    const GstLines plainLines = GstFigureLedger::lines(*db, GstFigureLedger::Sales, wanted);
    const QStringList plain = shown(plainLines);
    // Two rows for GST-1 (its 8471 lines joined, and Cable), two for GST-3 (Router and Mouse) and
    // one for GST-4.
    ASSERT_EQ(plain.size(), 5) << plain.join(u'|').toStdString();
    EXPECT_TRUE(std::none_of(plainLines.cbegin(), plainLines.cend(),
                             [skipped](const GstLine &line) { return line.parentId == skipped; }));
    // Both ends belong to a span, so third to third is one bill. In the last case the low end lies
    // above the high end, which must act as a span without rows and not as an error.
    const struct {
        const char *name;
        qint64 low;
        qint64 high;
    } spans[] = {
        {"every bill", first, third},
        {"a wider span", first - 5, third + 5},
        {"the first bills only", first, second},
        {"the last bill only", third, third},
        {"a span between the wanted", skipped, skipped},
        {"a span before every bill", first - 10, first - 1},
        {"an empty span", third, first},
    };
    for (const auto &span : spans) {
        const GstFigureLedger::SpanRows ahead = GstFigureLedger::span(*db, GstFigureLedger::Sales, span.low, span.high);
        // Wanted bills outside the span still have to get their lines, and the list must match the
        // read without a span in order as well as content.
        EXPECT_EQ(shown(GstFigureLedger::lines(*db, GstFigureLedger::Sales, wanted, &ahead)), plain) << span.name;
    }
}

TEST_F(GstFigureLedgerTest, ALineWrittenPastTheLedgerIsFoundAndTheReadStaysPlain)
{
    const qint64 head = bill("GST-1", "2026-04-02", "Head Office");
    line(head, "Router", t("8471"), 1000, 18, 90);
    ASSERT_EQ(recount(), QStringList());

    // A writer that skips the ledger: the line is marked, never settled.
    db->transaction([&](Transaction &txn) {
        // Run straight on the transaction, so the stored line goes to 2000 + 180 + 180 while the
        // kept row still says 1000 + 90 + 90.
        txn.execute(QStringLiteral("UPDATE bill_items SET taxable_amount = 2000, cgst = 180, sgst = 180 WHERE "
                                   "bill_id = ?"),
                    {head});
    });
    const QStringList found = recount();
    ASSERT_FALSE(found.isEmpty());
    EXPECT_TRUE(found.join(u'\n').contains(QStringLiteral("written without the ledger")))
        << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.join(u'\n').contains(QStringLiteral("GST figures recomputed but not kept")))
        << found.join(u'\n').toStdString();
    // With a mark pending the ledger reports itself unreadable, which keeps the filing on the
    // stored lines.
    EXPECT_FALSE(GstFigureLedger::readable(*db, GstFigureLedger::Sales));
    // Meanwhile the filing reads the stored lines, not the stale figures.
    expectKeptReadAgrees("unsettled", false);

    // The next settled write takes the mark in.
    execute(*db, QStringLiteral("UPDATE bills SET customer_name = 'Ravi K' WHERE id = ?"), {head});
    // The write touched only the customer's name, so an empty recount shows that settling also
    // takes in marks left by an earlier write.
    EXPECT_EQ(recount(), QStringList());
    expectKeptReadAgrees("settled");
}

TEST_F(GstFigureLedgerTest, TheVersionStepFillsTheFiguresOfAnOlderFile)
{
    const qint64 head = bill("GST-1", "2026-04-02", "Head Office");
    line(head, "Router", t("8471"), 1000, 18, 90);
    line(head, "Router", t("8471"), 500, 18, 45);
    line(head, "Cable", QVariant(), 100, 18, 9);
    // A file of the version before: no kept table, no marks, no triggers.
    db->transaction([](Transaction &txn) {
        // Three triggers on each of the two line tables, with names such as
        // gst_figures_bill_items_ins. IF EXISTS lets a missing one pass, while the table drops
        // below fail if their table is not there.
        for (const char *table : {"bill_items", "purchase_items"}) {
            for (const char *event : {"ins", "upd", "del"})
                txn.execute(QStringLiteral("DROP TRIGGER IF EXISTS gst_figures_%1_%2")
                                .arg(QLatin1String(table), QLatin1String(event)));
        }
        txn.execute(QStringLiteral("DROP TABLE gst_bill_rate_figures"));
        txn.execute(QStringLiteral("DROP TABLE gst_figures_pending"));
    });
    EXPECT_FALSE(GstFigureLedger::readable(*db, GstFigureLedger::Sales));
    db->transaction([](Transaction &txn) { migrateGstFigures(txn); });
    ASSERT_TRUE(GstFigureLedger::readable(*db, GstFigureLedger::Sales));
    // However the lines are grouped, their counts have to add up to the stored ones: two Router
    // lines and one Cable line.
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT SUM(lines) FROM gst_bill_rate_figures WHERE parent_id = ?"), {head})
                  .toLongLong(),
              3);
    expectKeptReadAgrees("after the version step");
}

TEST_F(GstFigureLedgerTest, EachUnitIsKeptApartAndAFileKeptWithoutUnitsIsKeptAgain)
{
    const qint64 head = bill("GST-1", "2026-04-02", "Head Office");
    line(head, "Router", t("8471"), 1000, 18, 90, 0, 2);
    const qint64 boxed = line(head, "Router", t("8471"), 500, 18, 45, 0, 3);
    // The spaces around BOX are left out in the expected row below, and the line without a unit
    // appears there as NOS.
    execute(*db, QStringLiteral("UPDATE bill_items SET unit = ' BOX ' WHERE id = ?"), {boxed});
    // The kept table of a file from before units: its rows are made again.
    db->transaction([](Transaction &txn) {
        // The table is put back without a unit column and without rows, so the version step has to
        // notice its shape and not just that a table of this name is there.
        txn.execute(QStringLiteral("DROP TABLE gst_bill_rate_figures"));
        txn.execute(QStringLiteral(
            "CREATE TABLE gst_bill_rate_figures (kind INTEGER NOT NULL, parent_id INTEGER NOT NULL, first_line "
            "INTEGER NOT NULL, hsn TEXT NOT NULL, rate REAL NOT NULL, nil INTEGER NOT NULL, lines INTEGER NOT NULL, "
            "quantity REAL NOT NULL, taxable REAL NOT NULL, cgst REAL NOT NULL, sgst REAL NOT NULL, igst REAL NOT "
            "NULL, total REAL NOT NULL, product_name TEXT, PRIMARY KEY (kind, parent_id, first_line)) WITHOUT ROWID"));
    });
    db->transaction([](Transaction &txn) { migrateGstFigures(txn); });
    ASSERT_TRUE(GstFigureLedger::readable(*db, GstFigureLedger::Sales));
    const GstFilingFilter april =
        GstFilingFilter::startingOn(QDate(2026, 4, 10), QStringLiteral("All Branches"), QStringLiteral("Head Office"));
    const Figures figures = figuresOf(std::make_shared<GstFilingData>(GstFilingStore(*db).load(april, 2)), april);
    // Two laptops counted in numbers, three in boxes: two rows of table 12.
    EXPECT_EQ(figures.hsn, (QStringList{QStringLiteral("8471 18.00 3.00 500.00 45.00 45.00 0.00 590.00 BOX"),
                                        QStringLiteral("8471 18.00 2.00 1000.00 90.00 90.00 0.00 1180.00 NOS")}));
    expectKeptReadAgrees("kept again with units");
}

} // namespace
} // namespace erp::test::kept_gst
