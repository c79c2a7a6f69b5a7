#pragma once

#include "database/sqlite/database.h"
#include "support/test_writes.h"

#include <QVariantMap>

namespace erp::test {

// Replaces crm_leads with the same columns and no constraints, as a file
// filled by older versions or by sync can hold them: NULL statuses and
// temperatures, texts in the money column.
inline void loosenCrmLeadsTable(Database &db)
{
    execute(db, QStringLiteral("DROP TABLE crm_leads"));
    execute(db, QStringLiteral("CREATE TABLE crm_leads (id INTEGER PRIMARY KEY AUTOINCREMENT, lead_number TEXT, "
                               "name TEXT, mobile TEXT, whatsapp TEXT, address TEXT, requirement TEXT, "
                               "department TEXT, lead_source TEXT, lead_source_detail TEXT, expected_value, "
                               "assigned_to TEXT, priority TEXT, temperature TEXT, next_follow_up TEXT, "
                               "next_action TEXT, status TEXT, lost_reason TEXT, notes TEXT, customer_id INTEGER, "
                               "quotation_id INTEGER, created_at TEXT, updated_at TEXT)"));
}

// A lead row; every key of `values` overrides the plain defaults.
inline qint64 addCrmLead(Database &db, const QString &number, const QVariantMap &values = {})
{
    QVariantMap row{{QStringLiteral("lead_number"), number},
                    {QStringLiteral("name"), QStringLiteral("Lead ") + number},
                    {QStringLiteral("status"), QStringLiteral("New")},
                    {QStringLiteral("priority"), QStringLiteral("Normal")},
                    {QStringLiteral("updated_at"), QStringLiteral("2026-05-01T09:00:00.000")}};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row.insert(it.key(), it.value());
    return insert(db, QStringLiteral("crm_leads"), row);
}

inline qint64 addCrmConversion(Database &db, qint64 leadId, const QString &type, const QVariant &reference,
                               const QVariant &status = QStringLiteral("ACTIVE"))
{
    return insert(db, QStringLiteral("crm_lead_conversion_history"),
                  {{QStringLiteral("lead_id"), leadId},
                   {QStringLiteral("conversion_type"), type},
                   {QStringLiteral("reference_number"), reference},
                   {QStringLiteral("conversion_status"), status},
                   {QStringLiteral("converted_at"), QStringLiteral("2026-05-01T10:00:00.000")}});
}

} // namespace erp::test
