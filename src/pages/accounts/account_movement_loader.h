#pragma once

#include "database/accounts/account_movement_store.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>

namespace erp {

class Database;

// Reads the accounts dashboard's figures from the money the file keeps
// (AccountMovementStore): a handful of indexed reads, on the window's thread.
class AccountMovementLoader : public QObject {
    Q_OBJECT

public:
    struct Figures {
        AccountMovementStore::Balances balances;
        AccountMovementStore::Totals totals;
    };
    // `error` is null when the figures were read.
    using Done = std::function<void(const Figures &figures, std::exception_ptr error)>;

    explicit AccountMovementLoader(Database &live, QObject *parent = nullptr);

    // Reads the figures of `branch` and `period` and hands them to `done`.
    void refresh(const QString &developerBranch, const QString &branch, const QString &period, const QDate &today,
                 Done done);
    // Never: the figures are read at once.
    bool isRunning() const { return false; }
    // The kept rows, for the period's totals and pages.
    const AccountMovementStore &store() const { return m_store; }

private:
    AccountMovementStore m_store;
};

} // namespace erp
