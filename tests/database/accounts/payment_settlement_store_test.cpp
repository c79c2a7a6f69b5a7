/*
 * Checks how receipt numbers are drawn and how payment settlements are written to, and read from,
 * their audit table. A test builds a value with settlement(), stores it with record(), and reads
 * it back through auditRows() or the store's own query. Numbering goes through next(), which first
 * looks up the series by table and prefix and then draws from it in a transaction. Both helpers
 * work on the fixture's `db`, so a test that closes the program database has to set that pointer
 * again before it uses them.
 */
#include "database/accounts/payment_settlement_store.h"
#include "database/numbers/document_numbers.h"
#include "models/sales/document_number_rules.h"
#include "support/customer_money_fixture.h"

using namespace erp;
using namespace erp::test;

namespace {

class PaymentSettlementTest : public CustomerMoneyTest {
protected:
    // Party, amount, date and party type are what the tests vary; the rest is fixed filler.
    // relatedDocumentId is not set here, so a test that needs it sets it on the returned value.
    static PaymentSettlementStore::Settlement settlement(qint64 partyId, double amount, const QString &date,
                                                         const QString &partyType = QStringLiteral("CUSTOMER"))
    {
        PaymentSettlementStore::Settlement s;
        s.branch = QStringLiteral("Head Office");
        s.notes = QStringLiteral("note");
        s.partyId = partyId;
        s.amount = amount;
        s.partyType = partyType;
        s.settlementDate = date;
        s.settlementType = QStringLiteral("CUSTOMER_ADVANCE");
        s.sourceId = 5;
        s.sourceNumber = QStringLiteral("GST-00005");
        s.sourceType = QStringLiteral("SALES_BILL");
        return s;
    }
    void record(const PaymentSettlementStore::Settlement &s)
    {
        db->transaction([&](Transaction &txn) { PaymentSettlementStore::recordPaymentSettlement(txn, s); });
    }
    // The series that numbers `prefix` receipts in `table`, if any.
    static std::optional<DocumentSeries> seriesOf(const QString &table, const QString &prefix)
    {
        // The rule's prefix is stored with its hyphen, so "ADV" is compared as "ADV-". Table and
        // prefix must both match, which is why SPAY is found for supplier_payments and not for
        // customer_payments.
        for (const DocumentSeries series : DocumentSeriesRules::all()) {
            const DocumentSeriesRule &rule = DocumentSeriesRules::of(series);
            if (QLatin1String(rule.table) == table && QLatin1String(rule.prefix) == prefix + QLatin1Char('-'))
                return series;
        }
        return std::nullopt;
    }
    QString next(const QString &table, const QString &prefix)
    {
        const std::optional<DocumentSeries> series = seriesOf(table, prefix);
        // A gtest ASSERT cannot be used in a function that returns a value, so the check records
        // the failure and the empty string below keeps the missing series from being dereferenced.
        EXPECT_TRUE(series.has_value()) << prefix.toStdString() << " in " << table.toStdString();
        return series ? db->transaction([&](Transaction &txn) { return DocumentNumbers::next(txn, *series); })
                      : QString();
    }
};

TEST_F(PaymentSettlementTest, FinancialYearOfASettlement)
{
    struct Case {
        QString date;
        QString year;
    };
    // The year runs from April to March: 10 February 2027 belongs to the year begun in April 2026,
    // and the last millisecond of 31 March 2026 still to 2025-26. The second part has two digits,
    // so 2099 is followed by 00. Text that is no date falls back to today's year.
    const QList<Case> cases = {
        {QStringLiteral("2027-02-10"), QStringLiteral("2026-27")},
        {QStringLiteral("2026-04-01"), QStringLiteral("2026-27")},
        {QStringLiteral("2026-03-31T23:59:59.999"), QStringLiteral("2025-26")},
        {QStringLiteral("2099-12-31"), QStringLiteral("2099-00")},
        {QStringLiteral("not a date"), DocumentNumberRules::financialYearFor(QDate::currentDate())},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PaymentSettlementStore::financialYearForSettlement(c.date), c.year) << c.date.toStdString();
}

TEST_F(PaymentSettlementTest, SettlementNumbersStartAboveIdsAndNumbersInUse)
{
    EXPECT_EQ(next(QStringLiteral("customer_payments"), QStringLiteral("ADV")), QStringLiteral("ADV-00001"));
    // These rows take the ids up to 42. The next number is one above the larger of the highest id
    // and the highest number in use for the prefix, here 43.
    for (int i = 0; i < 42; ++i)
        addReceipt(QVariant(), customer, 1.0);
    EXPECT_EQ(next(QStringLiteral("customer_payments"), QStringLiteral("ADV")), QStringLiteral("ADV-00043"));
    // A number ahead of the ids (a row made on another device) moves its own
    // prefix on, and no other.
    execute(*db, QStringLiteral("UPDATE customer_payments SET receipt_number = 'CREF-00120' WHERE id = 3"));
    // For CREF the larger of 42 and 120 is 120, so 121 follows. ADJ and REC have no such number
    // and stay at 42 + 1. The supplier table counts its own rows, so the customer ids do not move
    // SREF.
    EXPECT_EQ(next(QStringLiteral("customer_payments"), QStringLiteral("CREF")), QStringLiteral("CREF-00121"));
    EXPECT_EQ(next(QStringLiteral("customer_payments"), QStringLiteral("ADJ")), QStringLiteral("ADJ-00043"));
    EXPECT_EQ(next(QStringLiteral("customer_payments"), QStringLiteral("REC")), QStringLiteral("REC-00043"));
    EXPECT_EQ(next(QStringLiteral("supplier_payments"), QStringLiteral("SREF")), QStringLiteral("SREF-00001"));

    // The table and the prefix are compared as whole strings. A prefix that belongs to another
    // table finds no series, and neither does one with extra text after a known prefix.
    for (const auto &[table, prefix] : {std::pair{"customer_payments", "SPAY"}, std::pair{"bills", "ADV"},
                                        std::pair{"customer_payments", "ADV' OR '1"}}) {
        EXPECT_FALSE(seriesOf(QString::fromUtf8(table), QString::fromUtf8(prefix)).has_value()) << prefix;
    }
}

TEST_F(PaymentSettlementTest, SettlementNumbersReadThroughTheirIndexesGiveTheSameAnswer)
{
    // `stored` is the receipt number of the single row in the table, and `expected` is what must
    // be drawn next. "SPAY-77B" counts as 77 and gives 78; "SREFX-00500" does not count for SREF,
    // so the row's id 1 decides and gives 2.
    struct Case {
        const char *table;
        const char *prefix;
        const char *stored;
        const char *expected;
    };
    // Ids stay below the numbers; leading digits count, other prefixes and
    // another case do not.
    const QList<Case> cases{
        {"supplier_payments", "SPAY", "SPAY-00120", "SPAY-00121"},
        {"supplier_payments", "SPAY", "SPAY-77B", "SPAY-00078"},
        {"supplier_payments", "SREF", "SREFX-00500", "SREF-00002"},
        {"supplier_payments", "SADJ", "sadj-00500", "SADJ-00002"},
        {"customer_payments", "ADV", "ADV-00300", "ADV-00301"},
        {"customer_payments", "CREF", "CREF-9X", "CREF-00010"},
        {"customer_payments", "ADJ", "ADJUST-00400", "ADJ-00002"},
    };
    execute(*db, QStringLiteral("INSERT INTO suppliers (name) VALUES ('Metro Traders')"));
    const qint64 supplier = db->scalar(QStringLiteral("SELECT MAX(id) FROM suppliers")).toLongLong();
    // The indexed round has to come first, because the second one drops the indexes and nothing in
    // this test puts them back. The expected numbers are the same in both rounds.
    for (const bool indexed : {true, false}) {
        if (!indexed) {
            for (const PartialIndex &index : DocumentNumbers::indexes())
                execute(*db, QStringLiteral("DROP INDEX %1").arg(index.name));
        }
        for (const Case &c : cases) {
            const QString table = QString::fromUtf8(c.table);
            // Emptying the table first leaves exactly one row, with id 1, so no number from an
            // earlier case can raise the result.
            execute(*db, QStringLiteral("DELETE FROM %1").arg(table));
            const bool supplierSide = table == QLatin1String("supplier_payments");
            // The two tables name their party column differently, so the column is filled in along
            // with the table, and the bound id is that of an existing party of the same side.
            execute(*db,
                    QStringLiteral("INSERT INTO %1 (id, %2, receipt_number, payment_date, amount) "
                                   "VALUES (1, ?, ?, '2026-04-01', 10)")
                        .arg(table, supplierSide ? QStringLiteral("supplier_id") : QStringLiteral("customer_id")),
                    {supplierSide ? supplier : customer, QString::fromUtf8(c.stored)});
            EXPECT_EQ(next(table, QString::fromUtf8(c.prefix)), QString::fromUtf8(c.expected))
                << c.stored << (indexed ? " indexed" : " plain");
        }
    }
}

TEST_F(PaymentSettlementTest, SmallAmountsAndUnknownPartiesAreNotAudited)
{
    // An amount of 0.01 leaves no audit row, and neither does party id 0, however large the
    // amount. The 0.02 recorded further down is kept, so the limit lies between the two.
    record(settlement(7, 0.01, QStringLiteral("2026-05-01")));
    record(settlement(0, 500.0, QStringLiteral("2026-05-01")));
    EXPECT_TRUE(auditRows().isEmpty());

    // An old file without the table gets it back when the program opens it.
    execute(*db, QStringLiteral("DROP TABLE payment_settlement_audit"));
    // The table comes back on opening, so the database must really be closed first. After that the
    // old `db` pointer must not be used until it is set again.
    DatabaseHelper::instance().closeDatabase();
    db = &programDatabase();
    EXPECT_TRUE(PaymentSettlementStore(*db).getPaymentSettlementAudit(0, QString()).isEmpty());
    // A date with a time part is accepted too: January 2027 falls in the financial year 2026-27.
    PaymentSettlementStore::Settlement s = settlement(7, 0.02, QStringLiteral("2027-01-15T10:00:00.000"));
    s.relatedDocumentId = 5;
    record(s);
    const Rows rows = auditRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().value(QStringLiteral("financial_year")).toString(), QStringLiteral("2026-27"));
    EXPECT_EQ(rows.first().value(QStringLiteral("related_document_id")).toLongLong(), 5);
}

