#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>

namespace erp {

// Exact money of the E-Sevai / Xerox counter. Rupees as the screens hold them
// (doubles) become whole counts of 10^-decimals read from the number's
// shortest decimal text, so 0.285 is 29 paise and 2.675 is 268 paise, where
// multiplying the double by 100 would give 28 and 267.
class EsavaiMoney {
public:
    // The largest price, total or payment the counter bills, in paise and in
    // rupees.
    static constexpr qint64 kMaximumPaise = 99999999999LL;
    static constexpr double kMaximumRupees = 999999999.99;

    // The value times 10^decimals, digits beyond `decimals` rounded half up.
    // Throws StateError "Enter a finite non-negative amount" for NaN, an
    // infinity or a value below 0; "Invalid decimal amount" when the text is
    // not a plain decimal (negative zero); "Amount is too large" when the
    // count does not fit in 64 bits (it is never wrapped).
    static qint64 scaled(double value, int decimals);

    // The figures of one counter bill, exact: money in paise.
    struct Bill {
        // The input items in order, each with `item_name` trimmed and
        // `quantity`, `unit_price` and `total` as exact decimals; other keys kept.
        QList<QVariantMap> items;
        qint64 subtotal = 0;
        qint64 cashUse = 0;
        qint64 cashIn = 0;
        qint64 grandTotal = 0;
        qint64 received = 0;
        qint64 balance = 0;
        QString paymentStatus;

        // The figures as rupees under their column names (`subtotal` and
        // `service_income` alike) plus `items`.
        QVariantMap toMap() const;
    };

    // Checks and totals a counter bill. A Xerox bill (type "XEROX" in any
    // case) totals its lines and takes the received amount as cash in; any
    // other type is an E-Sevai bill whose cash in less cash use must equal
    // its lines to the paisa. Line totals are (quantity thousandths x price
    // paise + 500) div 1000 on 128-bit integers, so nothing wraps. Throws a
    // StateError with the sentence of the first failing check.
    static Bill bill(const QList<QVariantMap> &items, const QString &billType, double cashIn, double cashUse,
                     double received);
};

} // namespace erp
