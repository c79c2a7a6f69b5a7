/*
 * Stores site visits and carries the matching change to their lead through
 * CrmLeadStore::updateCrmLead. Each write first passes through stampedRow, which checks the maps
 * and sets the time, and then runs in one transaction. The plain insert and update take an
 * optional lead change from the caller and do not test the conversion lock; the dialog's save
 * builds its own lead change and does.
 */
#include "database/crm/crm_site_visit_store.h"

#include "database/accounts/money_ledger.h"

#include "database/crm/crm_column_guard.h"
#include "database/crm/crm_lead_store.h"
#include "models/crm/crm_record_input.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/timestamp.h"

namespace erp {

namespace {

const QString kVisits = QStringLiteral("crm_lead_site_visits");

} // namespace

CrmSiteVisitStore::CrmSiteVisitStore(Database &database, Clock clock) : m_database(database), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

// Checks both maps but returns only the visit's row; the lead change stays with the caller. It
// runs before the transaction opens, so a refused map writes nothing.
QVariantMap CrmSiteVisitStore::stampedRow(const QVariantMap &values, const std::optional<QVariantMap> &leadUpdate) const
{
    CrmColumnGuard::requireKnown(m_database, kVisits, values, QStringLiteral("CRM site visit"));
    if (leadUpdate)
        CrmColumnGuard::requireKnown(m_database, QStringLiteral("crm_leads"), *leadUpdate, QStringLiteral("CRM lead"));
    CrmRecordInput::requireSiteVisit(values);
    if (leadUpdate)
        CrmRecordInput::requireLead(*leadUpdate);
    QVariantMap row = values;
    row.insert(QStringLiteral("updated_at"), Timestamp::of(m_clock()));
    return row;
}

Rows CrmSiteVisitStore::getCrmLeadSiteVisits(qint64 leadId)
{
    // Ordered by the date of the visit, not by when it was entered; the id decides between visits
    // with the same date.
    return m_database.rawQuery(
        QStringLiteral("SELECT * FROM crm_lead_site_visits WHERE lead_id = ? ORDER BY visit_date ASC, id ASC"),
        {leadId});
}

qint64 CrmSiteVisitStore::insertCrmLeadSiteVisit(const QVariantMap &values,
                                                 const std::optional<QVariantMap> &leadUpdate)
{
    const QVariantMap row = stampedRow(values, leadUpdate);
    // Read back from the row instead of asking the clock again, so the visit and its lead carry
    // the identical updated_at.
    const QString stamp = row.value(QStringLiteral("updated_at")).toString();
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const qint64 id = txn.insert(kVisits, row, ConflictAlgorithm::Abort);
        if (leadUpdate)
            CrmLeadStore::updateCrmLead(txn, Lenient::toInt(row.value(QStringLiteral("lead_id"))), *leadUpdate, stamp);
        return id;
    }));
}

int CrmSiteVisitStore::updateCrmLeadSiteVisit(qint64 visitId, const QVariantMap &values,
                                              const std::optional<QVariantMap> &leadUpdate)
{
    const QVariantMap row = stampedRow(values, leadUpdate);
    const QString stamp = row.value(QStringLiteral("updated_at")).toString();
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        const int changed = txn.update(kVisits, row, QStringLiteral("id = ?"), {visitId});
        if (changed == 1 && leadUpdate) {
            // The lead is looked up in the stored visit because the map may hold only some columns
            // and lack lead_id. If the map did change lead_id, the lead it now names gets the
            // update.
            const qint64 leadId = Lenient::toInt(
                txn.scalar(QStringLiteral("SELECT lead_id FROM crm_lead_site_visits WHERE id = ?"), {visitId}));
            CrmLeadStore::updateCrmLead(txn, leadId, *leadUpdate, stamp);
        }
        return changed;
    }));
}

qint64 CrmSiteVisitStore::saveCrmLeadSiteVisit(const QVariantMap &visit, std::optional<qint64> visitId)
{
    // The visit's next_follow_up_date becomes the lead's next_follow_up. The key is in the map
    // even when the visit has no such date, in which case its value is an empty QVariant.
    const QVariantMap leadUpdate{
        {QStringLiteral("status"), QStringLiteral("Site Visit")},
        {QStringLiteral("next_follow_up"), visit.value(QStringLiteral("next_follow_up_date"))}};
    const QVariantMap row = stampedRow(visit, leadUpdate);
    const QString stamp = row.value(QStringLiteral("updated_at")).toString();
    const qint64 leadId = Lenient::toInt(row.value(QStringLiteral("lead_id")));
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        // Tested here as well as when the dialog opened: a sale or job card
        // saved meanwhile must not see its "Won" lead turned back.
        if (CrmLeadStore::activeLeadLock(txn, leadId))
            throw StateError(QStringLiteral("Site visits and other activities are locked for this converted lead."));
        qint64 id = 0;
        if (visitId) {
            // Matching on lead_id too keeps a visit with its lead: saving visit 7 of lead 3 with
            // lead_id 4 matches no row and is refused.
            if (txn.update(kVisits, row, QStringLiteral("id = ? AND lead_id = ?"), {*visitId, leadId}) != 1)
                throw StateError(QStringLiteral("Site visit not found. Please refresh CRM."));
            id = *visitId;
        } else {
            id = txn.insert(kVisits, row, ConflictAlgorithm::Abort);
        }
        // Passes no history map, so this status change adds no row to the status history. A
        // missing lead throws inside the transaction, after the visit was written.
        if (CrmLeadStore::updateCrmLead(txn, leadId, leadUpdate, stamp) != 1)
            throw StateError(QStringLiteral("Lead not found. Please refresh CRM."));
        return id;
    }));
}

} // namespace erp
