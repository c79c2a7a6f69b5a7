#pragma once

#include "database/sqlite/database.h"
#include "models/crm/crm_site_visit_rules.h"

#include <QDateTime>
#include <QDialog>
#include <QVariantMap>

#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace erp {

class CrmDateField;

// The site visit of a lead: schedules its first visit, or shows and updates
// its latest one. Saving writes the visit and moves the lead to "Site Visit"
// with the visit's next date as its reminder, in one transaction that also
// refuses a lead converted since the dialog opened. Accepted after a save.
class CrmSiteVisitDialog : public QDialog {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;

    CrmSiteVisitDialog(Database &database, Clock clock, const QVariantMap &lead,
                       const std::optional<QVariantMap> &visit, QWidget *parent = nullptr);

    CrmSiteVisitRules::Entries entries() const;
    void save();

private:
    void pickTime();
    bool eventFilter(QObject *watched, QEvent *event) override;

    Database &m_database;
    Clock m_clock;
    QVariantMap m_lead;
    std::optional<qint64> m_visitId;

    CrmDateField *m_visitDate = nullptr;
    QLineEdit *m_visitTime = nullptr;
    QLineEdit *m_assigned = nullptr;
    QComboBox *m_status = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QPlainTextEdit *m_requirement = nullptr;
    QLineEdit *m_estimate = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPlainTextEdit *m_result = nullptr;
    CrmDateField *m_nextDate = nullptr;
};

} // namespace erp
