#pragma once

#include "database/accounts/money_movement_rules.h"
#include "database/sqlite/sql_executor.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <type_traits>
#include <utility>

namespace erp {

class Database;

// The one writer of the account money kept in the file: the accounts
// dashboard's movement rows (money_movements, by branch and sort key) and the
// money of every branch and day by kind (money_day_totals: cash in and out,
// digital in and out; rows whose date is unreadable under the day ''). Every
// write to a money record marks the record in money_ledger_pending (triggers
// made by ensureSchema); the store that wrote it calls settle() in its own
// transaction, which derives the marked records' rows again by
// MoneyMovementRules and brings the day totals along. A settled file has no
// marks: a mark left at commit is a writer that skipped the ledger.
class MoneyLedger {
public:
    explicit MoneyLedger(SqlExecutor &db);

    // The tables the rows are derived from, each watched by marking triggers.
    static const QStringList &sourceTables();

    // Makes the kept tables, their indexes and the marking triggers of every
    // source table present, and fills the tables when they were never
    // filled. Cheap once everything is there.
    static void ensureSchema(SqlExecutor &db);
    // ensureSchema() in a transaction of its own, when something is missing.
    static void ensure(Database &database);

    // A transaction body that writes money records, made to settle them in
    // its transaction once it has written: db.transaction(MoneyLedger::settledAfter(
    // [&](Transaction &txn) { ... })).
    template <typename Body> static auto settledAfter(Body body);

    // Derives the rows of the marked records again and clears the marks;
    // nothing to do (one read) when no record is marked.
    void settle();
    // Derives every row again from the base records (a version step, a
    // restore, a staged import, a download apply, a failed check).
    void rebuild();
    // Developer sales belong to `branch` (the first active branch) from now:
    // their rows are derived again when it differs from the kept one.
    void useDeveloperBranch(const QString &branch);

    // The branch developer sales are kept under.
    static QString developerBranch(const SqlReader &reader);
    // Whether a write left records unsettled, or the rows were keyed in
    // another local time zone than the one now.
    static bool needsSettling(const SqlReader &reader);
    // Whether the kept rows were keyed in another local zone than now's.
    static bool keyedInAnotherZone(const SqlReader &reader);

    // Whether the tables a kind of row is read from are all there.
    bool derives(MoneyMovementRules::Unit unit) const;

    // Figures another folder keeps in the file beside the account money and
    // settles with it (the reports' per-bill figures): every settle() and
    // rebuild() here runs theirs too, and MoneyLedgerCheck asks theirs.
    // Given by the schema that makes their tables; kept once per name.
    // `ensure`, when given, runs where settle() meets a changed schema (a
    // watched table made later gets its triggers).
    struct KeptFigures {
        QString name;
        void (*settle)(SqlExecutor &db) = nullptr;
        void (*rebuild)(SqlExecutor &db) = nullptr;
        QStringList (*differences)(SqlExecutor &db) = nullptr;
        void (*ensure)(SqlExecutor &db) = nullptr;
    };
    static void keepAlso(const KeptFigures &figures);
    static QList<KeptFigures> keptAlso();

    // The kept tables; the day totals' keys of a movement row: its branch
    // (NULL under an empty blob, which no branch name equals) and its day
    // ('' when its date is unreadable).
    static const QString kMovements;
    static const QString kDayTotals;
    static QString dayBranchKey();
    static QString dayKey();

private:
    // What settle() starts from: the file's schema version and, when the
    // marks are kept, the zone and developer branch the rows were keyed
    // with, the last row, the marked tables, and the kinds whose marked
    // records have rows already.
    struct Opening {
        qint64 schema = 0;
        QString zone;
        QString branch;
        qint64 lastId = 0;
        bool history = false;
        bool developerBills = false;
        QStringList marked;
        QSet<int> withRows;
    };
    Opening readOpening(bool pendingKept) const;
    // `withRows`: whether the unit may hold rows of the records to derive
    // (they are taken out first); false only when a read found none.
    void deriveUnit(MoneyMovementRules::Unit unit, bool marked, const QString &branch, bool withRows = true);
    void addDayTotals(const QString &where, const QVariantList &args, int sign);
    QString companyDeveloperBranch() const;
    // The local zone sort keys are read in, as text to compare.
    static QString zoneKey();
    void keepDeveloperBranch(const QString &branch);

    SqlExecutor &m_db;
};

template <typename Body> auto MoneyLedger::settledAfter(Body body)
{
    return [body = std::move(body)](auto &txn) mutable {
        if constexpr (std::is_void_v<decltype(body(txn))>) {
            body(txn);
            MoneyLedger(txn).settle();
        } else {
            auto result = body(txn);
            MoneyLedger(txn).settle();
            return result;
        }
    };
}

} // namespace erp
