#pragma once

#include "database/sqlite/sql_executor.h"
#include "models/users/actor.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace erp {

// The cash and bank journal: movements of the two money pools of a branch
// that no business document explains (transfers between the pools and
// corrections of either). Amounts are kept in integer paise; entries are
// never edited or removed.
class AccountJournalStore {
public:
    explicit AccountJournalStore(SqlExecutor &db) : m_db(db) {}

    // The six entry types, in the order the entry screen offers them.
    static const QStringList &kinds();

    // Validates and writes one entry; answers its id. Only the calendar day of
    // `date` is kept. The entry is stamped with the acting user, never with a
    // free-typed name: throws StateError when the actor has no user name,
    // ArgumentError for invalid input.
    qint64 add(const Actor &actor, const QString &branch, const QDateTime &date, const QString &kind,
               const QString &reason, double amount);

    // Movement rows ("date", "branch", "type", "direction", "description",
    // "mode", "amount", "sort") of journal rows: the cash side, then the bank
    // side of each row, sides that do not move left out. "sort" is the parsed
    // entry date, or null when the stored text is not an ISO date; such a row
    // still counts in balances.
    static Rows movements(const Rows &rows);

private:
    SqlExecutor &m_db;
};

} // namespace erp
