#pragma once

#include "models/server/server_crm_site_visit_form.h"

#include <QDialog>

#include <nlohmann/json_fwd.hpp>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace erp {

// "Add Site Visit" or, given a visit, "Edit Site Visit": eleven fields that
// start from the visit, else from the lead or a default. "Save" closes it
// only with a visit date and an estimated value of 0 or more; otherwise the
// field says why and the dialog stays open.
class SiteVisitDialog : public QDialog {
    Q_OBJECT

public:
    SiteVisitDialog(const nlohmann::ordered_json &lead, const std::optional<nlohmann::ordered_json> &visit,
                    const QDate &today, QWidget *parent = nullptr);

    ServerCrmSiteVisitForm form() const;
    void save();

private:
    QLineEdit *m_customerName = nullptr;
    QLineEdit *m_visitDate = nullptr;
    QLabel *m_dateError = nullptr;
    QLineEdit *m_visitTime = nullptr;
    QLineEdit *m_assignedTo = nullptr;
    QPlainTextEdit *m_siteAddress = nullptr;
    QPlainTextEdit *m_requirement = nullptr;
    QLineEdit *m_estimatedValue = nullptr;
    QLabel *m_valueError = nullptr;
    QComboBox *m_status = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPlainTextEdit *m_visitResult = nullptr;
    QLineEdit *m_nextFollowUp = nullptr;
};

} // namespace erp
