/*
 * Works out what the units on one bill line cost by matching the bill's lines against its SALE
 * stock entries. The lines of the same product are totalled first, then the cost of the matching
 * history rows, and the line's share is taken from that cost. Any gap or contradiction in the
 * evidence gives none rather than an estimate, so a returned 0 means a known cost of nothing.
 */
#include "models/returns/return_cost_rules.h"

#include "models/returns/return_rules.h"
#include "utils/money.h"
#include "utils/row_value.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace erp {

namespace {

const QString kId = QStringLiteral("id");
const QString kProductId = QStringLiteral("product_id");
const QString kQuantity = QStringLiteral("quantity");

// A history row counts only when bill, product, entry type and reference type all agree. The
// reference type matters because the same reference_id could belong to another kind of document.
bool provesSale(const Row &row, qint64 billId, qint64 product)
{
    static const QSet<QString> referenceTypes = {QStringLiteral("SALES_BILL"), QStringLiteral("BILL"),
                                                 QStringLiteral("OFFLINE_SALE")};
    return RowValue::integer(row, QStringLiteral("reference_id")) == billId &&
           RowValue::integer(row, kProductId) == product &&
           RowValue::text(row, QStringLiteral("entry_type")).toUpper() == QLatin1String("SALE") &&
           referenceTypes.contains(RowValue::text(row, QStringLiteral("reference_type")).toUpper());
}

} // namespace

std::optional<qint64> ReturnCostRules::originalLineCost(qint64 billId, const Rows &stockHistory, qint64 sourceItemId,
                                                        const Rows &billLines)
{
    const Row *line = nullptr;
    for (const Row &candidate : billLines) {
        if (RowValue::integer(candidate, kId) != sourceItemId)
            continue;
        // Two lines with the same id leave it unclear which one is meant, so the cost is unproven.
        if (line)
            return std::nullopt;
        line = &candidate;
    }
    if (!line)
        return std::nullopt;
    const qint64 product = RowValue::integer(*line, kProductId);
    if (product < 1)
        return 0;

    Rows productLines;
    for (const Row &candidate : billLines) {
        if (RowValue::integer(candidate, kProductId) == product)
            productLines.append(candidate);
    }
    std::stable_sort(productLines.begin(), productLines.end(),
                     [](const Row &a, const Row &b) { return RowValue::integer(a, kId) < RowValue::integer(b, kId); });
    // "before" counts the product's units on lines with a smaller id, which gives this line its
    // place in the running share.
    qint64 sold = 0;
    qint64 before = 0;
    for (const Row &candidate : productLines) {
        const qint64 quantity = RowValue::integer(candidate, kQuantity);
        sold += quantity;
        if (RowValue::integer(candidate, kId) < sourceItemId)
            before += quantity;
    }

    qint64 provenUnits = 0;
    double cost = 0.0;
    bool anyProof = false;
    for (const Row &row : stockHistory) {
        if (!provesSale(row, billId, product))
            continue;
        anyProof = true;
        const QVariant unitCost = row.value(QStringLiteral("unit_cost"));
        // One matching row without a usable unit cost spoils the whole proof; skipping it would
        // understate the cost.
        if (!Lenient::isNumber(unitCost))
            return std::nullopt;
        const double rupees = unitCost.toDouble();
        if (!std::isfinite(rupees) || rupees < 0)
            return std::nullopt;
        // Sales take stock out as a negative change, so the sign is turned: -3 at 50 rupees adds 3
        // units and 150 rupees.
        const qint64 units = -RowValue::integer(row, QStringLiteral("quantity_change"));
        provenUnits += units;
        cost += static_cast<double>(units) * rupees;
    }
    // The history must account for exactly the units billed, neither fewer nor more.
    if (!anyProof || sold <= 0 || sold != provenUnits || cost < 0)
        return std::nullopt;
    // With lines of 2 and 3 units costing 100.01 rupees together, the first takes 4000 paise and
    // the second 10001 - 4000 = 6001, so nothing is lost to rounding.
    return ReturnRules::component(before, Money::toPaise(cost), sold, RowValue::integer(*line, kQuantity));
}

} // namespace erp
