#pragma once

// The business-report rows of the five-year data set: the second branch
// ("Anna Nagar", which the trading gives every fifth sales bill) takes every
// fifth expense, the company's two active branches and 3,000 developer sales
// (one in twenty cancelled). addCashSweeps then writes the cash/bank journal
// a shop keeps: each week the cash above the till's float is banked, and the
// bank above its working balance is drawn by the owner (or topped up when low).

#include "database/accounts/account_cash_flow_store.h"
#include "database/accounts/account_journal_store.h"
#include "database/accounts/account_movement_store.h"
#include "database/schema/core_schema.h"
#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"

#include <QDate>

#include "database/schema/esavai_schema.h"
#include "utils/calendar_period.h"
#include "utils/money.h"

#include <vector>

namespace erp::bench {

inline constexpr int kDeveloperSales = 3000;
inline const QString kSecondBranch = QStringLiteral("Anna Nagar");

inline void addReportData(Database &db)
{
    const QDate first(2021, 12, 17);
    db.transaction([&](Transaction &txn) {
        EsavaiSchema::ensureTables(txn);
        // History, not changes to upload.
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1 WHERE id = 1"));
        CoreSchema::createAccountJournalTable(txn);
        if (txn.scalar(QStringLiteral("SELECT COUNT(*) FROM company_branches")).toLongLong() == 0) {
            txn.insert(QStringLiteral("company_branches"),
                       {{QStringLiteral("branch_name"), QStringLiteral("Head Office")},
                        {QStringLiteral("is_head_office"), 1}});
            txn.insert(QStringLiteral("company_branches"), {{QStringLiteral("branch_name"), kSecondBranch}});
        }
        // The trading puts every fifth bill and its receipts there itself.
        txn.execute(QStringLiteral("UPDATE expenses SET branch = ? WHERE id % 5 = 0"), {kSecondBranch});
        for (int i = 1; i <= kDeveloperSales; ++i) {
            const QString date = first.addDays(qint64(i) * 1826 / kDeveloperSales).toString(Qt::ISODate);
            const double amount = 5000.0 + double((i * 7919) % 40) * 500.0;
            const double received = i % 3 == 0 ? amount : amount / 2;
            txn.insert(QStringLiteral("developer_sales"),
                       {{QStringLiteral("sale_number"), QStringLiteral("DEV-%1").arg(i, 5, 10, QLatin1Char('0'))},
                        {QStringLiteral("customer_name"), QStringLiteral("Customer %1").arg(i)},
                        {QStringLiteral("product_name"), QStringLiteral("Billing app")},
                        {QStringLiteral("sale_date"), date},
                        {QStringLiteral("amount"), amount},
                        {QStringLiteral("received_amount"), received},
                        {QStringLiteral("balance_amount"), amount - received},
                        {QStringLiteral("payment_status"),
                         received >= amount ? QStringLiteral("PAID") : QStringLiteral("PARTIAL")},
                        {QStringLiteral("sale_status"),
                         i % 20 == 0 ? QStringLiteral("CANCELLED") : QStringLiteral("ACTIVE")}});
        }
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 0 WHERE id = 1"));
    });
}

// The opening cash and bank of both branches, before any money moves.
inline void addOpeningBalances(Database &db)
{
    db.transaction([](Transaction &txn) { CoreSchema::createAccountJournalTable(txn); });
    AccountCashFlowStore(db).saveAccountOpeningBalances(QStringLiteral("Head Office"), 25000.0, 300000.0);
    AccountCashFlowStore(db).saveAccountOpeningBalances(kSecondBranch, 10000.0, 0.0);
}

inline constexpr qint64 kTillFloatPaise = 5000000;     // ₹50,000
inline constexpr qint64 kBankCeilingPaise = 150000000; // ₹15,00,000
inline constexpr qint64 kBankWorkingPaise = 100000000; // ₹10,00,000
inline constexpr qint64 kBankFloorPaise = 20000000;    // ₹2,00,000

// Weekly banking of each branch's cash and the owner's drawings, read from
// the week totals of the program's own account movements once every other
// money row is written.
inline int addCashSweeps(Database &db, const QDate &first, const QDate &last)
{
    AccountMovementStore movements(db);
    movements.refresh(QStringLiteral("Head Office"));
    struct Sweep {
        QString branch;
        QDate day;
        QString kind;
        QString reason;
        qint64 paise;
    };
    std::vector<Sweep> sweeps;
    // The two shop branches, and the E-Sevai counter's own where it keeps one.
    QStringList branches{QStringLiteral("Head Office"), kSecondBranch};
    if (db.tableExists(QStringLiteral("esavai_bills"))) {
        for (const Row &row : db.rawQuery(QStringLiteral("SELECT DISTINCT branch FROM esavai_bills WHERE branch IS "
                                                         "NOT NULL AND TRIM(branch) <> '' ORDER BY branch"))) {
            const QString branch = row.value(QStringLiteral("branch")).toString();
            if (!branches.contains(branch))
                branches << branch;
        }
    }
    for (const QString &branch : std::as_const(branches)) {
        const AccountMovementStore::Balances opening = movements.openingBalances(branch);
        qint64 cash = opening.cash;
        qint64 bank = opening.digital;
        for (QDate day = first; day <= last;) {
            const CalendarPeriod week = CalendarPeriod::containing(CalendarPeriod::Span::Week, day);
            const AccountMovementStore::Totals moved = movements.periodTotals(branch, QStringLiteral("Week"), day);
            cash += moved.cashIn - moved.cashOut;
            bank += moved.digitalIn - moved.digitalOut;
            const QDate close = std::min(week.endExclusive().addDays(-1), last);
            const auto sweep = [&](const QString &kind, const QString &reason, qint64 paise) {
                if (paise >= 100)
                    sweeps.push_back({branch, close, kind, reason, paise});
            };
            if (cash > kTillFloatPaise) {
                const qint64 deposit = (cash - kTillFloatPaise) / 100 * 100;
                sweep(QStringLiteral("Cash to Bank"), QStringLiteral("Cash deposited"), deposit);
                cash -= deposit;
                bank += deposit;
            } else if (cash < 0) {
                const qint64 withdrawn = kTillFloatPaise - cash;
                sweep(QStringLiteral("Bank to Cash"), QStringLiteral("Cash withdrawn for the till"), withdrawn);
                cash += withdrawn;
                bank -= withdrawn;
            }
            if (bank > kBankCeilingPaise) {
                const qint64 drawn = (bank - kBankWorkingPaise) / 100 * 100;
                sweep(QStringLiteral("Bank Decrease"), QStringLiteral("Owner's drawings"), drawn);
                bank -= drawn;
            } else if (bank < kBankFloorPaise) {
                const qint64 added = kBankWorkingPaise - bank;
                sweep(QStringLiteral("Bank Increase"), QStringLiteral("Capital introduced"), added);
                bank += added;
            }
            day = week.endExclusive();
        }
    }
    Actor actor;
    actor.userId = 1;
    actor.username = QStringLiteral("admin");
    const auto write = [&](const std::vector<Sweep> &entries) {
        db.transaction([&](Transaction &txn) {
            AccountJournalStore store(txn);
            for (const Sweep &sweep : entries)
                store.add(actor, sweep.branch, QDateTime(sweep.day, QTime(19, 0)), sweep.kind, sweep.reason,
                          Money::fromPaise(sweep.paise));
        });
    };
    write(sweeps);
    // Money rows whose date does not read fall in no week; the last day's
    // banking takes them in too.
    movements.refresh(QStringLiteral("Head Office"));
    std::vector<Sweep> closing;
    for (const QString &branch : std::as_const(branches)) {
        const AccountMovementStore::Balances now = movements.balances(branch);
        qint64 cash = now.cash;
        qint64 bank = now.digital;
        const auto sweep = [&](const QString &kind, const QString &reason, qint64 paise) {
            if (paise >= 100)
                closing.push_back({branch, last, kind, reason, paise});
        };
        if (cash > kTillFloatPaise || cash < 0) {
            const qint64 deposit = cash - kTillFloatPaise;
            if (deposit > 0)
                sweep(QStringLiteral("Cash to Bank"), QStringLiteral("Cash deposited"), deposit);
            else
                sweep(QStringLiteral("Bank to Cash"), QStringLiteral("Cash withdrawn for the till"), -deposit);
            bank += deposit;
        }
        if (bank > kBankCeilingPaise)
            sweep(QStringLiteral("Bank Decrease"), QStringLiteral("Owner's drawings"), bank - kBankWorkingPaise);
        else if (bank < kBankFloorPaise)
            sweep(QStringLiteral("Bank Increase"), QStringLiteral("Capital introduced"), kBankWorkingPaise - bank);
    }
    write(closing);
    sweeps.insert(sweeps.end(), closing.begin(), closing.end());
    return int(sweeps.size());
}

} // namespace erp::bench
