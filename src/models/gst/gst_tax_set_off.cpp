#include "models/gst/gst_tax_set_off.h"

#include <algorithm>

namespace erp {

namespace {

// Moves as much of `credit` as `due` takes; answers the amount moved.
qint64 use(qint64 &credit, qint64 &due)
{
    const qint64 moved = std::min(credit, due);
    credit -= moved;
    due -= moved;
    return moved;
}

} // namespace

GstSetOff GstTaxSetOff::settle(const GstHeads &output, const GstHeads &credit)
{
    GstHeads due{std::max<qint64>(0, output.igst) + std::max<qint64>(0, -credit.igst),
                 std::max<qint64>(0, output.cgst) + std::max<qint64>(0, -credit.cgst),
                 std::max<qint64>(0, output.sgst) + std::max<qint64>(0, -credit.sgst)};
    GstHeads left{std::max<qint64>(0, credit.igst), std::max<qint64>(0, credit.cgst), std::max<qint64>(0, credit.sgst)};
    GstSetOff result;

    result.igstCreditUsed.igst = use(left.igst, due.igst);
    // What the own credit of CGST and SGST cannot cover: IGST credit there
    // saves cash, anywhere else it only displaces credit that is carried.
    qint64 cgstShort = std::max<qint64>(0, due.cgst - left.cgst);
    qint64 sgstShort = std::max<qint64>(0, due.sgst - left.sgst);
    result.igstCreditUsed.cgst = use(left.igst, cgstShort);
    result.igstCreditUsed.sgst = use(left.igst, sgstShort);
    due.cgst -= result.igstCreditUsed.cgst;
    due.sgst -= result.igstCreditUsed.sgst;
    // IGST credit is used up before any other credit.
    result.igstCreditUsed.cgst += use(left.igst, due.cgst);
    result.igstCreditUsed.sgst += use(left.igst, due.sgst);

    result.cgstCreditUsed.cgst = use(left.cgst, due.cgst);
    result.cgstCreditUsed.igst = use(left.cgst, due.igst);
    result.sgstCreditUsed.sgst = use(left.sgst, due.sgst);
    result.sgstCreditUsed.igst = use(left.sgst, due.igst);

    result.payable = due;
    result.carriedForward = left;
    return result;
}

} // namespace erp
