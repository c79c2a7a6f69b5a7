#include "database/accounts/money_ledger.h"

#include <QMutex>
#include <QMutexLocker>

namespace erp {

namespace {

// Read by writers on any connection's thread (a staged import writes on its
// own), given once per name as a file's schema is made.
QMutex g_keptLock;

QList<MoneyLedger::KeptFigures> &keptList()
{
    static QList<MoneyLedger::KeptFigures> list;
    return list;
}

} // namespace

void MoneyLedger::keepAlso(const KeptFigures &figures)
{
    const QMutexLocker lock(&g_keptLock);
    for (const KeptFigures &kept : keptList()) {
        if (kept.name == figures.name)
            return;
    }
    keptList().append(figures);
}

QList<MoneyLedger::KeptFigures> MoneyLedger::keptAlso()
{
    const QMutexLocker lock(&g_keptLock);
    return keptList();
}

} // namespace erp
