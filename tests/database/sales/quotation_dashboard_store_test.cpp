/*
 * Checks that the quotation dashboard's database reads select the same quotations as the date
 * rules in QuotationDashboardRules, and that its totals, kinds, branches and search agree with the
 * rows stored. Quotations are inserted with chosen dates and states, a filter is built for a
 * period around a fixed moment, and the store's page and figures are compared with the expected
 * ids and sums. The moment is passed in rather than read from the clock, so the results do not
 * depend on the day of the run.
 */
#include "database/sales/quotation_dashboard_store.h"
#include "models/sales/quotation_dashboard_rules.h"
#include "support/sales_fixture.h"

namespace erp {
namespace {

using test::map;

// Supplies quotations, filters and id lists to the tests below. The filter's bounds come from the
// same rules class that the period test uses as its measure.
class QuotationDashboardStoreTest : public test::SalesDatabaseTest {
protected:
    qint64 addQuotation(const QString &date, const QString &status = QStringLiteral("Draft"),
                        const QString &type = QString(), double total = 100.0,
                        const QString &branch = QStringLiteral("Head Office"))
    {
        // The first entry raises sequence and the later ones read it, which works because a braced
        // list is evaluated from left to right. The first quotation is therefore QUO-00001 for
        // Asha 1 with mobile 9876500001, and the search test relies on this numbering.
        return test::insert(*db, QStringLiteral("quotations"),
                            map({{"quotation_number", QStringLiteral("QUO-%1").arg(++sequence, 5, 10, QChar(u'0'))},
                                 {"customer_name", QStringLiteral("Asha %1").arg(sequence)},
                                 {"customer_mobile", QStringLiteral("98765%1").arg(sequence, 5, 10, QChar(u'0'))},
                                 {"quotation_date", date},
                                 {"grand_total", total},
                                 {"branch", branch},
                                 {"status", status},
                                 {"conversion_type", type}}));
    }
    static QuotationDashboardStore::Filter filter(const QString &period, const QDateTime &now)
    {
        QuotationDashboardStore::Filter made;
        made.start = QuotationDashboardRules::start(period, now);
        // The end is exclusive, so a period runs up to, but does not include, the first moment of
        // the next one.
        made.endExclusive = QuotationDashboardRules::endExclusive(period, now);
        made.branchScope = QStringLiteral("All Branches");
        made.defaultBranch = QStringLiteral("Head Office");
        return made;
    }
    // Keeps the order in which page returns the rows, because the period test compares order as
    // well as content.
    QList<qint64> ids(const QuotationDashboardStore::Filter &chosen)
    {
        QList<qint64> found;
        for (const Row &row : QuotationDashboardStore(*db).page(chosen, 0, 1000))
            found.append(row.value(QStringLiteral("id")).toLongLong());
        return found;
    }
    int sequence = 0;
};

// The reads and the rule agree on every form a stored date takes.
TEST_F(QuotationDashboardStoreTest, PeriodsAgreeWithTheRuleOnEveryDateForm)
{
    const QStringList dates{
        QStringLiteral("2026-04-06T10:30:00.000"),
        QStringLiteral("2026-04-06"),
        QStringLiteral("2026-04-05T23:59:59"),
        QStringLiteral("2026-04-05"),
        QStringLiteral("2026-04-01 09:15"),
        QStringLiteral("2026-03-31T18:00:00.000"),
        QStringLiteral("2026-04-06T04:00:00Z"),
        QStringLiteral("2026-04-06T02:00:00+05:30"),
        QStringLiteral("2026-04-05T20:00:00-08:00"),
        QStringLiteral("06/04/2026"),
        QStringLiteral("2026-04-07T09:00:00"),
        QStringLiteral("2026-02-30"),
        QStringLiteral("2026-13-01"),
        QStringLiteral("garbage"),
        QStringLiteral(""),
        QStringLiteral("2025-04-01T00:00:00.000"),
        QStringLiteral("2027-03-31T23:59:59.999"),
        QStringLiteral("2027-04-01"),
    };
    // Maps each new id to its date text. The texts are all different, so key() further down can
    // find the id that belongs to a date.
    QHash<qint64, QString> stored;
    for (const QString &date : dates)
        stored.insert(addQuotation(date), date);
    // Monday 6 April 2026, the first week of the financial year.
    const QDateTime now(QDate(2026, 4, 6), QTime(15, 45));
    for (const QString &period :
         {QStringLiteral("Today"), QStringLiteral("Week"), QStringLiteral("Month"), QStringLiteral("Financial Year")}) {
        // The expected ids are worked out by the rule for each stored text, so the SQL filter is
        // held to the rule even for impossible dates, empty text and times with an offset.
        QList<qint64> expected;
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            if (QuotationDashboardRules::matches(period, it.value(), now))
                expected.append(it.key());
        }
        // A QHash has no fixed order, so the ids are sorted, highest first, to match the order of
        // the page.
        std::sort(expected.begin(), expected.end(), std::greater<>());
        EXPECT_EQ(ids(filter(period, now)), expected) << period.toStdString();
    }
    // The Sunday before a Monday is not in its week; a date after the
    // period's end and a slashed date are in none.
    const QList<qint64> week = ids(filter(QStringLiteral("Week"), now));
    EXPECT_FALSE(week.contains(stored.key(QStringLiteral("2026-04-05"))));
    EXPECT_TRUE(week.contains(stored.key(QStringLiteral("2026-04-06"))));
    const QList<qint64> year = ids(filter(QStringLiteral("Financial Year"), now));
    // The financial year runs from 1 April 2026 to 31 March 2027: its last millisecond is inside
    // and the following day is outside.
    EXPECT_FALSE(year.contains(stored.key(QStringLiteral("2027-04-01"))));
    EXPECT_TRUE(year.contains(stored.key(QStringLiteral("2027-03-31T23:59:59.999"))));
    EXPECT_FALSE(year.contains(stored.key(QStringLiteral("06/04/2026"))));
}

// A quotation counts as service or sale by its status or, failing that, by its conversion type.
// One with neither counts in the total alone.
TEST_F(QuotationDashboardStoreTest, FiguresCountServiceAndSaleByConversionState)
{
    const QString day = QStringLiteral("2026-04-06T10:00:00.000");
    addQuotation(day, QStringLiteral("Draft"), QStringLiteral("Service"), 100.10);
    addQuotation(day, QStringLiteral(" sale "), QString(), 200.20);
    addQuotation(day, QStringLiteral("Draft"), QString(), 300.30);
    addQuotation(day, QStringLiteral("Draft"), QStringLiteral("Invoice"), 0.05);
    // The status wins over the type here: Service with type Invoice is a service, and it is also
    // the only row of the Salem branch.
    addQuotation(day, QStringLiteral("Service"), QStringLiteral("Invoice"), 1.00, QStringLiteral("Salem"));
    addQuotation(QStringLiteral("2026-03-01"), QStringLiteral("Sales"), QStringLiteral("Invoice"), 999);
    const QDateTime now(QDate(2026, 4, 6), QTime(12, 0));
    QuotationDashboardStore store(*db);
    const QuotationDashboardStore::Figures all = store.figures(filter(QStringLiteral("Month"), now));
    EXPECT_EQ(all.count, 5);
    // In paise: 10010 + 20020 + 30030 + 5 + 100 = 60165. The March row is outside the month.
    // Service is 10010 + 100 = 10110, and sale is 20020 + 5 = 20025.
    EXPECT_EQ(all.totalPaise, 60165);
    EXPECT_EQ(all.serviceCount, 2);
    EXPECT_EQ(all.servicePaise, 10110);
    EXPECT_EQ(all.saleCount, 2);
    EXPECT_EQ(all.salePaise, 20025);

    QuotationDashboardStore::Filter scoped = filter(QStringLiteral("Month"), now);
    scoped.branchScope = QStringLiteral("Salem");
    EXPECT_EQ(store.figures(scoped).count, 1);
    scoped.kind = QStringLiteral("Service");
    EXPECT_EQ(store.page(scoped, 0, 10).size(), 1);

    QuotationDashboardStore::Filter searched = filter(QStringLiteral("Month"), now);
    searched.kind = QStringLiteral("Sales");
    EXPECT_EQ(store.page(searched, 0, 10).size(), 2);
    searched.kind = QStringLiteral("All");
    // The search ignores case and outer spaces, and only the third row is named Asha 3.
    searched.search = QStringLiteral(" ASHA 3 ");
    ASSERT_EQ(store.page(searched, 0, 10).size(), 1);
    EXPECT_EQ(store.page(searched, 0, 10).first().value(QStringLiteral("quotation_number")).toString(),
              QStringLiteral("QUO-00003"));
    // Salem appears in no customer name, so this match comes from the branch.
    searched.search = QStringLiteral("salem");
    EXPECT_EQ(store.page(searched, 0, 10).size(), 1);
    // Amounts and dates are not searched.
    searched.search = QStringLiteral("300.3");
    EXPECT_TRUE(store.page(searched, 0, 10).isEmpty());
}

} // namespace
} // namespace erp
