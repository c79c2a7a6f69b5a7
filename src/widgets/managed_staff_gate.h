#pragma once

#include <QWidget>

namespace erp {

class PageStack;

// Outermost layer around the page stack: the company server's staff access
// gate. Until the sync subsystem supplies the real gate (which signs a staff
// user out when the company withdraws access), this layer only shows its
// child; the root object already places it where the gate belongs.
class ManagedStaffGate : public QWidget {
    Q_OBJECT

public:
    ManagedStaffGate(QWidget *child, PageStack *navigator, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    PageStack *navigator() const { return m_navigator; }

private:
    QWidget *m_child = nullptr;
    PageStack *m_navigator = nullptr;
};

} // namespace erp
