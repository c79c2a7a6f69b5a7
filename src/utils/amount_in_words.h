#pragma once

#include <QString>
#include <QtGlobal>

namespace erp {

// The grand total written out for the invoice's amount-in-words box, in the
// Indian numbering system (Crore, Lakh, Thousand, Hundred), e.g.
// "Two Thousand Three Hundred Forty Five Rupees and Sixty Seven Paise Only".
class AmountInWords {
public:
    // Rupees and paise of an amount in rupees. Paise are the hundredths rounded
    // half away from zero; 100 rounded paise carry into the rupees. A negative
    // amount reads "Minus " and the words of its size. Throws ArgumentError for
    // an amount that is not finite or too large to count in paise.
    static QString amountInWords(double amount);
    // The words of a whole number: "Zero", "Minus ..." below 0; counts of
    // crores above 99 read again in words ("One Hundred Crore").
    static QString numberToWords(qint64 n);
    // The words of 0 to 99 ("" for 0, "Forty Two"); other values give "".
    static QString underHundred(int n);

private:
    static QString wordsOf(quint64 n);
};

} // namespace erp
