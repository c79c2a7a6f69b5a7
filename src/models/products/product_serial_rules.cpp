/*
 * Turns stored serial records into warranty states, display dates, status counts and a comparison
 * with the product's stock. Records are maps read through text(), so missing values and stray
 * spaces are dealt with in one place before any comparison. count feeds reconcile, and
 * reconciliationText words its verdict. Today's date is passed in, which keeps the results
 * dependent on the arguments alone.
 */
#include "models/products/product_serial_rules.h"

#include "utils/app_date.h"
#include "utils/iso_date.h"
#include "utils/money.h"

namespace erp {

QString ProductSerialRules::text(const QVariantMap &record, const QString &column)
{
    const QVariant value = record.value(column);
    if (!Lenient::isPresent(value))
        return {};
    return Lenient::toText(value).trimmed();
}

int ProductSerialRules::wholeNumber(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    // "abc", "2.5" and an empty text all give 0, so a caller cannot tell an unreadable number from
    // a stored zero.
    return ok ? value : 0;
}

std::optional<QDate> ProductSerialRules::parseWarrantyDate(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return IsoDate::parseDate(trimmed);
}

QString ProductSerialRules::formatDisplayDate(const QString &value)
{
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("—");
    // The date of an ISO date or date-time ("2025-03-07 10:22:00" too).
    if (const std::optional<QDate> date = IsoDate::parseDate(trimmed.section(QLatin1Char(' '), 0, 0)))
        return AppDate::display(*date);
    // Keeping the unreadable text visible shows the user what is stored, where a dash would look
    // like an empty date.
    return trimmed;
}

QString ProductSerialRules::warrantyStatus(const QVariantMap &record, const QDate &today)
{
    // Months are judged before the date, so a record with 0, negative or unreadable months reads
    // as NO WARRANTY even when it holds an end date.
    if (wholeNumber(text(record, QStringLiteral("warranty_months"))) < 1)
        return QStringLiteral("NO WARRANTY");
    const std::optional<QDate> end = parseWarrantyDate(text(record, QStringLiteral("warranty_end_date")));
    if (!end)
        return QStringLiteral("DATE MISSING");
    // With an end date of 7 March, the record is ACTIVE on 7 March and EXPIRED from 8 March.
    return today > *end ? QStringLiteral("EXPIRED") : QStringLiteral("ACTIVE");
}

QString ProductSerialRules::warrantyEndDisplay(const QVariantMap &record)
{
    const QString end = text(record, QStringLiteral("warranty_end_date"));
    // formatDisplayDate alone would show an unreadable text as it stands; this check turns it into
    // a dash.
    if (!parseWarrantyDate(end))
        return QStringLiteral("—");
    return formatDisplayDate(end);
}

ProductSerialRules::Counts ProductSerialRules::count(const QList<QVariantMap> &records)
{
    Counts counts;
    for (const QVariantMap &record : records) {
        // Counted before the status is looked at, so the three status counts can add up to less
        // than the total.
        ++counts.total;
        const QString status = text(record, QStringLiteral("status"));
        if (status == kAvailable)
            ++counts.available;
        else if (status == kSold)
            ++counts.sold;
        else if (status == kService)
            ++counts.service;
    }
    return counts;
}

bool ProductSerialRules::matches(const QVariantMap &record, const QString &query, const QString &statusFilter)
{
    // The filter is applied first, so a matching text cannot bring back a record of another
    // status.
    if (statusFilter != kAll && text(record, QStringLiteral("status")) != statusFilter)
        return false;
    if (query.isEmpty())
        return true;
    static const char *const kSearched[] = {"serial_number",          "barcode",          "status",
                                            "purchase_number",        "sale_bill_number", "customer_name",
                                            "service_job_card_number"};
    for (const char *column : kSearched) {
        // Only the column is lower-cased here. The caller must pass the query in lower case, or
        // "AB1" would not find a stored "AB1".
        if (text(record, QLatin1String(column)).toLower().contains(query))
            return true;
    }
    return false;
}

ProductSerialRules::Reconciliation ProductSerialRules::reconcile(qint64 stock, const Counts &counts)
{
    // Must come first: with no records the available count is 0, and a stock of 0 would otherwise
    // be reported as a match.
    if (counts.total == 0)
        return Reconciliation::NoSerials;
    // Only available serials are compared. A stock of 5 matches 5 available and 2 sold, though the
    // total is 7.
    return stock == counts.available ? Reconciliation::Match : Reconciliation::Mismatch;
}

QString ProductSerialRules::reconciliationText(qint64 stock, const Counts &counts)
{
    switch (reconcile(stock, counts)) {
    case Reconciliation::Mismatch:
        return QStringLiteral("MISMATCH: Stock is %1, but available serials are %2.").arg(stock).arg(counts.available);
    case Reconciliation::Match:
        return QStringLiteral("MATCH: Stock and available serial count are both %1.").arg(stock);
    case Reconciliation::NoSerials:
        // Leaves the switch for the sentence below it, which also gives the function a return
        // value on every path.
        break;
    }
    return QStringLiteral("No serial records found. This product may not use serial tracking.");
}

} // namespace erp
