#pragma once

#include "database/sqlite/database.h"

#include <QList>
#include <QVariantMap>

#include <optional>

namespace erp {

class CustomerAccountAnnouncer;

// Editing, cancelling and deleting the side businesses' bills: E-Sevai /
// Xerox bills and developer sales. Each runs in one transaction and keeps the
// bill's initial receipt in step with what the edit says was received.
class InternalBillEditStore {
public:
    explicit InternalBillEditStore(Database &database, CustomerAccountAnnouncer *announcer = nullptr)
        : m_database(database), m_announcer(announcer)
    {}

    // Rewrites an active bill from the edited values (only the table's own
    // columns; never its id, number, customer or status) and, for an E-Sevai
    // / Xerox bill, from the edited lines when given. Counter bills are
    // worked in exact paise; developer sales keep a 0.01 tolerance. The
    // received amount includes later payments, which it may not go below.
    void editInternalBill(bool developer, qint64 billId, const std::optional<QList<QVariantMap>> &lines,
                          const QVariantMap &values);

    // Cancels (or, with remove, deletes with its lines) the bill and removes
    // every receipt under it; a developer sale's lead goes back to "New".
    // An unknown id changes nothing.
    void removeInternalBill(bool remove, bool developer, qint64 billId);

private:
    Database &m_database;
    CustomerAccountAnnouncer *m_announcer;
};

} // namespace erp
