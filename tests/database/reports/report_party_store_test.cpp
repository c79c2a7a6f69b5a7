// The customer and supplier figures of the party tabs against the rules
// applied to the stored rows one party at a time.
#include "database/reports/report_party_store.h"
#include "database/reports/report_store_fixture.h"
#include "database/returns/return_store.h"
#include "models/reports/report_row_rules.h"
#include "utils/money.h"

#include <QMap>
#include <QSet>

namespace erp::test {
namespace {

class ReportPartyStoreTest : public ReportStoreFixture {
protected:
    static double n(const Row &row, const char *key) { return ReportRowRules::n(row.value(QLatin1String(key))); }
    static qint64 id(const Row &row, const char *key) { return ReportRowRules::id(row.value(QLatin1String(key))); }
    Rows rows(const char *sql) { return db->rawQuery(QString::fromUtf8(sql)); }

    // A new file's customer has a balance type; one migrated from an older
    // layout also an opening balance type (`withOpeningType`).
    qint64 customer(const QString &name, const QVariant &opening = 0.0, const QVariant &balanceType = t("receivable"),
                    const std::optional<QVariant> &openingType = std::nullopt)
    {
        const qint64 customerId = addCustomer(name, QStringLiteral("98400%1").arg(name.size()));
        execute(*db, QStringLiteral("UPDATE customers SET opening_balance = ?, balance_type = ? WHERE id = ?"),
                {opening, balanceType, customerId});
        if (openingType)
            execute(*db, QStringLiteral("UPDATE customers SET opening_balance_type = ? WHERE id = ?"),
                    {*openingType, customerId});
        return customerId;
    }
    qint64 sale(const QVariant &customerId, const QVariant &date, const QVariant &branch, double grand,
                double received = 0.0, const QVariant &paymentDate = QVariant(), const QVariant &status = t("ACTIVE"))
    {
        static int next = 0;
        const qint64 billId =
            bill(QStringLiteral("P-%1").arg(++next), date, branch, status, t("NON-GST"), grand, 0.0, grand);
        execute(*db,
                QStringLiteral("UPDATE bills SET customer_id = ?, received_amount = ?, payment_date = ? WHERE id = ?"),
                {customerId, received, paymentDate, billId});
        return billId;
    }
    void pay(qint64 customerId, const QVariant &billId, double amount, const QVariant &date, const QVariant &branch)
    {
        static int next = 0;
        insert(*db, QStringLiteral("customer_payments"),
               map({{"receipt_number", QStringLiteral("PR-%1").arg(++next)},
                    {"customer_id", customerId},
                    {"bill_id", billId},
                    {"payment_date", date},
                    {"branch", branch},
                    {"amount", amount}}));
    }
    qint64 supplier(const QString &name, double opening = 0.0)
    {
        return insert(*db, QStringLiteral("suppliers"),
                      map({{"name", name}, {"mobile", QStringLiteral("9000")}, {"opening_balance", opening}}));
    }
    qint64 purchase(qint64 supplierId, const QVariant &date, const QVariant &branch, double grand, double paid,
                    const QVariant &status = t("ACTIVE"))
    {
        static int next = 0;
        return purchaseBill(QStringLiteral("PB-%1").arg(++next), supplierId, date, branch, status, grand, paid);
    }
    void supplierPay(qint64 supplierId, const QVariant &purchaseId, double amount, const QVariant &date,
                     const QVariant &branch)
    {
        static int next = 0;
        insert(*db, QStringLiteral("supplier_payments"),
               map({{"receipt_number", QStringLiteral("SPR-%1").arg(++next)},
                    {"supplier_id", supplierId},
                    {"purchase_bill_id", purchaseId},
                    {"payment_date", date},
                    {"branch", branch},
                    {"amount", amount}}));
    }

