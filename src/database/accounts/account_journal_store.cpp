/*
 * Turns a journal entry into signed changes of a branch's cash and bank pools, and turns stored
 * rows back into movement lines for display. add() validates its input, converts the amount to
 * whole paise, lets poolChange() pick the signs and inserts one row into account_journal.
 * movements() goes the other way without touching the database: it reads the signed cash_cents and
 * bank_cents of the rows handed to it and splits each into at most two lines through movement().
 * The order of kinds() links the accepted names to the signs.
 */
#include "database/accounts/account_journal_store.h"

#include "utils/all_branches.h"
#include "utils/erp_error.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/timestamp.h"

#include <cmath>

namespace erp {

namespace {

// In paise this is 99999999999, far inside qint64, so the rounding in add() cannot overflow.
constexpr double kMaximumAmount = 999999999.99;
// Lets floating-point forms of two-decimal amounts (0.1 + 0.2) pass.
constexpr double kPaiseTolerance = 0.00001;

QString amountMessage()
{
    return QStringLiteral("Enter a positive amount with at most two decimal places.");
}

struct PoolChange {
    qint64 cash = 0;
    qint64 bank = 0;
};

// Chooses by position in kinds(), so that list and these cases must change together. A transfer
// sums to zero: 250 paise of "Cash to Bank" gives {-250, 250}. An unknown kind has index -1 and
// would fall into the default case, which is why add() rejects it beforehand.
PoolChange poolChange(const QString &kind, qint64 paise)
{
    const QStringList &all = AccountJournalStore::kinds();
    switch (all.indexOf(kind)) {
    case 0:
        return {-paise, paise}; // Cash to Bank
    case 1:
        return {paise, -paise}; // Bank to Cash
    case 2:
        return {paise, 0}; // Cash Increase
    case 3:
        return {-paise, 0}; // Cash Decrease
    case 4:
        return {0, paise}; // Bank Increase
    default:
        return {0, -paise}; // Bank Decrease
    }
}

// Builds the line for one pool. The sign of `cents` survives only in "direction": -1250 becomes
// "OUT" with amount 12.5. Zero would read as "OUT", so the caller leaves out sides that do not
// move.
QVariantMap movement(const Row &row, qint64 cents, const QString &mode, const QVariant &sort)
{
    const QString separator = QStringLiteral(" \u2022 ");
    QVariantMap result;
    result.insert(QStringLiteral("date"), row.value(QStringLiteral("entry_date")));
    result.insert(QStringLiteral("branch"), row.value(QStringLiteral("branch")));
    result.insert(QStringLiteral("type"), row.value(QStringLiteral("kind")));
    result.insert(QStringLiteral("direction"), cents > 0 ? QStringLiteral("IN") : QStringLiteral("OUT"));
    // Entry 7 reads like "J7 • Till short • user1".
    result.insert(QStringLiteral("description"), QStringLiteral("J") +
                                                     Lenient::toText(row.value(QStringLiteral("id"))) + separator +
                                                     Lenient::toText(row.value(QStringLiteral("reason"))) + separator +
                                                     Lenient::toText(row.value(QStringLiteral("entered_by"))));
    result.insert(QStringLiteral("mode"), mode);
    result.insert(QStringLiteral("amount"), static_cast<double>(std::llabs(cents)) / 100.0);
    result.insert(QStringLiteral("sort"), sort);
    return result;
}

} // namespace

// The texts are stored in the "kind" column as they stand, so renaming one leaves earlier rows
// with the old text.
const QStringList &AccountJournalStore::kinds()
{
    static const QStringList all{QStringLiteral("Cash to Bank"),  QStringLiteral("Bank to Cash"),
                                 QStringLiteral("Cash Increase"), QStringLiteral("Cash Decrease"),
                                 QStringLiteral("Bank Increase"), QStringLiteral("Bank Decrease")};
    return all;
}

qint64 AccountJournalStore::add(const Actor &actor, const QString &branch, const QDateTime &date, const QString &kind,
                                const QString &reason, double amount)
{
    // The author is the session's actor so that an entry cannot be written
    // in another user's name.
    const QString enteredBy = actor.username;
    // Trimming serves the test only; the name is stored just as the actor carries it.
    if (enteredBy.trimmed().isEmpty())
        throw StateError(QStringLiteral("No user is signed in. Sign in again to record a journal entry."));

    if (!kinds().contains(kind))
        throw ArgumentError(QStringLiteral("Select an entry type."));
    // NaN fails both comparisons and would slip past them, hence the test for a finite value.
    if (!std::isfinite(amount) || amount <= 0 || amount > kMaximumAmount)
        throw ArgumentError(amountMessage());
    const double scaled = amount * 100.0;
    const qint64 paise = static_cast<qint64>(std::llround(scaled));
    // 10.25 scales to 1025 and passes; 10.255 lands about half a paisa from a whole number and is
    // refused instead of being rounded.
    if (std::fabs(scaled - static_cast<double>(paise)) > kPaiseTolerance)
        throw ArgumentError(amountMessage());
    const QString cleanReason = reason.trimmed();
    if (cleanReason.isEmpty())
        throw ArgumentError(QStringLiteral("A reason is required."));
    const QString cleanBranch = branch.trimmed();
    // "All Branches" stands for a sum over branches, so an entry must name a single one.
    if (cleanBranch.isEmpty() || AllBranches::is(cleanBranch))
        throw ArgumentError(QStringLiteral("Select the actual branch."));
    if (!date.isValid())
        throw ArgumentError(QStringLiteral("Select a valid date."));

    const PoolChange change = poolChange(kind, paise);
    QVariantMap row;
    // The time part is fixed at midnight; the moment of writing goes into created_at.
    row.insert(QStringLiteral("entry_date"), IsoDate::toIsoDate(date.date()) + QStringLiteral("T00:00:00.000"));
    row.insert(QStringLiteral("branch"), cleanBranch);
    row.insert(QStringLiteral("kind"), kind);
    row.insert(QStringLiteral("cash_cents"), change.cash);
    row.insert(QStringLiteral("bank_cents"), change.bank);
    row.insert(QStringLiteral("reason"), cleanReason);
    row.insert(QStringLiteral("entered_by"), enteredBy);
    row.insert(QStringLiteral("created_at"), Timestamp::now());
    return m_db.insert(QStringLiteral("account_journal"), row);
}

// A "Cash to Bank" row of 500 paise yields an "OUT" line for Cash and then an "IN" line for Bank,
// 5.0 each.
Rows AccountJournalStore::movements(const Rows &rows)
{
    Rows result;
    for (const Row &row : rows) {
        const qint64 cash = Lenient::toInt(row.value(QStringLiteral("cash_cents")));
        const qint64 bank = Lenient::toInt(row.value(QStringLiteral("bank_cents")));
        // Such a row would yield no line below, so its date is not parsed.
        if (cash == 0 && bank == 0)
            continue;
        const std::optional<QDateTime> parsed = IsoDate::parseDateTime(row.value(QStringLiteral("entry_date")));
        const QVariant sort = parsed ? QVariant(*parsed) : QVariant();
        if (cash != 0)
            result.append(movement(row, cash, QStringLiteral("Cash"), sort));
        if (bank != 0)
            result.append(movement(row, bank, QStringLiteral("Bank"), sort));
    }
    return result;
}

} // namespace erp
