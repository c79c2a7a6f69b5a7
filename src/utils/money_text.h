#pragma once

#include <QString>

namespace erp {

// Money as printed on invoices: "Rs. " and the amount with exactly two
// decimals, no thousands separators ("Rs. 2345.50", "Rs. -5.00").
class MoneyText {
public:
    static QString money(double amount);
    // The amount alone with two decimals ("2345.50").
    static QString fixed2(double amount);
    // A stored real as it reads back: the shortest decimal form, with ".0"
    // on whole values ("15000.0", "0.1").
    static QString shortestReal(double value);
    // Money as the accounts screens show it: "₹" directly followed by the
    // amount rounded half away from zero to two decimals, no grouping, a
    // minus after the symbol ("₹1250.00", "₹-5.00").
    static QString rupees(double amount);
};

} // namespace erp
