// The ACCOUNTS movements and totals read from a stored file holding one
// row of every money source, with the rows each source must leave out.
#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_journal_store.h"
#include "database/reports/report_account_store.h"
#include "database/reports/report_store_fixture.h"
#include "database/schema/core_schema.h"
#include "database/sqlite/read_pool.h"
#include "database/sqlite/snapshot_parts.h"

#include "models/reports/report_row_rules.h"
#include "utils/app_date.h"

#include <algorithm>
#include <any>
#include <cmath>
#include <memory>
#include <utility>

namespace erp::test {
namespace {

struct Movement {
    Movement(QString date_, QString type_, QString direction_, QString description_, QString mode_, double amount_)
        : date(std::move(date_)), type(std::move(type_)), direction(std::move(direction_)),
          description(std::move(description_)), mode(std::move(mode_)), amount(amount_)
    {}
    Movement(const char *date_, const char *type_, const char *direction_, const char *description_, const char *mode_,
             double amount_)
        : Movement(QString::fromUtf8(date_), QString::fromUtf8(type_), QString::fromUtf8(direction_),
                   QString::fromUtf8(description_), QString::fromUtf8(mode_), amount_)
    {}
    QString date;
    QString type;
    QString direction;
    QString description;
    QString mode;
    double amount;
    bool operator==(const Movement &) const = default;
};

void PrintTo(const Movement &m, std::ostream *os)
{
    *os << qPrintable(QStringLiteral("{%1|%2|%3|%4|%5|%6}")
                          .arg(m.date, m.type, m.direction, m.description, m.mode, QString::number(m.amount, 'f', 2)));
}

QList<Movement> movements(const AccountsReport &report)
{
    QList<Movement> list;
    for (const Row &row : report.rows(0, report.movements.size()))
        list.append({row.value(QStringLiteral("date")).toString(), row.value(QStringLiteral("type")).toString(),
                     row.value(QStringLiteral("direction")).toString(),
                     row.value(QStringLiteral("description")).toString(), row.value(QStringLiteral("mode")).toString(),
                     row.value(QStringLiteral("amount")).toDouble()});
    return list;
}

// The customer and supplier money of the ACCOUNTS tab by the plain rule:
// every row of the cash-flow lists (receipts, the money bills show as
// received without one, return refunds; supplier payments and refunds) whose
// bill is active or absent, then what active bills and purchases hold beyond
// their payment rows, each tested against the filter, newest first.
QList<Movement> plainPaymentMovements(Database &db, const ReportFilter &filter)
{
    const auto text = [](const QVariant &value) { return value.isNull() ? QString() : value.toString(); };
    QList<std::pair<QVariant, Movement>> listed;
    const auto add = [&](const QVariant &branch, const QVariant &date, QString type, QString direction, double amount,
                         const QVariant &description, const QVariant &mode) {
        if (!ReportFilterRules::branchMatches(filter, branch) || !ReportFilterRules::dateMatches(filter, date))
            return;
        if (amount < 0.0 && type == QLatin1String("Customer Receipt")) {
            type = QStringLiteral("Customer Refund");
            direction = QStringLiteral("OUT");
        } else if (amount < 0.0 && type == QLatin1String("Supplier Payment")) {
            type = QStringLiteral("Supplier Refund Received");
            direction = QStringLiteral("IN");
        }
        listed.append({date, Movement(text(date), type, direction, text(description), text(mode), std::abs(amount))});
    };
    const AccountCashFlowStore flows(db);
    QHash<qint64, bool> billActive;
    const Rows bills = db.rawQuery(QStringLiteral("SELECT * FROM bills ORDER BY id"));
    for (const Row &bill : bills)
        billActive.insert(ReportRowRules::id(bill.value(QStringLiteral("id"))),
                          ReportRowRules::active(bill.value(QStringLiteral("bill_status"))));
    QHash<qint64, bool> purchaseActive;
    const Rows purchases = db.rawQuery(QStringLiteral("SELECT * FROM purchase_bills ORDER BY id"));
    for (const Row &purchase : purchases)
        purchaseActive.insert(ReportRowRules::id(purchase.value(QStringLiteral("id"))),
                              ReportRowRules::active(purchase.value(QStringLiteral("bill_status"))));
    const auto counts = [](const QHash<qint64, bool> &active, qint64 id) { return id < 1 || active.value(id, false); };

    QHash<qint64, double> received;
    for (const CustomerCashFlowRow &receipt : flows.getCustomerCashFlowPayments()) {
        const qint64 bill = ReportRowRules::id(receipt.billId);
        received[bill] += receipt.amount;
        if (counts(billActive, bill))
            add(receipt.branch, receipt.paymentDate, QStringLiteral("Customer Receipt"), QStringLiteral("IN"),
                receipt.amount, receipt.referenceNumber, receipt.paymentMode);
    }
    QHash<qint64, double> paid;
    for (const Row &payment : flows.getSupplierCashFlowPayments()) {
        const qint64 purchase = ReportRowRules::id(payment.value(QStringLiteral("purchase_bill_id")));
        const double amount = ReportRowRules::n(payment.value(QStringLiteral("amount")));
        paid[purchase] += amount;
        if (counts(purchaseActive, purchase))
            add(payment.value(QStringLiteral("branch")), payment.value(QStringLiteral("payment_date")),
                QStringLiteral("Supplier Payment"), QStringLiteral("OUT"), amount,
                payment.value(QStringLiteral("reference_number")), payment.value(QStringLiteral("payment_mode")));
    }
    const auto modeOrCash = [&text](const QVariant &mode) {
        return mode.isNull() ? QStringLiteral("Cash") : text(mode);
    };
    for (const Row &bill : bills) {
        const double held = std::max(ReportRowRules::n(bill.value(QStringLiteral("advance_paid"))),
                                     ReportRowRules::n(bill.value(QStringLiteral("received_amount"))));
        const double left = held - received.value(ReportRowRules::id(bill.value(QStringLiteral("id"))));
        const QVariant paidOn = bill.value(QStringLiteral("payment_date"));
        const QVariant date = AppDate::parse(paidOn) ? paidOn : bill.value(QStringLiteral("bill_date"));
        if (ReportRowRules::active(bill.value(QStringLiteral("bill_status"))) && left > 0.01)
            add(bill.value(QStringLiteral("branch")), date, QStringLiteral("Customer Receipt (Legacy)"),
                QStringLiteral("IN"), left, bill.value(QStringLiteral("bill_number")),
                modeOrCash(bill.value(QStringLiteral("payment_mode"))));
    }
    for (const Row &purchase : purchases) {
        const double left = ReportRowRules::n(purchase.value(QStringLiteral("paid_amount"))) -
                            paid.value(ReportRowRules::id(purchase.value(QStringLiteral("id"))));
        if (ReportRowRules::active(purchase.value(QStringLiteral("bill_status"))) && left > 0.01)
            add(purchase.value(QStringLiteral("branch")), purchase.value(QStringLiteral("purchase_date")),
                QStringLiteral("Supplier Payment (Legacy)"), QStringLiteral("OUT"), left,
                purchase.value(QStringLiteral("purchase_number")),
                modeOrCash(purchase.value(QStringLiteral("payment_mode"))));
    }
    const auto key = [](const QVariant &date) {
        const std::optional<QDateTime> read = AppDate::parse(date);
        return read ? read->toMSecsSinceEpoch() : QDateTime(QDate(1900, 1, 1), QTime(0, 0)).toMSecsSinceEpoch();
    };
    std::stable_sort(listed.begin(), listed.end(),
                     [&key](const auto &a, const auto &b) { return key(a.first) > key(b.first); });
    QList<Movement> result;
    for (const auto &[date, movement] : listed)
        result.append(movement);
    return result;
}

bool paymentMovement(const Movement &movement)
{
    static const QStringList types = {
        QStringLiteral("Customer Receipt"),          QStringLiteral("Customer Refund"),
        QStringLiteral("Customer Receipt (Legacy)"), QStringLiteral("Supplier Payment"),
        QStringLiteral("Supplier Refund Received"),  QStringLiteral("Supplier Payment (Legacy)")};
    return types.contains(movement.type);
}

class ReportAccountStoreTest : public ReportStoreFixture {
protected:
    void SetUp() override
    {
        ReportStoreFixture::SetUp();
        db->transaction([](Transaction &txn) { CoreSchema::createAccountJournalTable(txn); });
    }

