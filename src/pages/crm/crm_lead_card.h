#pragma once

#include "widgets/card_list_description.h"

#include <QStringList>
#include <QVariantMap>

namespace erp {

// A lead of the CRM list as a card: the status-coloured avatar, the number
// and name with the status and temperature chips, four lines of detail and
// the menu button. A click on the button asks for the card's menu, anywhere
// else to open the lead.
class CrmLeadCard {
public:
    enum Action { Menu = 1 };

    static CardListDescription description();

    // "<lead number>  •  <name>".
    static QString titleText(const QVariantMap &lead);
    // Mobile; department, source and expected value; follow-up and assignee;
    // next action.
    static QStringList detailLines(const QVariantMap &lead);
    // The stored status, "New" without one; the temperature, "WARM" without one.
    static QString status(const QVariantMap &lead);
    static QString temperature(const QVariantMap &lead);
};

} // namespace erp