    // The rules, one party at a time over every stored row.
    QMap<QString, PartyFigures> customersByRules(const ReportFilter &f)
    {
        const Rows bills = rows("SELECT * FROM bills ORDER BY id DESC");
        Rows payments = rows("SELECT * FROM customer_payments");
        payments += ReturnStore(*db).refundPayments(ReturnKind::sale);
        const Rows lines = ReturnStore(*db).reportLines();
        QHash<qint64, Row> billById;
        for (const Row &b : bills)
            billById.insert(id(b, "id"), b);
        const auto counts = [&](const Row &p) {
            const qint64 billId = id(p, "bill_id");
            return billId < 1 || (billById.contains(billId) &&
                                  ReportRowRules::active(billById.value(billId).value(QStringLiteral("bill_status"))));
        };
        const auto active = [](const Row &b) { return ReportRowRules::active(b.value(QStringLiteral("bill_status"))); };
        const auto branchOk = [&f](const Row &r) {
            return ReportFilterRules::branchMatches(f, r.value(QStringLiteral("branch")));
        };
        const auto dateOk = [&f](const Row &r, const char *key) {
            return ReportFilterRules::dateMatches(f, r.value(QLatin1String(key)));
        };
        const auto linkedTo = [&payments](qint64 billId) {
            double sum = 0.0;
            for (const Row &p : payments) {
                if (!p.value(QStringLiteral("bill_id")).isNull() && id(p, "bill_id") == billId)
                    sum += n(p, "amount");
            }
            return sum;
        };
        const auto received = [](const Row &b) { return std::max(n(b, "advance_paid"), n(b, "received_amount")); };

        QMap<QString, PartyFigures> result;
        for (const Row &c : rows("SELECT * FROM customers")) {
            const qint64 cid = id(c, "id");
            PartyFigures figures;
            figures.name = Lenient::toText(c.value(QStringLiteral("name")));
            for (const Row &b : bills) {
                if (id(b, "customer_id") == cid && active(b) && branchOk(b) && dateOk(b, "bill_date"))
                    figures.periodAmount += n(b, "grand_total");
            }
            for (const Row &l : lines) {
                if (l.value(QStringLiteral("kind")).toString() == QLatin1String("sale") && id(l, "party_id") == cid &&
                    branchOk(l) && dateOk(l, "return_date"))
                    figures.periodAmount -= n(l, "total_paise") / 100.0;
            }
            for (const Row &p : payments) {
                if (counts(p) && id(p, "customer_id") == cid && branchOk(p) && dateOk(p, "payment_date"))
                    figures.periodMoney += n(p, "amount");
            }
            QSet<qint64> own;
            double ownGrand = 0.0;
            for (const Row &b : bills) {
                if (!active(b) || id(b, "customer_id") != cid || !branchOk(b))
                    continue;
                own.insert(id(b, "id"));
                ownGrand += n(b, "grand_total");
                const double excess = received(b) - linkedTo(id(b, "id"));
                const QVariant paidOn = ReportRowRules::day(b.value(QStringLiteral("payment_date")))
                                            ? b.value(QStringLiteral("payment_date"))
                                            : b.value(QStringLiteral("bill_date"));
                if (excess > 0.01 && ReportFilterRules::dateMatches(f, paidOn))
                    figures.periodMoney += excess;
            }
            double paid = 0.0;
            QHash<qint64, double> ownByBill;
            for (const Row &p : payments) {
                if (id(p, "customer_id") != cid || !branchOk(p))
                    continue;
                const bool unbilled = p.value(QStringLiteral("bill_id")).isNull();
                if (!unbilled && !own.contains(id(p, "bill_id")))
                    continue;
                paid += n(p, "amount");
                if (!unbilled)
                    ownByBill[id(p, "bill_id")] += n(p, "amount");
            }
            for (const qint64 billId : own) {
                const double excess = received(billById.value(billId)) - ownByBill.value(billId);
                if (excess > 0)
                    paid += excess;
            }
            double returned = 0.0;
            for (const Row &l : lines) {
                if (l.value(QStringLiteral("kind")).toString() == QLatin1String("sale") && id(l, "party_id") == cid &&
                    branchOk(l))
                    returned += n(l, "total_paise") / 100.0;
            }
            figures.balance = PartyReportRules::customerOpening(c, f.branch == QLatin1String("All Branches")) +
                              ownGrand - returned - paid;
            result.insert(figures.name, figures);
        }
        return result;
    }