    AccountsReport read(const ReportFilter &filter) { return ReportAccountStore(*db).accounts(filter); }

    // The movements and totals through the kept bill figures equal those
    // with the figures unusable (a mark left unsettled: the bills table
    // itself is scanned); gives the kept read.
    AccountsReport expectKeptGivesWhatTheBillsGive(const ReportFilter &chosen)
    {
        const auto unsettled = [this](bool left) {
            db->transaction([left](Transaction &txn) {
                txn.execute(left ? QStringLiteral("INSERT INTO report_bill_pending (id) VALUES (-1)")
                                 : QStringLiteral("DELETE FROM report_bill_pending WHERE id = -1"));
            });
        };
        const AccountsReport kept = read(chosen);
        unsettled(true);
        const AccountsReport bills = read(chosen);
        unsettled(false);
        EXPECT_EQ(movements(kept), movements(bills));
        EXPECT_EQ(kept.cashIn, bills.cashIn);
        EXPECT_EQ(kept.cashOut, bills.cashOut);
        EXPECT_EQ(kept.digitalIn, bills.digitalIn);
        EXPECT_EQ(kept.digitalOut, bills.digitalOut);
        return kept;
    }

    // Under both branch choices and every period of days, the payment
    // movements are the plain rule's, through the kept figures and without.
    void expectEveryPeriodGivesThePlainPayments()
    {
        for (const char *branch : {"All Branches", "Main"}) {
            for (const char *period : {"Today", "Week", "Month", "Year", "All"}) {
                SCOPED_TRACE(std::string(branch) + " / " + period);
                const ReportFilter chosen = filter(QString::fromUtf8(branch), QString::fromUtf8(period));
                QList<Movement> listed = movements(expectKeptGivesWhatTheBillsGive(chosen));
                listed.removeIf([](const Movement &m) { return !paymentMovement(m); });
                EXPECT_EQ(listed, plainPaymentMovements(*db, chosen));
            }
        }
    }

    void pay(const QVariant &billId, double amount, const QVariant &date, const QVariant &mode,
             const QVariant &reference)
    {
        static int next = 0;
        insert(*db, QStringLiteral("customer_payments"),
               map({{"receipt_number", QStringLiteral("A-%1").arg(++next)},
                    {"customer_id", 1},
                    {"bill_id", billId},
                    {"payment_date", date},
                    {"branch", QStringLiteral("Main")},
                    {"amount", amount},
                    {"payment_mode", mode},
                    {"reference_number", reference}}));
    }
    void supplierPay(const QVariant &purchaseId, double amount, const QVariant &date, const QVariant &mode,
                     const QVariant &reference)
    {
        static int next = 0;
        insert(*db, QStringLiteral("supplier_payments"),
               map({{"receipt_number", QStringLiteral("B-%1").arg(++next)},
                    {"supplier_id", 1},
                    {"purchase_bill_id", purchaseId},
                    {"payment_date", date},
                    {"branch", QStringLiteral("Main")},
                    {"amount", amount},
                    {"payment_mode", mode},
                    {"reference_number", reference}}));
    }
    void spend(const QVariant &date, const QVariant &branch, double amount, const QVariant &mode,
               const QVariant &status = t("ACTIVE"))
    {
        insert(*db, QStringLiteral("expenses"),
               map({{"expense_date", date},
                    {"branch", branch},
                    {"category", QStringLiteral("Rent")},
                    {"description", QStringLiteral("Spent")},
                    {"amount", amount},
                    {"payment_mode", mode},
                    {"expense_status", status}}));
    }
    void counter(const QString &number, const QVariant &customerId, double received, double cashUse)
    {
        insert(*db, QStringLiteral("esavai_bills"),
               map({{"bill_number", number},
                    {"bill_type", QStringLiteral("E-Sevai")},
                    {"branch", QStringLiteral("Main")},
                    {"bill_date", QStringLiteral("2025-03-02")},
                    {"customer_id", customerId},
                    {"grand_total", received},
                    {"received_amount", received},
                    {"cash_use", cashUse},
                    {"payment_mode", QStringLiteral("UPI")},
                    {"bill_status", QStringLiteral("ACTIVE")}}));
    }
    qint64 developer(const QString &number, const QVariant &date, double received)
    {
        return insert(*db, QStringLiteral("developer_sales"),
                      map({{"sale_number", number},
                           {"product_name", QStringLiteral("Billing app")},
                           {"sale_date", date},
                           {"amount", received},
                           {"received_amount", received},
                           {"payment_mode", QStringLiteral("Bank")},
                           {"sale_status", QStringLiteral("ACTIVE")}}));
    }

