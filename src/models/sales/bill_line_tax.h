#pragma once

namespace erp {

// The tax extracted from a GST-inclusive line total at a rate in percent, and
// the heads it is charged under.
class BillLineTax {
public:
    struct Heads {
        double taxable = 0.0;
        double cgst = 0.0;
        double sgst = 0.0;
        double igst = 0.0;
        double tax() const { return cgst + sgst + igst; }
    };

    // total / (1 + g / 100) when g is above 0, else the total.
    static double gstBillTaxable(double total, double gstPercentage)
    {
        return gstPercentage > 0 ? total / (1.0 + gstPercentage / 100.0) : total;
    }
    static double gst(double total, double gstPercentage)
    {
        return gstBillTaxable(total, gstPercentage) * gstPercentage / 100.0;
    }
    // An inter-state supply carries the whole tax as IGST, an intra-state one
    // half as CGST and half as SGST.
    static Heads split(double taxable, double tax, bool interState)
    {
        Heads heads;
        heads.taxable = taxable;
        heads.igst = interState ? tax : 0.0;
        heads.cgst = interState ? 0.0 : tax / 2.0;
        heads.sgst = heads.cgst;
        return heads;
    }
    // The taxable value and heads of a GST-inclusive total.
    static Heads heads(double total, double gstPercentage, bool interState)
    {
        return split(gstBillTaxable(total, gstPercentage), gst(total, gstPercentage), interState);
    }
};

} // namespace erp
