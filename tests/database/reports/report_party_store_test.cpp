// The customer and supplier figures of the party tabs against the rules
// applied to the stored rows one party at a time.
#include "database/accounts/money_ledger.h"
#include "database/accounts/money_ledger_check.h"
#include "database/database_helper.h"
#include "database/reports/report_bill_figures.h"
#include "database/reports/report_customer_balances.h"
#include "database/reports/report_customer_sums_read.h"
#include "database/reports/report_party_store.h"
#include "database/reports/report_store_fixture.h"
#include "database/reports/report_table_store.h"
#include "database/returns/return_store.h"
#include "database/schema/report_bill_figures_schema.h"
#include "database/schema/schema_migration.h"
#include "database/sqlite/snapshot_parts.h"
#include "models/customers/customer_due_rules.h"
#include "models/reports/report_row_rules.h"
#include "utils/money.h"

#include <QMap>
#include <QSet>

#include <QSet>
#include <cmath>
#include <functional>
#include <limits>

namespace erp::test {
namespace {

// Holds the stored party figures against a slow second calculation of the same rules, and the
// balances kept per customer against a whole read of the rows. The fixture's writers put bills,
// receipts, purchases and returns into a database; customersByRules, suppliersByRules and
// profitByRules then go over plain rows to give what ReportPartyStore should return for one
// filter. Their results are keyed by party name, so a scenario needs distinct names. The tests of
// kept figures mostly run a list of writes in order, each building on the rows the ones before
// left, and compare kept and recomputed sums without a tolerance.
class ReportPartyStoreTest : public ReportStoreFixture {
protected:
    // Numbers and ids are read through the shared row rules, so text or NULL in a numeric column
    // is taken here as those rules take it, not by a plain cast.
    static double n(const Row &row, const char *key) { return ReportRowRules::n(row.value(QLatin1String(key))); }
    static qint64 id(const Row &row, const char *key) { return ReportRowRules::id(row.value(QLatin1String(key))); }
    Rows rows(const char *sql) { return db->rawQuery(QString::fromUtf8(sql)); }

    // A new file's customer has a balance type; one migrated from an older
    // layout also an opening balance type (`withOpeningType`).
    qint64 customer(const QString &name, const QVariant &opening = 0.0, const QVariant &balanceType = t("receivable"),
                    const std::optional<QVariant> &openingType = std::nullopt)
    {
        // The mobile comes from the length of the name: Asha and Bala both get 984004. It cannot
        // be used to tell two customers apart.
        const qint64 customerId = addCustomer(name, QStringLiteral("98400%1").arg(name.size()));
        execute(*db, QStringLiteral("UPDATE customers SET opening_balance = ?, balance_type = ? WHERE id = ?"),
                {opening, balanceType, customerId});
        // The column is there only after writeParties has added it, so a customer written without
        // an opening type must not name it in an UPDATE.
        if (openingType)
            execute(*db, QStringLiteral("UPDATE customers SET opening_balance_type = ? WHERE id = ?"),
                    {*openingType, customerId});
        return customerId;
    }
    qint64 sale(const QVariant &customerId, const QVariant &date, const QVariant &branch, double grand,
                double received = 0.0, const QVariant &paymentDate = QVariant(), const QVariant &status = t("ACTIVE"))
    {
        // Static, so the numbers go on rising across the tests of one run and each sale gets a
        // bill number of its own.
        static int next = 0;
        const qint64 billId =
            bill(QStringLiteral("P-%1").arg(++next), date, branch, status, t("NON-GST"), grand, 0.0, grand);
        // The received amount is written on the bill alone, with no receipt row. What it has
        // beyond the receipts naming the bill is counted by the rules as money received without
        // one, so a test that wants a receipt calls pay as well.
        execute(*db,
                QStringLiteral("UPDATE bills SET customer_id = ?, received_amount = ?, payment_date = ? WHERE id = ?"),
                {customerId, received, paymentDate, billId});
        return billId;
    }
    // The bill id is a QVariant so that a receipt can name no bill, a bill that does not exist, or
    // an id held as text or as a fraction. Nothing is written to the bill: a test that wants its
    // received amount to agree has to set it in sale.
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
    // The paid amount goes on the purchase itself, as the received amount does for a sale.
    // Payments with rows of their own come from supplierPay, and the rules compare the two.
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
        // Refunds of sale returns join the receipts here, so each rule below treats a refund as
        // one more payment row and needs no case of its own for it.
        payments += ReturnStore(*db).refundPayments(ReturnKind::sale);
        const Rows lines = ReturnStore(*db).reportLines();
        QHash<qint64, Row> billById;
        for (const Row &b : bills)
            billById.insert(id(b, "id"), b);
        // Decides whether a payment can be money of the period. One naming no bill counts; one
        // naming a bill needs that bill stored and active. An id below 1 is taken as no bill, so a
        // receipt on -5 counts while those on the absent 9999 and on a cancelled bill do not.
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
        // Sums the payments naming the bill, whoever paid them and in whichever branch. The
        // period's money beyond receipts is measured against this total, while the balance further
        // down uses the customer's own payments in the filtered branch.
        const auto linkedTo = [&payments](qint64 billId) {
            double sum = 0.0;
            for (const Row &p : payments) {
                if (!p.value(QStringLiteral("bill_id")).isNull() && id(p, "bill_id") == billId)
                    sum += n(p, "amount");
            }
            return sum;
        };
        // The two columns are alternatives, not parts: an advance of 200 with 500 received makes
        // 500, not 700.
        const auto received = [](const Row &b) { return std::max(n(b, "advance_paid"), n(b, "received_amount")); };

        // Keyed by name, so two customers of one name would overwrite each other and the size
        // check in expectSame would fail.
        QMap<QString, PartyFigures> result;
        for (const Row &c : rows("SELECT * FROM customers")) {
            const qint64 cid = id(c, "id");
            PartyFigures figures;
            figures.name = Lenient::toText(c.value(QStringLiteral("name")));
            for (const Row &b : bills) {
                if (id(b, "customer_id") == cid && active(b) && branchOk(b) && dateOk(b, "bill_date"))
                    figures.periodAmount += n(b, "grand_total");
            }
            // A return lowers the period it is dated in, not the period of the bill it belongs to.
            // Totals are held in paise, so 20000 takes off 200.
            for (const Row &l : lines) {
                if (l.value(QStringLiteral("kind")).toString() == QLatin1String("sale") && id(l, "party_id") == cid &&
                    branchOk(l) && dateOk(l, "return_date"))
                    figures.periodAmount -= n(l, "total_paise") / 100.0;
            }
            for (const Row &p : payments) {
                if (counts(p) && id(p, "customer_id") == cid && branchOk(p) && dateOk(p, "payment_date"))
                    figures.periodMoney += n(p, "amount");
            }
            // These two serve the balance: the customer's active bills in the branch and their
            // total, whatever their date. The loop also finds the last part of the period's money,
            // the one thing in it that is tested against the period.
            QSet<qint64> own;
            double ownGrand = 0.0;
            for (const Row &b : bills) {
                if (!active(b) || id(b, "customer_id") != cid || !branchOk(b))
                    continue;
                own.insert(id(b, "id"));
                ownGrand += n(b, "grand_total");
                // Differences up to 0.01 are passed over. A larger one is money received without a
                // receipt, dated by the payment date when that can be read and by the bill date
                // otherwise.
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
                // Here a missing bill means NULL alone, which is stricter than in counts. A
                // receipt on -5 names a bill the customer does not own, so it stays out of the
                // balance although it can be money of the period. The same holds for a receipt on
                // another customer's bill or on a bill of another branch.
                const bool unbilled = p.value(QStringLiteral("bill_id")).isNull();
                if (!unbilled && !own.contains(id(p, "bill_id")))
                    continue;
                paid += n(p, "amount");
                if (!unbilled)
                    ownByBill[id(p, "bill_id")] += n(p, "amount");
            }
            // What a bill says was received beyond the customer's own receipts lowers the balance
            // too. For Bala under Main the two South receipts are out of sight, so 200 and 90
            // count in full and with the unbilled 100 make 390. Under All Branches the receipts
            // give 100 + 100 + 90, and the first bill adds the 100 of its 200 that has no receipt:
            // 390 again.
            for (const qint64 billId : own) {
                const double excess = received(billById.value(billId)) - ownByBill.value(billId);
                if (excess > 0)
                    paid += excess;
            }
            // Returns lower the balance whatever their date; the loop for the period amount took
            // only those dated in the period.
            double returned = 0.0;
            for (const Row &l : lines) {
                if (l.value(QStringLiteral("kind")).toString() == QLatin1String("sale") && id(l, "party_id") == cid &&
                    branchOk(l))
                    returned += n(l, "total_paise") / 100.0;
            }
            // The second argument is true for All Branches alone, so a single branch starts
            // without the opening. Returns and payments both come off what was billed, and a
            // negative result means the customer is in credit.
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
        // The projected rows may carry a net_total. The balance uses it, while the period amount
        // stays on grand_total and takes returns off by their own date, so a return is never taken
        // off twice in one figure.
        const Rows projected = ReturnStore(*db).projectBills(ReturnKind::purchase, purchases);
        QHash<qint64, Row> byId;
        for (const Row &p : projected)
            byId.insert(id(p, "id"), p);
        const auto active = [](const Row &b) { return ReportRowRules::active(b.value(QStringLiteral("bill_status"))); };
        const auto branchOk = [&f](const Row &r) {
            return ReportFilterRules::branchMatches(f, r.value(QStringLiteral("branch")));
        };
        // As for customers, payments by any supplier and in any branch explain the paid amount of
        // a purchase.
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
                // These rules know no payment date for a purchase, so money paid beyond its
                // payment rows falls on the purchase date.
                const bool inPeriod = ReportFilterRules::dateMatches(f, b.value(QStringLiteral("purchase_date")));
                if (inPeriod)
                    figures.periodAmount += n(b, "grand_total");
                // One excess, two limits. Above 0.01 and inside the period it is money of the
                // period; any positive amount lowers the balance, whatever the date. A negative
                // one, where the payment rows exceed the paid amount, adds nothing because the
                // rows themselves are counted below.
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
                // A supplier's payment lowers the balance whatever purchase it names, also a
                // cancelled or absent one; for customers such a payment stays out. The check that
                // follows decides only whether the payment is money of the period as well.
                paid += n(p, "amount");
                const qint64 purchaseId = id(p, "purchase_bill_id");
                const bool counts = purchaseId < 1 || (byId.contains(purchaseId) && active(byId.value(purchaseId)));
                if (counts && ReportFilterRules::dateMatches(f, p.value(QStringLiteral("payment_date"))))
                    figures.periodMoney += n(p, "amount");
            }
            // Metro under All Branches starts from 1000. Its active purchases of 500 and 800 make
            // that 2300; the 500 paid without a row, 600 on the South purchase and 300 on the
            // cancelled one take off 1400, which leaves 900.
            const double opening = f.branch == QLatin1String("All Branches") ? n(s, "opening_balance") : 0.0;
            figures.balance = opening + ownNet - paid;
            result.insert(figures.name, figures);
        }
        return result;
    }

