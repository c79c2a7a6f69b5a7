#pragma once

#include "database/crm/crm_lead_list_store.h"

#include <QFrame>
#include <QHash>

#include <functional>

class QLabel;
class QPushButton;

namespace erp {

// "CRM Dashboard": the pipeline in counts and rupee values, the follow-up
// work by due period and the leads by priority. Its tiles are one-tap
// filters of the lead list; the page says what each tap does.
class CrmDashboardCard : public QFrame {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> total;
        std::function<void(const QString &status)> status;
        std::function<void(const QString &filter)> followup;
        std::function<void()> today;
    };

    CrmDashboardCard(Actions actions, QWidget *parent = nullptr);

    void setSummary(const CrmLeadSummary &summary);

private:
    QPushButton *countTile(const QString &label, const QString &icon, int colour, std::function<void()> tap);
    QWidget *valueTile(const QString &label, const QString &icon, int colour);

    Actions m_actions;
    QLabel *m_expected = nullptr;
    QPushButton *m_today = nullptr;
    QHash<QString, QLabel *> m_counts;
    QHash<QString, QLabel *> m_values;
    QLabel *m_priorities = nullptr;
};

} // namespace erp