    // One row of every source that lists, next to the rows the rules leave out.
    void fill()
    {
        const qint64 sold = bill(t("S-1"), t("2025-03-05"), t("Main"), t("ACTIVE"), t("GST"), 300.0, 0.0, 300.0);
        pay(sold, 300.0, t("2025-03-11"), t(" cash "), t("R-1"));
        pay(0, 50.0, t("2025-03-10"), t("UPI"), t("ADV"));
        pay(0, -80.0, t("2025-03-09"), t("Cash"), t("RF"));
        // A cancelled bill's receipt and one naming no stored bill.
        const qint64 cancelled =
            bill(t("S-2"), t("2025-03-05"), t("Main"), t(" cancelled"), t("GST"), 100.0, 0.0, 100.0);
        pay(cancelled, 100.0, t("2025-03-09"), t("Cash"), t("X-1"));
        pay(999, 100.0, t("2025-03-09"), t("Cash"), t("X-2"));

        const qint64 partly =
            purchaseBill(QStringLiteral("P-1"), 1, t("2025-02-21"), t("Main"), t("ACTIVE"), 1000.0, 1000.0);
        supplierPay(partly, 600.0, t("2025-03-08"), t("Bank"), t("SP-1"));
        const qint64 settled =
            purchaseBill(QStringLiteral("P-2"), 1, t("2025-02-20"), t("Main"), t("ACTIVE"), 1000.0, 1000.0);
        supplierPay(settled, 1000.0, t("2025-02-20"), t("Bank"), t("SP-2"));
        const qint64 voided =
            purchaseBill(QStringLiteral("P-3"), 1, t("2025-02-20"), t("Main"), t("CANCELLED"), 900.0, 900.0);
        supplierPay(voided, 200.0, t("2025-02-20"), t("Bank"), t("SP-3"));
        supplierPay(0, -150.0, t("2025-03-07"), t("Cash"), t("SR"));

        spend(t("2025-03-06"), t("Main"), -20.0, t(""));
        spend(t("2025-03-06"), t("Main"), 999.0, t("Cash"), t("CANCELLED"));
        spend(t("someday"), t("Main"), 10.0, t("Cash"));
        spend(t("2025-02-16"), t("North"), 30.0, t("Cash"));
        siteFundEntry(t("OPEN"), t("2025-03-05"), t("Travel"), 70.0);

        loanPayment(t("Main"), t("2025-03-04"), t("ACTIVE"), 1000.0, 100.0);
        execute(*db, QStringLiteral("UPDATE loan_payments SET payment_mode = 'Bank'"));
        insert(*db, QStringLiteral("loans"),
               map({{"loan_name", QStringLiteral("New loan")},
                    {"lender_name", QStringLiteral("Bank")},
                    {"branch", QStringLiteral("Main")},
                    {"loan_date", QStringLiteral("2025-03-03")},
                    {"disbursement_type", QStringLiteral("NEW_RECEIVED")},
                    {"disbursement_amount", 20000.0},
                    {"disbursement_mode", QStringLiteral("Bank")}}));

        counter(QStringLiteral("E-1"), QVariant(), 250.0, 200.0);
        counter(QStringLiteral("E-2"), addCustomer(QStringLiteral("Asha"), QStringLiteral("9840011111")), 300.0, 0.0);
        counter(QStringLiteral("E-3"), QVariant(), 0.01, 0.0);

        // Receipts covering a developer sale, and one leaving 500 of it.
        const qint64 covered = developer(QStringLiteral("D-1"), t("2025-02-28"), 500.0);
        pay(-(covered + 2000000000), 500.0, t("2025-02-28"), t("Cash"), t("DR-1"));
        const qint64 open = developer(QStringLiteral("D-2"), t("2025-02-26"), 700.0);
        pay(-(open + 2000000000), 200.0, t("2025-02-27"), t("Cash"), t("DR-2"));

        insert(*db, QStringLiteral("staff_advances"),
               map({{"staff_id", 1},
                    {"staff_name", QStringLiteral("Ravi")},
                    {"branch", QStringLiteral("Main")},
                    {"advance_date", QStringLiteral("2025-02-25")},
                    {"amount", 100.0},
                    {"payment_mode", QStringLiteral("Cash")}}));
        insert(*db, QStringLiteral("staff_advances"),
               map({{"staff_id", 1},
                    {"branch", QStringLiteral("Main")},
                    {"advance_date", QStringLiteral("2025-02-25")},
                    {"amount", 999.0},
                    {"advance_status", QStringLiteral("cancelled")}}));
        qint64 staff = 0;
        for (const QVariant &status : {t("paid"), t(""), t("PENDING")}) {
            insert(*db, QStringLiteral("staff_payrolls"),
                   map({{"staff_id", ++staff},
                        {"staff_name", QStringLiteral("Ravi")},
                        {"branch", QStringLiteral("Main")},
                        {"salary_month", QStringLiteral("2025-02")},
                        {"paid_date", QStringLiteral("2025-02-24")},
                        {"payroll_status", status},
                        {"net_salary", 900.0},
                        {"payment_mode", QStringLiteral("Bank")}}));
        }
        insert(*db, QStringLiteral("staff_site_funds"),
               map({{"staff_id", 1},
                    {"staff_name", QStringLiteral("Ravi")},
                    {"branch", QStringLiteral("Main")},
                    {"issue_date", QStringLiteral("2025-02-23")},
                    {"amount", 3000.0},
                    {"payment_mode", QStringLiteral("Cash")},
                    {"returned_amount", 1000.0},
                    {"return_date", QStringLiteral("2025-02-22")},
                    {"return_payment_mode", QStringLiteral("Cash")},
                    {"fund_status", QStringLiteral("SETTLED")}}));

        // 500 moved from the drawer to the bank.
        insert(*db, QStringLiteral("account_journal"),
               map({{"entry_date", QStringLiteral("2025-03-12")},
                    {"branch", QStringLiteral("Main")},
                    {"kind", QStringLiteral("Cash to Bank")},
                    {"cash_cents", -50000},
                    {"bank_cents", 50000},
                    {"reason", QStringLiteral("Deposit")},
                    {"entered_by", QStringLiteral("asha")},
                    {"created_at", QStringLiteral("2025-03-12T10:00:00")}}));
    }
};

TEST_F(ReportAccountStoreTest, EverySourceListsItsMovementsNewestFirst)
{
    fill();
    const QList<Movement> expected = {
        {"2025-03-12", "Cash to Bank", "OUT", "J1 • Deposit • asha", "Cash", 500.0},
        {"2025-03-12", "Cash to Bank", "IN", "J1 • Deposit • asha", "Bank", 500.0},
        {"2025-03-11", "Customer Receipt", "IN", "R-1", " cash ", 300.0},
        {"2025-03-10", "Customer Receipt", "IN", "ADV", "UPI", 50.0},
        {"2025-03-09", "Customer Refund", "OUT", "RF", "Cash", 80.0},
        {"2025-03-08", "Supplier Payment", "OUT", "SP-1", "Bank", 600.0},
        {"2025-03-07", "Supplier Refund Received", "IN", "SR", "Cash", 150.0},
        {"2025-03-06", "Expense", "OUT", "Spent", "", 20.0},
        {"2025-03-05", "Expense", "OUT", "", "Site Fund", 70.0},
        {"2025-03-04", "Loan Payment", "OUT", "Shop loan", "Bank", 1100.0},
        {"2025-03-03", "Loan Received", "IN", "New loan", "Bank", 20000.0},
        {"2025-03-02", "E-Sevai Walk-in Receipt", "IN", "E-1", "UPI", 250.0},
        {"2025-03-02", "E-Sevai Bank Cash Use", "OUT", "E-1", "Bank", 200.0},
        {"2025-03-01", "Site Fund Issued", "TRANSFER OUT", "", "Cash", 5000.0},
        {"2025-02-28", "Customer Receipt", "IN", "DR-1", "Cash", 500.0},
        {"2025-02-27", "Customer Receipt", "IN", "DR-2", "Cash", 200.0},
        {"2025-02-26", "Developer Sale Receipt", "IN", "D-2", "Bank", 500.0},
        {"2025-02-25", "Salary Advance", "OUT", "Ravi", "Cash", 100.0},
        {"2025-02-24", "Staff Salary", "OUT", "Ravi", "Bank", 900.0},
        {"2025-02-23", "Site Fund Issued", "TRANSFER OUT", "Ravi", "Cash", 3000.0},
        {"2025-02-22", "Site Fund Returned", "TRANSFER IN", "Ravi", "Cash", 1000.0},
        {"2025-02-21", "Supplier Payment (Legacy)", "OUT", "P-1", "Cash", 400.0},
        {"2025-02-20", "Supplier Payment", "OUT", "SP-2", "Bank", 1000.0},
        {"2025-02-16", "Expense", "OUT", "Spent", "Cash", 30.0},
        {"someday", "Expense", "OUT", "Spent", "Cash", 10.0},
    };
    const AccountsReport report = read(all());
    EXPECT_EQ(movements(report), expected);
    // Cash: in 300 + 150 + 500 + 200; out 500 + 80 + 100 + 400 + 30 + 10.
    // Transfers to and from site funds count nowhere; a site-fund expense and
    // an empty mode are digital.
    EXPECT_DOUBLE_EQ(report.cashIn, 1150.0);
    EXPECT_DOUBLE_EQ(report.cashOut, 1120.0);
    EXPECT_DOUBLE_EQ(report.digitalIn, 500.0 + 50.0 + 20000.0 + 250.0 + 500.0);
    EXPECT_DOUBLE_EQ(report.digitalOut, 600.0 + 20.0 + 70.0 + 1100.0 + 200.0 + 900.0 + 1000.0);
}

TEST_F(ReportAccountStoreTest, BranchAndPeriodChooseTheMovements)
{
    fill();
    struct Case {
        const char *branch;
        const char *period;
        // Descriptions in list order, "|" between them.
        const char *descriptions;
    };
    // "Week" is Monday 10 to Sunday 16 March 2025.
    const QList<Case> cases = {
        {"All Branches", "Week", "J1 • Deposit • asha|J1 • Deposit • asha|R-1|ADV"},
        {"North", "All", "Spent"},
        {"North", "Year", "Spent"},
        {"Main", "Today", "J1 • Deposit • asha|J1 • Deposit • asha"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.branch) + " / " + c.period);
        QStringList descriptions;
        for (const Movement &m : movements(read(filter(QString::fromUtf8(c.branch), QString::fromUtf8(c.period)))))
            descriptions << m.description;
        EXPECT_EQ(descriptions.join(QLatin1Char('|')), QString::fromUtf8(c.descriptions));
    }

