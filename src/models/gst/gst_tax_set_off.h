#pragma once

#include <QtGlobal>

namespace erp {

// An amount for each of the three GST heads, in paise.
struct GstHeads {
    qint64 igst = 0;
    qint64 cgst = 0;
    qint64 sgst = 0;

    qint64 sum() const { return igst + cgst + sgst; }
    bool operator==(const GstHeads &) const = default;
};

// What a period's output tax leaves once its input tax credit is set off:
// the cash still payable per head, the credit carried forward per head, and
// how much credit of each head went to each head.
struct GstSetOff {
    GstHeads payable;
    GstHeads carriedForward;
    GstHeads igstCreditUsed;
    GstHeads cgstCreditUsed;
    GstHeads sgstCreditUsed;
};

// The order of section 49 of the CGST Act with rule 88A: IGST credit goes
// first to IGST, then to CGST and SGST, and must be used up before any CGST
// or SGST credit is; it is split between those two so that the least cash
// stays payable. CGST credit goes to CGST, then to IGST; SGST credit to SGST,
// then to IGST, but only after the CGST credit has gone to IGST. CGST credit
// never pays SGST nor SGST credit CGST.
//
// A head's output below 0 (more credit notes than invoices) owes nothing; a
// head's credit below 0 (returns reversing more credit than the period took)
// is owed on top of that head's output.
class GstTaxSetOff {
public:
    static GstSetOff settle(const GstHeads &output, const GstHeads &credit);
};

} // namespace erp
