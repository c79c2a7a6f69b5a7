/*
 * Checks how BillHistoryStore lists, filters, searches, pages and sums bills. Tests write bills
 * and receipts straight into the tables, often with figures that disagree, then compare the
 * store's rows with literal answers. Lists come newest id first, so the order in which bills are
 * added decides the expected order, and the last id of one page is the cursor for the next. The
 * closing tests start from a posted return: one checks the balance, the other compares searches
 * made with the bill_search table to the same searches after it is dropped.
 */
#include "../returns/return_fixture.h"

#include "database/sales/bill_history_store.h"
#include "utils/all_branches.h"
#include "utils/money.h"

#include <limits>

namespace erp::test {
namespace {

// Lets the expected numbers be written as plain literals and compared directly with the
// QStringList that numbers returns.
QStringList texts(const std::vector<const char *> &values)
{
    QStringList result;
    for (const char *value : values)
        result << QString::fromUtf8(value);
    return result;
}

// Bills written as the stores leave them, with the figures each case names.
class BillHistoryStoreTest : public ReturnsDatabaseTest {
protected:
    // Cases name only the fields that matter to them; the defaults describe an active, unpaid GST
    // bill of 1000.00. Designated initializers must follow the declaration order, so moving a
    // field here breaks the cases that name it.
    struct Spec {
        const char *number;
        const char *type = "GST";
        double total = 1000.0;
        QVariant advance = 0.0;
        QVariant received = 0.0;
        // An invalid QVariant means that the case gave no balance, and addBill then stores the
        // total. An explicit 0.0 is valid and is stored as zero.
        QVariant balance = QVariant();
        const char *status = "ACTIVE";
        QVariant branch = QStringLiteral("Head Office");
        const char *customer = "Ravi Kumar";
        const char *mobile = "9876543210";
    };

    // Stores the figures as given and does not reconcile them. With received = 500.0 and no
    // balance named, the row says 500.00 received and 1000.00 still open, a disagreement the store
    // has to settle when reading.
    qint64 addBill(const Spec &spec)
    {
        return insert(*db, QStringLiteral("bills"),
                      map({{"bill_number", QString::fromUtf8(spec.number)},
                           {"bill_type", QString::fromUtf8(spec.type)},
                           {"bill_date", QStringLiteral("2026-04-10T10:00:00.000")},
                           {"customer_name", QString::fromUtf8(spec.customer)},
                           {"customer_mobile", QString::fromUtf8(spec.mobile)},
                           {"branch", spec.branch},
                           {"subtotal", spec.total},
                           {"grand_total", spec.total},
                           {"advance_paid", spec.advance},
                           {"received_amount", spec.received},
                           {"balance_amount", spec.balance.isValid() ? spec.balance : QVariant(spec.total)},
                           {"bill_status", QString::fromUtf8(spec.status)}}));
    }
    // Leaves the bill row untouched, so its stored advance, received amount and balance fall
    // behind the receipts. Several tests depend on that gap.
    void addReceipt(qint64 billId, double amount, const QString &date = QStringLiteral("2026-04-12T09:00:00.000"))
    {
        insert(*db, QStringLiteral("customer_payments"),
               map({{"receipt_number", QStringLiteral("REC-%1").arg(++m_receipts)},
                    {"customer_id", 0},
                    {"bill_id", billId},
                    {"payment_date", date},
                    {"amount", amount},
                    {"payment_mode", QStringLiteral("UPI")}}));
    }

