/*
 * Finds the account that still needs its first password, checks a choice and stores it, keeping no
 * state between calls.
 */
#include "pages/login/first_run_administrator.h"

#include "database/database_helper.h"
#include "database/users/user_store.h"
#include "utils/erp_error.h"
#include "utils/money.h"

namespace erp {

std::optional<FirstRunAdministrator::Account> FirstRunAdministrator::pending(DatabaseHelper &helper)
{
    const std::optional<Row> row = UserStore(helper.database()).pendingFirstRunAdministrator();
    if (!row)
        return std::nullopt;
    return Account{Lenient::toInt(row->value(QStringLiteral("id"))), row->value(QStringLiteral("username")).toString()};
}

QString FirstRunAdministrator::checkChoice(const QString &password, const QString &confirmation)
{
    // Length is tested first, so "abc" with a different repetition gets the length message, not
    // the mismatch one.
    if (password.size() < kMinimumPasswordLength)
        return QStringLiteral("Password must contain at least %1 characters.").arg(kMinimumPasswordLength);
    if (password != confirmation)
        return QStringLiteral("Passwords do not match.");
    return {};
}

void FirstRunAdministrator::setPassword(DatabaseHelper &helper, const Account &account, const QString &password)
{
    // Passing the password as its own repetition leaves just the length rule in force, so a caller
    // that skipped checkChoice() still cannot store three characters.
    const QString refusal = checkChoice(password, password);
    if (!refusal.isEmpty())
        throw ArgumentError(refusal);
    UserStore(helper.database()).setInitialAppUserPassword(account.id, password);
}

} // namespace erp
