#pragma once

#include <QDate>
#include <QVariant>

#include <optional>

namespace erp {

// How the business reports read loose stored values: none of these fails,
// whatever a row holds.
class ReportRowRules {
public:
    // A number as it is, otherwise its text as a decimal, otherwise 0.
    static double n(const QVariant &value);
    // A number truncated to an integer, otherwise its text as an integer
    // ("12.0" is no integer text and gives 0), otherwise 0.
    static qint64 id(const QVariant &value);
    // Active unless the status, trimmed and upper-cased, is "CANCELLED";
    // a missing or empty status is active.
    static bool active(const QVariant &status);
    // The payment mode, trimmed and upper-cased, is "CASH".
    static bool cash(const QVariant &mode);
    // The text trimmed and lower-cased, as walk-in buyers' names and mobiles
    // are compared; "" when missing.
    static QString folded(const QVariant &value);
    // The calendar day of a stored date in any form the lenient date reader
    // takes; none for what does not read as a date.
    static std::optional<QDate> day(const QVariant &value);
    // A customer receipt counts when it names no bill (an id below 1, as
    // internal bills' receipts do) or a bill that exists and is active.
    // `billStatus` is none when the named bill does not exist.
    static bool customerPaymentCounts(qint64 billId, const std::optional<QVariant> &billStatus);
};

} // namespace erp
