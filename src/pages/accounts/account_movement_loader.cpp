/*
 * Reads balances and period totals in one go and hands them, or the exception that stopped the
 * reading, to the callback before refresh returns.
 */
#include "pages/accounts/account_movement_loader.h"

#include "database/sqlite/database.h"

namespace erp {

AccountMovementLoader::AccountMovementLoader(Database &live, QObject *parent) : QObject(parent), m_store(live) {}

void AccountMovementLoader::refresh(const QString &developerBranch, const QString &branch, const QString &period,
                                    const QDate &today, Done done)
{
    Figures figures;
    std::exception_ptr error;
    try {
        m_store.refresh(developerBranch);
        figures = {m_store.balances(branch), m_store.periodTotals(branch, period, today)};
    } catch (...) {
        error = std::current_exception();
    }
    // Called outside the try block, so an exception from the callback is not reported as a failed
    // read.
    done(figures, error);
}

} // namespace erp

#include "moc_account_movement_loader.cpp"
