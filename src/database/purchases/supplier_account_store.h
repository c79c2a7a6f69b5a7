#pragma once

#include "database/sqlite/database.h"
#include "models/purchases/supplier_account_rules.h"

#include <QDateTime>
#include <QHash>

namespace erp {

// The grouped reads behind the supplier master: every supplier's purchases
// and payments around a period, from the dated totals the file keeps and the
// rows of the period on (or in one pass over all rows each), with the meanings of the
// master's rule (ISO dates only, cancelled bills out, return refunds as
// negative payments).
class SupplierAccountStore {
public:
    explicit SupplierAccountStore(Database &database) : m_database(database) {}

    // Sums by supplier id around [start, end) of local time.
    QHash<qint64, SupplierPeriodSums> getSupplierPeriodSums(const QDateTime &start, const QDateTime &end) const;
    // The same over local moment texts ("yyyy-MM-ddTHH:mm:ss.zzz"), for these
    // suppliers only when ids are given.
    static QHash<qint64, SupplierPeriodSums> periodSums(const SqlReader &reader, const QString &start,
                                                        const QString &end, const QList<qint64> *supplierIds = nullptr);
    // The purchase and payment dates of one supplier, each once, for its
    // financial years.
    QVariantList getSupplierDocumentDates(qint64 supplierId) const;

    // The SQL function that reads a stored date as the rule does: the local
    // moment as "yyyy-MM-ddTHH:mm:ss.zzz", NULL when it is no ISO date.
    static void installMomentFunction(const SqlReader &reader);
    static constexpr const char *kMomentFunction = "erp_supplier_moment";

private:
    // The period's sums from the kept totals (supplier_balances) and the rows
    // dated from a few days before the start on.
    static QHash<qint64, SupplierPeriodSums> keptPeriodSums(const SqlReader &reader, const QString &start,
                                                            const QString &end);
    Database &m_database;
};

} // namespace erp
