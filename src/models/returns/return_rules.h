#pragma once

#include "models/returns/return_kind.h"

#include <QString>
#include <QVariant>
#include <QtGlobal>

namespace erp {

// The split of one return's value, in paise; the three add up to its total.
struct ReturnSettlementAmounts {
    qint64 dueReductionPaise = 0;
    qint64 creditPaise = 0;
    qint64 refundPaise = 0;
};

// Integer paise arithmetic of return notes, shared by posting and the
// return entry preview.
class ReturnRules {
public:
    // The paise of amountPaise that `quantity` more units of a line of
    // lineQuantity units take when alreadyReturned went back before. Each
    // cumulative share is rounded on its own, so partial returns of a line
    // always add up to the whole amount. Throws ArgumentError
    // "Invalid return quantity or amount".
    static qint64 component(qint64 alreadyReturned, qint64 amountPaise, qint64 lineQuantity, qint64 quantity);
    // A return line's taxable part as the books and the GST papers take it:
    // its total less its tax, so it is rounded once, through the shares of
    // the total and the heads posting rounds. The stored taxable share (its
    // own rounding of the line's taxable value, which the server's receipt
    // repeats) is not read for it.
    static qint64 taxablePaise(qint64 totalPaise, qint64 cgstPaise, qint64 sgstPaise, qint64 igstPaise)
    {
        return totalPaise - cgstPaise - sgstPaise - igstPaise;
    }

    // Reduces the due first, then refunds (immediateRefund only) up to what
    // is refundable, and keeps the rest as credit. Throws ArgumentError
    // "Invalid return or outstanding amount".
    static ReturnSettlementAmounts settle(ReturnSettlement settlement, qint64 outstandingPaise, qint64 refundablePaise,
                                          qint64 totalPaise);

    // A posted note's number as every paper, list and export shows it: the
    // credit or debit note number it was posted with, or "RET-" and its id
    // for a row read without one.
    static QString noteNumber(const QVariant &number, const QVariant &noteId);
};

} // namespace erp
