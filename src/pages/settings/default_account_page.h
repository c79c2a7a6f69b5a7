#pragma once

#include <QWidget>

#include <functional>

namespace erp {

class SessionContext;

// The dashboard's "Default Account" screen: the default account card alone,
// under a bar whose back arrow returns to the dashboard.
class DefaultAccountPage : public QWidget {
    Q_OBJECT

public:
    DefaultAccountPage(SessionContext &session, std::function<void()> logout, QWidget *parent = nullptr);
};

} // namespace erp
