#pragma once

#include <QColor>
#include <QString>

namespace erp {

// The colours of the CRM screens: lead statuses, temperatures and the
// dashboard's tiles.
class CrmColors {
public:
    enum class Tile { Blue, Indigo, Orange, Purple, Green, Red, Teal, DeepPurple, DeepOrange, Grey };

    // "Won" green, "Lost" red, "Quotation Sent" purple, "Negotiation" orange,
    // "Site Visit" blue, anything else grey.
    static QColor status(const QString &status);
    // "HOT" red, "COLD" blue, anything else orange.
    static QColor temperature(const QString &temperature);
    static QColor tile(Tile tile);
    // The colour at a light tint, for chip fills.
    static QColor tint(const QColor &color);
};

} // namespace erp
