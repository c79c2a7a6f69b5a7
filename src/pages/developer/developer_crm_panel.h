#pragma once

#include "pages/developer/developer_card_list.h"
#include "utils/row.h"

#include <QVariantMap>
#include <QWidget>

#include <optional>

class QComboBox;

namespace erp {

class Database;
class SessionContext;

// "Developer CRM": the desk's leads under a status filter, each edited,
// followed up or converted into a developer sale.
class DeveloperCrmPanel : public QWidget {
    Q_OBJECT
public:
    static const QStringList &statuses();

    DeveloperCrmPanel(SessionContext &session, Database &database, QWidget *parent = nullptr);

    void setDatePick(DeveloperDatePick pick) { m_datePick = std::move(pick); }

    // The leads the filter lets through, in load order.
    Rows visible() const;
    // The entries of a lead's actions menu: a converted lead only follows up.
    static QStringList menuEntries(const QVariantMap &lead);
    // A lead's card as shown: title, then its lines.
    static QString cardText(const QVariantMap &lead);
    QStringList shownTitles() const { return m_cards->shownTitles(); }
    QString emptyText() const { return m_cards->emptyText(); }

    void load();
    void setFilter(const QString &status);
    // New lead without one; the lead's dialog otherwise.
    void addLead(const std::optional<QVariantMap> &lead = std::nullopt);
    void followup(const QVariantMap &lead);
    void convert(const QVariantMap &lead);

private:
    static bool converted(const QVariantMap &lead);
    void showCards();
    QWidget *buildCard(const QVariantMap &lead, QWidget *parent);

    SessionContext &m_session;
    Database &m_database;
    Rows m_rows;
    QString m_filter = QStringLiteral("All");
    DeveloperDatePick m_datePick = systemDatePick();
    QComboBox *m_filterBox = nullptr;
    DeveloperCardList *m_cards = nullptr;
};

} // namespace erp
