#pragma once

#include <QString>

#include <optional>

namespace erp {

class DatabaseHelper;

// The first start of a new installation: the seeded administrator exists but
// has no password yet (nobody can sign in), and the installer chooses it on
// the sign-in page. Nothing here ever supplies a password of its own.
class FirstRunAdministrator {
public:
    // The same minimum as every other account password.
    static constexpr int kMinimumPasswordLength = 4;

    struct Account {
        qint64 id = 0;
        QString username;
    };

    // The active MD account still waiting for its first password, but only
    // while no account at all has a password: once anybody can sign in, a
    // password-less account can no longer be claimed from the sign-in page.
    static std::optional<Account> pending(DatabaseHelper &helper);

    // Refusal text for a chosen password and its repetition, or empty when
    // they may be stored.
    static QString checkChoice(const QString &password, const QString &confirmation);

    // Stores the chosen password (hashed) for the account; the installer has
    // just chosen it, so it is not asked to be changed again.
    static void setPassword(DatabaseHelper &helper, const Account &account, const QString &password);
};

} // namespace erp
