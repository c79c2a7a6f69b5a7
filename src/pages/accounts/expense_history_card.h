#pragma once

#include "widgets/card_list_description.h"

#include <QStringList>
#include <QVariantMap>

namespace erp {

// One row of the expense history as a card. Wide: a receipt sign, the title
// "<category> • <description>" with the amount at the end (red, grey when
// cancelled) and one line of the details, "Ref: …", the notes and
// "CANCELLED". Compact: the title and amount, the details, then
// "Reference: …", "Notes: …" and a bold red "CANCELLED", each on its own
// line. A cancelled row's title is struck through beside a grey block sign.
class ExpenseHistoryCard {
public:
    static CardListDescription description(bool compact);

    // The lines under the title in the layout.
    static QStringList subtitleLines(const QVariantMap &row, bool compact);
    static QString amountText(const QVariantMap &row);
};

} // namespace erp
