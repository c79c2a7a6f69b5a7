/*
 * Turns raw job card row values into the texts and yes/no answers that screens show. Row texts are
 * read through RowValue, amounts go through MoneyText and stamps through IsoDate. The installation
 * and lock checks build on the text methods here, so a fallback text also decides their answer.
 * Nothing is kept between calls.
 */
#include "models/service/service_job_card_display.h"

#include "models/service/service_job_card_action_rules.h"
#include "utils/app_date.h"
#include "utils/iso_date.h"
#include "utils/money_text.h"
#include "utils/row_value.h"

#include <QLocale>

namespace erp {

QString ServiceJobCardDisplay::jobType(const QVariantMap &row)
{
    // The match is case-sensitive: "new installation" reads as "Service / Repair".
    return RowValue::trimmedText(row, QStringLiteral("job_type")) == QLatin1String("New Installation")
               ? QStringLiteral("New Installation")
               : QStringLiteral("Service / Repair");
}

bool ServiceJobCardDisplay::isInstallation(const QVariantMap &row)
{
    return jobType(row) == QLatin1String("New Installation");
}

QString ServiceJobCardDisplay::invoiceStatus(const QVariantMap &row)
{
    return RowValue::isPresent(row, QStringLiteral("invoice_status"))
               ? RowValue::text(row, QStringLiteral("invoice_status"))
               : QStringLiteral("Not Invoiced");
}

bool ServiceJobCardDisplay::isLocked(const QVariantMap &row)
{
    // The rules compare exact texts, so the invoice status is trimmed first and "Invoiced " still
    // locks. A missing one arrives as "Not Invoiced", which does not lock by itself.
    return ServiceJobCardActionRules::isWorkLocked(RowValue::text(row, QStringLiteral("job_status")),
                                                   invoiceStatus(row).trimmed());
}

bool ServiceJobCardDisplay::isWorkInProcessStatus(const QString &status)
{
    const QString value = status.trimmed().toUpper();
    return value == QLatin1String("WORK IN PROCESS") || value == QLatin1String("WORK ON PROCESS");
}

QString ServiceJobCardDisplay::estimateText(const QVariant &value)
{
    return MoneyText::screen(value);
}

QString ServiceJobCardDisplay::amountText(double amount)
{
    return MoneyText::screen(amount);
}

QString ServiceJobCardDisplay::historyTime(const QVariant &value)
{
    const QString text = (value.isValid() && !value.isNull()) ? value.toString().trimmed() : QString();
    const std::optional<QDateTime> moment = IsoDate::parseDateTime(text);
    if (!moment)
        return text;
    const QTime time = moment->time();
    // Hours 0 and 12 both leave remainder 0 and show as 12: 00:05 gives "12:05 AM", 14:07 gives
    // "2:07 PM".
    const int hour12 = time.hour() % 12 == 0 ? 12 : time.hour() % 12;
    return AppDate::display(*moment) + QStringLiteral("  %1:%2 %3")
                                           .arg(hour12)
                                           .arg(time.minute(), 2, 10, QLatin1Char('0'))
                                           .arg(time.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

} // namespace erp
