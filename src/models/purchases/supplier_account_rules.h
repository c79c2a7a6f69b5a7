#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace erp {

// A supplier's money around one period, summed by the store: bills and
// payments dated before the period and within it (refund rows of purchase
// returns are negative payments).
struct SupplierPeriodSums {
    double purchasesBefore = 0.0;
    double purchasesWithin = 0.0;
    double paidBefore = 0.0;
    double paidWithin = 0.0;
};

// The five figures of a supplier on the supplier master for one period.
struct SupplierMetrics {
    double previousDue = 0.0;
    double periodPurchases = 0.0;
    double periodPaid = 0.0;
    double totalPayable = 0.0;
    double balanceDue = 0.0;

    SupplierMetrics operator+(const SupplierMetrics &other) const;
};

// What the supplier screens decide about a supplier's account: the master's
// period figures, the ledger's due and advance, the payment page's years and
// the kinds of payment rows.
class SupplierAccountRules {
public:
    // Money paid ahead before the period is not carried into it: the
    // previous-period due is floored at 0, and so is the balance.
    static SupplierMetrics metrics(double openingBalance, const SupplierPeriodSums &sums);

    // Opening + purchases - paid, floored at 0, in paise.
    static double dueAmount(double opening, double purchases, double paid);
    // Paid - opening - purchases, floored at 0, in paise.
    static double advanceAmount(double opening, double purchases, double paid);

    // The due days typed on the supplier form: blank is none; otherwise a
    // whole number 0..3650 with an optional sign. Unset answer: refused.
    struct DueDays {
        bool valid = false;
        std::optional<qint64> days;
    };
    static DueDays parseDueDays(const QString &text);
    static inline const QString kDueDaysRefused =
        QStringLiteral("Enter whole due days from 0 to 3650, or leave blank.");

    // "2026-27" for a day from April 2026 to March 2027.
    static QString financialYearOf(const QDate &date);
    // The year of a stored date text; `selected` when the text is no date.
    static QString financialYear(const QVariant &dateText, const QString &selected);
    // The fixed five years, today's and those of the given dates, sorted.
    static QStringList financialYears(const QDate &today, const QVariantList &dates);

    // The heading of a payment_settlement_audit row by its type.
    static QString settlementTitle(const QString &settlementType);

    enum class PaymentKind { Refund, Advance, Payment };
    static PaymentKind paymentKind(const QVariantMap &payment);
    // Refunds and settlement rows cannot be deleted from the payment page.
    static bool isProtected(const QVariantMap &payment);

    // The receipt's file name without ".pdf": characters a file name cannot
    // hold become "_", control characters go, trailing dots and spaces go, at
    // most 100 characters; "supplier_payment" when nothing is left.
    static QString receiptFileBase(const QString &receiptNumber);
};

} // namespace erp
