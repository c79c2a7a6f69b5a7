#pragma once

#include "widgets/page_stack.h"

#include <QWidget>

namespace erp {

// Puts a page opened from a server menu on top of the menu's stack; the menu
// ignores what it returns. Off a stack the page has nowhere to go.
inline void openOverServerMenu(QWidget *menu, QWidget *page)
{
    if (auto *stack = qobject_cast<PageStack *>(menu->parentWidget())) {
        stack->push(page);
        return;
    }
    delete page;
}

} // namespace erp
