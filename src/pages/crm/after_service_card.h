#pragma once

#include "widgets/card_list_description.h"

namespace erp {

// An After Service Call lead as a card of the list: a chat or headset avatar
// by its next reminder's kind, the ASC number and customer with the reminder
// chip, and the facts line under them, read from AfterServiceListModel's
// roles.
class AfterServiceCard {
public:
    static CardListDescription description();
};

} // namespace erp