    // A date that does not read is only taken under "All", and last.
    QStringList mainAll;
    for (const Movement &m : movements(read(filter(QStringLiteral("Main"), QStringLiteral("All")))))
        mainAll << m.description + QLatin1Char('@') + m.date;
    EXPECT_FALSE(mainAll.contains(QStringLiteral("Spent@2025-02-16")));
    EXPECT_EQ(mainAll.last(), QStringLiteral("Spent@someday"));
    const AccountsReport year = read(filter(QStringLiteral("Main"), QStringLiteral("Year")));
    for (const Movement &m : movements(year))
        EXPECT_NE(m.date, QStringLiteral("someday"));
    EXPECT_EQ(movements(year).size(), mainAll.size() - 1);

    // The developer desk's money belongs to the first active branch only.
    for (const Movement &m : movements(read(filter(QStringLiteral("North"), QStringLiteral("All")))))
        EXPECT_NE(m.type, QStringLiteral("Developer Sale Receipt"));
}

TEST_F(ReportAccountStoreTest, AmountsHeldWithoutPaymentRows)
{
    // A bill received 1000 against receipts of 600: the remainder shows as a
    // receipt of the bill (its number as description) on its payment date,
    // never twice; a purchase paid in full by its payments adds nothing.
    const qint64 held = bill(t("S-9"), t("2025-02-10"), t("Main"), t("ACTIVE"), t("GST"), 1000.0, 0.0, 1000.0);
    execute(*db,
            QStringLiteral("UPDATE bills SET received_amount = 1000, payment_date = '2025-02-11', "
                           "payment_mode = 'UPI' WHERE id = ?"),
            {held});
    pay(held, 600.0, t("2025-02-12"), t("Cash"), t("R-9"));
    const qint64 purchase =
        purchaseBill(QStringLiteral("P-9"), 1, t("2025-02-10"), t("Main"), t("ACTIVE"), 1000.0, 1000.0);
    supplierPay(purchase, 1200.0, t("2025-02-10"), t("Cash"), t("SP-9"));

    const QList<Movement> list = movements(read(all()));
    double billMoney = 0.0;
    for (const Movement &m : list) {
        EXPECT_NE(m.type, QStringLiteral("Supplier Payment (Legacy)"));
        if (m.direction == QLatin1String("IN"))
            billMoney += m.amount;
    }
    EXPECT_DOUBLE_EQ(billMoney, 1000.0);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0), (Movement{"2025-02-12", "Customer Receipt", "IN", "R-9", "Cash", 600.0}));
    EXPECT_EQ(list.at(1).date, QStringLiteral("2025-02-11"));
    EXPECT_EQ(list.at(1).description, QStringLiteral("S-9"));
    EXPECT_DOUBLE_EQ(list.at(1).amount, 400.0);
    EXPECT_EQ(list.at(2), (Movement{"2025-02-10", "Supplier Payment", "OUT", "SP-9", "Cash", 1200.0}));
}

