#pragma once

#include "database/accounts/account_money_changes.h"
#include "database/sqlite/database.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace erp {

// Every record that moves cash or bank/UPI money, as one list of movement
// rows for the accounts dashboard: customer and supplier payments, expenses,
// E-Sevai bills, developer sales, staff advances, payrolls and site funds,
// loans and the cash/bank journal. refresh() gathers them once into a
// connection-local table, kept up to date by kind as the money tables change
// (AccountMoneyChanges); balances, period totals and pages of rows are then
// answered in SQL from it, so a period change or the next page reads no source
// again. A record is cash when its mode, trimmed and lower-cased, is "cash";
// every other mode is digital money.
class AccountMovementStore {
public:
    // Paise moved in and out, per kind.
    struct Totals {
        qint64 cashIn = 0;
        qint64 cashOut = 0;
        qint64 digitalIn = 0;
        qint64 digitalOut = 0;
    };
    struct Balances {
        qint64 cash = 0;
        qint64 digital = 0;
    };

    // Which rows a store gathers, so that several, each on a connection of
    // its own, can gather one file's rows at once (AccountMovementShards):
    // of the kinds made a row per source row, the rows whose source id lies
    // in the store's run of ids (`index` of `count` equal runs up to the
    // table's highest id in `lastIds`; below the first and above the last
    // run too), and the kinds read whole whose number leaves `index` when
    // divided by `count`. One store of one share gathers everything.
    struct Share {
        int count = 1;
        int index = 0;
        QHash<QString, qint64> lastIds;
    };
    // The highest ids now of the tables shared out by runs of ids.
    static QHash<QString, qint64> shareLastIds(const SqlReader &reader);

    // The periods the dashboard offers, in its order.
    static const QStringList &periods();

    explicit AccountMovementStore(Database &database);
    AccountMovementStore(Database &database, Share share);

    // Makes the tables of the sources a new file may lack and the triggers
    // that count their changes, so that refresh() can run on a connection
    // that only reads.
    static void ensureSources(Database &database);

    // Brings the gathered rows up to date: the first call reads every
    // source; later ones on the same store read again only the kinds of
    // rows whose tables were written since (rows added to the receipt and
    // payment tables by themselves). Developer sales belong to
    // `developerBranch` (the first active branch).
    void refresh(const QString &developerBranch);
    // What the file held when the rows were last gathered; null before.
    const AccountMoneyChanges::Snapshot *gatheredSnapshot() const
    {
        return m_gathered ? &m_gathered->snapshot : nullptr;
    }
    // The rows gathered, or -1 before a gathering.
    qint64 gatheredRows() const;
    // The size of the connection's temporary store, in bytes.
    qint64 temporaryBytes() const;

    // Opening plus every movement of every date, for `branch` or "All Branches".
    Balances balances(const QString &branch) const;
    // The two parts of balances(): the stored opening balances and what the
    // gathered rows moved.
    Balances openingBalances(const QString &branch) const;
    Balances movedBalances(const QString &branch) const;
    // refresh() then balances(), for a screen that shows the balances only.
    Balances currentBalances(const QString &branch, const QString &developerBranch);
    // The money of `period` ("Today", "Week", "Month", "Year" or "All") as of
    // the day `today`.
    Totals periodTotals(const QString &branch, const QString &period, const QDate &today) const;
    // Listed rows of the period, newest first; rows whose date is unreadable
    // come last and only under "All". Keys: date, sort, type, direction,
    // description, mode, branch, amount (rupees, never negative) and, on rows
    // from the expense list, expense_id (the list id of ExpenseStore); unit
    // and src order rows of one moment.
    Rows movementPage(const QString &branch, const QString &period, const QDate &today, qint64 offset,
                      qint64 limit) const;

private:
    static void ensureSourceTables(Database &database);
    // The tables and the SQL function the reads rest on.
    void prepare();

    // What the last gathering saw, to tell which tables changed since.
    struct Gathered {
        AccountMoneyChanges::Snapshot snapshot;
        QString developerBranch;
    };

    // Money moved per branch, over every date.
    struct BranchSums {
        Balances all;
        QHash<QString, Balances> byBranch;
    };

    // Adds (sign 1) or takes off (sign -1) the money of the gathered rows
    // matching `where`.
    static void addSums(BranchSums &sums, const SqlReader &reader, const QString &where, const QVariantList &args,
                        int sign);

    Database &m_database;
    Share m_share;
    std::optional<Gathered> m_gathered;
    mutable std::optional<BranchSums> m_sums;
};

} // namespace erp