    // The profit groups by the rules: period bills newest first, then the
    // period's sale return lines, walk-in balances over every walk-in bill.
    QMap<QString, Row> profitByRules(const ReportFilter &f)
    {
        // The period's bills arrive with their revenue and cost already worked out, so this
        // calculation is a second opinion on grouping, naming and summing, not on how a bill is
        // priced.
        const BillReport period = ReportTableStore(*db).bills(f);
        Rows bills = BillReport::rows(period.salesBills) + BillReport::rows(period.serviceBills);
        // Newest first matters, because a group takes its name and mobile from the bill that opens
        // it. In the other order an old spelling would name the buyer.
        std::sort(bills.begin(), bills.end(), [](const Row &a, const Row &b) { return id(a, "id") > id(b, "id"); });
        QHash<qint64, Row> customers;
        for (const Row &c : rows("SELECT * FROM customers"))
            customers.insert(id(c, "id"), c);
        const auto fold = [](const Row &row, const char *key) {
            return Lenient::toText(row.value(QLatin1String(key))).trimmed().toLower();
        };
        QMap<QString, Row> groups;
        for (const Row &b : bills) {
            const qint64 cid = id(b, "customer_id");
            // Customers group by id, walk-ins by folded name and mobile together: both spellings
            // of Kavi on 9444 give WALKIN:kavi|9444. An id without a customer record still groups
            // by id, but takes its name and mobile from the bill.
            const QString key = cid > 0 ? QStringLiteral("ID:%1").arg(cid)
                                        : QStringLiteral("WALKIN:") + fold(b, "customer_name") + QLatin1Char('|') +
                                              fold(b, "customer_mobile");
            if (!groups.contains(key)) {
                const bool record = cid > 0 && customers.contains(cid);
                QString name = Lenient::toText(b.value(QStringLiteral("customer_name")));
                // Only the text shown is replaced, not the key, so a nameless walk-in and a
                // nameless bill of an absent customer can show one name and still be two groups.
                if (name.isEmpty())
                    name = CustomerProfitReport::kWalkInName;
                groups.insert(key,
                              {{QStringLiteral("customer_id"), cid},
                               {QStringLiteral("name"),
                                record ? customers.value(cid).value(QStringLiteral("name")) : QVariant(name)},
                               {QStringLiteral("mobile"), record ? customers.value(cid).value(QStringLiteral("mobile"))
                                                                 : b.value(QStringLiteral("customer_mobile"))}});
            }
            Row &group = groups[key];
            // A jid above 0 makes the bill a service invoice. That chooses the revenue column
            // alone; cost, gross profit and the invoice count are shared by both kinds.
            const bool service = id(b, "jid") > 0;
            const char *revenueKey = service ? "service_revenue" : "sales_revenue";
            group[QLatin1String(revenueKey)] = n(group, revenueKey) + n(b, "revenue");
            group[QStringLiteral("cost")] = n(group, "cost") + n(b, "cost");
            group[QStringLiteral("gross_profit")] = n(group, "gross_profit") + n(b, "revenue") - n(b, "cost");
            group[QStringLiteral("invoice_count")] = id(group, "invoice_count") + 1;
        }
        for (const Row &line : ReturnStore(*db).reportLines()) {
            if (line.value(QStringLiteral("kind")).toString() != QLatin1String("sale") ||
                !ReportFilterRules::branchMatches(f, line.value(QStringLiteral("branch"))) ||
                !ReportFilterRules::dateMatches(f, line.value(QStringLiteral("return_date"))))
                continue;
            const qint64 party = id(line, "party_id");
            const QString key = QStringLiteral("ID:%1").arg(party);
            // A return opens a group of its own when its customer has no bill in the period. Such
            // a group has no invoice count, which reads as 0, and a customer without a record is
            // named by number, as in Customer 77.
            if (!groups.contains(key))
                groups.insert(key,
                              {{QStringLiteral("customer_id"), party},
                               {QStringLiteral("name"), customers.contains(party)
                                                            ? customers.value(party).value(QStringLiteral("name"))
                                                            : QVariant(QStringLiteral("Customer %1").arg(party))},
                               {QStringLiteral("mobile"), customers.value(party).value(QStringLiteral("mobile"))}});
            // Branch and date were checked just above, so the summary gets a date test that
            // accepts everything and adds up this one line.
            const ReturnReportSummary one =
                ReturnReportSummary::calculate({line}, f.branch, [](const QVariant &) { return true; });
            Row &group = groups[key];
            // Revenue leaves out tax. For 11800 paise with 1800 tax and a cost of 4000, sales fall
            // by 100.00, cost by 40.00 and gross profit by 60.00.
            const double revenue = (one.saleTotalPaise - one.saleTaxPaise) / 100.0;
            group[QStringLiteral("sales_revenue")] = n(group, "sales_revenue") - revenue;
            group[QStringLiteral("cost")] = n(group, "cost") - one.saleCostPaise / 100.0;
            group[QStringLiteral("gross_profit")] = n(group, "gross_profit") - revenue + one.saleCostPaise / 100.0;
        }
        // Walk-in dues over every active walk-in bill of the branch.
        const Rows all = ReturnStore(*db).projectBills(ReturnKind::sale, rows("SELECT * FROM bills"));
        QMap<QString, Row> byName;
        for (Row group : groups) {
            double balance = 0.0;
            // Groups with a customer id get no balance here; the test takes theirs from
            // customersByRules.
            if (id(group, "customer_id") < 1) {
                const QString m = fold(group, "mobile");
                const QString nm = fold(group, "name");
                for (const Row &b : all) {
                    if (!ReportRowRules::active(b.value(QStringLiteral("bill_status"))) ||
                        !ReportFilterRules::branchMatches(f, b.value(QStringLiteral("branch"))) ||
                        id(b, "customer_id") >= 1)
                        continue;
                    const QString bm = fold(b, "customer_mobile");
                    // When both sides have a mobile, the mobiles decide alone, even against
                    // different names. Only when one is empty do the folded names count, and an
                    // empty name matches nothing, so nameless walk-ins without a mobile collect no
                    // dues from each other.
                    const bool match =
                        !m.isEmpty() && !bm.isEmpty() ? m == bm : !nm.isEmpty() && nm == fold(b, "customer_name");
                    if (!match)
                        continue;
                    double receipted = 0.0;
                    // Receipts are summed whatever their branch, date or customer; the bill id is
                    // the one link that counts. How they combine with the amounts on the bill is
                    // left to CustomerDueRules.
                    for (const Row &p : rows("SELECT * FROM customer_payments")) {
                        if (id(p, "bill_id") == id(b, "id"))
                            receipted += n(p, "amount");
                    }
                    balance += CustomerDueRules::dueAmount(b, receipted);
                }
                group.insert(QStringLiteral("balance"), balance);
            }
            // Keyed by the name shown, so two groups under the same walk-in name would end as one
            // entry. A scenario compared with this map has to name such bills apart.
            byName.insert(Lenient::toText(group.value(QStringLiteral("name"))), group);
        }
        return byName;
    }

    // Equal sizes and each stored name found among the rules mean that no party is missing, as
    // long as names are distinct. ASSERT returns from this helper alone, so the calling loop goes
    // on to its next filter. The tolerance of 0.005 is half a paisa, too little to show a wrong or
    // missing row of a whole paisa or more as equal.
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
        // A column can be added just once, so a test calls writeParties at most one time, and
        // before it writes any customer with an opening type of its own.
        execute(*db, QStringLiteral("ALTER TABLE customers ADD COLUMN opening_balance_type TEXT"));
        // The opening type wins over the balance type, so Asha starts with 300 owed although the
        // balance type says payable. Bala below has the two the other way round and starts at
        // -150.
        const qint64 asha = customer(QStringLiteral("Asha"), 300.0, t("payable"), t("RECEIVABLE"));
        const qint64 b1 = sale(asha, t("2025-03-10"), t("Main"), 1180.0, 500.0);
        pay(asha, b1, 500.0, t("2025-03-10"), t("Main"));
        // Received in full with no receipt, and with a payment date weeks after the bill date, so
        // the sale and its money can fall in different periods.
        sale(asha, t("2025-02-01"), t("South"), 2000.0, 2000.0, t("15/03/2025"));
        // The status has a leading space and small letters, so it has to be trimmed and folded
        // before the bill is known as cancelled.
        const qint64 cancelled = sale(asha, t("2025-03-11"), t("Main"), 900.0, 900.0, {}, t(" cancelled"));
        pay(asha, cancelled, 900.0, t("2025-03-11"), t("Main"));
        // No bill 9999 is stored, so these 70 reach neither the period's receipts nor the balance.
        pay(asha, 9999, 70.0, t("2025-03-11"), t("Main"));

        const qint64 bala = customer(QStringLiteral("Bala"), 150.0, t("receivable"), t("payable"));
        // Of the 200 received, 100 has a receipt on the bill, and that one is in South. The
        // payment date cannot be read, so the other 100 falls on the bill date.
        const qint64 b4 = sale(bala, t("12/03/2025"), t("Main"), 700.0, 200.0, t("soon"));
        pay(bala, QVariant(), 100.0, t("2025-03-01"), t("Main"));
        pay(bala, b4, 100.0, t("2025-03-12"), t("South"));
        // Its receipt taken in another branch explains it only there.
        const qint64 b6 = sale(bala, t("2024-11-02"), t("Main"), 90.0, 90.0);
        pay(bala, b6, 90.0, t("2024-11-02"), t("South"));

        // A blank opening type leaves the balance type to decide, here in mixed case, which gives
        // -80.
        const qint64 chitra = customer(QStringLiteral("Chitra"), 80.0, t("Payable"), t(" "));
        const qint64 b5 = sale(chitra, t("2024-12-20"), t("Main"), 1000.0, 1000.0);
        pay(chitra, b5, 1000.0, t("2024-12-20"), t("Main"));
        // In paise: 200 returned and 200 refunded, on a line that has no cost.
        returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-05"), 20000, 0, {std::nullopt}, b5, chitra, 20000);
        pay(chitra, -5, 50.0, t("2025-03-12"), t("Main"));
        // Less than half a paisa, and on an unreadable date. It still has to arrive in the
        // balance, which the test of balances checks to 0.0001.
        pay(chitra, QVariant(), 0.004, t("not a date"), t("Main"));

        // Deepa has a record and nothing else. customerFigures lists such a customer all the same,
        // as the size check against the rules demands; the customers report is what leaves the row
        // out.
        customer(QStringLiteral("Deepa"));
        const qint64 ezhil = customer(QStringLiteral("Ezhil"));
        // Ezhil has no bill. The return names bill 1, but the rules go by the party on the return,
        // so the 300 is Ezhil's credit.
        returnNote(QStringLiteral("sale"), t("South"), t("2025-03-12"), 30000, 0, {std::nullopt}, 1, ezhil);
        // A bill without a customer, and below it one for customer 99, who has no record. Neither
        // may reach a customer's figures, yet both open groups in the profit rows.
        sale(QVariant(), t("2025-03-12"), t("Main"), 400.0);
        sale(99, t("2025-03-12"), t("Main"), 250.0);

        const qint64 metro = supplier(QStringLiteral("Metro"), 1000.0);
        purchase(metro, t("2025-03-10"), t("Main"), 500.0, 500.0);
        // The reverse of the purchase above: there 500 is paid on the purchase with no payment
        // row, here the purchase says 0 and a row of 600 follows, in another branch.
        const qint64 p2 = purchase(metro, t("2025-01-05"), t("South"), 800.0, 0.0);
        supplierPay(metro, p2, 600.0, t("2025-03-02"), t("South"));
        // A cancelled purchase that was paid. Its 300 stays out of the purchases and the period's
        // payments but still lowers Metro's balance.
        const qint64 p3 = purchase(metro, t("2025-03-11"), t("Main"), 300.0, 0.0, t("CANCELLED"));
        supplierPay(metro, p3, 300.0, t("2025-03-11"), t("Main"));
        const qint64 nila = supplier(QStringLiteral("Nila"));
        const qint64 p4 = purchase(nila, t("2025-03-11"), t("Main"), 600.0, 0.0);
        // 700 paid against 600 puts Nila 100 ahead, before goods for 100 go back and the 100 is
        // refunded.
        supplierPay(nila, p4, 700.0, t("2025-03-11"), t("Main"));
        returnNote(QStringLiteral("purchase"), t("Main"), t("2025-03-12"), 10000, 0, {std::nullopt}, p4, nila, 10000);
        supplier(QStringLiteral("Omni"));
    }
    // Customers whose rows the plain reading gets wrong: a receipt of one
    // customer naming another's bill, a bill received in part by its own
    // customer's receipts in two branches; dates in forms other than the plain
    // one (zoned, day first, a 24:00, an impossible day), text where a number
    // belongs, an empty branch.
    void writeIrregularCustomers()
    {
        // Farah's bill of 600 gets receipts of 120, 200 and 50. Gopi's 120 is money of the period
        // for Gopi but lowers neither customer's balance. Farah owes 600 - 250 = 350 under All
        // Branches and 600 - 200 = 400 under Main, where the South receipt drops out. The 100 on
        // the bill is below the receipts in both cases and adds nothing.
        const qint64 farah = customer(QStringLiteral("Farah"));
        const qint64 gopi = customer(QStringLiteral("Gopi"));
        const qint64 shared = sale(farah, t("2025-03-09"), t("Main"), 600.0, 100.0, t("2025-03-11"));
        pay(gopi, shared, 120.0, t("2025-03-09"), t("Main"));
        pay(farah, shared, 200.0, t("2025-03-10"), t("Main"));
        pay(farah, shared, 50.0, t("2025-03-10"), t("South"));
        const qint64 hari = customer(QStringLiteral("Hari"));
        // 300 received against a receipt of 100 leaves 200 without one, dated by a payment time
        // that carries an offset.
        const qint64 irregular = sale(hari, t("11/03/2025"), t("Main"), 450.0, 300.0, t("2025-03-11T10:00:00+05:30"));
        pay(hari, irregular, 100.0, t("2025-03-11 24:00"), t("Main"));
        // 30 February has the shape of a date but is no day. Whatever a period makes of it, the
        // balance takes the 60, since it looks at no date.
        pay(hari, QVariant(), 60.0, t("2025-02-30"), t("Main"));
        pay(hari, QVariant(), 25.0, t("2025-03-12 08:30:00.250"), t(""));
        const qint64 text = sale(hari, t("2025-03-12T09:00"), t("Main"), 0.0, 0.0, t("20250312"));
        // SQLite keeps text that is no number as text even in a numeric column, so these amounts
        // reach both calculations as words and have to be read alike.
        execute(*db, QStringLiteral("UPDATE bills SET grand_total = 'about 90', received_amount = 'n/a' WHERE id = ?"),
                {text});
    }
};