TEST_F(PaymentSettlementTest, AuditReadFiltersByPartyNewestFirst)
{
    record(settlement(7, 100.0, QStringLiteral("2026-05-01")));
    record(settlement(8, 200.0, QStringLiteral("2026-06-01")));
    record(settlement(7, 300.0, QStringLiteral("2026-06-01")));
    record(settlement(7, 400.0, QStringLiteral("2026-07-01"), QStringLiteral("SUPPLIER")));
    PaymentSettlementStore store(*db);

    // Each recorded amount is different, so the list of amounts shows both which settlements were
    // returned and in what order.
    auto amounts = [](const Rows &rows) {
        QList<double> values;
        for (const Row &row : rows)
            values << row.value(QStringLiteral("amount")).toDouble();
        return values;
    };
    // The party type is matched after trimming and without regard to case, and party id 0 means
    // any party. The 200 and the 300 share a date; the one recorded later comes first.
    EXPECT_EQ(amounts(store.getPaymentSettlementAudit(0, QStringLiteral(" customer "))),
              (QList<double>{300.0, 200.0, 100.0}));
    EXPECT_EQ(amounts(store.getPaymentSettlementAudit(7, QStringLiteral("CUSTOMER"))), (QList<double>{300.0, 100.0}));
    // A blank type is no filter, so the supplier with id 7 appears beside the customer with id 7.
    // With the type given, as above, the two are kept apart.
    EXPECT_EQ(amounts(store.getPaymentSettlementAudit(7, QStringLiteral("  "))), (QList<double>{400.0, 300.0, 100.0}));
    EXPECT_EQ(amounts(store.getPaymentSettlementAudit(0, QString())), (QList<double>{400.0, 300.0, 200.0, 100.0}));
}

} // namespace
