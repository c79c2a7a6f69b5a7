#pragma once

#include <QString>
#include <QVariant>

namespace erp {

// Money as text, one form per medium. Every form rounds half away from zero
// to paise first, and an amount that rounds to nothing shows no minus; a
// negative amount keeps its minus right before the digits.
class MoneyText {
public:
    // On screen: "₹" directly followed by the amount, no grouping
    // ("₹125000.00", "₹-5.00").
    static QString screen(double amount);
    // A row's or field's value read leniently (a number, or text that reads
    // as one, else 0).
    static QString screen(const QVariant &amount);
    // Integer paise (or hundredths) on screen.
    static QString screenPaise(qint64 paise);
    // In a PDF: "Rs. " and the amount ("Rs. 2345.50", "Rs. -5.00").
    static QString pdf(double amount);
    // In a workbook cell: the number itself, in paise, never -0.
    static double workbook(double amount);
    // The amount alone with two decimals ("2345.50"), as a field shows it.
    static QString fixed2(double amount);
    // A stored real as it reads back: the shortest decimal form, with ".0"
    // on whole values ("15000.0", "0.1").
    static QString shortestReal(double value);
};

} // namespace erp