TEST_F(ReportAccountStoreTest, PaymentMovementsMatchThePlainRuleOverOddRows)
{
    // Bills whose received money outruns their receipts, on a day-first
    // payment date, an unreadable one, with payment history dated apart from
    // the bill, with an empty branch; a cancelled bill's receipt; bill ids stored
    // as a real and as text; a return refund; purchases on a day-first date,
    // cancelled, paid beyond and short of their payments.
    const qint64 dayFirst = bill(t("S-1"), t("2025-03-05"), t("Main"), t("ACTIVE"), t("GST"), 500.0, 0.0, 500.0);
    execute(*db,
            QStringLiteral("UPDATE bills SET received_amount = 500, payment_date = '11/03/2025', payment_mode = 'UPI' "
                           "WHERE id = ?"),
            {dayFirst});
    receipt(dayFirst, 200.0, t("2025-03-06"));
    const qint64 unreadable = bill(t("S-2"), t("2024-12-31"), t("North"), t("ACTIVE"), t("GST"), 100.0, 0.0, 100.0);
    execute(*db, QStringLiteral("UPDATE bills SET advance_paid = '100', payment_date = 'soon' WHERE id = ?"),
            {unreadable});
    const qint64 cancelled = bill(t("S-3"), t("2025-03-10"), t("Main"), t(" Cancelled "), t("GST"), 400.0, 0.0, 400.0);
    execute(*db, QStringLiteral("UPDATE bills SET received_amount = 400 WHERE id = ?"), {cancelled});
    receipt(cancelled, 100.0, t("2025-03-10"));
    const qint64 branchless = bill(t("S-4"), t("2025-03-12T09:30:00"), t(""), t("ACTIVE"), t("GST"), 250.0, 0.0, 250.0);
    execute(*db, QStringLiteral("UPDATE bills SET advance_paid = 250 WHERE id = ?"), {branchless});
    receipt(QVariant(double(branchless) + 0.5), 100.0, t("2025-03-12"), t(""));
    receipt(QVariant(QStringLiteral(" %1").arg(branchless)), 50.0, t("12-03-2025"));
    const qint64 history = bill(t("S-5"), t("2024-06-01"), t("Main"), t("ACTIVE"), t("GST"), 900.0, 0.0, 900.0);
    execute(*db, QStringLiteral("UPDATE bills SET received_amount = 900 WHERE id = ?"), {history});
    execute(*db, QStringLiteral("CREATE TABLE IF NOT EXISTS payment_history (id INTEGER PRIMARY KEY, bill_id INTEGER, "
                                "payment_amount REAL, payment_date TEXT, payment_mode TEXT)"));
    execute(*db,
            QStringLiteral("INSERT INTO payment_history VALUES (1, ?, 400, '2025-03-10', 'UPI'), "
                           "(2, ?, 300, '2024-06-02', 'Cash')"),
            {history, history});
    receipt(QVariant(), 60.0, t("2025-03-12"), t(""));
    returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-09"), 11800, 1800, {std::nullopt}, dayFirst, 1, 5000);

    const qint64 late = purchaseBill(QStringLiteral("P-1"), 1, t("12/03/2025"), t("Main"), t("ACTIVE"), 900.0, 700.0);
    supplierPay(QVariant(QString::number(late)), 300.0, t("2025-03-12"), t("UPI"), t("SP-1"));
    const qint64 voided =
        purchaseBill(QStringLiteral("P-2"), 1, t("2025-03-01"), t("North"), t("cancelled"), 900.0, 900.0);
    supplierPay(voided, 200.0, t("2025-03-01"), t("Bank"), t("SP-2"));
    supplierPay(77, 90.0, t("2025-03-02"), t("Cash"), t("SP-3"));
    const qint64 over = purchaseBill(QStringLiteral("P-3"), 1, t("2025-01-15"), t("North"), t("ACTIVE"), 500.0, 200.0);
    supplierPay(over, 350.0, t("2025-01-16"), t("Cash"), t("SP-4"));
    returnNote(QStringLiteral("purchase"), t("North"), t("2025-03-03"), 5900, 900, {std::nullopt}, over, 1, 2000);

    for (const char *branch : {"All Branches", "Main", "North"}) {
        for (const char *period : {"Today", "Week", "Month", "Year", "Custom", "All"}) {
            SCOPED_TRACE(std::string(branch) + " / " + period);
            const ReportFilter chosen =
                filter(QString::fromUtf8(branch), QString::fromUtf8(period), QDate(2024, 6, 1), QDate(2025, 3, 10));
            QList<Movement> listed = movements(read(chosen));
            listed.removeIf([](const Movement &m) { return !paymentMovement(m); });
            EXPECT_EQ(listed, plainPaymentMovements(*db, chosen));
        }
    }
    // The fixture reaches the derived, refund and legacy rows it is about.
    QStringList types;
    for (const Movement &m : movements(read(all())))
        types << m.type;
    for (const char *type : {"Customer Refund", "Supplier Refund Received", "Supplier Payment (Legacy)"})
        EXPECT_TRUE(types.contains(QString::fromUtf8(type))) << type;
}