TEST_F(ReportPartyStoreTest, FiguresFollowTheRulesForEveryBranchAndPeriod)
{
    writeParties();
    writeIrregularCustomers();
    const qint64 ravi = supplier(QStringLiteral("Ravi"));
    // 200 paid on the purchase against a payment row of 150 leaves 50 without a row, which falls
    // on the purchase date.
    const qint64 dayFirst = purchase(ravi, t("11-03-2025"), t("Main"), 700.0, 200.0);
    supplierPay(ravi, dayFirst, 150.0, t("2025-03-12T08:00:00Z"), t("Main"));
    const qint64 millis = purchase(ravi, t("2025-03-11 09:15:00.000"), t(""), 300.0, 0.0);
    execute(*db, QStringLiteral("UPDATE purchase_bills SET paid_amount = 'none' WHERE id = ?"), {millis});
    // The date cannot be read, yet the balance still takes these 80 wherever the branch fits.
    supplierPay(ravi, millis, 80.0, t("not a date"), t(""));
    const QString branches[] = {QStringLiteral("All Branches"), QStringLiteral("Main"), QStringLiteral("South")};
    // The named periods take no dates of their own, while Custom is bounded by the two given. With
    // three branches this makes 15 filters, each run for customers and for suppliers.
    const ReportPeriod periods[] = {
        {"Today", {}, {}},
        {"Month", {}, {}},
        {"Year", {}, {}},
        {"All", {}, {}},
        {"Custom", QDate(2025, 3, 1), QDate(2025, 3, 10)},
    };
    // One store serves all the filters, so figures read for one must not linger into the next.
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
    // The rows are collected twice: by name to look up a balance, and as a list of names to check
    // the sorting.
    for (const Row &row : report.rows()) {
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
    // 300 returned with no bill and no refund leaves nothing but credit.
    EXPECT_NEAR(balance("Ezhil"), -300.0, 0.005);
    // 980 + 250 from Asha and Bala. Credits are not set off against this: Chitra's 80.004 and
    // Ezhil's 300 make up the customer credit on their own.
    EXPECT_NEAR(report.currentReceivable, 1230.0, 0.005);
    EXPECT_NEAR(report.customerCredit, 380.004, 0.0001);

    // Under one branch no opening counts.
    const CustomerReport south =
        ReportPartyStore(*db).customers(filter(QStringLiteral("South"), QStringLiteral("All")));
    for (const Row &row : south.rows())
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
    // Each case writes one customer and says whether the report has a row. An opening of 0.004 is
    // too small for one, 5 received in the period is enough even at balance 0, and an opening of
    // 1000 vanishes under Main because it counts under All Branches alone.
    const Case cases[] = {
        {"nothing but 0.004", 0.004, "RECEIVABLE", 0.0, "All Branches", false, 0.0},
        {"period receipts of 5 and balance 0", 0.0, "RECEIVABLE", 5.0, "All Branches", true, 0.0},
        {"receivable opening", 1000.0, "RECEIVABLE", 0.0, "All Branches", true, 1000.0},
        {"receivable opening under one branch", 1000.0, "RECEIVABLE", 0.0, "Main", false, 0.0},
        {"payable opening", 1000.0, "PAYABLE", 0.0, "All Branches", true, -1000.0},
    };
    for (const Case &c : cases) {
        // The customer and payments of the case before have to go, as the size check expects one
        // row at most.
        execute(*db, QStringLiteral("DELETE FROM customer_payments"));
        execute(*db, QStringLiteral("DELETE FROM customers"));
        const qint64 one = customer(QStringLiteral("One"), c.opening, t(c.type));
        if (c.receipt > 0) {
            // A receipt and its refund the same day: money in the period,
            // nothing owed.
            pay(one, QVariant(), c.receipt, t("2025-03-12"), t("Main"));
            // Dated in February, so the Month filter, which takes in March, shows receipts of 5
            // while the balance over all dates is 5 - 5 = 0.
            pay(one, QVariant(), -c.receipt, t("2025-02-12"), t("Main"));
        }
        const CustomerReport report =
            ReportPartyStore(*db).customers(filter(QString::fromUtf8(c.branch), QStringLiteral("Month")));
        // Stops here when the number of rows is wrong, because first() on an empty list below is
        // not allowed.
        ASSERT_EQ(report.rows().size(), c.row ? 1 : 0) << c.what;
        if (c.row) {
            EXPECT_NEAR(report.rows().first().value(QStringLiteral("balance")).toDouble(), c.balance, 0.005) << c.what;
        }
    }
}

TEST_F(ReportPartyStoreTest, ReceivedWithoutReceiptCountsOnItsPaymentDateElseBillDate)
{
    const qint64 one = customer(QStringLiteral("One"));
    // Billed in January and paid on 2 March: the 1000 belongs to March. Judged by the bill date,
    // the Month filter would show no money for this customer.
    sale(one, t("2025-01-10"), t("Main"), 1000.0, 1000.0, t("2025-03-02"));
    const qint64 two = customer(QStringLiteral("Two"));
    // The payment date cannot be read, so the bill date of 3 March takes its place and the money
    // still falls in the month.
    sale(two, t("2025-03-03"), t("Main"), 1000.0, 1000.0, t("later"));
    const QList<PartyFigures> figures =
        ReportPartyStore(*db).customerFigures(filter(QStringLiteral("All Branches"), QStringLiteral("Month")));
    ASSERT_EQ(figures.size(), 2);
    for (const PartyFigures &party : figures) {
        EXPECT_NEAR(party.periodMoney, 1000.0, 0.005) << party.name.toStdString();
        // The balance does not depend on which date was chosen: 1000 billed less 1000 received.
        EXPECT_NEAR(party.balance, 0.0, 0.005) << party.name.toStdString();
    }
}

TEST_F(ReportPartyStoreTest, SupplierDuesAndAdvances)
{
    // Three suppliers for the three kinds of due: nothing, an advance of 500 - 600 = -100, and
    // money owed.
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
    for (const Row &row : report.rows())
        byName.insert(row.value(QStringLiteral("name")).toString(), row);
    // Settled has a due of 0 and still gets a row, having a purchase and money paid in the month.
    ASSERT_EQ(byName.size(), 3);
    const auto value = [&byName](const char *name, const char *key) {
        return byName.value(QString::fromUtf8(name)).value(QLatin1String(key)).toDouble();
    };
    EXPECT_NEAR(value("Settled", "period_paid"), 500.0, 0.005);
    EXPECT_NEAR(value("Settled", "due"), 0.0, 0.005);
    EXPECT_NEAR(value("Ahead", "due"), -100.0, 0.005);
    // 400 less the 100 paid on the purchase and the 50 paid for the cancelled one. The cancelled
    // 250 itself adds nothing.
    EXPECT_NEAR(value("Owed", "due"), 250.0, 0.005);
    EXPECT_NEAR(value("Owed", "period_paid"), 100.0, 0.005) << "the cancelled purchase's payment is not paid";
    // Setting Ahead's 100 off against Owed's 250 would give 150 here.
    EXPECT_NEAR(report.currentDue, 250.0, 0.005) << "an advance is no due";
    EXPECT_EQ(report.rows().first().value(QStringLiteral("name")).toString(), QStringLiteral("Owed"));
}

TEST_F(ReportPartyStoreTest, ProfitRowsFollowTheRulesForEveryBranchAndPeriod)
{
    writeParties();
    // Walk-in buyers: one by mobile under two spellings, one without name or
    // mobile, one by name only; a service invoice for a customer.
    for (const char *name : {" Kavi ", "kAVI"}) {
        // The names differ in case and spaces and the mobile is stored with spaces around it, so
        // the two bills belong to one buyer only once both are trimmed and folded.
        const qint64 walkIn = sale(QVariant(), t("2025-03-11"), t("Main"), 300.0, 100.0);
        execute(*db, QStringLiteral("UPDATE bills SET customer_name = ?, customer_mobile = ' 9444 ' WHERE id = ?"),
                {QString::fromUtf8(name), walkIn});
    }
    // Mani has no mobile, and the 2024 bill below spells the name differently with an empty one,
    // so the two match by name. The old bill's due therefore belongs to Mani's balance also in a
    // period that shows none of its sales.
    const qint64 named = sale(QVariant(), t("2025-03-12"), t("South"), 120.0);
    execute(*db, QStringLiteral("UPDATE bills SET customer_name = 'Mani' WHERE id = ?"), {named});
    const qint64 old = sale(QVariant(), t("2024-06-01"), t("South"), 80.0);
    execute(*db, QStringLiteral("UPDATE bills SET customer_name = ' MANI', customer_mobile = '' WHERE id = ?"), {old});
    // Without a name this bill would show the walk-in name, as the nameless bill of 400 does, and
    // profitByRules, which is keyed by name, would keep one of the two.
    execute(*db, QStringLiteral("UPDATE bills SET customer_name = 'Ninety-nine' WHERE customer_id = 99"));
    const qint64 card = jobCard(QStringLiteral("JC-1"), t("SV-1"));
    part(card, 1, 40.0);
    const qint64 service = sale(1, t("2025-03-09"), t("Main"), 500.0);
    // Sharing the number SV-1 with the job card is what makes this bill a service invoice, so its
    // revenue goes into the service column.
    execute(*db, QStringLiteral("UPDATE bills SET bill_number = 'SV-1' WHERE id = ?"), {service});

    const QString branches[] = {QStringLiteral("All Branches"), QStringLiteral("Main"), QStringLiteral("South")};
    const ReportPeriod periods[] = {
        {"Today", {}, {}}, {"Month", {}, {}}, {"All", {}, {}}, {"Custom", QDate(2025, 3, 1), QDate(2025, 3, 10)}};
    ReportPartyStore store(*db);
    for (const QString &branch : branches) {
        for (const ReportPeriod &period : periods) {
            const ReportFilter f = filter(branch, QString::fromUtf8(period.name), period.from, period.to);
            const std::string label = (branch + QLatin1Char('/') + f.period).toStdString();
            const CustomerProfitReport report = store.customerProfit(f);
            const QMap<QString, Row> expected = profitByRules(f);
            // Profit rows carry a balance as well. For a customer with a record it has to be the
            // balance of the customer rules, whatever period the profit covers.
            const QMap<QString, PartyFigures> balances = customersByRules(f);
            ASSERT_EQ(report.rows.size(), expected.size()) << label;
            // Starts at the largest double so that the first row passes. Each row after it may
            // equal the one before but not exceed it.
            double previous = std::numeric_limits<double>::max();
            for (const Row &row : report.rows) {
                const QString name = row.value(QStringLiteral("name")).toString();
                const std::string who = label + " " + name.toStdString();
                ASSERT_TRUE(expected.contains(name)) << who;
                const Row want = expected.value(name);
                EXPECT_EQ(id(row, "customer_id"), id(want, "customer_id")) << who;
                EXPECT_EQ(row.value(QStringLiteral("mobile")).toString(),
                          Lenient::toText(want.value(QStringLiteral("mobile"))))
                    << who;
                EXPECT_EQ(id(row, "invoice_count"), id(want, "invoice_count")) << who;
                for (const char *key : {"sales_revenue", "service_revenue", "cost", "gross_profit"})
                    EXPECT_NEAR(n(row, key), n(want, key), 0.005) << who << " " << key;
                const double total = n(want, "sales_revenue") + n(want, "service_revenue");
                EXPECT_NEAR(n(row, "total_revenue"), total, 0.005) << who;
                // A total within 0.01 of zero gives a margin of 0 instead of a division by almost
                // nothing.
                EXPECT_NEAR(n(row, "profit_margin"),
                            std::fabs(total) > 0.01 ? n(want, "gross_profit") / total * 100.0 : 0.0, 0.005)
                    << who;
                const qint64 customerId = id(want, "customer_id");
                // Walk-in balances are held against profitByRules, the others against
                // customersByRules. Customer 99 has no record and so no entry there; the next test
                // checks that balance.
                if (customerId < 1) {
                    EXPECT_NEAR(n(row, "balance"), n(want, "balance"), 0.005) << who << " walk-in balance";
                } else if (balances.contains(name)) {
                    EXPECT_NEAR(n(row, "balance"), balances.value(name).balance, 0.005) << who << " balance";
                }
                EXPECT_LE(n(row, "gross_profit"), previous) << who << " largest gross profit first";
                previous = n(row, "gross_profit");
            }
        }
    }
}

TEST_F(ReportPartyStoreTest, ProfitGroupsOfWalkInsReturnsAndMissingRecords)
{
    // Both bills carry the mobile 9444 and names that fold to kavi. The second one written is the
    // newer, so its spelling is the one to be shown.
    for (const char *name : {" Kavi ", "kAVI"}) {
        const qint64 walkIn = sale(QVariant(), t("2025-03-11"), t("Main"), 300.0, 100.0);
        execute(*db, QStringLiteral("UPDATE bills SET customer_name = ?, customer_mobile = '9444' WHERE id = ?"),
                {QString::fromUtf8(name), walkIn});
    }
    // No name and no mobile: a group of its own under the walk-in name, with no dues gathered for
    // it.
    sale(QVariant(), t("2025-03-11"), t("Main"), 50.0);
    // A return only, of a customer whose record is gone.
    returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-12"), 11800, 1800, {4000}, 999, 77);
    sale(99, t("2025-03-12"), t("Main"), 250.0);

    const CustomerProfitReport report =
        ReportPartyStore(*db).customerProfit(filter(QStringLiteral("All Branches"), QStringLiteral("Month")));
    QMap<QString, Row> byName;
    for (const Row &row : report.rows)
        byName.insert(row.value(QStringLiteral("name")).toString(), row);
    // Kavi, the nameless walk-in, customer 77 through the return alone, and customer 99.
    ASSERT_EQ(report.rows.size(), 4);
    const Row kavi = byName.value(QStringLiteral("kAVI"));
    EXPECT_EQ(id(kavi, "invoice_count"), 2) << "one buyer by mobile, named as on the newest bill";
    // Two bills of 300 with 100 received on each leave 2 x 200.
    EXPECT_NEAR(n(kavi, "balance"), 400.0, 0.005);
    const Row gone = byName.value(QStringLiteral("Customer 77"));
    EXPECT_EQ(id(gone, "invoice_count"), 0);
    // 11800 paise less 1800 tax is 100.00 of revenue taken back. The cost of 40.00 comes back with
    // it, so gross profit is -60.00, and the margin of -60 / -100 is 60 percent, positive because
    // both are negative.
    EXPECT_NEAR(n(gone, "sales_revenue"), -100.0, 0.005);
    EXPECT_NEAR(n(gone, "gross_profit"), -60.0, 0.005);
    EXPECT_NEAR(n(gone, "profit_margin"), 60.0, 0.005);
    // The only group with a negative gross profit, so it sorts last.
    EXPECT_EQ(report.rows.last().value(QStringLiteral("name")).toString(), QStringLiteral("Customer 77"));
    // 300 + 300 + 50 + 250 billed, less the 100 returned without its tax.
    EXPECT_NEAR(report.revenue, 900.0 - 100.0, 0.005);
    EXPECT_EQ(report.returnLinesWithoutCost, 0);
    EXPECT_NEAR(report.overallMargin(), report.grossProfit / report.revenue * 100.0, 1e-9);

    // The nameless walk-in bill and the bill of a missing customer record
    // both show the walk-in name; the latter keeps its id and its balance.
    QList<qint64> walkInIds;
    for (const Row &row : report.rows) {
        if (row.value(QStringLiteral("name")).toString() != CustomerProfitReport::kWalkInName)
            continue;
        walkInIds << id(row, "customer_id");
        EXPECT_NEAR(n(row, "balance"), id(row, "customer_id") == 99 ? 250.0 : 0.0, 0.005);
    }
    // The order of these two rows hangs on their gross profit, which is not the point here, so the
    // ids are sorted before the comparison.
    std::sort(walkInIds.begin(), walkInIds.end());
    EXPECT_EQ(walkInIds, (QList<qint64>{0, 99}));
}

// CUSTOMER PROFIT summed from the few numbers the kept bill figures give per
// bill is what the bills' own rows give, to the last bit and in the same
// order: bills priced by their lines at today's purchase price, by their sale
// movements, service invoices by their card's parts, walk-in buyers, a
// cancelled bill, another branch's bill, an unreadable date, and a customer
// without a record whose bills name them two ways (the newest bill names
// the group, also where an older bill has a later day).
TEST_F(ReportPartyStoreTest, ProfitRowsFromTheKeptFiguresAreThoseOfTheBillRows)
{
    writeParties();
    // One price is text with spaces and the other a plain number. The kept figures and the bill
    // rows have to read both alike.
    const qint64 lamp = insert(*db, QStringLiteral("products"),
                               map({{"name", QStringLiteral("Lamp")}, {"purchase_price", t(" 12.5 ")}}));
    const qint64 fan =
        insert(*db, QStringLiteral("products"), map({{"name", QStringLiteral("Fan")}, {"purchase_price", 7.3}}));
    struct Case {
        QVariant customer;
        const char *name;
        const char *date;
        const char *branch;
        const char *status;
        double grand;
        // Lines priced at today's purchase price, else a sale movement.
        bool byLines;
    };
    const Case cases[] = {
        {1, "", "2025-03-11", "Main", "ACTIVE", 590.0, true},
        {1, "", "2025-03-02", "South", "ACTIVE", 333.3, false},
        {2, "", "2024-07-01", "Main", "ACTIVE", 120.1, true},
        {QVariant(), " Kavi ", "2025-03-12", "Main", "ACTIVE", 300.0, true},
        {QVariant(), "kAVI", "2025-03-05", "South", "ACTIVE", 77.7, false},
        {QVariant(), "", "2025-03-12", "Main", "ACTIVE", 45.0, true},
        {3, "", "not a date", "Main", "ACTIVE", 999.0, true},
        {2, "", "2025-03-12", "Main", " cancelled", 410.0, true},
        {77, "Ravi Old", "2025-03-12", "Main", "ACTIVE", 41.0, false},
        {77, "", "2025-03-10", "Main", "ACTIVE", 88.0, true},
    };
    for (const Case &c : cases) {
        const qint64 b = sale(c.customer, t(c.date), t(c.branch), c.grand, 0.0, {}, t(c.status));
        if (*c.name)
            execute(*db, QStringLiteral("UPDATE bills SET customer_name = ?, customer_mobile = '9444' WHERE id = ?"),
                    {QString::fromUtf8(c.name), b});
        if (c.byLines) {
            line(b, lamp, t(" 2 "));
            line(b, fan, 1.5);
            // The product id is text here, the quantity of the first line is text with spaces and
            // the second is a fraction. Whatever such lines cost, both ways have to arrive at the
            // same bits.
            line(b, t("x"), 1);
        } else {
            movement(b, t("SALE"), t("SALES_BILL"), -3, 11.1);
        }
    }
    const qint64 card = jobCard(QStringLiteral("JC-1"), t("SV-1"));
    part(card, 2, 40.25);
    const qint64 service = sale(1, t("2025-03-09"), t("Main"), 500.0);
    execute(*db, QStringLiteral("UPDATE bills SET bill_number = 'SV-1' WHERE id = ?"), {service});

    // Filled branch by branch, so index 1 is All Branches with All; the checks after the loop rely
    // on that position.
    std::vector<ReportFilter> filters;
    for (const QString &branch : {QStringLiteral("All Branches"), QStringLiteral("Main"), QStringLiteral("South")}) {
        for (const char *period : {"Month", "All", "Year", "Today"})
            filters.push_back(filter(branch, QString::fromUtf8(period)));
    }
    const auto profitRows = [&](const ReportFilter &f) { return ReportPartyStore(*db).customerProfit(f).rows; };
    std::vector<Rows> kept;
    // Without kept figures both readings would go the same way and their agreement would prove
    // nothing.
    ASSERT_TRUE(ReportBillFigures::kept(*db));
    for (const ReportFilter &f : filters)
        kept.push_back(profitRows(f));
    // From here on the store has to work from the bills' own rows, so the kept results for all
    // filters had to be collected before this call.
    dropKeptBillFigures();
    for (std::size_t i = 0; i < filters.size(); ++i) {
        const std::string label = (filters[i].branch + QLatin1Char('/') + filters[i].period).toStdString();
        const Rows plain = profitRows(filters[i]);
        ASSERT_EQ(kept[i].size(), plain.size()) << label;
        // Rows are compared whole and position by position, without a tolerance, so a sum added in
        // another order or a tie settled differently fails.
        for (qsizetype row = 0; row < plain.size(); ++row)
            EXPECT_EQ(kept[i].at(row), plain.at(row)) << label << " row " << row;
    }
    EXPECT_GT(kept[1].size(), 4) << "every group under All Branches / All";
    // The flag shows that the loop met customer 77; a missing group would otherwise pass
    // unnoticed.
    bool unrecorded = false;
    for (const Row &row : kept[1]) {
        if (id(row, "customer_id") == 77) {
            unrecorded = true;
            // Ravi Old stands on the bill of 12 March, but the nameless bill of 10 March was
            // written after it and has the higher id, which is what newest means here.
            EXPECT_NE(row.value(QStringLiteral("name")).toString(), QStringLiteral("Ravi Old"));
            EXPECT_EQ(id(row, "invoice_count"), 2);
        }
    }
    EXPECT_TRUE(unrecorded);
    // Kept again, as the file the money check expects.
    db->transaction([](Transaction &txn) { ReportBillFiguresSchema::ensure(txn); });
}

// The sums read in spans at once on connections of their own are those the
// one connection reads, to the last bit: the same rows added in the same
// order, for every branch and period, over cancelled bills, refunds, text in
// numeric columns, unreadable dates, a bill id that is text or missing.
TEST_F(ReportPartyStoreTest, CustomerSumsReadInPartsEqualThoseReadOnOneConnection)
{
    writeParties();
    writeIrregularCustomers();
    const qint64 jaya = customer(QStringLiteral("Jaya"));
    // Jaya brings the mixed case: 700 received on the bill, 300 of it returned with 100 refunded,
    // a receipt naming the bill through text, and one naming a bill that is not stored.
    const qint64 posted = sale(jaya, t("2025-03-12"), t(""), 700.0, 700.0);
    returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-12"), 30000, 0, {std::nullopt}, posted, jaya, 10000);
    pay(jaya, QVariant(QStringLiteral("%1").arg(posted)), 300.0, t("12-03-2025"), t(" "));
    pay(jaya, 424242, 40.0, t("someday"), t("Main"));
    execute(*db, QStringLiteral("UPDATE bills SET customer_id = ' 7' WHERE id = ?"),
            {sale(jaya, t(""), t("Main"), 5.0)});
    // Enough rows that every span holds some.
    for (int i = 0; i < 12; ++i)
        pay(jaya, sale(jaya, QStringLiteral("2025-03-0%1").arg(i % 9 + 1), t(i % 2 ? "Main" : "South"), 10.0 + i, i), i,
            t("2025-03-11"), t("Main"));
    // Makes sure that reading in parts is possible at all, as the test means something only when
    // its two readings differ in how they go.
    ASSERT_TRUE(SnapshotParts(*db).available());

    const QString branches[] = {QStringLiteral("All Branches"), QStringLiteral("Main"), QStringLiteral("South")};
    const char *periods[] = {"Today", "Month", "Year", "All"};
    const ReportCustomerSumsRead read(*db);
    for (const QString &branch : branches) {
        for (const char *period : periods) {
            const ReportFilter f = filter(branch, QString::fromUtf8(period));
            SCOPED_TRACE((branch + QLatin1Char('/') + f.period).toStdString());
            // This call leaves the mode at its default, which is the reading in parts; the next
            // one forces a single connection.
            const IdTable<ReportCustomerSums> parts = read.read(f);
            const IdTable<ReportCustomerSums> one = read.read(f, {}, ReportCustomerSumsRead::Mode::OneConnection);
            // An id missing on one side has to fail here, since the loop below walks only the ids
            // of the single connection.
            ASSERT_EQ(parts.ids(), one.ids());
            ASSERT_FALSE(one.ids().isEmpty());
            for (const qint64 customerId : one.ids()) {
                const ReportCustomerSums a = parts.value(customerId);
                const ReportCustomerSums b = one.value(customerId);
                // Compared without a tolerance: adding doubles in another order can change the
                // last bit, and joining spans is just where the order could go wrong.
                const double pairs[][2] = {{a.periodSales, b.periodSales},
                                           {a.periodReceipts, b.periodReceipts},
                                           {a.periodBeyondReceipts, b.periodBeyondReceipts},
                                           {a.ownGrand, b.ownGrand},
                                           {a.received, b.received},
                                           {a.returned, b.returned},
                                           {a.periodReturned, b.periodReturned}};
                for (const auto &pair : pairs)
                    EXPECT_EQ(pair[0], pair[1]) << "customer " << customerId;
            }
        }
    }
}

// The balances kept per customer are those the whole read of every bill,
// receipt and refund gives, to the last bit, after each kind of write:
// CUSTOMER PROFIT under "All Branches" reads them, CUSTOMERS reads them with
// the period's own bills and receipts for a dated period (its sums the whole
// read's too, and its rows those of a file that keeps nothing), and both show
// the same balance for every customer.
TEST_F(ReportPartyStoreTest, KeptCustomerBalancesEqualTheWholeReadAfterEveryKindOfWrite)
{
    // The kept balances have to be in use from the first write, as each step checks them after its
    // own.
    ASSERT_TRUE(ReportCustomerBalances::kept(*db));
    const qint64 asha = customer(QStringLiteral("Asha"), 300.0);
    const qint64 bala = customer(QStringLiteral("Bala"), 150.0, t("payable"));
    const qint64 chitra = customer(QStringLiteral("Chitra"));
    // Set by one step and used by later ones, so the steps can be neither reordered nor run alone.
    qint64 edited = 0;
    qint64 moved = 0;
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"an opening due and two branches",
         [&] {
             // Amounts such as 1180.55 and 0.1 have no exact binary form, so sums built in
             // different orders can differ in their last bits and be told apart.
             const qint64 main = sale(asha, t("2025-03-10"), t("Main"), 1180.55, 500.0);
             pay(asha, main, 500.0, t("2025-03-10"), t("Main"));
             const qint64 south = sale(asha, t("2025-02-01"), t("South"), 2000.1, 0.0);
             pay(asha, south, 700.3, t("2025-02-02"), t("Main"));
             pay(asha, south, 0.1, t("2025-02-03"), t("South"));
         }},
        {"an advance", [&] { pay(bala, QVariant(), 500.0, t("2025-03-01"), t("Main")); }},
        {"a cancelled bill",
         [&] {
             const qint64 cancelled = sale(bala, t("2025-03-11"), t("Main"), 900.0, 900.0, {}, t(" cancelled"));
             pay(bala, cancelled, 900.0, t("2025-03-11"), t("Main"));
         }},
        {"unreadable dates",
         [&] {
             // A balance looks at no date, so an unreadable one may keep neither the bill nor its
             // receipt out of the sums.
             pay(chitra, sale(chitra, t("someday"), t(""), 333.33, 100.0, t("soon")), 0.07, t("2025-02-30"), t(" "));
             pay(chitra, QVariant(), 0.004, t("not a date"), t("Main"));
         }},
        {"a return and a refund",
         [&] {
             const qint64 returned = sale(chitra, t("2025-03-05"), t("Main"), 1000.0, 1000.0);
             returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-06"), 20000, 0, {std::nullopt}, returned, chitra,
                        20000);
             returnNote(QStringLiteral("sale"), t("South"), t("2025-03-01"), 10010, 0, {std::nullopt}, returned, chitra,
                        10010);
             // A purchase return that has Chitra's id as its party. There the id means a supplier,
             // so no customer's sums may move.
             returnNote(QStringLiteral("purchase"), t("Main"), t("2025-03-06"), 5000, 0, {std::nullopt}, 1, chitra,
                        5000);
         }},
        {"a bill edited after a receipt",
         [&] {
             edited = sale(asha, t("2025-03-12"), t("Main"), 400.0, 0.0);
             pay(asha, edited, 150.0, t("2025-03-12"), t("Main"));
             // The receipt of 150 came first and the bill said 0 received. With 200.2 on it, 50.2
             // now lies beyond the receipt.
             execute(*db, QStringLiteral("UPDATE bills SET grand_total = 450.45, received_amount = 200.2 WHERE id = ?"),
                     {edited});
         }},
        {"a bill of another customer",
         [&] {
             // The bill goes to Bala while its receipt of 150 stays with Asha. One update of one
             // row therefore changes both: Asha loses the bill and the receipt that counted
             // through it, and Bala gains a bill whose 200.2 has no receipt of Bala's own.
             execute(*db, QStringLiteral("UPDATE bills SET customer_id = ? WHERE id = ?"), {bala, edited});
         }},
        {"a receipt of another customer on a bill",
         [&] {
             pay(chitra, edited, 40.0, t("2025-03-13"), t("Main"));
             // The newest payment is the one pay has just written; its id is remembered for the
             // steps that change it again.
             moved = db->scalar(QStringLiteral("SELECT MAX(id) FROM customer_payments")).toLongLong();
             execute(*db, QStringLiteral("UPDATE customer_payments SET customer_id = ? WHERE id = ?"), {bala, moved});
         }},
        {"ids stored as text or a fraction",
         [&] {
             execute(*db, QStringLiteral("UPDATE customer_payments SET customer_id = ? WHERE id = ?"),
                     {QStringLiteral(" %1 ").arg(asha), moved});
             pay(asha, QVariant(), 12.5, t("2025-03-14"), t("Main"));
             // A value with a half cannot become an integer, so SQLite stores it as a real even in
             // an integer column. The kept sums have to give such a row to the same customer as
             // the whole read does.
             execute(*db,
                     QStringLiteral("UPDATE customer_payments SET customer_id = ? WHERE id = (SELECT MAX(id) "
                                    "FROM customer_payments)"),
                     {double(bala) + 0.5});
             // The sale is written for Asha first and then handed to Chitra through a text id, so
             // Asha's sums have to give it up again.
             execute(*db, QStringLiteral("UPDATE bills SET customer_id = ? WHERE id = ?"),
                     {QStringLiteral(" %1").arg(chitra), sale(asha, t("2025-03-14"), t("Main"), 75.0)});
         }},
        {"dates of another form within the period's text range, a bill of last year received in this one",
         [&] {
             // Dates in these forms do not sort as text the way the days they mean do, so a range
             // compared as text could take in a wrong one or lose a right one.
             pay(chitra, QVariant(), 3.25, t("2025-03-12T10:00:00+05:30"), t("Main"));
             pay(chitra, QVariant(), 9.5, t("11/03/2025"), t("Main"));
             pay(chitra, QVariant(), 1.5, t("2025-03-11 24:00"), t("South"));
             sale(chitra, t("12/03/2025"), t("Main"), 45.0, 45.0, t("2025-03-12T08:00:00Z"));
             pay(asha, sale(asha, t("2024-03-20"), t("Main"), 99.99), 33.33, t("2024-04-01 09:00"), t("Main"));
             // One second before midnight on 31 March 2024, which is the first day of the Custom
             // period below.
             pay(bala, QVariant(), 20.0, t("2024-03-31T23:59:59"), t("South"));
         }},
        {"money received beyond its receipts",
         [&] {
             // 1000 received on 2 March for a bill of January: no receipt, and a bill date outside
             // the month it counts in.
             sale(bala, t("2025-01-10"), t("Main"), 1000.0, 1000.0, t("2025-03-02"));
             sale(bala, t("2025-03-03"), t("South"), 800.0, 800.0, t("later"));
             // 400 received against a receipt of 150 leaves 250 beyond it, dated 5 March although
             // the bill is of December.
             pay(bala, sale(bala, t("2024-12-05"), t("Main"), 600.0, 400.0, t("2025-03-05")), 150.0, t("2025-03-05"),
                 t("Main"));
         }},
        {"a take-back naming a bill by a fractional id",
         [&] {
             // The bill's kept receipt total follows the 100 alone: only the
             // take-back leaves 30 beyond its receipts.
             const qint64 taken = sale(chitra, t("2025-03-08"), t("Main"), 100.0, 100.0);
             pay(chitra, taken, 100.0, t("2025-03-08"), t("Main"));
             pay(chitra, double(taken) + 0.5, -30.0, t("2025-03-09"), t("Main"));
         }},
        {"text in amounts and a receipt gone",
         [&] {
             // Three writes that take money away again: an amount that is no longer a number, the
             // oldest payment deleted, and a bill cancelled. Kept sums have to follow downwards as
             // well.
             execute(*db, QStringLiteral("UPDATE customer_payments SET amount = 'n/a' WHERE id = ?"), {moved});
             execute(*db, QStringLiteral("DELETE FROM customer_payments WHERE id = (SELECT MIN(id) FROM "
                                         "customer_payments)"));
             execute(*db, QStringLiteral("UPDATE bills SET bill_status = 'CANCELLED' WHERE id = ?"), {edited});
         }},
    };
    // Made before the first step and used after each one, so it has to read what the step wrote
    // and not what it saw earlier.
    ReportPartyStore store(*db);
    const ReportFilter all = filter(QStringLiteral("All Branches"), QStringLiteral("All"));
    const ReportPeriod periods[] = {
        {"Today", {}, {}},
        {"Month", {}, {}},
        {"Year", {}, {}},
        {"Custom", QDate(2024, 3, 31), QDate(2025, 3, 10)},
    };
    for (const auto &[name, write] : steps) {
        SCOPED_TRACE(name);
        write();
        // balances adds the rows up anew, while read below takes the table that the writes have
        // kept up to date.
        const QHash<qint64, ReportCustomerSums> whole = ReportCustomerSumsRead::balances(*db, false);
        const IdTable<ReportCustomerSums> kept = ReportCustomerBalances::read(*db);
        // The ids of both sides are joined, so a customer found on one side alone is compared as
        // well.
        QSet<qint64> ids(whole.keyBegin(), whole.keyEnd());
        for (const qint64 id : kept.ids())
            ids.insert(id);
        ASSERT_FALSE(ids.isEmpty());
        for (const qint64 customerId : ids) {
            EXPECT_EQ(kept.value(customerId).ownGrand, whole.value(customerId).ownGrand) << "customer " << customerId;
            EXPECT_EQ(kept.value(customerId).received, whole.value(customerId).received) << "customer " << customerId;
        }
        // The balance the customer list shows has to be, bit for bit, the one on the profit rows.
        // It is compared under All and under Year because a balance does not follow the period,
        // even though the profit rows do.
        QHash<qint64, double> listed;
        for (const PartyFigures &figures : store.customerFigures(all))
            listed.insert(figures.id, figures.balance);
        for (const QString &period : {QStringLiteral("All"), QStringLiteral("Year")}) {
            for (const Row &row : store.customerProfit(filter(QStringLiteral("All Branches"), period)).rows) {
                const qint64 customerId = id(row, "customer_id");
                // Walk-in groups have no customer id and no entry in the list.
                if (customerId >= 1) {
                    EXPECT_EQ(n(row, "balance"), listed.value(customerId)) << "customer " << customerId;
                }
            }
        }
        // Every dated period, and every date, read beside the kept balances.
        std::vector<
            std::pair<ReportFilter, bool (*)(const SqlReader &, const ReportFilter &, IdTable<ReportCustomerSums> &)>>
            reads;
        // The function for dated periods and the one for every date share a signature, so both go
        // through the same checks below.
        for (const ReportPeriod &period : periods)
            reads.emplace_back(
                filter(QStringLiteral("All Branches"), QString::fromUtf8(period.name), period.from, period.to),
                &ReportCustomerSumsRead::addKeptPeriod);
        reads.emplace_back(all, &ReportCustomerSumsRead::addKeptEveryDay);
        for (const auto &[f, addBeside] : reads) {
            SCOPED_TRACE(f.period.toStdString());
            // Read afresh for each filter, because the call adds the period's parts into the table
            // it is given; a second filter on the same table would add to the first.
            IdTable<ReportCustomerSums> beside = ReportCustomerBalances::read(*db);
            // The result says whether the filter can be read beside the kept balances. These five
            // can; the refusals are tested after the steps.
            ASSERT_TRUE(addBeside(*db, f, beside));
            const IdTable<ReportCustomerSums> plain =
                ReportCustomerSumsRead(*db).read(f, {}, ReportCustomerSumsRead::Mode::OneConnection);
            for (const qint64 customerId : {asha, bala, chitra}) {
                const ReportCustomerSums a = beside.value(customerId);
                const ReportCustomerSums b = plain.value(customerId);
                const struct {
                    const char *part;
                    double beside;
                    double whole;
                } parts[] = {
                    {"period sales", a.periodSales, b.periodSales},
                    {"period receipts", a.periodReceipts, b.periodReceipts},
                    {"beyond receipts", a.periodBeyondReceipts, b.periodBeyondReceipts},
                    {"own bills", a.ownGrand, b.ownGrand},
                    {"received", a.received, b.received},
                };
                for (const auto &part : parts)
                    EXPECT_EQ(part.beside, part.whole) << part.part << " of customer " << customerId;
            }
        }
        // The ledger's own check runs after each step as well, so disagreement is reported under
        // the name of the write that caused it.
        const QStringList differences = db->transaction(
            [](Transaction &txn) { return MoneyLedgerCheck::differences(txn); }, Database::TransactionMode::Deferred);
        EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    }
    // Every period part is met: the sums compared are not all nothing.
    IdTable<ReportCustomerSums> year = ReportCustomerBalances::read(*db);
    ASSERT_TRUE(ReportCustomerSumsRead::addKeptPeriod(
        *db, filter(QStringLiteral("All Branches"), QStringLiteral("Year")), year));
    EXPECT_NE(year.value(asha).periodSales, 0.0);
    EXPECT_NE(year.value(chitra).periodReceipts, 0.0);
    EXPECT_NE(year.value(bala).periodBeyondReceipts, 0.0);
    EXPECT_NE(year.value(chitra).periodBeyondReceipts, 0.0);
    // Only a dated period under "All Branches" is read so.
    for (const ReportFilter &other : {all, filter(QStringLiteral("Main"), QStringLiteral("Year"))}) {
        // Starts empty, so anything added shows. A refusal has to come before the table is
        // touched, since a caller may go on to fill it another way.
        IdTable<ReportCustomerSums> untouched(0);
        EXPECT_FALSE(ReportCustomerSumsRead::addKeptPeriod(*db, other, untouched)) << other.period.toStdString();
        EXPECT_TRUE(untouched.ids().isEmpty());
    }
    // And only every date under "All Branches" so.
    for (const ReportFilter &other : {filter(QStringLiteral("All Branches"), QStringLiteral("Year")),
                                      filter(QStringLiteral("Main"), QStringLiteral("All"))}) {
        IdTable<ReportCustomerSums> untouched(0);
        EXPECT_FALSE(ReportCustomerSumsRead::addKeptEveryDay(*db, other, untouched))
            << other.branch.toStdString() << " " << other.period.toStdString();
        EXPECT_TRUE(untouched.ids().isEmpty());
    }
    // The tab's rows, texts and order are those of a file that keeps nothing.
    const auto tabRows = [&](const ReportPeriod &period) {
        // A new store for each call, so nothing read while the balances were kept can carry over
        // past the drop.
        return ReportPartyStore(*db)
            .customers(filter(QStringLiteral("All Branches"), QString::fromUtf8(period.name), period.from, period.to))
            .rows();
    };
    std::vector<Rows> keptRows;
    for (const ReportPeriod &period : periods)
        keptRows.push_back(tabRows(period));
    // Read before the drop, to be set beside plainAll, which is read after it.
    const CustomerReport keptAll = ReportPartyStore(*db).customers(all);
    dropKeptBillFigures();
    // Confirms that the second readings cannot lean on kept balances any more.
    ASSERT_FALSE(ReportCustomerBalances::kept(*db));
    for (std::size_t i = 0; i < std::size(periods); ++i) {
        SCOPED_TRACE(periods[i].name);
        ASSERT_FALSE(keptRows[i].isEmpty());
        EXPECT_EQ(keptRows[i], tabRows(periods[i]));
    }
    // Every date too, with the tab's totals to the last bit.
    const CustomerReport plainAll = ReportPartyStore(*db).customers(all);
    ASSERT_FALSE(keptAll.parties.isEmpty());
    EXPECT_EQ(keptAll.rows(), plainAll.rows());
    // The totals are sums of their own and equal rows do not vouch for them, so each of the four
    // is compared exactly.
    EXPECT_EQ(keptAll.periodSales, plainAll.periodSales);
    EXPECT_EQ(keptAll.periodReceipts, plainAll.periodReceipts);
    EXPECT_EQ(keptAll.currentReceivable, plainAll.currentReceivable);
    EXPECT_EQ(keptAll.customerCredit, plainAll.customerCredit);
    // Kept again, as the file the money check expects.
    db->transaction([](Transaction &txn) { ReportBillFiguresSchema::ensure(txn); });
}

