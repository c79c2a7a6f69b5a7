#pragma once

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QStringList>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace erp {

class SessionContext;

// The dark column of workspaces on the dashboard: the product name, one entry
// per workspace the signed-in user may open (in a fixed order; "Dashboard"
// always), and the user's name, role and branch at the foot.
class DashboardSidebar : public QFrame {
    Q_OBJECT

public:
    static constexpr int kWidth = 220;

    explicit DashboardSidebar(const SessionContext &session, QWidget *parent = nullptr);

    // Every entry label in sidebar order, whether the user may open it or not.
    static const QStringList &entryLabels();
    // "Dashboard" always; any other entry by the session's module access.
    bool isShownFor(const QString &label) const;
    // The entry's icon; the dashboard icon for a label outside the list.
    static QIcon sectionIcon(const QString &label);

    // Rebuilds the entries and the footer from the current session.
    void refresh();
    // Highlights the entry of this label.
    void setCurrent(const QString &label);

    QStringList shownLabels() const;
    QPushButton *entryButton(const QString &label) const;

Q_SIGNALS:
    void entryChosen(const QString &label);

private:
    const SessionContext &m_session;
    QVBoxLayout *m_entries = nullptr;
    QList<QPushButton *> m_buttons;
    QLabel *m_userName = nullptr;
    QLabel *m_userScope = nullptr;
    QString m_current;
};

} // namespace erp
