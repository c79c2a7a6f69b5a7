/*
 * Splits return amounts in whole paise so that the parts add up to the amount divided. component()
 * gives the share of a partial return as the difference of two running shares, and settle()
 * divides a note's total between due, refund and credit. Bad figures throw before any arithmetic
 * is done.
 */
#include "models/returns/return_rules.h"

#include "models/numbers/document_series.h"
#include "utils/erp_error.h"
#include "utils/money.h"

#include <algorithm>

namespace erp {

namespace {

// amount * units / lineQuantity to the nearest paisa, halves up; the product
// 2*a*n needs more than 64 bits for large amounts.
qint64 cumulativeShare(qint64 amountPaise, qint64 units, qint64 lineQuantity)
{
    // Adding lineQuantity to the doubled product adds one half before the division cuts off the
    // fraction; this rounds correctly because component() lets no negative amount through.
    const __int128 numerator = static_cast<__int128>(2) * amountPaise * units + lineQuantity;
    const __int128 denominator = static_cast<__int128>(2) * lineQuantity;
    return static_cast<qint64>(numerator / denominator);
}

} // namespace

qint64 ReturnRules::component(qint64 alreadyReturned, qint64 amountPaise, qint64 lineQuantity, qint64 quantity)
{
    // The last test subtracts instead of adding the two quantities, so huge values cannot
    // overflow; the earlier tests have already ruled out values below their minimum.
    if (amountPaise < 0 || lineQuantity < 1 || alreadyReturned < 0 || quantity < 1 ||
        alreadyReturned > lineQuantity - quantity) {
        throw ArgumentError(QStringLiteral("Invalid return quantity or amount"));
    }
    // For 100 paise over 3 units returned one at a time, the running shares are 33, 67 and 100, so
    // the returns take 33, 34 and 33.
    return cumulativeShare(amountPaise, alreadyReturned + quantity, lineQuantity) -
           cumulativeShare(amountPaise, alreadyReturned, lineQuantity);
}

ReturnSettlementAmounts ReturnRules::settle(ReturnSettlement settlement, qint64 outstandingPaise,
                                            qint64 refundablePaise, qint64 totalPaise)
{
    if (totalPaise < 1 || outstandingPaise < 0 || refundablePaise < 0)
        throw ArgumentError(QStringLiteral("Invalid return or outstanding amount"));
    ReturnSettlementAmounts amounts;
    // For a total of 1000, a due of 300 and 500 refundable, an immediate refund gives 300 due, 500
    // refund and 200 credit; a credit settlement gives 300, 0 and 700.
    amounts.dueReductionPaise = std::min(outstandingPaise, totalPaise);
    const qint64 rest = totalPaise - amounts.dueReductionPaise;
    amounts.refundPaise = settlement == ReturnSettlement::immediateRefund ? std::min(refundablePaise, rest) : 0;
    amounts.creditPaise = rest - amounts.refundPaise;
    return amounts;
}

QString ReturnRules::noteNumber(const QVariant &number, const QVariant &noteId)
{
    // A number made only of blanks is treated as missing and falls through to the prefix and id.
    if (Lenient::isPresent(number)) {
        const QString text = Lenient::toText(number).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return QString::fromLatin1(DocumentSeriesRules::of(DocumentSeries::unnumberedReturn).prefix) +
           Lenient::toText(noteId);
}

} // namespace erp
