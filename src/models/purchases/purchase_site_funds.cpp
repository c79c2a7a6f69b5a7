/*
 * Works out which site funds a purchase may be paid from, which one is chosen, and how much it can
 * give. The chosen id links the steps: it keeps its fund on offer, finds the fund's row, and tells
 * whether the bill being edited was paid from that fund.
 */
#include "models/purchases/purchase_site_funds.h"

#include "utils/money_text.h"
#include "utils/row_value.h"

namespace erp {

QList<QVariantMap> PurchaseSiteFunds::available(const QList<QVariantMap> &funds, const QString &branch,
                                                std::optional<qint64> chosenId)
{
    QList<QVariantMap> offered;
    for (const QVariantMap &fund : funds) {
        const qint64 id = RowValue::integer(fund, QStringLiteral("id"));
        // The status ignores case and outer blanks, but the branch must match exactly.
        if (id <= 0 || RowValue::trimmedText(fund, QStringLiteral("fund_status")).toUpper() != QStringLiteral("OPEN") ||
            RowValue::text(fund, QStringLiteral("branch")) != branch)
            continue;
        // A balance of 0.01 or less counts as used up. The chosen fund is still offered then,
        // provided it passed the status and branch tests above.
        if (RowValue::real(fund, QStringLiteral("balance_amount")) > 0.01 || (chosenId && *chosenId == id))
            offered.append(fund);
    }
    return offered;
}

std::optional<QVariantMap> PurchaseSiteFunds::selected(const QList<QVariantMap> &funds, std::optional<qint64> chosenId)
{
    if (!chosenId)
        return std::nullopt;
    // Status and branch are not tested here; PurchaseEntryCheck tests the status of the chosen
    // fund when the entry is saved.
    for (const QVariantMap &fund : funds) {
        if (RowValue::integer(fund, QStringLiteral("id")) == *chosenId)
            return fund;
    }
    return std::nullopt;
}

double PurchaseSiteFunds::availableAmount(const std::optional<QVariantMap> &fund, std::optional<qint64> chosenId,
                                          const std::optional<QVariantMap> &editedBill)
{
    if (!fund)
        return 0.0;
    double amount = RowValue::real(*fund, QStringLiteral("balance_amount"));
    // An edited bill's earlier payment is added back when it came from this same fund: with 200
    // left and 300 paid by the bill, 500 is available. For a different fund or payment mode the
    // balance stands as it is.
    if (editedBill && chosenId && RowValue::text(*editedBill, QStringLiteral("payment_mode")) == kSiteFundMode &&
        RowValue::integer(*editedBill, QStringLiteral("site_fund_id")) == *chosenId) {
        const QString ownKey = RowValue::isPresent(*editedBill, QStringLiteral("site_fund_paid_amount"))
                                   ? QStringLiteral("site_fund_paid_amount")
                                   : QStringLiteral("paid_amount");
        amount += RowValue::real(*editedBill, ownKey);
    }
    return amount;
}

QString PurchaseSiteFunds::label(const QVariantMap &fund)
{
    QString site = RowValue::text(fund, QStringLiteral("site_name"));
    if (site.trimmed().isEmpty())
        site = QStringLiteral("Site Fund");
    return RowValue::text(fund, QStringLiteral("staff_name")) + QStringLiteral(" - ") + site + QStringLiteral(" (") +
           MoneyText::screen(RowValue::real(fund, QStringLiteral("balance_amount"))) + QStringLiteral(")");
}

} // namespace erp
