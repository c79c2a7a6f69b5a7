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
    // In a PDF: "Rs. " and the amount ("Rs. 2345.50", "Rs. -5.00"); the PDF
    // fonts have no rupee sign.
    static QString pdf(double amount);
    // In a report PDF's tables and totals, and on the server planner's cards
    // that match them: "Rs " without the point ("Rs 1250.50").
    static QString reportPdf(double amount);
    // On a return note: integer paise after "INR " ("INR 1250.50").
    static QString inrPaise(qint64 paise);
    // A row's amount as it was stored, on screen or in a PDF: a real in its
    // shortest form with ".0" on whole values ("₹1500.0", "Rs. 100000.0"),
    // an integer or a text as it is, nothing as `missing`.
    static QString screenAsStored(const QVariant &amount, const QString &missing = QString());
    static QString pdfAsStored(const QVariant &amount, const QString &missing = QString());
    // The same after "INR ", as internal documents print it ("INR 150.0").
    static QString inrAsStored(const QVariant &amount, const QString &missing = QString());
    // On the dashboard's tiles, in Indian units: "₹1.25 Cr" from ten million,
    // "₹3.40 L" from one lakh, else whole rupees ("₹45230"; a negative amount
    // always so, "₹-2500000").
    static QString screenCompact(double amount);
    // In a workbook cell: the number itself, in paise, never -0.
    static double workbook(double amount);
    // The amount alone with two decimals ("2345.50"), as a field shows it.
    static QString fixed2(double amount);
    // A stored real as it reads back: the shortest decimal form, with ".0"
    // on whole values ("15000.0", "0.1").
    static QString shortestReal(double value);

private:
    static QString asStored(const QVariant &amount, const QString &missing);
};

} // namespace erp
