#include "models/server/v9_esavai_totals.h"

#include "models/esavai/esavai_money.h"
#include "utils/erp_error.h"

#include <nlohmann/json.hpp>

namespace erp {

namespace {

// A decimal text as a whole count of 10^-decimals, rounded half away from
// zero; none when it is not a non-negative number.
std::optional<qint64> scaled(const QString &text, int decimals)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    try {
        return EsavaiMoney::scaled(value, decimals);
    } catch (const ErpError &) {
        return std::nullopt;
    }
}

// A figure of the values map in paise: a number or a numeric text; 0 when
// absent or not a number.
std::optional<qint64> figure(const nlohmann::ordered_json &values, const char *key)
{
    const auto found = values.find(key);
    if (found == values.end() || found->is_null())
        return 0;
    QString text;
    if (found->is_string())
        text = QString::fromStdString(found->get<std::string>());
    else if (found->is_number())
        text = QString::fromStdString(found->dump());
    else
        return 0;
    bool ok = false;
    text.trimmed().toDouble(&ok);
    if (!ok)
        return 0;
    return scaled(text, 2);
}

} // namespace

bool V9EsavaiTotals::passes(const QList<Item> &items, const nlohmann::ordered_json &values)
{
    __int128 itemsTotal = 0;
    for (const Item &item : items) {
        const std::optional<qint64> thousandths = scaled(item.quantity, 3);
        const std::optional<qint64> price = scaled(item.unitPrice, 2);
        if (!thousandths || !price)
            return false;
        // Quantity in thousandths times price in paise, back to paise with
        // the half rounded away from zero.
        itemsTotal += (static_cast<__int128>(*thousandths) * *price + 500) / 1000;
    }
    const std::optional<qint64> cashUse = figure(values, "cash_use");
    const std::optional<qint64> cashIn = figure(values, "cash_in");
    const std::optional<qint64> received = figure(values, "received_amount");
    if (!cashUse || !cashIn || !received)
        return false;
    const auto type = values.find("bill_type");
    const bool xerox = type != values.end() && type->is_string() && type->get<std::string>() == "XEROX";
    __int128 billTotal = 0;
    if (xerox) {
        if (*cashUse != 0 || *cashIn != 0)
            return false;
        billTotal = itemsTotal;
    } else {
        if (*cashUse > *cashIn || *cashIn - *cashUse != itemsTotal)
            return false;
        billTotal = *cashIn;
    }
    if (billTotal < 1 || *received > billTotal)
        return false;
    const auto customer = values.find("customer_id");
    const bool linked = customer != values.end() && !customer->is_null();
    return *received == billTotal || linked;
}

QString V9EsavaiTotals::message()
{
    return QStringLiteral("Check bill totals: E-Sevai items must equal Cash in minus Cash use; Xerox uses item totals "
                          "and zero Cash in/use. A balance requires a linked customer.");
}

} // namespace erp