// The sources read at once on connections of their own, the customer
// receipts and bills in spans, give what one connection reads one source
// after another, to the last bit of each total: receipts of one bill on both
// sides of a span's end in amounts whose sum depends on the order of adding,
// bill ids stored as text and as a real, cancelled bills and purchases, a
// return refund, unreadable and day-first dates, rows without a branch.
TEST_F(ReportAccountStoreTest, SourcesReadAtOnceGiveWhatOneConnectionReads)
{
    fill();
    const qint64 early = bill(t("O-1"), t("2025-03-11"), t("Main"), t("ACTIVE"), t("GST"), 1000.0, 0.0, 1000.0);
    execute(*db, QStringLiteral("UPDATE bills SET received_amount = 999.99 WHERE id = ?"), {early});
    for (const double amount : {0.1, 0.2, 0.3, 1e-9, 333.33})
        receipt(early, amount, t("2025-03-12"));
    const qint64 odd = bill(t("O-2"), t("garbage"), t(""), t("ACTIVE"), t("GST"), 700.0, 0.0, 700.0);
    execute(*db, QStringLiteral("UPDATE bills SET advance_paid = '700', payment_date = '10/03/2025' WHERE id = ?"),
            {odd});
    receipt(QVariant(QString::number(odd)), 0.7, t("soon"), t(""));
    receipt(QVariant(double(odd)), -0.1, t("12-03-2025"));
    const qint64 voided = bill(t("O-3"), t("2025-03-12"), t("Main"), t("cancelled "), t("GST"), 50.0, 0.0, 50.0);
    receipt(voided, 50.0, t("2025-03-12"));
    // Later receipts of the first bill, past the middle of the rowids.
    for (int i = 0; i < 12; ++i)
        receipt(early, 0.1 * (i + 1), t("2025-03-12"), i % 2 ? t("Main") : t(""));
    returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-12"), 11800, 1800, {std::nullopt}, early, 1, 5000);
    const qint64 purchase = purchaseBill(QStringLiteral("O-P"), 1, t("12/03/2025"), t(""), t("ACTIVE"), 90.0, 80.0);
    supplierPay(QVariant(QString::number(purchase)), 0.3, t("2025-03-12"), t("UPI"), t("OSP-1"));
    supplierPay(purchase, -0.1, t("garbage"), t("Cash"), t("OSP-2"));
    ASSERT_TRUE(SnapshotParts(*db).available()) << "the fixture must be a file of its own";

    const ReportAccountStore store(*db);
    const std::shared_ptr<ReadPool> pool = ReadPool::shared(db->path());
    for (const char *branch : {"All Branches", "Main", "North"}) {
        for (const char *period : {"Today", "Month", "Year", "Custom", "All"}) {
            SCOPED_TRACE(std::string(branch) + " / " + period);
            const ReportFilter chosen =
                filter(QString::fromUtf8(branch), QString::fromUtf8(period), QDate(2024, 6, 1), QDate(2025, 3, 12));
            const AccountsReport atOnce = store.accounts(chosen, ReportAccountStore::Read::AtOnce);
            const AccountsReport plain = store.accounts(chosen, ReportAccountStore::Read::OneConnection);
            EXPECT_EQ(movements(atOnce), movements(plain));
            // As the page reads it: a job of the file's read pool, which
            // reads the customer side and the rest on its two connections.
            const ReadTicket onPool = pool->submit([&chosen](Database &own) {
                return std::any(ReportAccountStore(own).accounts(chosen, ReportAccountStore::Read::AtOnce));
            });
            onPool.wait();
            ASSERT_TRUE(onPool.result().has_value()) << qPrintable(onPool.error());
            const auto &pooled = std::any_cast<const AccountsReport &>(onPool.result());
            EXPECT_EQ(movements(pooled), movements(plain));
            EXPECT_EQ(pooled.cashIn, plain.cashIn);
            EXPECT_EQ(pooled.cashOut, plain.cashOut);
            EXPECT_EQ(pooled.digitalIn, plain.digitalIn);
            EXPECT_EQ(pooled.digitalOut, plain.digitalOut);
            // And both what the plain rule lists, in its order.
            QList<Movement> listed = movements(atOnce);
            listed.removeIf([](const Movement &m) { return !paymentMovement(m); });
            EXPECT_EQ(listed, plainPaymentMovements(*db, chosen));
            ASSERT_EQ(atOnce.movements.size(), plain.movements.size());
            for (qsizetype i = 0; i < plain.movements.size(); ++i)
                EXPECT_EQ(atOnce.movements.at(i).date, plain.movements.at(i).date) << i;
            EXPECT_EQ(atOnce.cashIn, plain.cashIn);
            EXPECT_EQ(atOnce.cashOut, plain.cashOut);
            EXPECT_EQ(atOnce.digitalIn, plain.digitalIn);
            EXPECT_EQ(atOnce.digitalOut, plain.digitalOut);
        }
    }
    // The fixture reaches the rows it is about.
    QStringList types;
    for (const Movement &m : movements(read(all())))
        types << m.type;
    for (const char *type : {"Customer Refund", "Supplier Refund Received", "Supplier Payment (Legacy)", "Expense",
                             "Loan Payment", "Staff Salary", "Developer Sale Receipt"})
        EXPECT_TRUE(types.contains(QString::fromUtf8(type))) << type;
}

// The bills are scanned through their kept report figures and read whole
// only where their money shows beyond their receipts; with the figures
// unusable (a mark left unsettled) the bills table itself is scanned. Both
// give the same rows and totals over bills at the edges of what shows: rests
// just above and below the shown limit, a bill with a return refund, a
// cancelled bill holding money, a bill its receipts explain on a day-first
// payment date, and a bill with payment history.
TEST_F(ReportAccountStoreTest, KeptBillFiguresGiveWhatTheBillsGive)
{
    fill();
    struct Held {
        const char *number;
        const char *status;
        const char *paidOn;
        double received;
        double receipted;
        int listed;
    };
    const Held held[] = {
        {"H-1", "ACTIVE", "2025-03-11", 100.0, 99.989, 1},   // 0.011 rests
        {"H-2", "ACTIVE", "2025-03-11", 100.0, 99.991, 1},   // 0.009 rests
        {"H-3", "cancelled", "2025-03-11", 500.0, 100.0, 0}, // cancelled
        {"H-4", "ACTIVE", "10/03/2025", 300.0, 300.0, 0},    // explained by its receipts
        {"H-5", "ACTIVE", "2025-03-12", 800.0, 800.0, 0},    // and a return refund
        {"H-6", "ACTIVE", "2024-05-01", 900.0, 100.0, 2},    // payment history and its rest
    };
    QHash<QString, qint64> ids;
    for (const Held &row : held) {
        const qint64 id =
            bill(t(row.number), t("2025-03-10"), t("Main"), t(row.status), t("GST"), row.received, 0.0, row.received);
        execute(*db, QStringLiteral("UPDATE bills SET received_amount = ?, payment_date = ? WHERE id = ?"),
                {row.received, t(row.paidOn), id});
        receipt(id, row.receipted, t("2025-03-11"));
        ids.insert(QString::fromUtf8(row.number), id);
    }
    returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-12"), 11800, 1800, {std::nullopt},
               ids.value(QStringLiteral("H-5")), 1, 5000);
    execute(*db, QStringLiteral("CREATE TABLE IF NOT EXISTS payment_history (id INTEGER PRIMARY KEY, bill_id INTEGER, "
                                "payment_amount REAL, payment_date TEXT, payment_mode TEXT)"));
    execute(*db, QStringLiteral("INSERT INTO payment_history VALUES (1, ?, 500, '2025-03-10', 'UPI')"),
            {ids.value(QStringLiteral("H-6"))});
    ASSERT_TRUE(db->tableExists(QStringLiteral("report_bill_figures")));

    for (const char *branch : {"All Branches", "Main"}) {
        for (const char *period : {"Today", "Month", "Year", "All"}) {
            SCOPED_TRACE(std::string(branch) + " / " + period);
            const ReportFilter chosen = filter(QString::fromUtf8(branch), QString::fromUtf8(period));
            const AccountsReport kept = expectKeptGivesWhatTheBillsGive(chosen);
            QList<Movement> listed = movements(kept);
            listed.removeIf([](const Movement &m) { return !paymentMovement(m); });
            EXPECT_EQ(listed, plainPaymentMovements(*db, chosen));
        }
    }
    // What each edge bill lists beyond its receipt (the receipts name no
    // reference): the view's derived receipts of the rest, none for a bill
    // its receipts explain or a cancelled one, history rows and their rest.
    QHash<QString, int> listed;
    for (const Movement &m : movements(read(all())))
        ++listed[m.description];
    for (const Held &row : held) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(listed.value(QString::fromUtf8(row.number)), row.listed);
    }
}

