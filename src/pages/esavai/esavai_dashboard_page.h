#pragma once

#include <QVariantMap>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTabWidget;

namespace erp {

class Database;
class EsavaiBillForm;
class SessionContext;

// The E-Sevai / Xerox counter: today's figures over five tabs (a new bill,
// expenses, bill history, reports and the managed expense list). Users
// without the "e_sevai" module see only the refusal.
class EsavaiDashboardPage : public QWidget {
    Q_OBJECT
public:
    EsavaiDashboardPage(SessionContext &session, Database &database, QWidget *parent = nullptr);

    // What the user sees.
    bool permitted() const { return m_permitted; }
    // The six card figures as shown, by card label.
    QString cardText(const QString &label) const;

    // What the user does: Refresh.
    void reload();

private:
    void buildRefusal(const QString &text);

    SessionContext &m_session;
    Database &m_database;
    bool m_permitted = false;
    QStackedWidget *m_cardsOrProgress = nullptr;
    QList<std::pair<QString, QLabel *>> m_cards;
    QLabel *m_loadFailure = nullptr;
    QTabWidget *m_tabs = nullptr;
};

} // namespace erp