    // Scope decides which branch is listed; the last value stays Head Office whatever scope is
    // passed.
    static BillHistoryQuery query(const QString &filter = QStringLiteral("ALL"), const QString &search = QString(),
                                  const QString &scope = AllBranches::kName)
    {
        return BillHistoryQuery{filter, search, scope, QStringLiteral("Head Office")};
    }
    // No cursor and a limit of 100, well above the handful of bills a test adds, so everything
    // that matches comes back in one page.
    Rows list(const BillHistoryQuery &q = query())
    {
        return BillHistoryStore(*db).getBillHistory(q, std::nullopt, 100);
    }
    // Keeps the store's order, so comparing the result also checks the sorting.
    QStringList numbers(const BillHistoryQuery &q)
    {
        QStringList result;
        for (const Row &row : list(q))
            result << row.value(QStringLiteral("bill_number")).toString();
        return result;
    }
    // A missing bill is reported without stopping the test, and the empty row returned then goes
    // through the caller's own checks.
    Row byNumber(const QString &number)
    {
        for (const Row &row : list())
            if (row.value(QStringLiteral("bill_number")).toString() == number)
                return row;
        ADD_FAILURE() << "no bill " << number.toStdString();
        return {};
    }

private:
    // GoogleTest builds a new fixture object for each test, so the count restarts. It is raised
    // before use, which makes the first receipt REC-1.
    int m_receipts = 0;
};

TEST_F(BillHistoryStoreTest, FiguresComeFromReceiptsUnlessTheBillHasNone)
{
    struct Case {
        Spec spec;
        QList<double> receipts;
        double received;
        double balance;
        const char *status;
    };
    // PART has 200 + 100 = 300 received, leaving 700. OVER would come to -200 and is held at 0.
    // One paisa left counts as paid: CENT and NEAR both end at 0.01 and read PAID, while TWO at
    // 0.02 reads DUE. KEEP stays DUE although its balance is below the total, because nothing was
    // received.
    const QList<Case> cases = {
        // Nothing received anywhere: the stored balance and status stand.
        {{.number = "KEEP", .balance = 640.0}, {}, 0.0, 640.0, "DUE"},
        {{.number = "PART"}, {200.0, 100.0}, 300.0, 700.0, "PARTIAL"},
        {{.number = "OVER"}, {1200.0}, 1200.0, 0.0, "PAID"},
        // Receipts below the stored received amount: the stored amount wins.
        {{.number = "STORED", .received = 500.0}, {200.0}, 500.0, 500.0, "PARTIAL"},
        {{.number = "CENT", .total = 0.01, .balance = 0.01}, {}, 0.0, 0.01, "PAID"},
        {{.number = "TWO", .total = 0.02, .balance = 0.02}, {}, 0.0, 0.02, "DUE"},
        {{.number = "NEAR"}, {999.99}, 999.99, 0.01, "PAID"},
    };
    // All bills are written before the first is read, so a receipt counted towards the wrong bill
    // would show up in the figures.
    for (const Case &c : cases) {
        const qint64 id = addBill(c.spec);
        for (const double amount : c.receipts)
            addReceipt(id, amount);
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spec.number);
        const Row row = byNumber(QString::fromUtf8(c.spec.number));
        // The advance_paid column of a listed row carries the whole amount received, not the
        // stored advance: PART is stored with an advance of 0 and must read 300 here.
        EXPECT_DOUBLE_EQ(row.value(QStringLiteral("advance_paid")).toDouble(), c.received);
        EXPECT_DOUBLE_EQ(row.value(QStringLiteral("balance_amount")).toDouble(), c.balance);
        EXPECT_EQ(row.value(BillHistoryStore::kStatus).toString(), QString::fromUtf8(c.status));
    }
}

TEST_F(BillHistoryStoreTest, CancelledBillsKeepTheirFiguresAndShowOnlyUnderTypeFilters)
{
    // The status has mixed case and a trailing space, and must still be recognised as cancelled.
    // The stored balance of 0 differs from 1000 - 300 = 700, which shows whether the figures were
    // worked out afresh.
    const qint64 cancelled =
        addBill({.number = "GST-9", .advance = 300.0, .received = 300.0, .balance = 0.0, .status = "Cancelled "});
    addReceipt(cancelled, 300.0);
    // Paid by its stored figures alone, without a receipt, so the PAID filter cannot rely on
    // customer_payments only.
    addBill({.number = "GST-1", .advance = 1000.0, .received = 1000.0, .balance = 0.0});
    addBill({.number = "BILL-1", .type = "NON_GST", .total = 500.0});
    addBill(
        {.number = "BILL-2", .type = "Non-GST", .total = 800.0, .advance = 300.0, .received = 300.0, .balance = 500.0});

    const Row row = byNumber(QStringLiteral("GST-9"));
    EXPECT_EQ(row.value(BillHistoryStore::kStatus).toString(), QStringLiteral("CANCELLED"));
    EXPECT_EQ(row.value(QStringLiteral("payment_status")).toString(), QStringLiteral("CANCELLED"));
    // A recalculated balance would be 700 here; a cancelled bill keeps the 0 it was stored with.
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("balance_amount")).toDouble(), 0.0);

    // The bills were added as GST-9, GST-1, BILL-1, BILL-2, so the lists run the other way. GST-9
    // appears under ALL and GST but not under PAID, even though its balance is 0.
    const QList<std::pair<const char *, std::vector<const char *>>> cases = {
        {"ALL", {"BILL-2", "BILL-1", "GST-1", "GST-9"}},
        {"GST", {"GST-1", "GST-9"}},
        // Every plain bill, whatever its stored spelling.
        {"NON_GST", {"BILL-2", "BILL-1"}},
        {"PAID", {"GST-1"}},
        {"PARTIAL", {"BILL-2"}},
        {"DUE", {"BILL-1"}},
    };
    for (const auto &[filter, expected] : cases) {
        SCOPED_TRACE(filter);
        EXPECT_EQ(numbers(query(QString::fromUtf8(filter))), texts(expected));
    }
}

