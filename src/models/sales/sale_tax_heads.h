#pragma once

#include <QList>
#include <QString>

namespace erp {

// Which heads a sale's lines carry. The shop's state is the first two digits
// of the selling branch's GSTIN (the company's when the branch has none); the
// place of supply is the state of the customer's GSTIN when it looks valid,
// else the shop's own state, so a counter sale stays intra-state. A supply is
// inter-state, charged as IGST, when the two states differ; otherwise CGST and
// SGST halves.
class SaleTaxHeads {
public:
    static inline const QString kCgstSgst = QStringLiteral("CGST + SGST");
    static inline const QString kIgst = QStringLiteral("IGST");

    SaleTaxHeads() = default;
    SaleTaxHeads(const QString &shopGstin, const QString &customerGstin);

    // Two-digit codes; empty when not known.
    const QString &shopState() const { return m_shopState; }
    const QString &placeOfSupply() const { return m_placeOfSupply; }
    bool isInterState() const { return m_interState; }
    // "IGST" or "CGST + SGST", as bills store it.
    QString gstType() const { return m_interState ? kIgst : kCgstSgst; }

    // "IGST 18%" or "CGST 9% + SGST 9%" for a line rate.
    QString headsText(double gstPercentage) const { return headsText(m_interState, gstPercentage); }
    static QString headsText(bool interState, double gstPercentage);
    // The heads of each distinct rate above 0, lowest first, joined by ", ";
    // the bare heads ("IGST", "CGST + SGST") when no line is taxed.
    QString headsText(const QList<double> &gstPercentages) const { return headsText(m_interState, gstPercentages); }
    static QString headsText(bool interState, const QList<double> &gstPercentages);
    // "Place of supply: Karnataka (29)"; empty when no state is known.
    QString placeOfSupplyText() const;

    // A rate as the heads print it: "9", "2.5".
    static QString rateText(double percentage);

private:
    QString m_shopState;
    QString m_placeOfSupply;
    bool m_interState = false;
};

} // namespace erp