// A write that skips the ledger, or a kept balance that drifts from the rows,
// is what the check reports; a rebuild mends it.
TEST_F(ReportPartyStoreTest, KeptCustomerBalancesCheckFindsSkippedWritesAndDrift)
{
    const qint64 asha = customer(QStringLiteral("Asha"));
    pay(asha, sale(asha, t("2025-03-10"), t("Main"), 100.0), 40.0, t("2025-03-10"), t("Main"));
    const auto check = [this] {
        // Joins the differences into one text: empty means that rows and kept sums agree, and
        // otherwise the report can be searched for its sentence.
        return db
            ->transaction([](Transaction &txn) { return MoneyLedgerCheck::differences(txn); },
                          Database::TransactionMode::Deferred)
            .join(QLatin1Char('\n'));
    };
    ASSERT_EQ(check(), QString());
    // The first statement changes a source row, a receipt from 40 to 45; the second moves the kept
    // sum itself. The check reports them in different words, so a reader can tell which side has
    // moved.
    const std::pair<const char *, const char *> faults[] = {
        {"UPDATE customer_payments SET amount = 45 WHERE customer_id = %1", "customers changed without the ledger"},
        {"UPDATE report_customer_balances SET received = received + 0.01 WHERE customer_id = %1",
         "Customer balances differ"},
    };
    for (const auto &[sql, sentence] : faults) {
        SCOPED_TRACE(sql);
        // A bare transaction with no settle after it, so the kept sums do not learn of the change.
        db->transaction([&](Transaction &txn) { txn.execute(QString::fromUtf8(sql).arg(asha)); });
        EXPECT_TRUE(check().contains(QLatin1String(sentence))) << check().toStdString();
        // Rebuilding from the rows accepts the 45 as true and throws the added 0.01 away, so
        // either way the next check finds agreement again.
        db->transaction([](Transaction &txn) { MoneyLedger(txn).rebuild(); });
        EXPECT_EQ(check(), QString());
    }
}

