#pragma once

#include "widgets/stacked_page.h"

#include <QWidget>

namespace erp {

class Database;
class OfflineSyncController;
class PageStack;
class PurchaseBillDashboardPage;
class SessionContext;
struct NavigationContext;
enum class NavigationTarget;

// The "Purchase" workspace of the dashboard: it shows the purchase bill
// history and nothing else.
class PurchaseDashboardPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    PurchaseDashboardPage(SessionContext &session, Database &database, PageStack *stack,
                          OfflineSyncController *sync = nullptr, QWidget *parent = nullptr);

    // The navigation registry's factory.
    static QWidget *create(NavigationTarget target, const NavigationContext &context);

    void becameCurrent() override;
    PurchaseBillDashboardPage *history() const { return m_history; }

private:
    PurchaseBillDashboardPage *m_history = nullptr;
};

} // namespace erp
