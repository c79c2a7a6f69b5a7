#pragma once

// The business-report rows of the five-year data set: a second branch
// ("Anna Nagar") that takes every fifth sales bill, receipt and expense, the
// company's two active branches, 3,000 developer sales (one in twenty
// cancelled) and 5,000 manual cash/bank journal entries over the five years.

#include "database/accounts/account_journal_store.h"
#include "database/esavai/internal_module_store.h"
#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"

#include <QDate>

namespace erp::bench {

inline constexpr int kDeveloperSales = 3000;
inline constexpr int kJournalEntries = 5000;
inline const QString kSecondBranch = QStringLiteral("Anna Nagar");

inline void addReportData(Database &db)
{
    const QDate first(2021, 12, 17);
    db.transaction([&](Transaction &txn) {
        InternalModuleStore::ensureTables(txn);
        // History, not changes to upload.
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 1 WHERE id = 1"));
        AccountJournalStore::ensureSchema(txn);
        if (txn.scalar(QStringLiteral("SELECT COUNT(*) FROM company_branches")).toLongLong() == 0) {
            txn.insert(QStringLiteral("company_branches"),
                       {{QStringLiteral("branch_name"), QStringLiteral("Head Office")},
                        {QStringLiteral("is_head_office"), 1}});
            txn.insert(QStringLiteral("company_branches"), {{QStringLiteral("branch_name"), kSecondBranch}});
        }
        for (const char *table : {"bills", "customer_payments", "expenses"})
            txn.execute(QStringLiteral("UPDATE %1 SET branch = ? WHERE id % 5 = 0").arg(QLatin1String(table)),
                        {kSecondBranch});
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
        const QStringList &kinds = AccountJournalStore::kinds();
        for (int i = 1; i <= kJournalEntries; ++i) {
            const QString kind = kinds.at(i % kinds.size());
            const qint64 cents = 10000 + (qint64(i) * 104729) % 5000000;
            const bool cashIn = kind == QLatin1String("Bank to Cash") || kind == QLatin1String("Cash Increase");
            const bool cashOut = kind == QLatin1String("Cash to Bank") || kind == QLatin1String("Cash Decrease");
            const bool bankIn = kind == QLatin1String("Cash to Bank") || kind == QLatin1String("Bank Increase");
            const bool bankOut = kind == QLatin1String("Bank to Cash") || kind == QLatin1String("Bank Decrease");
            const QDate day = first.addDays(qint64(i) * 1826 / kJournalEntries);
            txn.insert(QStringLiteral("account_journal"),
                       {{QStringLiteral("entry_date"), day.toString(Qt::ISODate) + QStringLiteral("T11:00:00.000")},
                        {QStringLiteral("branch"), i % 5 == 0 ? kSecondBranch : QStringLiteral("Head Office")},
                        {QStringLiteral("kind"), kind},
                        {QStringLiteral("cash_cents"), cashIn    ? cents
                                                       : cashOut ? -cents
                                                                 : 0},
                        {QStringLiteral("bank_cents"), bankIn    ? cents
                                                       : bankOut ? -cents
                                                                 : 0},
                        {QStringLiteral("reason"), QStringLiteral("Entry %1").arg(i)},
                        {QStringLiteral("entered_by"), QStringLiteral("admin")},
                        {QStringLiteral("created_at"), day.toString(Qt::ISODate) + QStringLiteral("T11:00:00.000")}});
        }
        txn.execute(QStringLiteral("UPDATE offline_sync_meta SET applying_download = 0 WHERE id = 1"));
    });
}

} // namespace erp::bench