// A file the previous version left (its bill figures settled, no customer
// balances) brought up on a connection that has read no report yet: the
// step's fill must not rely on functions an earlier read installed.
TEST_F(ReportPartyStoreTest, TheVersionStepFillsTheKeptCustomerBalancesOnAFreshConnection)
{
    const qint64 asha = customer(QStringLiteral("Asha"));
    pay(asha, sale(asha, t("2025-03-10"), t("Main"), 100.0), 40.0, t("2025-03-10"), t("Main"));
    // Brings the kept table level with the rows before its value is taken as the one the upgrade
    // step has to reproduce.
    db->transaction([](Transaction &txn) { MoneyLedger(txn).rebuild(); });
    const QVariant kept =
        db->scalar(QStringLiteral("SELECT received FROM report_customer_balances WHERE customer_id = ?"), {asha});
    // The table must hold the 40 before it is dropped; otherwise the final comparison could be one
    // of two empty values.
    ASSERT_EQ(kept.toDouble(), 40.0);
    db->transaction([](Transaction &txn) {
        // The triggers sit on the source tables and outlive the two tables dropped below. Left in
        // place, they would go on writing into a table that is gone.
        for (const Row &trigger : txn.rawQuery(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'report_customer_balances_%'")))
            txn.execute(QStringLiteral("DROP TRIGGER ") + trigger.value(QStringLiteral("name")).toString());
        txn.execute(QStringLiteral("DROP TABLE report_customer_balances"));
        txn.execute(QStringLiteral("DROP TABLE report_customer_pending"));
        // The file now says it is of version 62, to match the one step run below, from 62 to 63.
        txn.setUserVersion(62);
    });
    // A second connection to the same file, on which no report has been read. db stays open and
    // reads the outcome afterwards.
    const std::unique_ptr<Database> fresh = Database::open(DatabaseHelper::databaseFilePath());
    EXPECT_NO_THROW(fresh->transaction([](Transaction &txn) { SchemaMigration::runUpgradeSteps(txn, 62, 63); }));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT received FROM report_customer_balances WHERE customer_id = ?"), {asha}),
              kept);
}

// Each customer's kept parts follow every write the way the whole read adds
// them, to the last bit, whichever way a write is settled: a new sale or a
// receipt against the customer's last bill from the kept tail, anything
// else by reading the customer whole. Amounts that round keep the order of
// the sums telling.
TEST_F(ReportPartyStoreTest, KeptCustomerBalancesFollowAppendsAndEveryOtherWriteBitForBit)
{
    const qint64 asha = customer(QStringLiteral("Asha"));
    const qint64 bala = customer(QStringLiteral("Bala"));
    const qint64 chitra = customer(QStringLiteral("Chitra"));
    const auto lastBill = [&](qint64 customerId) {
        // The last bill is the one with the highest id, not the latest date. It is looked up when
        // a step runs, so it follows the bills that earlier steps added, moved or deleted.
        return db->scalar(QStringLiteral("SELECT MAX(id) FROM bills WHERE customer_id = ?"), {customerId}).toLongLong();
    };
    // Several writes in one transaction, settled once as a download's batch.
    const auto batch = [&](const std::function<void(Transaction &)> &writes) {
        db->transaction([&](Transaction &txn) {
            // The writes come first and the settle last, inside one transaction, so a single
            // settle has several written rows to deal with.
            writes(txn);
            MoneyLedger(txn).settle();
        });
    };
    // Asha's first bill, remembered for the steps that need a bill older than the last one.
    qint64 first = 0;
    const std::pair<const char *, std::function<void()>> steps[] = {
        {"a first sale and its receipt",
         [&] {
             first = sale(asha, t("2025-03-01"), t("Main"), 1180.55);
             pay(asha, first, 0.1, t("2025-03-01"), t("Main"));
         }},
        {"sales appended with receipts on them",
         [&] {
             // A third of each amount on the bill and receipts of 0.2 and 0.1 in two branches make
             // sums that round, so a tail continued in the wrong order has something to show.
             for (const double grand : {0.3, 2000.1, 700.3, 0.7}) {
                 const qint64 bill = sale(asha, t("2025-03-02"), t("South"), grand, grand / 3.0);
                 pay(asha, bill, 0.2, t("2025-03-02"), t("Main"));
                 pay(asha, bill, 0.1, t("2025-03-03"), t("South"));
             }
         }},
        {"a receipt on the last bill", [&] { pay(asha, lastBill(asha), 33.33, t("2025-03-04"), t("Main")); }},
        {"receipts naming the last bill by a text and a fractional id, then one by its own id",
         [&] {
             // The no-break space keeps SQLite from turning the text into an integer, and the half
             // keeps the other id a real. The check on typeof confirms that both are stored so,
             // the newest first; otherwise this step would test nothing but plain ids.
             pay(asha, QStringLiteral("\u00a0%1").arg(lastBill(asha)), 0.3, t("2025-03-04"), t("Main"));
             pay(asha, double(lastBill(asha)) + 0.5, 0.7, t("2025-03-04"), t("Main"));
             ASSERT_EQ(db->scalar(QStringLiteral("SELECT group_concat(typeof(bill_id)) FROM (SELECT bill_id FROM "
                                                 "customer_payments ORDER BY id DESC LIMIT 2)"))
                           .toString(),
                       QStringLiteral("real,text"));
             // Now a receipt by the plain id, which may be settled from the tail. The tail it
             // starts from has to be right after the two odd ids before it.
             pay(asha, lastBill(asha), 0.1, t("2025-03-04"), t("Main"));
         }},
        {"money of a customer of no bill, then its first sales",
         [&] {
             // Money comes before the first bill. When the sale arrives, this 0.3 already belongs
             // to what lies before it and must not be lost.
             pay(chitra, QVariant(), 0.3, t("2025-03-04"), t("Main"));
             pay(chitra, sale(chitra, t("2025-03-04"), t("Main"), 0.7, 0.1), 0.2, t("2025-03-04"), t("Main"));
             sale(chitra, t("2025-03-04"), t("Main"), 0.1);
         }},
        {"a receipt on an older bill", [&] { pay(asha, first, 0.3, t("2025-03-04"), t("Main")); }},
        {"money of no bill", [&] { pay(asha, QVariant(), 0.7, t("2025-03-05"), t("Main")); }},
        {"a sale after the advance",
         [&] { pay(asha, sale(asha, t("2025-03-05"), t("Main"), 99.99), 0.01, t("2025-03-05"), t("Main")); }},
        {"the last bill edited",
         [&] {
             execute(*db, QStringLiteral("UPDATE bills SET grand_total = 450.45, received_amount = 200.2 WHERE id = ?"),
                     {lastBill(asha)});
         }},
        {"an older bill edited",
         [&] { execute(*db, QStringLiteral("UPDATE bills SET grand_total = 1180.65 WHERE id = ?"), {first}); }},
        {"the last bill cancelled, then another sale",
         [&] {
             // The cancelled bill leaves the sums but still has the highest id of Asha's until the
             // next sale is written.
             execute(*db, QStringLiteral("UPDATE bills SET bill_status = 'CANCELLED' WHERE id = ?"), {lastBill(asha)});
             sale(asha, t("2025-03-06"), t("Main"), 10.1, 0.2);
         }},
        {"a cancelled bill active again",
         [&] {
             // The bill that comes back is no longer the last one, so its amount has to be added
             // in its old place in the order, not at the end.
             execute(*db, QStringLiteral("UPDATE bills SET bill_status = 'ACTIVE' WHERE bill_status = 'CANCELLED'"));
         }},
        {"the last bill deleted and a sale in its place, in one batch",
         [&] {
             // The id is read before the batch begins. The deletion and the new sale then reach
             // one settle, which must not build on a bill that is gone.
             const qint64 deleted = lastBill(asha);
             batch([&](Transaction &txn) {
                 txn.execute(QStringLiteral("DELETE FROM bills WHERE id = ?"), {deleted});
                 txn.insert(QStringLiteral("bills"), map({{"bill_number", QStringLiteral("B-1")},
                                                          {"bill_date", t("2025-03-06")},
                                                          {"branch", t("Main")},
                                                          {"bill_status", t("ACTIVE")},
                                                          {"bill_type", t("NON-GST")},
                                                          {"customer_id", asha},
                                                          {"grand_total", 7.7},
                                                          {"received_amount", 0.3}}));
             });
         }},
        {"a sale return with its refund",
         [&] {
             // 10.10 returned and refunded in full on the last bill. The sale after it has to
             // continue from sums that hold the refund.
             returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-07"), 1010, 0, {std::nullopt}, lastBill(asha),
                        asha, 1010);
             sale(asha, t("2025-03-07"), t("Main"), 0.1);
         }},
        {"a downloaded batch of sales and receipts for one customer",
         [&] {
             batch([&](Transaction &txn) {
                 // These are Bala's first bills, five in one go with amounts from 0.1 to 0.5. None
                 // is settled before all are written.
                 for (int i = 0; i < 5; ++i) {
                     const qint64 bill =
                         txn.insert(QStringLiteral("bills"), map({{"bill_number", QStringLiteral("D-%1").arg(i)},
                                                                  {"bill_date", t("2025-03-08")},
                                                                  {"branch", t("Main")},
                                                                  {"bill_status", t("ACTIVE")},
                                                                  {"bill_type", t("NON-GST")},
                                                                  {"customer_id", bala},
                                                                  {"grand_total", 0.1 * (i + 1)},
                                                                  {"received_amount", 0.05}}));
                     txn.insert(QStringLiteral("customer_payments"),
                                map({{"receipt_number", QStringLiteral("DR-%1").arg(i)},
                                     {"customer_id", bala},
                                     {"bill_id", bill},
                                     {"payment_date", t("2025-03-08")},
                                     {"branch", t("Main")},
                                     {"amount", 0.3}}));
                     // The bill goes from 0.05 to 0.35 received after its receipt of 0.3, so the
                     // same bill is written twice before the one settle.
                     txn.execute(QStringLiteral("UPDATE bills SET received_amount = 0.35 WHERE id = ?"), {bill});
                 }
             });
         }},
        {"a downloaded change of the last sale and of its receipt",
         [&] {
             const qint64 changed = lastBill(bala);
             batch([&](Transaction &txn) {
                 txn.execute(QStringLiteral("UPDATE bills SET grand_total = 0.7, received_amount = 0.2 WHERE id = ?"),
                             {changed});
                 // Bill and receipt change together: 0.2 received against 0.15 leaves 0.05 beyond
                 // the receipt.
                 txn.execute(QStringLiteral("UPDATE customer_payments SET amount = 0.15 WHERE bill_id = ?"), {changed});
             });
         }},
        {"a receipt moved from the last bill to an older one",
         [&] {
             // The payment stays Bala's but now names Asha's first bill. It drops out of Bala's
             // balance, and the 0.2 on Bala's last bill is left without a receipt.
             execute(*db,
                     QStringLiteral("UPDATE customer_payments SET bill_id = ? WHERE id = (SELECT MAX(id) FROM "
                                    "customer_payments WHERE bill_id = ?)"),
                     {first, lastBill(bala)});
         }},
        {"the last bill moved to another customer",
         [&] {
             // Asha's last bill was written before Bala's batch, so for Bala it falls before the
             // bills already there and is no append.
             execute(*db, QStringLiteral("UPDATE bills SET customer_id = ? WHERE id = ?"), {bala, lastBill(asha)});
         }},
        {"a receipt of one customer naming another's last bill",
         [&] { pay(asha, lastBill(bala), 5.5, t("2025-03-09"), t("Main")); }},
        {"the last bill and a receipt gone",
         [&] {
             // Bala loses the newest bill and Asha the newest payment; neither sum can be put
             // right by adding to it.
             execute(*db, QStringLiteral("DELETE FROM bills WHERE id = ?"), {lastBill(bala)});
             execute(*db,
                     QStringLiteral("DELETE FROM customer_payments WHERE id = (SELECT MAX(id) FROM "
                                    "customer_payments WHERE customer_id = ?)"),
                     {asha});
         }},
        {"appends after all of it",
         [&] {
             // Appending once more shows whether the tails left by all the steps above can still
             // be built on.
             for (const qint64 customerId : {asha, bala})
                 pay(customerId, sale(customerId, t("2025-03-10"), t("Main"), 0.3, 0.1), 0.2, t("2025-03-10"),
                     t("Main"));
         }},
    };
    for (const auto &[name, write] : steps) {
        SCOPED_TRACE(name);
        write();
        // Checked after each step, so a wrong settle is reported under the write that caused it
        // and not at the end.
        const QStringList differences =
            db->transaction([](Transaction &txn) { return ReportCustomerBalances::differences(txn); },
                            Database::TransactionMode::Deferred);
        EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
        // Every kept row holds a tail, where the next append starts.
        EXPECT_EQ(db->scalar(QStringLiteral("SELECT group_concat(customer_id) FROM report_customer_balances WHERE "
                                            "last_bill IS NULL"))
                      .toString(),
                  QString());
    }
    const QHash<qint64, ReportCustomerSums> whole = ReportCustomerSumsRead::balances(*db, false);
    // Sums that are nothing on both sides would agree as well, so both customers have to end with
    // something.
    EXPECT_NE(whole.value(asha).received, 0.0);
    EXPECT_NE(whole.value(bala).ownGrand, 0.0);
}

