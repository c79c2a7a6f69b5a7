/*
 * Builds the labelled tax rows of a printed document from its head totals and its lines. rateRows
 * groups the lines' tax by rate and compares the sums with the document's heads; where they agree
 * the grouped rows are used, otherwise the rows come from the document's heads. Amounts are
 * compared in whole paise, so leftovers of floating-point sums neither create a row nor count as a
 * difference.
 */
#include "models/sales/gst_tax_rows.h"

#include "models/sales/sale_tax_heads.h"
#include "utils/money.h"

#include <QMap>

#include <cmath>

namespace erp {

bool GstTaxRows::shows(double amount)
{
    return Money::toPaise(amount) != 0;
}

QList<GstTaxRows::Row> GstTaxRows::rows(double cgst, double sgst, double igst)
{
    const bool interState = shows(igst);
    QList<Row> rows;
    if (!interState || shows(cgst) || shows(sgst))
        rows << Row{QStringLiteral("CGST"), cgst} << Row{QStringLiteral("SGST"), sgst};
    if (interState)
        rows << Row{QStringLiteral("IGST"), igst};
    return rows;
}

QList<GstTaxRows::Row> GstTaxRows::rateRows(const QList<QVariantMap> &items, double cgst, double sgst, double igst)
{
    struct Heads {
        double cgst = 0;
        double sgst = 0;
        double igst = 0;
    };
    // Keyed by the rate in hundredths of a percent, so 18 and 18.0 share the key 1800, which an
    // equal test on doubles would not assure. QMap also keeps the rows in ascending order of rate.
    QMap<qint64, Heads> byRate;
    Heads lines;
    for (const QVariantMap &item : items) {
        const qint64 rate = Money::toPaise(Lenient::toDouble(item.value(QStringLiteral("gst_percentage"))));
        // Such a line joins neither the groups nor the sums, so any tax it holds shows up as a
        // difference from the document's heads.
        if (rate <= 0)
            continue;
        Heads &heads = byRate[rate];
        heads.cgst += Lenient::toDouble(item.value(QStringLiteral("cgst")));
        heads.sgst += Lenient::toDouble(item.value(QStringLiteral("sgst")));
        heads.igst += Lenient::toDouble(item.value(QStringLiteral("igst")));
        lines.cgst += Lenient::toDouble(item.value(QStringLiteral("cgst")));
        lines.sgst += Lenient::toDouble(item.value(QStringLiteral("sgst")));
        lines.igst += Lenient::toDouble(item.value(QStringLiteral("igst")));
    }
    // One paisa of difference is allowed for rounding.
    const auto same = [](double a, double b) { return std::abs(Money::toPaise(a) - Money::toPaise(b)) <= 1; };
    if (!same(lines.cgst, cgst) || !same(lines.sgst, sgst) || !same(lines.igst, igst)) {
        // The document's own heads print; they carry a rate when one rate
        // taxes every line.
        QList<Row> rows = GstTaxRows::rows(cgst, sgst, igst);
        if (byRate.size() == 1) {
            const double rate = static_cast<double>(byRate.firstKey()) / 100.0;
            for (Row &row : rows) {
                // CGST and SGST each carry half the rate: 18 gives "IGST 18%" but "CGST 9%" and
                // "SGST 9%".
                const bool whole = row.label == QLatin1String("IGST");
                row.label += QLatin1Char(' ') + SaleTaxHeads::rateText(whole ? rate : rate / 2.0) + QLatin1Char('%');
            }
        }
        return rows;
    }
    QList<Row> rows;
    for (auto it = byRate.cbegin(); it != byRate.cend(); ++it) {
        const double rate = static_cast<double>(it.key()) / 100.0;
        const Heads &heads = it.value();
        if (shows(heads.cgst) || shows(heads.sgst)) {
            const QString half = SaleTaxHeads::rateText(rate / 2.0) + QLatin1Char('%');
            rows << Row{QStringLiteral("CGST ") + half, heads.cgst} << Row{QStringLiteral("SGST ") + half, heads.sgst};
        }
        if (shows(heads.igst))
            rows << Row{QStringLiteral("IGST ") + SaleTaxHeads::rateText(rate) + QLatin1Char('%'), heads.igst};
    }
    // With no group holding a visible amount, the plain rows keep the tax section from being
    // empty.
    return rows.isEmpty() ? GstTaxRows::rows(cgst, sgst, igst) : rows;
}

QString GstTaxRows::rateHeading(double igst)
{
    return shows(igst) ? QStringLiteral("IGST") : QStringLiteral("GST");
}

} // namespace erp
