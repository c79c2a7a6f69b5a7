#pragma once

#include "widgets/navigation_targets.h"

#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QStringList>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace erp {

class SessionContext;

// The dark column of workspaces on the dashboard: the product name, one entry
// per workspace the signed-in user may open (in a fixed order; "Dashboard"
// always), and the user's name, role and branch at the foot. Tab and Up /
// Down walk the entries in the order shown; Enter opens the focused one.
class DashboardSidebar : public QFrame {
    Q_OBJECT

public:
    static constexpr int kWidth = 220;

    explicit DashboardSidebar(const SessionContext &session, QWidget *parent = nullptr);

    // Every entry label in sidebar order, whether the user may open it or not.
    static const QStringList &entryLabels();
    // "Dashboard" always; any other entry by the session's module access.
    bool isShownFor(NavigationTarget target) const;
    // The entry's icon in this colour.
    static QIcon sectionIcon(NavigationTarget target, const QColor &color);

    // Rebuilds the entries and the footer from the current session.
    void refresh();
    // Highlights the entry of this target.
    void setCurrent(NavigationTarget target);

    QStringList shownLabels() const;
    QPushButton *entryButton(NavigationTarget target) const;

Q_SIGNALS:
    void entryChosen(NavigationTarget target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildEntries(const QList<NavigationTarget> &targets);
    void styleEntry(QPushButton *button, NavigationTarget target) const;

    const SessionContext &m_session;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_entries = nullptr;
    QList<QPushButton *> m_buttons;
    QLabel *m_userName = nullptr;
    QLabel *m_userScope = nullptr;
    NavigationTarget m_current = NavigationTarget::Dashboard;
};

} // namespace erp
