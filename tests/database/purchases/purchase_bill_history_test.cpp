/*
 * Checks how purchases are listed: bills of a day, week, month or year, the totals for such a
 * period, and pages of purchase orders filtered by status, search text and branch scope. Most rows
 * are inserted straight into the tables, which makes it possible to store odd dates, blank
 * statuses and missing branches. Lists are reduced to their purchase numbers, so one comparison
 * covers both which rows came back and in what order. The current time is part of the bill filter,
 * so the results don't depend on the day the tests run.
 */
#include "database/purchases/purchase_bill_store.h"
#include "database/purchases/purchase_order_store.h"
#include "models/purchases/purchase_period_rules.h"
#include "support/purchase_fixture.h"
#include "support/test_writes.h"
#include "utils/all_branches.h"

#include <gtest/gtest.h>

namespace erp {
namespace {

using test::map;

// Splits at spaces, so it suits numbers that contain none. An empty text gives an empty list.
QStringList names(const char *spaced)
{
    return QString::fromUtf8(spaced).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The same texts go to the SQL filter and to PurchasePeriodRules, so both sides have to know these
// spellings.
const QStringList kPeriods{QStringLiteral("Day"), QStringLiteral("Week"), QStringLiteral("Month"),
                           QStringLiteral("Year")};

class PurchaseBillHistoryTest : public test::PurchaseDatabaseTest {
protected:
    // The grand total is stored as given and has no tie to items added later, so a test can choose
    // the two independently. Returns the row id that addItem needs.
    qint64 addBill(const QString &number, const QVariant &date, const QString &status = QStringLiteral("ACTIVE"),
                   double grandTotal = 100.0, const QVariant &branch = QStringLiteral("Head Office"))
    {
        return test::insert(*db, QStringLiteral("purchase_bills"),
                            map({{"purchase_number", number},
                                 {"purchase_date", date},
                                 {"supplier_name", QStringLiteral("Metro Traders")},
                                 {"branch", branch},
                                 {"grand_total", grandTotal},
                                 {"bill_status", status}}));
    }
    // Quantity and sale price are variants so that a test can store a null or a fraction. The
    // product is created on the first call and shared by all later items of the test.
    void addItem(qint64 billId, const QVariant &quantity, const QVariant &salePrice)
    {
        if (product == 0)
            product = addProduct(QStringLiteral("Cable"), 100);
        test::insert(*db, QStringLiteral("purchase_items"),
                     map({{"purchase_bill_id", billId},
                          {"product_id", product},
                          {"product_name", QStringLiteral("Cable")},
                          {"quantity", quantity},
                          {"sale_price", salePrice}}));
    }
    // The last value is the branch that bills without one are counted under. It is fixed to Head
    // Office here, and the scope test relies on that.
    PurchaseBillPeriodFilter filter(const QString &period, const QDateTime &now,
                                    const QString &scope = AllBranches::kName) const
    {
        return {period, now, scope, QStringLiteral("Head Office")};
    }
    // With the default limit of -1 the whole list is returned, which the paging test uses as its
    // reference.
    QStringList numbers(const PurchaseBillPeriodFilter &f, qint64 limit = -1, qint64 offset = 0) const
    {
        QStringList result;
        for (const QVariantMap &row : PurchaseBillStore(*db).getPurchaseBillsInPeriod(f, limit, offset))
            result << row.value(QStringLiteral("purchase_number")).toString();
        return result;
    }

    // Stays 0 until addItem creates the product. GoogleTest builds a new fixture object for each
    // test, so an id never leaks into the next one.
    qint64 product = 0;
};

// The SQL period test and the rule agree on every stored text, odd ones
// included, for each period and on either side of its edges.
TEST_F(PurchaseBillHistoryTest, PeriodListAgreesWithThePeriodRuleOnOddDates)
{
    // The position in this list becomes the bill number, and the last check of the test refers to
    // 05-04-2026 as PUR-00017. Put new dates at the end, or that number will point at another
    // text.
    const QStringList dates{
        QStringLiteral("2026-03-15"),
        QStringLiteral("2026-03-16"),
        QStringLiteral("2026-03-22"),
        QStringLiteral("2026-03-23"),
        QStringLiteral("2026-03-01"),
        QStringLiteral("2026-02-28"),
        QStringLiteral("2026-04-01"),
        QStringLiteral("2026-01-01"),
        QStringLiteral("2025-12-31"),
        QStringLiteral("2027-01-01"),
        QStringLiteral("2026-03-18T23:59:59"),
        QStringLiteral("2026-03-18 10:15"),
        QStringLiteral("2026-03-17T20:00:00Z"),
        QStringLiteral("2026-03-16T01:00:00+05:30"),
        QStringLiteral("20260318"),
        QStringLiteral(" 2026-03-18"),
        QStringLiteral("+2026-03-18"),
        QStringLiteral("05-04-2026"),
        QStringLiteral("18-03-2026"),
        QStringLiteral("2026-02-30"),
        QStringLiteral("2026-03-18junk"),
        QStringLiteral(""),
        QStringLiteral("March 18, 2026"),
        QStringLiteral("2026-3-18"),
    };
    // Pads the index with zeros to five digits, so 17 becomes PUR-00017.
    for (int i = 0; i < dates.size(); ++i)
        addBill(QStringLiteral("PUR-%1").arg(i, 5, 10, QLatin1Char('0')), dates.at(i));

    // A Wednesday, a Sunday and a Monday.
    const QList<QDateTime> nows{QDateTime(QDate(2026, 3, 18), QTime(11, 0)),
                                QDateTime(QDate(2026, 3, 22), QTime(23, 30)),
                                QDateTime(QDate(2026, 3, 16), QTime(0, 0))};
    for (const QDateTime &now : nows) {
        for (const QString &period : kPeriods) {
            QStringList expected;
            // Newest date text first, then highest id, as the list orders.
            QList<std::pair<QString, int>> order;
            // The expected list comes from the rule in C++ and the actual one from the query, so
            // this shows that the two agree, not that either is right. The week test below pins
            // fixed dates.
            for (int i = 0; i < dates.size(); ++i)
                if (PurchasePeriodRules::matches(period, dates.at(i), now))
                    order.append({dates.at(i), i});
            // Compares the stored texts and not the dates they stand for. A matching text that
            // begins with a space or a plus sign therefore comes after those that begin with a
            // digit.
            std::sort(order.begin(), order.end(), [](const auto &a, const auto &b) {
                return a.first != b.first ? a.first > b.first : a.second > b.second;
            });
            for (const auto &[date, i] : order)
                expected << QStringLiteral("PUR-%1").arg(i, 5, 10, QLatin1Char('0'));
            EXPECT_EQ(numbers(filter(period, now)), expected)
                << period.toStdString() << " at " << now.toString(Qt::ISODate).toStdString();
        }
    }
    // The day-first text is in no period at all.
    for (const QString &period : kPeriods)
        EXPECT_FALSE(
            numbers(filter(period, QDateTime(QDate(2026, 4, 5), QTime(9, 0)))).contains(QStringLiteral("PUR-00017")));
}

TEST_F(PurchaseBillHistoryTest, WeekRunsFromMondayWhateverTheDay)
{
    // The 14th and the 23rd lie outside the week from Monday the 16th to Sunday the 22nd and must
    // be missing from both lists. A bill dated after the current day still belongs to the week.
    addBill(QStringLiteral("PUR-SAT"), QStringLiteral("2026-03-14"));
    addBill(QStringLiteral("PUR-MON"), QStringLiteral("2026-03-16"));
    addBill(QStringLiteral("PUR-SUN"), QStringLiteral("2026-03-22"));
    addBill(QStringLiteral("PUR-NEXT"), QStringLiteral("2026-03-23"));
    const QStringList week{QStringLiteral("PUR-SUN"), QStringLiteral("PUR-MON")};
    // On the Sunday the week started the Monday before; on the Monday it runs to that Sunday.
    EXPECT_EQ(numbers(filter(QStringLiteral("Week"), QDateTime(QDate(2026, 3, 22), QTime(18, 0)))), week);
    EXPECT_EQ(numbers(filter(QStringLiteral("Week"), QDateTime(QDate(2026, 3, 16), QTime(8, 0)))), week);
}

TEST_F(PurchaseBillHistoryTest, PagesFollowEachOtherWithoutGapOrRepeat)
{
    // The integer division gives two bills to a date: 10, 10, 11, 11, 12, 12, 13. Within a pair
    // only the id can decide the order.
    for (int i = 0; i < 7; ++i)
        addBill(QStringLiteral("PUR-%1").arg(i), QStringLiteral("2026-03-%1").arg(10 + i / 2));
    const auto f = filter(QStringLiteral("Year"), QDateTime(QDate(2026, 6, 1), QTime(10, 0)));
    const QStringList all = numbers(f);
    ASSERT_EQ(all.size(), 7);
    // Pages of three give 3 + 3 + 1 rows. The last page break falls between PUR-1 and PUR-0, which
    // share the 10th, so without a fixed order for equal dates a bill could show up twice or not
    // at all.
    EXPECT_EQ(numbers(f, 3, 0) + numbers(f, 3, 3) + numbers(f, 3, 6), all);
    EXPECT_EQ(all.first(), QStringLiteral("PUR-6"));
    EXPECT_EQ(all.mid(1, 2), (QStringList{QStringLiteral("PUR-5"), QStringLiteral("PUR-4")}));
}

TEST_F(PurchaseBillHistoryTest, ScopedUserSeesOwnBranchAndBranchlessBillsUnderTheDefault)
{
    addBill(QStringLiteral("PUR-HO"), QStringLiteral("2026-03-10"), QStringLiteral("ACTIVE"), 100.0);
    addBill(QStringLiteral("PUR-EAST"), QStringLiteral("2026-03-11"), QStringLiteral("ACTIVE"), 40.0,
            QStringLiteral("East"));
    // A bill saved without a branch.
    addBill(QStringLiteral("PUR-NONE"), QStringLiteral("2026-03-12"), QStringLiteral("ACTIVE"), 7.0,
            QStringLiteral(""));
    const QDateTime now(QDate(2026, 3, 20), QTime(10, 0));
    EXPECT_EQ(numbers(filter(QStringLiteral("Month"), now, QStringLiteral("East"))),
              QStringList{QStringLiteral("PUR-EAST")});
    // The bill without a branch appears here because Head Office is the filter's default branch.
    // The user of East above doesn't get it.
    EXPECT_EQ(numbers(filter(QStringLiteral("Month"), now, QStringLiteral("Head Office"))),
              (QStringList{QStringLiteral("PUR-NONE"), QStringLiteral("PUR-HO")}));
    // The totals must apply the same scope as the list: only East's 40.00 counts, which is 4000
    // paise.
    EXPECT_EQ(PurchaseBillStore(*db)
                  .getPurchasePeriodFigures(filter(QStringLiteral("Month"), now, QStringLiteral("East")))
                  .purchasePaise,
              4000);
    EXPECT_EQ(numbers(filter(QStringLiteral("Month"), now)).size(), 3);
}

TEST_F(PurchaseBillHistoryTest, FiguresCountActiveBillsOnlyWithWholeQuantitiesAndPaise)
{
    // A blank status counts as active, so this bill's 1000.10 is part of the purchase total.
    const qint64 blank = addBill(QStringLiteral("PUR-1"), QStringLiteral("2026-03-10"), QStringLiteral(""), 1000.10);
    // Without a sale price the item still adds 3 to the product count, but nothing to the sale
    // value.
    addItem(blank, 3, QVariant());
    // The count drops the fraction and takes 2 units, while the sale value uses the full quantity:
    // 2.9 x 10.00 = 29.00, or 2900 paise.
    addItem(blank, 2.9, 10.0);
    const qint64 lower = addBill(QStringLiteral("PUR-2"), QStringLiteral("2026-03-11"), QStringLiteral("Active"), 0.2);
    addItem(lower, 1, 0.1);
    // The spaces and lower case must not hide the cancellation. If they did, 50 units and 5000.00
    // would enter the figures.
    const qint64 cancelled =
        addBill(QStringLiteral("PUR-3"), QStringLiteral("2026-03-12"), QStringLiteral(" cancelled "), 5000.0);
    addItem(cancelled, 50, 100.0);
    // Falls in the same month and day range but a year earlier, so it must stay out of the 2026
    // figures.
    addBill(QStringLiteral("PUR-4"), QStringLiteral("2025-03-12"), QStringLiteral("ACTIVE"), 900.0);
    // A bill without items still adds its grand total.
    addBill(QStringLiteral("PUR-5"), QStringLiteral("2026-03-13"), QStringLiteral("ACTIVE"), 0.1);

    const auto f = filter(QStringLiteral("Year"), QDateTime(QDate(2026, 3, 20), QTime(10, 0)));
    const PurchasePeriodFigures figures = PurchaseBillStore(*db).getPurchasePeriodFigures(f);
    EXPECT_EQ(figures.productCount, 3 + 2 + 1);
    // The three counted bills give 1000.10 + 0.20 + 0.10. Each amount has to be rounded to whole
    // paise, since values such as 0.1 have no exact binary form and cutting them off could lose a
    // paisa.
    EXPECT_EQ(figures.purchasePaise, 100010 + 20 + 10);
    EXPECT_EQ(figures.salePaise, 2900 + 10);
    // The cancelled bill is still listed, with its amounts.
    EXPECT_TRUE(numbers(f).contains(QStringLiteral("PUR-3")));

    // No bill is dated the 20th. An empty period has to give zeros.
    const PurchasePeriodFigures none = PurchaseBillStore(*db).getPurchasePeriodFigures(
        filter(QStringLiteral("Day"), QDateTime(QDate(2026, 3, 20), QTime(10, 0))));
    EXPECT_EQ(none.productCount, 0);
    EXPECT_EQ(none.purchasePaise, 0);
    EXPECT_EQ(none.salePaise, 0);
}

TEST_F(PurchaseBillHistoryTest, PeriodRowsCarryThePaymentFiguresOfTheFullList)
{
    // Saved through the fixture and not with addBill, because the bill needs a real payment behind
    // it for the paid amount to show.
    const qint64 id = save(bill(2000.0, 2000.0), {line(addProduct(QStringLiteral("Fan"), 0), 2, 1000.0)});
    // Moves the bill into the month that is queried below.
    test::execute(*db, QStringLiteral("UPDATE purchase_bills SET purchase_date = '2026-03-10' WHERE id = ?"), {id});
    const Rows page = PurchaseBillStore(*db).getPurchaseBillsInPeriod(
        filter(QStringLiteral("Month"), QDateTime(QDate(2026, 3, 20), QTime(9, 0))), 50, 0);
    ASSERT_EQ(page.size(), 1);
    const Rows full = PurchaseBillStore(*db).getPurchaseBills();
    ASSERT_EQ(full.size(), 1);
    // Compares the complete rows, so a column or calculated figure added to one of the two queries
    // has to be added to the other as well.
    EXPECT_EQ(page.first(), full.first());
    EXPECT_DOUBLE_EQ(page.first().value(QStringLiteral("linked_paid_amount")).toDouble(), 2000.0);
}

class PurchaseOrderPageTest : public test::PurchaseDatabaseTest {
protected:
    // The grand total is the same for each order because no check here looks at it. The supplier
    // name is a variant so that it can be null.
    void addOrder(const QString &number, const QVariant &supplierName, const QString &status, const QVariant &branch,
                  const QString &date = QStringLiteral("2026-03-10"))
    {
        test::insert(*db, QStringLiteral("purchase_orders"),
                     map({{"purchase_number", number},
                          {"supplier_name", supplierName},
                          {"purchase_date", date},
                          {"branch", branch},
                          {"order_status", status},
                          {"grand_total", 1062.0}}));
    }
    // Takes the offset before the limit, the other way round from the bill helper above. Both are
    // integers, so swapping them would compile without complaint.
    QStringList numbers(const QString &status, const QString &search, const QString &scope = AllBranches::kName,
                        int offset = 0, int limit = 100) const
    {
        QStringList result;
        for (const QVariantMap &row :
             PurchaseOrderStore::page(*db, PurchaseOrderFilter{status, search, scope}, offset, limit))
            result << row.value(QStringLiteral("purchase_number")).toString();
        return result;
    }
};

TEST_F(PurchaseOrderPageTest, SearchStatusAndScopeFilterInListOrder)
{
    addOrder(QStringLiteral("PO-00001"), QStringLiteral("Ámbar Electricals"), QStringLiteral("OPEN"),
             QStringLiteral("Head Office"), QStringLiteral("2026-03-09"));
    addOrder(QStringLiteral("PO-00002"), QStringLiteral("Metro Traders"), QStringLiteral("RECEIVED"),
             QStringLiteral("East"));
    addOrder(QStringLiteral("PO-00003"), QStringLiteral("metro wires"), QStringLiteral("OPEN"),
             QStringLiteral("Head Office"));
    // Has no supplier name at all. The search for "po-" must still find it through its number.
    addOrder(QStringLiteral("PO-00004"), QVariant(), QStringLiteral("CANCELLED"), QStringLiteral("Head Office"));
    // The lower-case status keeps this order out of the OPEN results, which list only PO-00003 and
    // PO-00001.
    addOrder(QStringLiteral("PO-00005"), QStringLiteral("Metro Traders"), QStringLiteral("open"),
             QStringLiteral("Head Office"), QStringLiteral("2026-03-11"));

    const auto all = QStringLiteral("All");
    struct Case {
        QString status;
        QString search;
        QString scope;
        QStringList expected;
    };
    // The search ignores case, also for letters outside ASCII, so "ámbar" finds "Ámbar". "00003
    // met" finds PO-00003 because number and supplier name are searched as one text with a space
    // between them. A status, a search and a scope given together must all match, which is why
    // OPEN within East gives nothing.
    const QList<Case> cases{
        {all, QString(), AllBranches::kName, names("PO-00005 PO-00004 PO-00003 PO-00002 PO-00001")},
        {all, QStringLiteral("METRO"), AllBranches::kName, names("PO-00005 PO-00003 PO-00002")},
        {all, QStringLiteral("00003 met"), AllBranches::kName, names("PO-00003")},
        {all, QStringLiteral("ámbar"), AllBranches::kName, names("PO-00001")},
        // The search is not trimmed: no supplier name ends followed by a space.
        {all, QStringLiteral("traders "), AllBranches::kName, QStringList()},
        {all, QStringLiteral("wires"), AllBranches::kName, names("PO-00003")},
        {all, QStringLiteral("wires "), AllBranches::kName, QStringList()},
        {QStringLiteral("RECEIVED"), QStringLiteral("metro"), AllBranches::kName, names("PO-00002")},
        // Status is matched exactly.
        {QStringLiteral("OPEN"), QString(), AllBranches::kName, names("PO-00003 PO-00001")},
        {QStringLiteral("CANCELLED"), QStringLiteral("po-"), AllBranches::kName, names("PO-00004")},
        {all, QString(), QStringLiteral("East"), names("PO-00002")},
        {QStringLiteral("OPEN"), QString(), QStringLiteral("East"), QStringList()},
    };
    // The search text is printed in quotes so that a trailing space can be seen in a failure
    // message.
    for (const Case &c : cases)
        EXPECT_EQ(numbers(c.status, c.search, c.scope), c.expected)
            << c.status.toStdString() << " / '" << c.search.toStdString() << "' / " << c.scope.toStdString();

    // A branchless order is seen by no scoped user.
    test::execute(*db, QStringLiteral("UPDATE purchase_orders SET branch = '' WHERE purchase_number = 'PO-00002'"));
    // PO-00002 was the only order of East, so the list is now empty. The order filter carries no
    // default branch, unlike the one for bills, which places branchless bills under Head Office.
    EXPECT_TRUE(numbers(all, QString(), QStringLiteral("East")).isEmpty());
    // Pages split the same order.
    EXPECT_EQ(numbers(all, QString(), AllBranches::kName, 0, 2) + numbers(all, QString(), AllBranches::kName, 2, 2) +
                  numbers(all, QString(), AllBranches::kName, 4, 2),
              numbers(all, QString()));
}

} // namespace
} // namespace erp
