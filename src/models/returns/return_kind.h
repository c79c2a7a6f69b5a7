#pragma once

#include <QString>

namespace erp {

// Which side a return note stands on: goods back from a customer against a
// sales bill, or goods back to a supplier against a purchase bill. The name
// is what the kind columns of the return tables hold.
enum class ReturnKind { sale, purchase };

// What happens to the part of a return beyond the bill's due: kept as the
// party's credit, or refunded at once as far as money was paid.
enum class ReturnSettlement { credit, immediateRefund };

inline QString returnKindName(ReturnKind kind)
{
    return kind == ReturnKind::sale ? QStringLiteral("sale") : QStringLiteral("purchase");
}

inline QString returnSettlementName(ReturnSettlement settlement)
{
    return settlement == ReturnSettlement::credit ? QStringLiteral("credit") : QStringLiteral("immediateRefund");
}

} // namespace erp
