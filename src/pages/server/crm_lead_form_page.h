#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_server_session.h"
#include "widgets/stacked_page.h"

#include <QWidget>

#include <nlohmann/json.hpp>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace erp {

struct ServerCrmLeadForm;

// Creates a CRM lead on the company server, or, given a lead as the server
// sent it, changes that lead: the whole lead goes as one body. It closes
// with true once the server confirms the save.
//
// A create carries no idempotency key, so a create whose outcome is unknown
// locks the form: only "Back — check server records" is left, and the opener
// hears false (reload and look before entering the lead again). An update
// whose outcome is unknown may be sent again, since it only sets values.
class CrmLeadFormPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    CrmLeadFormPage(OstrelServerConfig config, OstrelServerSession session, OstrelApiClient client,
                    std::optional<nlohmann::ordered_json> lead = std::nullopt, QWidget *parent = nullptr);

    // Checks the form and sends it; ignored while a save runs or once locked.
    void save();

    bool isEditing() const { return m_lead.has_value(); }
    bool isSaving() const { return m_saving; }
    bool isLocked() const { return m_locked; }

    std::optional<QVariant> backResult() const override;

Q_SIGNALS:
    // A save ended without closing the form (refused, failed or uncertain).
    void saveFinished();

private:
    QLineEdit *line(const char *name, const QString &text);
    QPlainTextEdit *lines(const char *name, const QString &text, int shownLines);
    QComboBox *dropdown(const char *name, const QStringList &values, const QString &chosen);
    ServerCrmLeadForm entered() const;
    void failed(std::exception_ptr failure);
    void applyState();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    OstrelApiClient m_client;
    std::optional<nlohmann::ordered_json> m_lead;
    bool m_saving = false;
    bool m_locked = false;

    QLineEdit *m_name = nullptr;
    QLabel *m_nameError = nullptr;
    QLineEdit *m_mobile = nullptr;
    QLineEdit *m_whatsapp = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QPlainTextEdit *m_requirement = nullptr;
    QComboBox *m_department = nullptr;
    QLineEdit *m_leadSource = nullptr;
    QLineEdit *m_leadSourceDetail = nullptr;
    QLineEdit *m_expectedValue = nullptr;
    QLineEdit *m_assignedTo = nullptr;
    QComboBox *m_priority = nullptr;
    QComboBox *m_temperature = nullptr;
    QComboBox *m_status = nullptr;
    QWidget *m_lostReasonField = nullptr;
    QLineEdit *m_lostReason = nullptr;
    QLineEdit *m_nextFollowUp = nullptr;
    QPlainTextEdit *m_nextAction = nullptr;
    QLineEdit *m_customerId = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_checkRecords = nullptr;
    QList<QWidget *> m_inputs;
};

} // namespace erp