TEST_F(BillHistoryStoreTest, SearchIsTrimmedCaseInsensitiveAndCoversNumberNameAndMobile)
{
    addBill({.number = "GST-00012", .customer = "Anitha Stores", .mobile = "9443012345"});
    addBill({.number = "BILL-00007", .type = "NON_GST", .customer = "Ravi Kumar", .mobile = "9876543210"});
    // As a wildcard, the underscore in gst_0 would match the hyphen of GST-00012, and a lone %
    // would match both bills; both must find nothing. 43210 occurs in the second mobile only,
    // while 0 occurs in both bills, which come newest first.
    const QList<std::pair<const char *, std::vector<const char *>>> cases = {
        {"  gst-000 ", {"GST-00012"}},
        {"ANITHA", {"GST-00012"}},
        {"43210", {"BILL-00007"}},
        {"0", {"BILL-00007", "GST-00012"}},
        {"nobody", {}},
        // The user's text is matched as typed, wildcards included.
        {"%", {}},
        {"gst_0", {}},
    };
    for (const auto &[text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(numbers(query(QStringLiteral("ALL"), QString::fromUtf8(text))), texts(expected));
    }
}

TEST_F(BillHistoryStoreTest, AHugePastedSearchLooksForItsFirstTwoHundredCharacters)
{
    // The piece is 14 characters long, so the loop stops after 19 rounds at 266. The name is thus
    // longer than the 200 characters searched for, and the whole cut text can be found inside it.
    QByteArray longName;
    while (longName.size() < 260)
        longName += "Anitha Stores ";
    addBill({.number = "GST-00012", .customer = longName.constData()});
    addBill({.number = "BILL-00007", .type = "NON_GST"});
    // Beyond SQLite's limit on a LIKE pattern, whether plain or escaped.
    QString paste = QString::fromLatin1(longName);
    // The paste starts with the bill's full name and goes on with text the name lacks. It matches
    // only if the search is cut before that later text begins.
    while (paste.size() < 2 * 1024 * 1024)
        paste += QStringLiteral("Anitha 100% ");
    // Cut to 200, the percent signs are still literal text that neither bill contains; taken as
    // wildcards they would list both. The zeros check a long text that needs no escaping.
    const QList<std::pair<QString, std::vector<const char *>>> cases = {
        {paste, {"GST-00012"}},
        {QString(60000, QLatin1Char('%')), {}},
        {QString(60000, QLatin1Char('0')), {}},
    };
    for (const auto &[text, expected] : cases) {
        // Only the first 20 characters label the case, as the full text would put some two million
        // characters into a failure report.
        SCOPED_TRACE(text.left(20).toStdString());
        EXPECT_EQ(numbers(query(QStringLiteral("ALL"), text)), texts(expected));
        // searchNarrows gets the same oversized text and must cope with it as the listing does.
        // Its answer is not checked, only that it does not throw.
        EXPECT_NO_THROW(BillHistoryStore(*db).searchNarrows(query(QStringLiteral("ALL"), text)));
    }
}

TEST_F(BillHistoryStoreTest, BranchScopeShowsOnlyThatBranch)
{
    addBill({.number = "HO-1"});
    addBill({.number = "HO-2"});
    addBill({.number = "TPR-1", .branch = QStringLiteral("Tiruppur")});
    // The bill from Tiruppur was added last and would head the list if the scope were ignored.
    EXPECT_EQ(numbers(query(QStringLiteral("ALL"), {}, QStringLiteral("Head Office"))), texts({"HO-2", "HO-1"}));
    EXPECT_EQ(numbers(query(QStringLiteral("ALL"), {}, QStringLiteral("Tiruppur"))), texts({"TPR-1"}));
    EXPECT_EQ(numbers(query()).size(), 3);
}

TEST_F(BillHistoryStoreTest, SummaryAddsPaiseAndSlicesAddUpToTheWhole)
{
    const qint64 first = addBill({.number = "A", .total = 100.10});
    // Added as doubles, 0.10 and 0.20 give slightly more than 0.30. Counted in paise they are
    // exactly 10 + 20 = 30, which the sums below rely on.
    addReceipt(first, 0.10);
    addReceipt(first, 0.20);
    addBill({.number = "B", .total = 200.20, .advance = 50.05, .received = 50.05, .balance = 150.15});
    addBill({.number = "C", .total = 300.30, .balance = 0.0, .status = "CANCELLED"});
    addBill({.number = "D", .total = 0.30});
    BillHistoryStore store(*db);
    // The filter affects matchingCount only. The other counts and sums cover bills of every
    // payment state, as the expected figures show.
    const BillHistoryQuery due = query(QStringLiteral("DUE"));
    // Both ends of the id range are included, so 1 to maxBillId takes in all the bills added here.
    const BillHistorySummary whole = store.summarize(due, 1, store.maxBillId());
    EXPECT_EQ(whole.activeCount, 3);
    EXPECT_EQ(whole.cancelledCount, 1);
    // Bill C is cancelled: it adds to cancelledCount, but its 300.30 stays out of the sums.
    EXPECT_EQ(whole.valuePaise, 10010 + 20020 + 30);
    EXPECT_EQ(whole.receivedPaise, 30 + 5005);
    // A owes 10010 - 30 = 9980, B its 15015 and D its 30, together 25025 paise.
    EXPECT_EQ(whole.duePaise, (10010 - 30) + 15015 + 30);
    // Only D has received nothing. A and B are partly paid, so they are not DUE although both
    // still owe money.
    EXPECT_EQ(whole.matchingCount, 1);

    BillHistorySummary sliced;
    // Summing one id at a time is the hardest split: a bill counted in two neighbouring slices, or
    // in none, would make the totals differ from the whole.
    for (qint64 id = store.maxBillId(); id >= 1; --id)
        sliced += store.summarize(due, id, id);
    EXPECT_EQ(sliced.activeCount, whole.activeCount);
    EXPECT_EQ(sliced.valuePaise, whole.valuePaise);
    EXPECT_EQ(sliced.receivedPaise, whole.receivedPaise);
    EXPECT_EQ(sliced.duePaise, whole.duePaise);
    EXPECT_EQ(sliced.matchingCount, whole.matchingCount);
}

TEST_F(BillHistoryStoreTest, PagesFollowEachOtherWithoutOverlap)
{
    static const char *const kNumbers[] = {"P1", "P2", "P3", "P4", "P5", "P6", "P7"};
    // Ids rise with i, so P7 is the newest. Receipts of 1000.00 settle P1, P3, P5 and P7 in full.
    for (int i = 0; i < 7; ++i) {
        // Odd positions are paid, the others due.
        const qint64 id = addBill({.number = kNumbers[i]});
        if (i % 2 == 0)
            addReceipt(id, 1000.0);
    }
    BillHistoryStore store(*db);
    for (const auto &[filter, expected] :
         QList<std::pair<const char *, std::vector<const char *>>>{{"ALL", {"P7", "P6", "P5", "P4", "P3", "P2", "P1"}},
                                                                   {"PAID", {"P7", "P5", "P3", "P1"}},
                                                                   {"DUE", {"P6", "P4", "P2"}}}) {
        SCOPED_TRACE(filter);
        QStringList seen;
        // Left empty for the first page, which means starting from the newest bill.
        std::optional<qint64> before;
        for (;;) {
            // The filter has to apply before the limit of 2. If rows were dropped afterwards, a
            // DUE page could come back short and the loop would stop too early.
            const Rows page = store.getBillHistory(query(QString::fromUtf8(filter)), before, 2);
            for (const Row &row : page)
                seen << row.value(QStringLiteral("bill_number")).toString();
            // A short page means the end. Four PAID bills come as 2, 2 and 0, so the last read is
            // empty, and leaving here keeps last() from being called on an empty page.
            if (page.size() < 2)
                break;
            // The cursor itself is excluded: after P7 and P6 the next page starts at P5. Including
            // it would list P6 twice.
            before = page.last().value(QStringLiteral("id")).toLongLong();
        }
        EXPECT_EQ(seen, texts(expected));
    }
}

TEST_F(BillHistoryStoreTest, PaymentHistoryReadsOneBillsReceiptsAndOlderRows)
{
    BillHistoryStore store(*db);
    // 700 is stored as received but only 200 will have a receipt, which leaves 500 to be explained
    // by another row.
    const qint64 billId = addBill({.number = "GST-5", .advance = 700.0, .received = 700.0, .balance = 300.0});
    const qint64 other = addBill({.number = "GST-6"});
    addReceipt(billId, 200.0, QStringLiteral("2026-04-20T10:00:00.000"));
    addReceipt(other, 50.0);
    // A file this program made has no payment_history: the receipt and the
    // advance it does not cover, and reading never makes the table.
    const Rows withoutHistory = store.getBillPaymentHistory(billId);
    // One row for the receipt of 200 and one for the remaining 500. The receipt of 50 belongs to
    // the other bill and must not appear.
    ASSERT_EQ(withoutHistory.size(), 2);
    for (const Row &row : withoutHistory)
        EXPECT_NE(row.value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Bank"));
    EXPECT_FALSE(db->tableExists(QStringLiteral("payment_history")));

    // An older file keeps its payment_history in the layout it was made with.
    execute(*db, QStringLiteral("CREATE TABLE payment_history (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                                "bill_id INTEGER NOT NULL, bill_number TEXT NOT NULL, payment_date TEXT NOT NULL, "
                                "payment_amount REAL NOT NULL DEFAULT 0, payment_mode TEXT NOT NULL DEFAULT 'Cash', "
                                "notes TEXT, created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
    // This entry accounts for the 500 that no receipt covers. With it, 500 + 200 = 700, so the
    // store no longer has to add a row of its own.
    insert(*db, QStringLiteral("payment_history"),
           map({{"bill_id", billId},
                {"bill_number", QStringLiteral("GST-5")},
                {"payment_date", QStringLiteral("2026-04-11T09:30:00.000")},
                {"payment_amount", 500.0},
                {"payment_mode", QStringLiteral("Bank")}}));

    const Rows rows = store.getBillPaymentHistory(billId);
    // Still two rows: a third would mean the advance was shown both from the old table and as an
    // uncovered remainder. The assertion also protects the at() calls below.
    ASSERT_EQ(rows.size(), 2);
    // Oldest first, unlike the bill list: the entry of 11 April comes before the receipt of 20
    // April.
    EXPECT_DOUBLE_EQ(rows.at(0).value(QStringLiteral("payment_amount")).toDouble(), 500.0);
    EXPECT_EQ(rows.at(0).value(QStringLiteral("payment_mode")).toString(), QStringLiteral("Bank"));
    EXPECT_DOUBLE_EQ(rows.at(1).value(QStringLiteral("payment_amount")).toDouble(), 200.0);
    // A bill with no receipt, no history row and nothing stored as received must give an empty
    // list, not a row of zero.
    EXPECT_TRUE(store.getBillPaymentHistory(addBill({.number = "GST-7"})).isEmpty());
}

TEST_F(CameraSaleTest, AReceiptNeverBringsTheReturnedValueBackAsDue)
{
    // The return lowers the bill's net value to 500.00, below what was already received, so a
    // balance worked out from the original total would be wrong.
    post(request(bill.id, {{bill.lineIds[0], 2, {}}}));
    // 600.00 received of 1000.00, then 500.00 returned: 0 due, not 400.00.
    Row row = BillHistoryStore(*db)
                  .getBillHistory(BillHistoryQuery{QStringLiteral("ALL"), {}, AllBranches::kName, {}}, std::nullopt, 10)
                  .value(0);
    // If no bill were listed, value(0) would give an empty row whose balance also reads as 0.0.
    // The status and net_total checks below are what tell that apart from a settled bill.
    EXPECT_DOUBLE_EQ(row.value(QStringLiteral("balance_amount")).toDouble(), 0.0);
    EXPECT_EQ(row.value(BillHistoryStore::kStatus).toString(), QStringLiteral("PAID"));
    EXPECT_EQ(Money::toPaise(row.value(QStringLiteral("net_total")).toDouble()), 50000);
}

// The search index only narrows: over odd bills (cancelled, returned, no
// branch, non-ASCII names, wildcard characters, spaced mobiles) every search
// lists, counts and pages exactly as the plain scan does once the index is
// gone.
TEST_F(CameraSaleTest, TheSearchIndexListsAndCountsExactlyAsThePlainScan)
{
    // Puts a bill with a return among those searched, so the comparison also covers figures
    // changed by a return.
    post(request(bill.id, {{bill.lineIds[0], 1, {}}}));
    // Unlike addBill, it derives the balance from the amount received, writes the date in another
    // layout and lets each bill have its own branch value.
    const auto add = [&](const char *number, const char *name, const char *mobile, const char *status,
                         const QVariant &branch, double received) {
        return insert(*db, QStringLiteral("bills"),
                      map({{"bill_number", QString::fromUtf8(number)},
                           {"bill_type", QStringLiteral("GST")},
                           {"bill_date", QStringLiteral("10-04-2026")},
                           {"customer_name", QString::fromUtf8(name)},
                           {"customer_mobile", QString::fromUtf8(mobile)},
                           {"branch", branch},
                           {"grand_total", 500.0},
                           {"received_amount", received},
                           {"balance_amount", 500.0 - received},
                           {"bill_status", QString::fromUtf8(status)}}));
    };
    add("GST-00777", "Élan Traders", "9443012345", "ACTIVE", QStringLiteral("Head Office"), 0.0);
    add("gst-00778", "ரவி Stores", "+91 98765 43210", "CANCELLED", QStringLiteral("Head Office"), 500.0);
    add("A_B%1", "Meena Kumar", "6000000079", "ACTIVE", QStringLiteral(""), 200.0);
    add("BILL-00012", "Kumar \"Agencies\"", "98765-00012", "Cancelled ", QStringLiteral("Tiruppur"), 0.0);
    add("GST-00779", "ELAN TRADERS", "9443012346", "ACTIVE", QStringLiteral("Head Office"), 500.0);

    // The list mixes letter case, fragments from inside a word, literal wildcards, a quote mark
    // and Tamil text. "kumar a" matches none of the five added bills, because a quote stands
    // before Agencies; an index that skipped punctuation would wrongly find it.
    const QStringList searches = {QStringLiteral("gst-0077"), QStringLiteral("ELAN"), QStringLiteral("lan"),
                                  QStringLiteral("a_b%"),     QStringLiteral("765"),  QStringLiteral("0012"),
                                  QStringLiteral("\"agen"),   QStringLiteral("ரவி"),  QStringLiteral("kumar a"),
                                  QStringLiteral("zzzz")};
    const QStringList filters = {QStringLiteral("ALL"), QStringLiteral("GST"), QStringLiteral("PAID"),
                                 QStringLiteral("DUE")};
    const QStringList scopes = {AllBranches::kName, QStringLiteral("Head Office")};
    BillHistoryStore store(*db);
    // Collects 2 scopes x 4 filters x 10 searches = 80 answers in a fixed order, so entry i of one
    // run belongs to the same query as entry i of the next.
    const auto read = [&] {
        QList<std::pair<Rows, qint64>> answers;
        for (const QString &scope : scopes)
            for (const QString &filter : filters)
                for (const QString &search : searches) {
                    const BillHistoryQuery q{filter, search, scope, QStringLiteral("Head Office")};
                    Rows paged;
                    std::optional<qint64> before;
                    // Stops after ten pages, so a cursor that failed to advance would give a wrong
                    // list instead of an endless loop.
                    for (int guard = 0; guard < 10; ++guard) {
                        const Rows page = store.getBillHistory(q, before, 2);
                        paged.append(page);
                        if (page.size() < 2)
                            break;
                        before = page.last().value(QStringLiteral("id")).toLongLong();
                    }
                    // Starts at the lowest possible id, so no bill is left out by the range. The
                    // count comes from countMatching and must agree with the one summarize reaches
                    // for the same query.
                    const qint64 counted =
                        store.countMatching(q, std::numeric_limits<qint64>::min(), store.maxBillId());
                    EXPECT_EQ(counted,
                              store.summarize(q, std::numeric_limits<qint64>::min(), store.maxBillId()).matchingCount);
                    answers.append({paged, counted});
                }
        return answers;
    };
    // Makes sure the index is really in use for the first run; otherwise the test would compare
    // the plain scan with itself.
    EXPECT_TRUE(store.searchNarrows(BillHistoryQuery{QStringLiteral("ALL"), QStringLiteral("gst-0077"), {}, {}}));
    const auto indexed = read();
    execute(*db, QStringLiteral("DROP TABLE bill_search"));
    // The same store object must notice that the table is gone, so an answer remembered from the
    // earlier call would fail here.
    EXPECT_FALSE(store.searchNarrows(BillHistoryQuery{QStringLiteral("ALL"), QStringLiteral("gst-0077"), {}, {}}));
    const auto plain = read();
    // Stops the test on a difference in size, since the loop below uses the same position in both
    // lists.
    ASSERT_EQ(indexed.size(), plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        SCOPED_TRACE(i);
        // Compares whole rows in page order, so a differing figure or status counts as well as a
        // missing bill.
        EXPECT_EQ(indexed.at(i).first, plain.at(i).first);
        EXPECT_EQ(indexed.at(i).second, plain.at(i).second);
    }
    // The plain answers themselves, for a few of the cases.
    const auto numbersOf = [&](const char *search) {
        QStringList result;
        for (const Row &row : store.getBillHistory(
                 BillHistoryQuery{QStringLiteral("ALL"), QString::fromUtf8(search), AllBranches::kName, {}},
                 std::nullopt, 10))
            result << row.value(QStringLiteral("bill_number")).toString();
        return result;
    };
    // The bill_search table is already dropped here, so these literals pin down the plain scan
    // itself; two equal but wrong runs would be caught. The cancelled gst-00778 is listed too, and
    // the case of the number makes no difference.
    EXPECT_EQ(numbersOf("gst-0077"),
              QStringList({QStringLiteral("GST-00779"), QStringLiteral("gst-00778"), QStringLiteral("GST-00777")}));
    EXPECT_EQ(numbersOf("a_b%"), QStringList({QStringLiteral("A_B%1")}));
    // Élan Traders is not found, because É is not treated as E; only ASCII letters are matched
    // without regard to case in SQLite's LIKE. The index has to follow the same rule.
    EXPECT_EQ(numbersOf("ELAN"), QStringList({QStringLiteral("GST-00779")}));
}

} // namespace
} // namespace erp::test
