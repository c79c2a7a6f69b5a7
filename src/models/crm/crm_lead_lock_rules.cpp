/*
 * Decides from a lead's conversion rows whether the lead is locked and which row stands for a
 * document. The tests for a reference and for cancellation are shared, so locking and the
 * quotation lookup treat both alike. The searches stop at the first match, so the order of the
 * rows passed in decides the result.
 */
#include "models/crm/crm_lead_lock_rules.h"

#include "utils/money.h"

namespace erp {

namespace {

QString textOf(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

bool hasReference(const QVariantMap &row)
{
    return !textOf(row, "reference_number").trimmed().isEmpty();
}

bool notCancelled(const QVariantMap &row)
{
    const QVariant status = row.value(QStringLiteral("conversion_status"));
    // A missing status counts as active, so a row without one can still lock its lead.
    const QString text = Lenient::isPresent(status) ? status.toString() : QStringLiteral("ACTIVE");
    return text.trimmed().toUpper() != QLatin1String("CANCELLED");
}

} // namespace

bool CrmLeadLockRules::isLockedConversionRow(const QVariantMap &row)
{
    if (!hasReference(row) || !notCancelled(row))
        return false;
    const QString type = textOf(row, "conversion_type");
    // Types are compared exactly, unlike the status. A "Quotation" row does not lock the lead.
    return type == QLatin1String("Sales Bill") || type == QLatin1String("Service Job Card");
}

bool CrmLeadLockRules::isLocked(const QVariantList &rows)
{
    for (const QVariant &row : rows) {
        if (isLockedConversionRow(row.toMap()))
            return true;
    }
    return false;
}

std::optional<QVariantMap> CrmLeadLockRules::lockingRow(const QVariantList &rows, const QString &type)
{
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        if (isLockedConversionRow(row) && textOf(row, "conversion_type") == type)
            return row;
    }
    return std::nullopt;
}

std::optional<QVariantMap> CrmLeadLockRules::activeQuotationRow(const QVariantList &rows)
{
    for (const QVariant &value : rows) {
        const QVariantMap row = value.toMap();
        if (textOf(row, "conversion_type") == QLatin1String("Quotation") && hasReference(row) && notCancelled(row))
            return row;
    }
    return std::nullopt;
}

} // namespace erp
