#pragma once

#include "models/dashboard/business_dashboard_snapshot.h"
#include "widgets/navigation_targets.h"
#include "widgets/theme_palette.h"

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>

class QLayout;
class QVBoxLayout;

namespace erp {

class DashboardSalesChart;
class SessionContext;

// The business overview of the dashboard body: the password warning when a
// change is due, the greeting with quick actions, four metric cards, the
// invoice-against-target, service workflow and priority/stock panels, and
// the recent activity. Every card and heading leads on through `navigate`.
class DashboardOverview : public QWidget {
    Q_OBJECT

public:
    struct Figures {
        BusinessDashboardSnapshot snapshot;
        double salesTarget = 0.0;
        double customerDueTotal = 0.0;
        int customerDueCount = 0;
        QDate month;
    };

    struct Actions {
        std::function<void(NavigationTarget target)> navigate;
        std::function<void()> editTarget;
        std::function<void()> changePassword;
        std::function<void()> newJobCard;
    };

    // Panels stand side by side from this body width.
    static constexpr int kPanelRowWidth = 850;

    DashboardOverview(const SessionContext &session, Actions actions, QWidget *parent = nullptr);

    // Rebuilds the overview from these figures and the current session.
    void setFigures(const Figures &figures);
    // Lays the overview out for this body width.
    void setBodyWidth(int width);
    // Rebuilds with the figures it has (the session may have changed).
    void refresh();

    int metricCardsPerRow() const;
    bool panelsInRow() const { return m_width >= kPanelRowWidth; }
    DashboardSalesChart *salesChart() const { return m_chart; }

private:
    struct Form {
        int cardsPerRow = 1;
        bool panelsInRow = false;
        bool wideWarning = false;
        bool smallTitle = false;
        bool operator==(const Form &other) const = default;
    };
    Form formFor(int width) const;
    void rebuild();

    QWidget *passwordWarning(QWidget *parent) const;
    QWidget *header(QWidget *parent) const;
    QWidget *metricCards(QWidget *parent) const;
    QWidget *metricCard(const QString &label, const QString &value, const QString &iconName, ThemeColor color,
                        NavigationTarget target, QWidget *parent) const;
    QWidget *heading(const QString &title, const QString &iconName, const std::function<void()> &viewAll,
                     QWidget *parent) const;
    QWidget *salesPanel(QWidget *parent);
    QWidget *workflowPanel(int innerWidth, QWidget *parent) const;
    QWidget *rightPanel(QWidget *parent) const;
    QWidget *activityPanel(QWidget *parent) const;
    // A row with the service icon, or with the warning icon in `alertColor`.
    static QWidget *smallRow(const QString &title, const QString &detail, std::optional<ThemeColor> alertColor,
                             QWidget *parent);
    static void addActivityRow(QLayout *layout, const QString &date, const QString &label, const QString &number,
                               const QString &party, const QString &amount, QWidget *parent);
    void go(NavigationTarget target) const;

    const SessionContext &m_session;
    Actions m_actions;
    Figures m_figures;
    int m_width = 1200;
    Form m_form;
    QVBoxLayout *m_layout = nullptr;
    QWidget *m_content = nullptr;
    DashboardSalesChart *m_chart = nullptr;
};

} // namespace erp
