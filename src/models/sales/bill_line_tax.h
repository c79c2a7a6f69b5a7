#pragma once

namespace erp {

// The tax extracted from a GST-inclusive line total at a rate in percent.
class BillLineTax {
public:
    // total / (1 + g / 100) when g is above 0, else the total.
    static double gstBillTaxable(double total, double gstPercentage)
    {
        return gstPercentage > 0 ? total / (1.0 + gstPercentage / 100.0) : total;
    }
    static double gst(double total, double gstPercentage)
    {
        return gstBillTaxable(total, gstPercentage) * gstPercentage / 100.0;
    }
};

} // namespace erp
