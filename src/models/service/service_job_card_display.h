#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace erp {

// How the job card screens read and write the values of one card row.
class ServiceJobCardDisplay {
public:
    // "New Installation" when job_type trimmed is exactly that, otherwise
    // "Service / Repair".
    static QString jobType(const QVariantMap &row);
    static bool isInstallation(const QVariantMap &row);
    // invoice_status as stored, "Not Invoiced" when missing.
    static QString invoiceStatus(const QVariantMap &row);
    // Parts, labour and notes are locked: invoiced (trimmed) or cancelled.
    static bool isLocked(const QVariantMap &row);
    // "WORK IN PROCESS" or "WORK ON PROCESS" in any case and spacing around.
    static bool isWorkInProcessStatus(const QString &status);

    // The stored estimate as screen money ("₹1500.00"), read leniently: a
    // text that is no number and a missing value show "₹0.00".
    static QString estimateText(const QVariant &value);
    // "₹" and exactly two decimals ("₹1250.50").
    static QString amountText(double amount);
    // A status history time: "05-04-2026  2:07 PM" (two blanks, 12-hour clock
    // without a leading zero); a text that does not parse, trimmed, as it is.
    static QString historyTime(const QVariant &value);
};

} // namespace erp