// A new sale or a receipt on the last bill adds to the kept tail and reads
// nothing before it: drift planted in the tail stays. Any other write reads
// the customer whole and mends it.
TEST_F(ReportPartyStoreTest, OnlyAWriteNamingTheLastBillOrALaterOneAddsToTheKeptTail)
{
    const qint64 asha = customer(QStringLiteral("Asha"));
    // The first of two bills, so a write to it names a bill before the last one.
    const qint64 older = sale(asha, t("2025-03-01"), t("Main"), 100.0);
    sale(asha, t("2025-03-02"), t("Main"), 200.0);
    // The last bill when the case writes: a new sale of a case before moves it.
    const auto last = [&] {
        return db->scalar(QStringLiteral("SELECT MAX(id) FROM bills WHERE customer_id = ?"), {asha}).toLongLong();
    };
    // The flag says whether the planted drift is expected to survive the write, which is how the
    // test sees from outside the way a write was settled.
    struct Case {
        const char *write;
        std::function<void()> apply;
        bool addedToTail;
    };
    // The first three cases write a later bill or the last one and may build on the tail. The
    // other five write an older bill, name the last bill by an id that is text, name no bill, or
    // come from a return.
    const Case cases[] = {
        {"a new sale", [&] { sale(asha, t("2025-03-03"), t("Main"), 50.0); }, true},
        {"a receipt on the last bill", [&] { pay(asha, last(), 20.0, t("2025-03-03"), t("Main")); }, true},
        {"the last bill edited",
         [&] { execute(*db, QStringLiteral("UPDATE bills SET grand_total = 210.0 WHERE id = ?"), {last()}); }, true},
        {"a receipt on an older bill", [&] { pay(asha, older, 20.0, t("2025-03-03"), t("Main")); }, false},
        {"an older bill edited",
         [&] { execute(*db, QStringLiteral("UPDATE bills SET grand_total = 110.0 WHERE id = ?"), {older}); }, false},
        {"a receipt naming the last bill by a text id",
         [&] { pay(asha, QStringLiteral("\u00a0%1").arg(last()), 20.0, t("2025-03-03"), t("Main")); }, false},
        {"money of no bill", [&] { pay(asha, QVariant(), 20.0, t("2025-03-03"), t("Main")); }, false},
        {"a sale return's refund",
         [&] {
             returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-03"), 500, 0, {std::nullopt}, last(), asha, 500);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.write);
        // Each case starts from sums read afresh, so drift that one case keeps does not spill into
        // the next.
        db->transaction([](Transaction &txn) { MoneyLedger(txn).rebuild(); });
        // The 0.5 goes into the part of the sum that lies before the last bill. Settling from the
        // tail carries it along, so the check finds it; reading the customer whole writes over it.
        execute(
            *db,
            QStringLiteral("UPDATE report_customer_balances SET grand_before = grand_before + 0.5 WHERE customer_id "
                           "= ?"),
            {asha});
        c.apply();
        const QString found = db->transaction([](Transaction &txn) { return ReportCustomerBalances::differences(txn); },
                                              Database::TransactionMode::Deferred)
                                  .join(QLatin1Char('\n'));
        // For the first three cases a difference is the wanted result, since it proves that
        // nothing before the tail was read again.
        EXPECT_EQ(found.contains(QLatin1String("Customer balances differ")), c.addedToTail) << found.toStdString();
    }
    db->transaction([](Transaction &txn) { MoneyLedger(txn).rebuild(); });
}

// A write that stores again the very values a bill or a receipt holds (a
// downloaded receipt whose note alone changed) marks no customer; any
// change of a value or of how it is stored does.
TEST_F(ReportPartyStoreTest, RewritingTheValuesARowHoldsMarksNoCustomer)
{
    const qint64 asha = customer(QStringLiteral("Asha"));
    pay(asha, sale(asha, t("2025-03-10"), t("Main"), 100.1), 40.3, t("2025-03-10"), t("Main"));
    pay(asha, QVariant(), 5.0, t("2025-03-10"), t("Main"));
    // The updates have no WHERE, so each goes over all rows of its table, and later cases work on
    // what the earlier ones left. A note or the same values again mark nothing. An added no-break
    // space or a status in small letters marks the customer, although the value may read the same,
    // because what is stored has changed.
    const std::pair<const char *, bool> cases[] = {
        {"UPDATE customer_payments SET amount = amount, customer_id = customer_id, bill_id = bill_id, notes = 'x'",
         false},
        {"UPDATE bills SET grand_total = grand_total, bill_status = bill_status, customer_id = customer_id", false},
        {"UPDATE customer_payments SET amount = amount + 0.01", true},
        {"UPDATE customer_payments SET customer_id = customer_id || char(160)", true},
        {"UPDATE bills SET bill_status = lower(bill_status)", true},
        {"UPDATE bills SET received_amount = 7", true},
    };
    for (const auto &[sql, marks] : cases) {
        SCOPED_TRACE(sql);
        const qint64 marked = db->transaction([&](Transaction &txn) {
            txn.execute(QString::fromUtf8(sql));
            // Counted between the write and the settle, while the marks are still waiting.
            const qint64 count =
                txn.scalar(QStringLiteral("SELECT COUNT(*) FROM report_customer_pending")).toLongLong();
            MoneyLedger(txn).settle();
            return count;
        });
        // What matters is whether anything was marked, not how many marks there are.
        EXPECT_EQ(marked != 0, marks);
        // A write that marks nothing also has to leave the sums right; otherwise passing over it
        // would lose a change.
        const QStringList differences =
            db->transaction([](Transaction &txn) { return ReportCustomerBalances::differences(txn); },
                            Database::TransactionMode::Deferred);
        EXPECT_TRUE(differences.isEmpty()) << differences.join(QLatin1Char('\n')).toStdString();
    }
}

// A file the previous version left: kept parts without tails, triggers that
// mark a customer alone, drift in the kept parts and a mark its last write
// left unsettled. The step adds the tails and makes the triggers name the
// bills written. No customer has a tail before its first settle, which reads
// it whole and mends the drift, and the writes after are settled to the
// last bit.
TEST_F(ReportPartyStoreTest, TheVersionStepAddsTheKeptTails)
{
    const qint64 asha = customer(QStringLiteral("Asha"));
    const qint64 bala = customer(QStringLiteral("Bala"));
    const qint64 first = sale(asha, t("2025-03-10"), t("Main"), 100.1);
    pay(asha, first, 40.3, t("2025-03-10"), t("Main"));
    // An advance before Bala's bill: a tail read as nothing before the bill
    // would lose it.
    pay(bala, QVariant(), 0.4, t("2025-03-09"), t("Main"));
    // 0.3 on the bill and 0.1 in a receipt leave 0.2 without one. With the advance of 0.4, the
    // money received is 0.4 + 0.1 + 0.2 = 0.7.
    const qint64 balaBill = sale(bala, t("2025-03-10"), t("Main"), 70.7, 0.3);
    pay(bala, balaBill, 0.1, t("2025-03-10"), t("Main"));
    db->transaction([](Transaction &txn) {
        // The triggers go first, because SQLite refuses to drop a column that a trigger still
        // uses.
        for (const Row &trigger : txn.rawQuery(QStringLiteral(
                 "SELECT name FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'report_customer_balances_%'")))
            txn.execute(QStringLiteral("DROP TRIGGER ") + trigger.value(QStringLiteral("name")).toString());
        txn.execute(QStringLiteral("ALTER TABLE report_customer_pending DROP COLUMN since"));
        // These three columns make up the tail. Without them a row holds its sums alone, and
        // nothing says where an append could start.
        for (const char *column : {"last_bill", "grand_before", "received_before"})
            txn.execute(
                QStringLiteral("ALTER TABLE report_customer_balances DROP COLUMN %1").arg(QLatin1String(column)));
        // The previous version's triggers: the customer a row names, alone.
        const std::pair<const char *, const char *> watched[] = {
            {"bills", "%1.customer_id"},
            {"customer_payments", "%1.customer_id"},
            {"document_returns", "CASE WHEN %1.kind = 'sale' THEN %1.party_id END"},
        };
        for (const auto &[table, named] : watched) {
            const auto mark = [&](const char *row) {
                // Marks the id if there is one and it is not waiting already, so a customer
                // written many times before a settle appears once.
                return QStringLiteral("INSERT INTO report_customer_pending (raw) SELECT m FROM (SELECT %1 AS m) WHERE "
                                      "m IS NOT NULL AND NOT EXISTS (SELECT 1 FROM report_customer_pending WHERE raw "
                                      "= m);")
                    .arg(QString::fromLatin1(named).arg(QLatin1String(row)));
            };
            const QString name = QStringLiteral("report_customer_balances_%1_").arg(QLatin1String(table));
            txn.execute(QStringLiteral("CREATE TRIGGER %1ins AFTER INSERT ON %2 BEGIN %3 END")
                            .arg(name, QLatin1String(table), mark("NEW")));
            // An update marks the old and the new customer, since moving a row from one to the
            // other changes the sums of both.
            txn.execute(QStringLiteral("CREATE TRIGGER %1upd AFTER UPDATE ON %2 BEGIN %3 %4 END")
                            .arg(name, QLatin1String(table), mark("OLD"), mark("NEW")));
            txn.execute(QStringLiteral("CREATE TRIGGER %1del AFTER DELETE ON %2 BEGIN %3 END")
                            .arg(name, QLatin1String(table), mark("OLD")));
        }
        txn.setUserVersion(66);
    });
    // The previous program's last write: drift in both customers' parts, and
    // a receipt on Asha's bill marked by its trigger but never settled.
    db->transaction([&](Transaction &txn) {
        // Both customers now have 0.5 too much. It can go only when a customer is read whole, so
        // its absence later shows how each was settled.
        txn.execute(QStringLiteral("UPDATE report_customer_balances SET own_grand = own_grand + 0.5"));
        txn.execute(QStringLiteral("INSERT INTO customer_payments (receipt_number, customer_id, bill_id, payment_date, "
                                   "branch, amount) VALUES ('OLD-1', ?, ?, '2025-03-10', 'Main', 0.2)"),
                    {asha, first});
    });
    const auto differences = [this] {
        return db
            ->transaction([](Transaction &txn) { return ReportCustomerBalances::differences(txn); },
                          Database::TransactionMode::Deferred)
            .join(QLatin1Char('\n'))
            .toStdString();
    };
    const auto tail = [this](qint64 customerId) {
        return db->scalar(QStringLiteral("SELECT last_bill FROM report_customer_balances WHERE customer_id = ?"),
                          {customerId});
    };
    {
        // The scope closes this connection before db goes on with the file.
        const std::unique_ptr<Database> fresh = Database::open(DatabaseHelper::databaseFilePath());
        ASSERT_NO_THROW(fresh->transaction(
            [](Transaction &txn) { SchemaMigration::runUpgradeSteps(txn, 66, DatabaseHelper::kSchemaVersion); }));
    }
    for (const char *column : {"last_bill", "grand_before", "received_before"})
        EXPECT_TRUE(db->scalar(QStringLiteral("SELECT EXISTS (SELECT 1 FROM pragma_table_info("
                                              "'report_customer_balances') WHERE name = ?)"),
                               {QString::fromLatin1(column)})
                        .toBool())
            << column;
    // No customer has a tail yet, and the mark left names no bill: the next
    // settle reads both customers whole, the one marked and the one written.
    EXPECT_TRUE(tail(asha).isNull());
    EXPECT_TRUE(tail(bala).isNull());
    // Asha's mark has come through the step with nothing in the new column, as the trigger that
    // wrote it knew no bills.
    EXPECT_TRUE(
        db->scalar(QStringLiteral("SELECT since IS NULL FROM report_customer_pending WHERE raw = ?"), {asha}).toBool());
    // A receipt on Bala's only bill, which a kept tail would settle by
    // appending. The remade triggers name the bill.
    const QVariant since = db->transaction([&](Transaction &txn) {
        txn.insert(QStringLiteral("customer_payments"), map({{"receipt_number", QStringLiteral("NEW-1")},
                                                             {"customer_id", bala},
                                                             {"bill_id", balaBill},
                                                             {"payment_date", t("2025-03-11")},
                                                             {"branch", t("Main")},
                                                             {"amount", 0.7}}));
        // Read before the settle, inside the same transaction, while Bala's mark is still there to
        // be looked at.
        const QVariant named =
            txn.scalar(QStringLiteral("SELECT since FROM report_customer_pending WHERE raw = ?"), {bala});
        MoneyLedger(txn).settle();
        return named;
    });
    // The remade trigger has put the bill beside the customer, which the old one could not do.
    EXPECT_EQ(since.toLongLong(), balaBill);
    // Asha was not written in that transaction. A tail here shows that the settle also worked off
    // the mark left from before the step.
    EXPECT_EQ(tail(asha).toLongLong(), first);
    EXPECT_EQ(tail(bala).toLongLong(), balaBill);
    // The 0.5 is gone from both customers. Had Bala's receipt been added to the kept sums instead,
    // it would still be there.
    EXPECT_EQ(differences(), std::string());
    // From here on new sales add to the tails.
    for (const qint64 customerId : {asha, bala})
        pay(customerId, sale(customerId, t("2025-03-12"), t("Main"), 0.7, 0.2), 0.1, t("2025-03-12"), t("Main"));
    EXPECT_EQ(differences(), std::string());
    // Bala's tail has moved on from the old bill to the sale just written.
    EXPECT_GT(tail(bala).toLongLong(), balaBill);
}

// The margin is profit over revenue in percent, given only when revenue is more than 0.01 away
// from zero on either side. A revenue of exactly 0.01 gives 0, while -5 on -0.02 gives 250 times
// 100, or 25000: the sign of the revenue has no say in the limit, only in the result.
TEST(CustomerProfitMarginTest, MarginOnlyOnRevenueAboveAPaisa)
{
    struct Case {
        double profit;
        double revenue;
        double margin;
    };
    const Case cases[] = {{10.0, 0.0, 0.0}, {10.0, 0.01, 0.0}, {-5.0, -0.02, 25000.0}, {25.0, 100.0, 25.0}};
    for (const Case &c : cases)
        EXPECT_NEAR(CustomerProfitReport::margin(c.profit, c.revenue), c.margin, 1e-9) << c.revenue;
}

} // namespace
} // namespace erp::test
