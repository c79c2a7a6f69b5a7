#pragma once

#include <QWidget>

namespace erp {

class PageStack;

// Middle layer around the page stack: the sync status strip. Until the sync
// subsystem supplies the real strip (connection mode, pending and review
// counts, the "Sync details" dialog), this layer only shows its child; the
// root object already places it where the strip belongs.
class OfflineSyncStatus : public QWidget {
    Q_OBJECT

public:
    OfflineSyncStatus(QWidget *child, PageStack *navigator, QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    PageStack *navigator() const { return m_navigator; }

private:
    QWidget *m_child = nullptr;
    PageStack *m_navigator = nullptr;
};

} // namespace erp