    QMap<QString, PartyFigures> suppliersByRules(const ReportFilter &f)
    {
        const Rows purchases = rows("SELECT * FROM purchase_bills");
        Rows payments = rows("SELECT * FROM supplier_payments");
        payments += ReturnStore(*db).refundPayments(ReturnKind::purchase);
        const Rows lines = ReturnStore(*db).reportLines();
        const Rows projected = ReturnStore(*db).projectBills(ReturnKind::purchase, purchases);
        QHash<qint64, Row> byId;
        for (const Row &p : projected)
            byId.insert(id(p, "id"), p);
        const auto active = [](const Row &b) { return ReportRowRules::active(b.value(QStringLiteral("bill_status"))); };
        const auto branchOk = [&f](const Row &r) {
            return ReportFilterRules::branchMatches(f, r.value(QStringLiteral("branch")));
        };
        const auto linkedTo = [&payments](qint64 purchaseId) {
            double sum = 0.0;
            for (const Row &p : payments) {
                if (id(p, "purchase_bill_id") == purchaseId)
                    sum += n(p, "amount");
            }
            return sum;
        };
        QMap<QString, PartyFigures> result;
        for (const Row &s : rows("SELECT * FROM suppliers")) {
            const qint64 sid = id(s, "id");
            PartyFigures figures;
            figures.name = Lenient::toText(s.value(QStringLiteral("name")));
            double ownNet = 0.0;
            double paid = 0.0;
            for (const Row &b : projected) {
                if (id(b, "supplier_id") != sid || !active(b) || !branchOk(b))
                    continue;
                const bool inPeriod = ReportFilterRules::dateMatches(f, b.value(QStringLiteral("purchase_date")));
                if (inPeriod)
                    figures.periodAmount += n(b, "grand_total");
                const double excess = n(b, "paid_amount") - linkedTo(id(b, "id"));
                if (excess > 0.01 && inPeriod)
                    figures.periodMoney += excess;
                if (excess > 0)
                    paid += excess;
                ownNet += b.contains(QStringLiteral("net_total")) ? n(b, "net_total") : n(b, "grand_total");
            }
            for (const Row &l : lines) {
                if (l.value(QStringLiteral("kind")).toString() == QLatin1String("purchase") &&
                    id(l, "party_id") == sid && branchOk(l) &&
                    ReportFilterRules::dateMatches(f, l.value(QStringLiteral("return_date"))))
                    figures.periodAmount -= n(l, "total_paise") / 100.0;
            }
            for (const Row &p : payments) {
                if (id(p, "supplier_id") != sid || !branchOk(p))
                    continue;
                paid += n(p, "amount");
                const qint64 purchaseId = id(p, "purchase_bill_id");
                const bool counts = purchaseId < 1 || (byId.contains(purchaseId) && active(byId.value(purchaseId)));
                if (counts && ReportFilterRules::dateMatches(f, p.value(QStringLiteral("payment_date"))))
                    figures.periodMoney += n(p, "amount");
            }
            const double opening = f.branch == QLatin1String("All Branches") ? n(s, "opening_balance") : 0.0;
            figures.balance = opening + ownNet - paid;
            result.insert(figures.name, figures);
        }
        return result;
    }

    static void expectSame(const QList<PartyFigures> &stored, const QMap<QString, PartyFigures> &rules,
                           const std::string &label)
    {
        ASSERT_EQ(stored.size(), rules.size()) << label;
        for (const PartyFigures &figures : stored) {
            const std::string who = label + " " + figures.name.toStdString();
            ASSERT_TRUE(rules.contains(figures.name)) << who;
            const PartyFigures expected = rules.value(figures.name);
            EXPECT_NEAR(figures.periodAmount, expected.periodAmount, 0.005) << who << " period amount";
            EXPECT_NEAR(figures.periodMoney, expected.periodMoney, 0.005) << who << " period money";
            EXPECT_NEAR(figures.balance, expected.balance, 0.005) << who << " balance";
        }
    }

