/*
 * Formats money and dates and reads numbers from server records by handing each to a shared
 * helper; only the financial year is worked out here, from the parts of a date text.
 */
#include "models/server/server_value_rules.h"

#include "models/server/ostrel_json.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"

#include <QStringList>
#include <nlohmann/json.hpp>

namespace erp {

QString ServerValueRules::_money(double value)
{
    return MoneyText::fixed2(value);
}

double ServerValueRules::_doubleOf(const nlohmann::ordered_json &value)
{
    return OstrelJson::asDouble(value);
}

qint64 ServerValueRules::_idOf(const nlohmann::ordered_json &record)
{
    return OstrelJson::asInt(OstrelJson::at(record, "id"));
}

QString ServerValueRules::_dateText(const QDate &date)
{
    return AppDate::display(date);
}

QString ServerValueRules::_financialYearFromDateText(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    if (parts.size() != 3)
        return {};
    bool monthOk = false;
    bool yearOk = false;
    const int month = parts.at(1).toInt(&monthOk);
    const int year = parts.at(2).toInt(&yearOk);
    if (!monthOk || !yearOk || month < 1 || month > 12)
        return {};
    // The year starts in April. "15-02-2026" has month 3 or less, so start is 2025, next is "2026"
    // and the result is "2025-26"; "15-04-2026" gives "2026-27".
    const int start = month <= 3 ? year - 1 : year;
    const QString next = QString::number(start + 1);
    // A year typed first ("2026-04-01" reads as the year 1) leaves no two
    // digits to take: it has no financial year.
    if (next.size() < 3)
        return {};
    return QString::number(start) + QLatin1Char('-') + next.mid(2);
}

} // namespace erp