// The kept figures find the bills whose money may show beyond their
// receipts by their kept receipt totals; the receipts those totals sum
// otherwise than this tab does (a bill named by a real or text id, money
// stored as text or bytes), a return refund and money received as text still
// bring their bill to the test. Each bill's receipt equals what it shows as
// received, so only that test finds those its receipt does not explain.
TEST_F(ReportAccountStoreTest, KeptBillFiguresFindTheBillsTheirTotalsDoNotFollow)
{
    fill();
    struct Odd {
        const char *number;
        QVariant received;
        // The receipt's bill id and amount as stored, from the bill's id.
        std::function<QVariant(qint64)> billId;
        QVariant amount;
        qint64 refundPaise;
        // Movements naming the bill: the derived receipt of money its
        // receipt does not explain as this tab reads it.
        int listed;
    };
    const auto same = [](qint64 id) { return QVariant(id); };
    const auto real = [](qint64 id) { return QVariant(double(id) + 0.4); };
    const auto spaced = [](qint64 id) { return QVariant(QStringLiteral("%1 ").arg(id)); };
    const Odd odd[] = {
        {"K-1", 800.0, same, 800.0, 5000, 0},                    // refunded
        {"K-2", 300.0, real, 300.0, 0, 0},                       // named by a real id
        {"K-3", 250.0, spaced, 250.0, 0, 0},                     // named by a text id
        {"K-4", 1000.5, same, QStringLiteral("1,000.50"), 0, 1}, // money as text
        {"K-5", QStringLiteral("1,200"), same, 1200.0, 0, 0},    // received as text
        {"K-6", 100.0, same, QByteArray("100"), 0, 1},           // money as bytes
    };
    for (const Odd &row : odd) {
        const qint64 id = bill(t(row.number), t("2025-03-10"), t("Main"), t("ACTIVE"), t("GST"), 1500.0, 0.0, 1500.0);
        execute(*db, QStringLiteral("UPDATE bills SET received_amount = ?, payment_date = '2025-03-11' WHERE id = ?"),
                {row.received, id});
        execute(*db,
                QStringLiteral("INSERT INTO customer_payments (receipt_number, customer_id, bill_id, payment_date, "
                               "branch, amount) VALUES (?, 1, ?, '2025-03-11', 'Main', ?)"),
                {QStringLiteral("KR-%1").arg(id), row.billId(id), row.amount});
        if (row.refundPaise > 0)
            returnNote(QStringLiteral("sale"), t("Main"), t("2025-03-12"), 11800, 1800, {std::nullopt}, id, 1,
                       row.refundPaise);
    }
    for (const char *period : {"Month", "Year", "All"}) {
        SCOPED_TRACE(period);
        expectKeptGivesWhatTheBillsGive(filter(QStringLiteral("All Branches"), QString::fromUtf8(period)));
    }
    QHash<QString, int> listed;
    for (const Movement &m : movements(read(all())))
        ++listed[m.description];
    for (const Odd &row : odd) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(listed.value(QString::fromUtf8(row.number)), row.listed);
    }
}

// A period of days reads only its own receipts (a band of stored rows its
// plain dates bound, and the rows of other dates apart), with the receipts of
// the bills whose sums it still needs; every receipt read gives the same
// rows, totals and order: day-first dates before, inside and after the band,
// one at the same moment as a plain date (listed in stored order), a
// blank-led date inside the band (listed once), a receipt out of the period
// inside the band, a bill and a developer sale whose older receipts lie
// outside the period.
TEST_F(ReportAccountStoreTest, PeriodReceiptsGiveWhatEveryReceiptGives)
{
    const qint64 held = bill(t("PH-1"), t("2025-03-11"), t("Main"), t("ACTIVE"), t("GST"), 1000.0, 0.0, 1000.0);
    execute(*db, QStringLiteral("UPDATE bills SET received_amount = 1000, payment_date = '2025-03-11' WHERE id = ?"),
            {held});
    const qint64 sale = developer(QStringLiteral("PD-1"), t("2025-03-05"), 500.0);
    const QVariant developerBill = -(sale + 2000000000);
    struct Paid {
        QVariant bill;
        double amount;
        const char *date;
        const char *reference;
        // Written after the other sources' rows (whose receipts end the band).
        bool late = false;
    };
    const Paid paid[] = {
        {0, 10.0, "11/03/2025", "DAYFIRST-EARLY"},
        {held, 600.0, "2023-05-01", "HELD-OLD"},
        {developerBill, 200.0, "2023-06-01", "DEV-OLD"},
        {0, 20.0, "2025-03-11T09:00:00.000", "FIRST"},
        {0, 30.0, "2024-01-01", "OLD-INSIDE"},
        {0, 40.0, " 2025-03-11", "BLANK-LED"},
        {0, 50.0, "2025-03-11T09:00:00.000", "SAME-TIME"},
        {0, 60.0, "2025-03-11", "PLAIN-MIDNIGHT"},
        {held, 300.0, "2025-03-10", "HELD-NOW"},
        {developerBill, 100.0, "2025-03-06", "DEV-NOW"},
        {0, 70.0, "12/03/2025", "DAYFIRST-LATE", true},
        {0, 80.0, "11-03-2025", "DASHED-LATE", true},
    };
    for (const bool late : {false, true}) {
        if (late)
            fill();
        for (const Paid &row : paid) {
            if (row.late == late)
                pay(row.bill, row.amount, t(row.date), t("Cash"), t(row.reference));
        }
    }

    expectEveryPeriodGivesThePlainPayments();
    // The month's movements of 11 March, newest first and in stored order
    // within one moment; the bill's and the developer sale's rests.
    QStringList day;
    double heldRest = 0.0;
    double developerRest = 0.0;
    for (const Movement &m : movements(read(filter(QStringLiteral("Main"), QStringLiteral("Month"))))) {
        if (m.description.startsWith(QLatin1String("PH-1")))
            heldRest += m.amount;
        if (m.type == QLatin1String("Developer Sale Receipt") && m.description == QLatin1String("PD-1"))
            developerRest += m.amount;
        if (QStringLiteral("FIRST SAME-TIME BLANK-LED DAYFIRST-EARLY PLAIN-MIDNIGHT DASHED-LATE OLD-INSIDE")
                .split(QLatin1Char(' '))
                .contains(m.description))
            day << m.description;
    }
    EXPECT_EQ(day.join(QLatin1Char(' ')).toStdString(),
              "FIRST SAME-TIME DAYFIRST-EARLY BLANK-LED PLAIN-MIDNIGHT DASHED-LATE");
    EXPECT_DOUBLE_EQ(heldRest, 100.0);
    EXPECT_DOUBLE_EQ(developerRest, 200.0);
}

