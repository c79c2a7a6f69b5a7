// The party tabs' order against SQLite's own: by LOWER(name), then id, and
// the CUSTOMERS rows by balance with ties in that order.
#include "database/reports/report_party_store.h"
#include "database/reports/report_store_fixture.h"

namespace erp::test {
namespace {

// Compares the order of the party lists with the order SQLite gives for the same names. Each name
// is bound by an UPDATE onto a party already added, so values other than text can be written too.
// sqliteOrder then asks the database for the ids, and idsOf strips the store's figures down to ids
// to set beside them. One test checks customerFigures and supplierFigures directly; the other
// checks the customers report, where the balance comes first and the name order settles ties.
class ReportPartyOrderTest : public ReportStoreFixture {
protected:
    // Names as stored: case variants, keys alike in their first eight bytes,
    // letters outside ASCII (which LOWER leaves as they are), an empty name,
    // a number and a blob.
    const QList<QVariant> names = {
        t("Zed"),
        t("alpha"),
        t("ALPHA"),
        t("Alphabetical order b"),
        t("alphabetical order a"),
        t("ALPHABETICAL ORDER A"),
        t("alphabet"),
        t("alphabeta"),
        t("\xc3\x89mile"),
        t("\xc3\xa9mile"),
        t("emile"),
        t(""),
        QVariant(qint64(42)),
        QVariant(QByteArray("Blob name")),
        t("Zed"),
    };

    // The ids as "ORDER BY LOWER(name), id" gives them.
    QList<qint64> sqliteOrder(const char *table)
    {
        // Letting the database sort keeps the expected order free of a second copy of its
        // comparison rules.
        QList<qint64> ids;
        for (const Row &row : db->rawQuery(
                 QStringLiteral("SELECT id FROM %1 WHERE id >= 1 ORDER BY LOWER(name), id").arg(QLatin1String(table))))
            ids << row.value(QStringLiteral("id")).toLongLong();
        return ids;
    }
    void name(const char *table, qint64 id, const QVariant &value)
    {
        execute(*db, QStringLiteral("UPDATE %1 SET name = ? WHERE id = ?").arg(QLatin1String(table)), {value, id});
    }
    static QList<qint64> idsOf(const QList<PartyFigures> &parties)
    {
        QList<qint64> ids;
        for (const PartyFigures &party : parties)
            ids << party.id;
        return ids;
    }
};

TEST_F(ReportPartyOrderTest, PartiesAreInTheOrderOfTheirLoweredNamesThenIds)
{
    // Zed is stored twice, and two of the longer names are equal once lowered, so the id has to
    // decide in both cases.
    for (const QVariant &value : names) {
        name("customers", addCustomer(QStringLiteral("x"), QStringLiteral("9000")), value);
        name("suppliers",
             insert(*db, QStringLiteral("suppliers"), map({{"name", QStringLiteral("x")}, {"mobile", t("9000")}})),
             value);
    }
    ReportPartyStore store(*db);
    for (const ReportFilter &f : {all(), filter(QStringLiteral("Main"), QStringLiteral("Year"))}) {
        SCOPED_TRACE(f.branch.toStdString());
        const QList<qint64> customers = sqliteOrder("customers");
        // 15 names must give 15 ids, else two lists lacking the same party could still agree.
        ASSERT_EQ(customers.size(), names.size());
        EXPECT_EQ(idsOf(store.customerFigures(f)), customers);
        EXPECT_EQ(idsOf(store.supplierFigures(f)), sqliteOrder("suppliers"));
    }
}

TEST_F(ReportPartyOrderTest, CustomersOfOneBalanceKeepTheNameOrder)
{
    // Every customer owes 100 but two, who owe 250 and 50.
    QList<qint64> ids;
    for (const QVariant &value : names) {
        const qint64 customerId = addCustomer(QStringLiteral("x"), QStringLiteral("9000"));
        name("customers", customerId, value);
        ids << customerId;
        const qint64 billId = bill(QStringLiteral("O-%1").arg(customerId), t("2025-03-10"), t("Main"), t("ACTIVE"),
                                   t("NON-GST"), 100.0, 0.0, 100.0);
        execute(*db, QStringLiteral("UPDATE bills SET customer_id = ? WHERE id = ?"), {customerId, billId});
    }
    execute(*db, QStringLiteral("UPDATE bills SET grand_total = 250.0 WHERE customer_id = ?"), {ids.at(3)});
    // By name this customer, alpha, comes near the front; ending up last shows that the balance
    // outranks the name.
    execute(*db, QStringLiteral("UPDATE bills SET grand_total = 50.0 WHERE customer_id = ?"), {ids.at(1)});
    QList<qint64> expected = {ids.at(3)};
    for (const qint64 customerId : sqliteOrder("customers")) {
        if (customerId != ids.at(3) && customerId != ids.at(1))
            expected << customerId;
    }
    expected << ids.at(1);
    for (const ReportFilter &f : {all(), filter(QStringLiteral("All Branches"), QStringLiteral("Year")),
                                  filter(QStringLiteral("Main"), QStringLiteral("Month"))}) {
        SCOPED_TRACE((f.branch + QLatin1Char('/') + f.period).toStdString());
        const CustomerReport report = ReportPartyStore(*db).customers(f);
        EXPECT_EQ(idsOf(report.parties), expected);
        // 13 customers at 100 give 1300, and with 250 and 50 the receivable is 1600 under each of
        // the three filters.
        EXPECT_DOUBLE_EQ(report.currentReceivable, 100.0 * double(names.size() - 2) + 250.0 + 50.0);
    }
}

} // namespace
} // namespace erp::test
