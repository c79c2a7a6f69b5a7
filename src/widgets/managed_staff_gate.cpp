#include "widgets/managed_staff_gate.h"

#include "widgets/page_stack.h"

#include <QVBoxLayout>

namespace erp {

ManagedStaffGate::ManagedStaffGate(QWidget *child, PageStack *navigator, QWidget *parent)
    : QWidget(parent), m_child(child), m_navigator(navigator)
{
    setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (child)
        layout->addWidget(child);
}

} // namespace erp