// A period's receipts lie in runs of stored rows with long stretches of
// other dates between (older receipts entered later); its bills' statuses
// come from the kept figures whether or not a bill was deleted from among
// them. Every receipt read gives the same rows, totals and order: a
// day-first date and a plain date inside a stretch, a plain date after one,
// receipts of an active, a cancelled and a deleted bill on either side, one
// naming a bill beyond the largest.
TEST_F(ReportAccountStoreTest, PeriodReceiptsAcrossStretchesOfOtherRowsKnowTheirBills)
{
    fill();
    const auto newBill = [this](const char *number, const char *status) {
        return bill(t(number), t("2025-03-02"), t("Main"), t(status), t("GST"), 100.0, 0.0, 100.0);
    };
    const qint64 active = newBill("B-ACTIVE", "ACTIVE");
    const qint64 cancelled = newBill("B-CANCELLED", "CANCELLED");
    const qint64 deleted = newBill("B-DELETED", "ACTIVE");
    newBill("B-LAST", "ACTIVE");
    // Rows of a date outside every period but "All", more than a statement's
    // worth of reading apart.
    int stretches = 0;
    const auto stretch = [this, &stretches] {
        execute(*db,
                QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                               "INSERT INTO customer_payments (receipt_number, customer_id, bill_id, payment_date, "
                               "branch, amount, payment_mode, reference_number) SELECT 'OLD-%1-' || i, 1, 0, "
                               "'2019-01-01', 'Main', 1, 'Cash', 'OLD' FROM n")
                    .arg(++stretches));
    };
    const auto payEach = [this, active, cancelled, deleted](const char *date, const char *tag) {
        for (const auto &[billId, name] : {std::pair<qint64, const char *>{active, "ACTIVE"},
                                           {cancelled, "CANCELLED"},
                                           {deleted, "DELETED"},
                                           {deleted + 100, "BEYOND"}})
            pay(billId, 10.0, t(date), t("Cash"), QString::fromUtf8(tag) + QLatin1Char('-') + QString::fromUtf8(name));
    };
    payEach("2025-03-10", "BEFORE");
    stretch();
    pay(0, 20.0, t("11/03/2025"), t("Cash"), t("DAYFIRST-AMID"));
    stretch();
    pay(0, 30.0, t("2025-03-11T08:00:00"), t("UPI"), t("PLAIN-AMID"));
    stretch();
    payEach("2025-03-11", "AFTER");

    for (const bool withGap : {false, true}) {
        SCOPED_TRACE(withGap ? "a bill deleted" : "every bill kept");
        if (withGap) {
            execute(*db, QStringLiteral("DELETE FROM bills WHERE id = ?"), {deleted});
            ASSERT_TRUE(
                db->rawQuery(QStringLiteral("SELECT 1 FROM report_bill_figures WHERE id = ?"), {deleted}).isEmpty());
        }
        expectEveryPeriodGivesThePlainPayments();
        // The month lists each of these once, newest first; a receipt of the
        // deleted bill counts only while the bill is kept.
        QStringList shown;
        for (const Movement &m : movements(read(filter(QStringLiteral("Main"), QStringLiteral("Month"))))) {
            if (m.description.startsWith(QLatin1String("BEFORE-")) ||
                m.description.startsWith(QLatin1String("AFTER-")) || m.description.endsWith(QLatin1String("-AMID")))
                shown << m.description;
        }
        const char *want = withGap ? "PLAIN-AMID DAYFIRST-AMID AFTER-ACTIVE BEFORE-ACTIVE"
                                   : "PLAIN-AMID DAYFIRST-AMID AFTER-ACTIVE AFTER-DELETED BEFORE-ACTIVE BEFORE-DELETED";
        EXPECT_EQ(shown.join(QLatin1Char(' ')).toStdString(), want);
    }
}

// A bill stored under id 0 is explained by every receipt naming no bill (by 0
// or without an id), which the kept receipt totals do not sum: such a file
// reads every receipt.
TEST_F(ReportAccountStoreTest, ABillUnderIdZeroTakesTheReceiptsNamingNoBill)
{
    fill();
    execute(*db, QStringLiteral("INSERT INTO bills (id, bill_number, bill_date, branch, bill_status, bill_type, "
                                "grand_total, gst_total, subtotal, received_amount, payment_date) VALUES (0, 'Z-0', "
                                "'2025-03-11', 'Main', 'ACTIVE', 'GST', 100, 0, 100, 100, '2025-03-11')"));
    ASSERT_FALSE(db->rawQuery(QStringLiteral("SELECT 1 FROM report_bill_figures WHERE id = 0")).isEmpty());
    pay(QVariant(), 25.0, t("2024-12-01"), t("Cash"), t("NO-BILL"));
    double derived = 0.0;
    for (const char *period : {"Month", "Year", "All"}) {
        SCOPED_TRACE(period);
        const AccountsReport kept =
            expectKeptGivesWhatTheBillsGive(filter(QStringLiteral("Main"), QString::fromUtf8(period)));
        derived = 0.0;
        for (const Movement &m : movements(kept)) {
            if (m.type == QLatin1String("Customer Receipt") && m.description == QLatin1String("Z-0"))
                derived += m.amount;
        }
    }
    // What the bill received beyond the receipts naming no bill: an advance
    // of 50, a refund of 80 and 25 without a bill id.
    EXPECT_DOUBLE_EQ(derived, 105.0);
}

// Loan entries of one moment list payments newest stored first, then the
// loans received; a cancelled payment not at all.
TEST_F(ReportAccountStoreTest, LoanEntriesOfOneMomentListPaymentsNewestFirstThenLoansReceived)
{
    for (const auto &[status, amount] :
         {std::pair<const char *, double>{"ACTIVE", 100.0}, {"active", 200.0}, {"CANCELLED", 300.0}, {"ACTIVE", 400.0}})
        loanPayment(t("Main"), t("2025-03-04"), t(status), amount, 0.0);
    insert(*db, QStringLiteral("loans"),
           map({{"loan_name", QStringLiteral("New loan")},
                {"lender_name", QStringLiteral("Bank")},
                {"branch", QStringLiteral("Main")},
                {"loan_date", QStringLiteral("2025-03-04")},
                {"disbursement_type", QStringLiteral("new_received")},
                {"disbursement_amount", 5000.0},
                {"disbursement_mode", QStringLiteral("Bank")}}));
    QStringList listed;
    for (const Movement &m : movements(read(filter(QStringLiteral("Main"), QStringLiteral("Month")))))
        listed << QStringLiteral("%1 %2 %3").arg(m.type, m.direction).arg(m.amount);
    EXPECT_EQ(listed.join(QStringLiteral(", ")).toStdString(),
              "Loan Payment OUT 400, Loan Payment OUT 200, Loan Payment OUT 100, Loan Received IN 5000");
}

TEST_F(ReportAccountStoreTest, NoDataGivesNoMovements)
{
    const AccountsReport report = read(all());
    EXPECT_TRUE(report.movements.isEmpty());
    EXPECT_EQ(report.cashIn + report.cashOut + report.digitalIn + report.digitalOut, 0.0);
}

} // namespace
} // namespace erp::test
