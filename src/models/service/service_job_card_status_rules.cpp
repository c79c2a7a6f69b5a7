/*
 * Folds the stored workflow texts of a job card into the current status names and turns those
 * names into display text. label runs canonical first, so an older name and its current one end in
 * the same displayed text. A text that no rule names, the empty one included, comes back merely
 * trimmed.
 */
#include "models/service/service_job_card_status_rules.h"

#include <QStringList>

namespace erp {

namespace {

// Older steps of the repair workflow that now all read as work in process.
const QStringList &workInProcessAliases()
{
    static const QStringList aliases{
        QStringLiteral("Checking"),
        QStringLiteral("Estimate Prepared"),
        QStringLiteral("Approved"),
        QStringLiteral("Parts Received"),
        QStringLiteral("Repair / Service"),
        QStringLiteral("Onsite Service"),
        QStringLiteral("Installation Started"),
        QStringLiteral("Installation In Progress"),
        QStringLiteral("Testing"),
        QStringLiteral("Ready"),
    };
    return aliases;
}

} // namespace

QString ServiceJobCardStatusRules::canonical(const QString &status)
{
    const QString text = status.trimmed();
    if (workInProcessAliases().contains(text, Qt::CaseSensitive))
        return QStringLiteral("Work in Process");
    // The display wording is accepted as input too, so what label returns leads back to the same
    // status: "Completed" shows as "Complete", which folds to "Completed" again.
    if (text == QLatin1String("Complete"))
        return QStringLiteral("Completed");
    if (text == QLatin1String("Delivery / Done"))
        return QStringLiteral("Delivered");
    return text;
}

QString ServiceJobCardStatusRules::label(const QString &status)
{
    const QString value = canonical(status);
    if (value == QLatin1String("Completed"))
        return QStringLiteral("Complete");
    if (value == QLatin1String("Delivered"))
        return QStringLiteral("Delivery / Done");
    return value;
}

} // namespace erp
