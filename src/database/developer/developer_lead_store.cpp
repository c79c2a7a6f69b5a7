/*
 * Keeps the rows of developer_leads and developer_followups. Both writes run in a transaction
 * built through MoneyLedger::settledAfter, so a follow-up and the change it makes to its lead are
 * stored together or not at all.
 */
#include "database/developer/developer_lead_store.h"

#include "database/accounts/money_ledger.h"
#include "database/numbers/document_numbers.h"

#include "utils/timestamp.h"

namespace erp {

Rows DeveloperLeadStore::developerLeads()
{
    return m_database.rawQuery(QStringLiteral("SELECT * FROM developer_leads ORDER BY id DESC"));
}

QString DeveloperLeadStore::nextDeveloperLeadNumber()
{
    return DocumentNumbers::peek(m_database, DocumentSeries::developerLead);
}

qint64 DeveloperLeadStore::saveDeveloperLead(const QVariantMap &values, std::optional<qint64> id)
{
    const QString table = QStringLiteral("developer_leads");
    QVariantMap row = m_database.knownColumnsOnly(table, values);
    // The id argument alone picks the row; an id left among the form's values could otherwise
    // renumber the lead.
    row.remove(QStringLiteral("id"));
    // Inserted after the column filter, so it overrides an updated_at that came with the values.
    row.insert(QStringLiteral("updated_at"), Timestamp::now());
    return m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) -> qint64 {
        if (!id)
            return txn.insert(table, row);
        txn.update(table, row, QStringLiteral("id = ?"), {*id});
        return *id;
    }));
}

void DeveloperLeadStore::addDeveloperFollowup(const QString &followUpDate, qint64 leadId,
                                              const QString &nextFollowUpDate, const QString &note)
{
    m_database.transaction(MoneyLedger::settledAfter([&](Transaction &txn) {
        txn.insert(QStringLiteral("developer_followups"), {{QStringLiteral("lead_id"), leadId},
                                                           {QStringLiteral("follow_up_date"), followUpDate},
                                                           {QStringLiteral("note"), note},
                                                           {QStringLiteral("next_follow_up_date"), nextFollowUpDate},
                                                           {QStringLiteral("status"), QStringLiteral("Completed")}});
        // Without a next date the lead is left as it was, keeping its earlier next_follow_up and
        // updated_at.
        if (!nextFollowUpDate.isEmpty()) {
            txn.update(QStringLiteral("developer_leads"),
                       {{QStringLiteral("next_follow_up"), nextFollowUpDate},
                        {QStringLiteral("updated_at"), Timestamp::now()}},
                       QStringLiteral("id = ?"), {leadId});
        }
    }));
}

} // namespace erp
