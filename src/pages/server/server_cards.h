#pragma once

#include "widgets/card_list_description.h"

namespace erp {

// The cards of the server lists, drawn by the card list's delegate from the
// roles their models answer (a model's footer row, which holds the "Load
// more" button, reads as empty and draws no card).
class ServerCards {
public:
    // A record of a search or a line: the name in bold over the subtitle and
    // the trailing text ("#<id>", an amount or a chevron) at the right.
    static CardListDescription record();
    // A job card: a service symbol, the title in bold, the category and
    // status, the product or project, and a lock (login details saved) or an
    // arrow at the right.
    static CardListDescription jobCard();
    // A lead: the temperature's letter in its colour's circle, the number and
    // name in bold over the stage line and the contact line, and a lock (with
    // its reason as a tooltip) or a chevron at the right.
    static CardListDescription crmLead();

    static QString lockedLeadToolTip();
};

} // namespace erp
