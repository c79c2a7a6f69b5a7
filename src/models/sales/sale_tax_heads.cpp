/*
 * Works out from two GSTINs whether a sale is inter-state, and writes the tax heads to match. The
 * constructor settles both states and the flag once; the member text methods pass that flag to
 * static versions, which callers can also use without an object.
 */
#include "models/sales/sale_tax_heads.h"

#include "models/gst/gst_states.h"
#include "utils/money.h"

#include <QStringList>

#include <algorithm>

namespace erp {

SaleTaxHeads::SaleTaxHeads(const QString &shopGstin, const QString &customerGstin)
    : m_shopState(GstStates::codeOfGstin(shopGstin))
{
    const QString customerState = GstStates::codeOfGstin(customerGstin);
    m_placeOfSupply = customerState.isEmpty() ? m_shopState : customerState;
    // An unknown shop state never makes a sale inter-state, even when the customer's state is
    // known.
    m_interState = !m_shopState.isEmpty() && m_placeOfSupply != m_shopState;
}

QString SaleTaxHeads::rateText(double percentage)
{
    return QString::number(Money::roundPaise(percentage), 'g', 6);
}

QString SaleTaxHeads::headsText(bool interState, double gstPercentage)
{
    if (interState)
        return QStringLiteral("IGST %1%").arg(rateText(gstPercentage));
    const QString half = rateText(gstPercentage / 2.0);
    // A single arg() call fills both %1 marks, so 18 gives "CGST 9% + SGST 9%".
    return QStringLiteral("CGST %1% + SGST %1%").arg(half);
}

QString SaleTaxHeads::headsText(bool interState, const QList<double> &gstPercentages)
{
    QList<double> rates;
    for (const double rate : gstPercentages) {
        // Rounding first lets nearly equal doubles count as one rate. Intra-state rates 18, 5, 18
        // and 0 give "CGST 2.5% + SGST 2.5%, CGST 9% + SGST 9%".
        const double rounded = Money::roundPaise(rate);
        if (rounded > 0 && !rates.contains(rounded))
            rates.append(rounded);
    }
    if (rates.isEmpty())
        return interState ? kIgst : kCgstSgst;
    std::sort(rates.begin(), rates.end());
    QStringList parts;
    for (const double rate : std::as_const(rates))
        parts.append(headsText(interState, rate));
    return parts.join(QStringLiteral(", "));
}

QString SaleTaxHeads::placeOfSupplyText() const
{
    return m_placeOfSupply.isEmpty() ? QString()
                                     : QStringLiteral("Place of supply: ") + GstStates::label(m_placeOfSupply);
}

} // namespace erp