    // Parties of every kind the rules tell apart, over two branches.
    void writeParties()
    {
        execute(*db, QStringLiteral("ALTER TABLE customers ADD COLUMN opening_balance_type TEXT"));
        const qint64 asha = customer(QStringLiteral("Asha"), 300.0, t("payable"), t("RECEIVABLE"));
        const qint64 b1 = sale(asha, t("2025-03-10"), t("Main"), 1180.0, 500.0);
        pay(asha, b1, 500.0, t("2025-03-10"), t("Main"));
        sale(asha, t("2025-02-01"), t("South"), 2000.0, 2000.0, t("15/03/2025"));
        const qint64 cancelled = sale(asha, t("2025-03-11"), t("Main"), 900.0, 900.0, {}, t(" cancelled"));
        pay(asha, cancelled, 900.0, t("2025-03-11"), t("Main"));
        pay(asha, 9999, 70.0, t("2025-03-11"), t("Main"));

        const qint64 bala = customer(QStringLiteral("Bala"), 150.0, t("receivable"), t("payable"));
        const qint64 b4 = sale(bala, t("12/03/2025"), t("Main"), 700.0, 200.0, t("soon"));
        pay(bala, QVariant(), 100.0, t("2025-03-01"), t("Main"));
        pay(bala, b4, 100.0, t("2025-03-12"), t("South"));
        // Its receipt taken in another branch explains it only there.
        const qint64 b6 = sale(bala, t("2024-11-02"), t("Main"), 90.0, 90.0);
        pay(bala, b6, 90.0, t("2024-11-02"), t("South"));

        const qint64 chitra = customer(QStringLiteral("Chitra"), 80.0, t("Payable"), t(" "));
        const qint64 b5 = sale(chitra, t("2024-12-20"), t("Main"), 1000.0, 1000.0);
        pay(chitra, b5, 1000.0, t("2024-12-20"), t("Main"));
        returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-05"), 20000, 0, {std::nullopt}, b5, chitra, 20000);
        pay(chitra, -5, 50.0, t("2025-03-12"), t("Main"));
        pay(chitra, QVariant(), 0.004, t("not a date"), t("Main"));

        customer(QStringLiteral("Deepa"));
        const qint64 ezhil = customer(QStringLiteral("Ezhil"));
        returnNote(QStringLiteral("sale"), t("South"), t("2025-03-12"), 30000, 0, {std::nullopt}, 1, ezhil);
        sale(QVariant(), t("2025-03-12"), t("Main"), 400.0);
        sale(99, t("2025-03-12"), t("Main"), 250.0);

        const qint64 metro = supplier(QStringLiteral("Metro"), 1000.0);
        purchase(metro, t("2025-03-10"), t("Main"), 500.0, 500.0);
        const qint64 p2 = purchase(metro, t("2025-01-05"), t("South"), 800.0, 0.0);
        supplierPay(metro, p2, 600.0, t("2025-03-02"), t("South"));
        const qint64 p3 = purchase(metro, t("2025-03-11"), t("Main"), 300.0, 0.0, t("CANCELLED"));
        supplierPay(metro, p3, 300.0, t("2025-03-11"), t("Main"));
        const qint64 nila = supplier(QStringLiteral("Nila"));
        const qint64 p4 = purchase(nila, t("2025-03-11"), t("Main"), 600.0, 0.0);
        supplierPay(nila, p4, 700.0, t("2025-03-11"), t("Main"));
        returnNote(QStringLiteral("purchase"), t("Main"), t("2025-03-12"), 10000, 0, {std::nullopt}, p4, nila, 10000);
        supplier(QStringLiteral("Omni"));
    }
};

TEST_F(ReportPartyStoreTest, FiguresFollowTheRulesForEveryBranchAndPeriod)
{
    writeParties();
    const QString branches[] = {QStringLiteral("All Branches"), QStringLiteral("Main"), QStringLiteral("South")};
    const ReportPeriod periods[] = {
        {"Today", {}, {}},
        {"Month", {}, {}},
        {"Year", {}, {}},
        {"All", {}, {}},
        {"Custom", QDate(2025, 3, 1), QDate(2025, 3, 10)},
    };
    ReportPartyStore store(*db);
    for (const QString &branch : branches) {
        for (const ReportPeriod &period : periods) {
            const ReportFilter f = filter(branch, QString::fromUtf8(period.name), period.from, period.to);
            const std::string label = (branch + QLatin1Char('/') + f.period).toStdString();
            expectSame(store.customerFigures(f), customersByRules(f), "customers " + label);
            expectSame(store.supplierFigures(f), suppliersByRules(f), "suppliers " + label);
        }
    }
}

TEST_F(ReportPartyStoreTest, CustomerBalancesAndRows)
{
    writeParties();
    const CustomerReport report = ReportPartyStore(*db).customers(all());
    QMap<QString, Row> byName;
    QStringList order;
    for (const Row &row : report.rows) {
        byName.insert(row.value(QStringLiteral("name")).toString(), row);
        order << row.value(QStringLiteral("name")).toString();
    }
    // Deepa has no figure at all and gets no row; the walk-in bill and the
    // bill of a missing customer record belong to no row.
    EXPECT_EQ(order, (QStringList{QStringLiteral("Asha"), QStringLiteral("Bala"), QStringLiteral("Chitra"),
                                  QStringLiteral("Ezhil")}))
        << "largest balance first";
    const auto balance = [&byName](const char *name) {
        return byName.value(QString::fromUtf8(name)).value(QStringLiteral("balance")).toDouble();
    };
    // 300 opening + 1180 + 2000 - 500 receipt - 2000 received without one;
    // the cancelled bill's receipt and one naming no stored bill stay out.
    EXPECT_NEAR(balance("Asha"), 980.0, 0.005);
    // -150 payable opening + 700 + 90 - 100 unbilled - 190 linked (from
    // another branch) - the 100 of 200 received beyond the linked receipt.
    EXPECT_NEAR(balance("Bala"), 250.0, 0.005);
    // The refund row takes back the 200 returned: only the payable opening
    // (balance type, the opening type being blank) and the unbilled 0.004.
    EXPECT_NEAR(balance("Chitra"), -80.004, 0.0001);
    EXPECT_NEAR(balance("Ezhil"), -300.0, 0.005);
    EXPECT_NEAR(report.currentReceivable, 1230.0, 0.005);
    EXPECT_NEAR(report.customerCredit, 380.004, 0.0001);

    // Under one branch no opening counts.
    const CustomerReport south =
        ReportPartyStore(*db).customers(filter(QStringLiteral("South"), QStringLiteral("All")));
    for (const Row &row : south.rows)
        EXPECT_NE(row.value(QStringLiteral("name")).toString(), QStringLiteral("Chitra")) << "nothing in South";
}

TEST_F(ReportPartyStoreTest, NearZeroCustomersAndOpeningsByBranch)
{
    struct Case {
        const char *what;
        double opening;
        const char *type;
        double receipt;
        const char *branch;
        bool row;
        double balance;
    };
    const Case cases[] = {
        {"nothing but 0.004", 0.004, "RECEIVABLE", 0.0, "All Branches", false, 0.0},
        {"period receipts of 5 and balance 0", 0.0, "RECEIVABLE", 5.0, "All Branches", true, 0.0},
        {"receivable opening", 1000.0, "RECEIVABLE", 0.0, "All Branches", true, 1000.0},
        {"receivable opening under one branch", 1000.0, "RECEIVABLE", 0.0, "Main", false, 0.0},
        {"payable opening", 1000.0, "PAYABLE", 0.0, "All Branches", true, -1000.0},
    };
    for (const Case &c : cases) {
        execute(*db, QStringLiteral("DELETE FROM customer_payments"));
        execute(*db, QStringLiteral("DELETE FROM customers"));
        const qint64 one = customer(QStringLiteral("One"), c.opening, t(c.type));
        if (c.receipt > 0) {
            // A receipt and its refund the same day: money in the period,
            // nothing owed.
            pay(one, QVariant(), c.receipt, t("2025-03-12"), t("Main"));
            pay(one, QVariant(), -c.receipt, t("2025-02-12"), t("Main"));
        }
        const CustomerReport report =
            ReportPartyStore(*db).customers(filter(QString::fromUtf8(c.branch), QStringLiteral("Month")));
        ASSERT_EQ(report.rows.size(), c.row ? 1 : 0) << c.what;
        if (c.row) {
            EXPECT_NEAR(report.rows.first().value(QStringLiteral("balance")).toDouble(), c.balance, 0.005) << c.what;
        }
    }
}

TEST_F(ReportPartyStoreTest, ReceivedWithoutReceiptCountsOnItsPaymentDateElseBillDate)
{
    const qint64 one = customer(QStringLiteral("One"));
    sale(one, t("2025-01-10"), t("Main"), 1000.0, 1000.0, t("2025-03-02"));
    const qint64 two = customer(QStringLiteral("Two"));
    sale(two, t("2025-03-03"), t("Main"), 1000.0, 1000.0, t("later"));
    const QList<PartyFigures> figures =
        ReportPartyStore(*db).customerFigures(filter(QStringLiteral("All Branches"), QStringLiteral("Month")));
    ASSERT_EQ(figures.size(), 2);
    for (const PartyFigures &party : figures) {
        EXPECT_NEAR(party.periodMoney, 1000.0, 0.005) << party.name.toStdString();
        EXPECT_NEAR(party.balance, 0.0, 0.005) << party.name.toStdString();
    }
}

TEST_F(ReportPartyStoreTest, SupplierDuesAndAdvances)
{
    const qint64 settled = supplier(QStringLiteral("Settled"));
    purchase(settled, t("2025-03-10"), t("Main"), 500.0, 500.0);
    const qint64 ahead = supplier(QStringLiteral("Ahead"));
    const qint64 p = purchase(ahead, t("2025-03-10"), t("Main"), 500.0, 0.0);
    supplierPay(ahead, p, 600.0, t("2025-03-10"), t("Main"));
    const qint64 owed = supplier(QStringLiteral("Owed"));
    purchase(owed, t("2025-03-10"), t("Main"), 400.0, 100.0);
    // Payments of a cancelled purchase still lower the due.
    const qint64 gone = purchase(owed, t("2025-03-10"), t("Main"), 250.0, 0.0, t("CANCELLED"));
    supplierPay(owed, gone, 50.0, t("2025-03-10"), t("Main"));

    const SupplierReport report =
        ReportPartyStore(*db).suppliers(filter(QStringLiteral("All Branches"), QStringLiteral("Month")));
    QMap<QString, Row> byName;
    for (const Row &row : report.rows)
        byName.insert(row.value(QStringLiteral("name")).toString(), row);
    ASSERT_EQ(byName.size(), 3);
    const auto value = [&byName](const char *name, const char *key) {
        return byName.value(QString::fromUtf8(name)).value(QLatin1String(key)).toDouble();
    };
    EXPECT_NEAR(value("Settled", "period_paid"), 500.0, 0.005);
    EXPECT_NEAR(value("Settled", "due"), 0.0, 0.005);
    EXPECT_NEAR(value("Ahead", "due"), -100.0, 0.005);
    EXPECT_NEAR(value("Owed", "due"), 250.0, 0.005);
    EXPECT_NEAR(value("Owed", "period_paid"), 100.0, 0.005) << "the cancelled purchase's payment is not paid";
    EXPECT_NEAR(report.currentDue, 250.0, 0.005) << "an advance is no due";
    EXPECT_EQ(report.rows.first().value(QStringLiteral("name")).toString(), QStringLiteral("Owed"));
}

} // namespace
} // namespace erp::test
