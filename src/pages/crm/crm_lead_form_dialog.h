#pragma once

#include "database/crm/crm_lead_list_store.h"
#include "models/crm/crm_lead_form_rules.h"

#include <QDialog>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QVBoxLayout;
class QWidget;

namespace erp {

class SuggestionPopup;

class Database;
class SessionContext;

// "New CRM Lead" / "Edit CRM Lead": the lead's contact, requirement, source,
// value, owner, priority, temperature, next step, reminder and status, and
// the link to a customer of the master picked from the name suggestions. A
// save writes the lead and its status history row together; a failed save
// writes nothing and leaves the form as it was.
class CrmLeadFormDialog : public QDialog {
    Q_OBJECT

public:
    CrmLeadFormDialog(SessionContext &session, Database &database, const std::optional<QVariantMap> &lead,
                      QWidget *parent = nullptr);

    bool isNewLead() const { return !m_lead.has_value(); }
    // The entries and choices as they stand.
    CrmLeadFormValues values() const;
    std::optional<qint64> linkedCustomerId() const { return m_customerId; }
    // The customers the name entry offers now.
    const Rows &suggestions() const { return m_suggestions; }

    // The save button: true when the lead was written (the dialog then
    // closes); otherwise the form stays open with the reason shown.
    bool save();
    // Links the customer of the suggestion and copies its contact details.
    void pickSuggestion(int row);
    void unlink();

Q_SIGNALS:
    // "Lead created." or "Lead updated.".
    void saved(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildUi(const CrmLeadFormValues &values);
    void buildNameFields(QVBoxLayout *layout, const CrmLeadFormValues &values);
    void buildLinkLine(QVBoxLayout *layout);
    void buildSourceFields(QVBoxLayout *layout, const CrmLeadFormValues &values);
    void buildFollowUpFields(QVBoxLayout *layout, const CrmLeadFormValues &values);
    void buildButtons(QVBoxLayout *outer);
    // The customers whose names start as typed, in a list under the name.
    void buildSuggestions();
    void suggest(const QString &typed);
    void updateVisibility();
    void updateLinkLine();
    void pickFollowUpDate();
    void showError(const QString &text);

    SessionContext &m_session;
    Database &m_database;
    CrmLeadListStore m_lookup;
    std::optional<QVariantMap> m_lead;
    std::optional<qint64> m_customerId;
    QString m_customerLabel;
    Rows m_suggestions;

    QLineEdit *m_name = nullptr;
    QLineEdit *m_mobile = nullptr;
    QLineEdit *m_whatsapp = nullptr;
    QLineEdit *m_address = nullptr;
    QComboBox *m_department = nullptr;
    QPlainTextEdit *m_requirement = nullptr;
    QComboBox *m_source = nullptr;
    QLineEdit *m_expected = nullptr;
    QWidget *m_sourceDetailRow = nullptr;
    QLabel *m_sourceDetailLabel = nullptr;
    QLineEdit *m_sourceDetail = nullptr;
    QLineEdit *m_assignedTo = nullptr;
    QComboBox *m_priority = nullptr;
    QComboBox *m_temperature = nullptr;
    QLineEdit *m_nextAction = nullptr;
    QLineEdit *m_nextFollowUp = nullptr;
    QComboBox *m_status = nullptr;
    QWidget *m_lostReasonRow = nullptr;
    QComboBox *m_lostReason = nullptr;
    QWidget *m_otherReasonRow = nullptr;
    QPlainTextEdit *m_otherReason = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QLabel *m_linkNote = nullptr;
    QWidget *m_linkLine = nullptr;
    QLabel *m_linkTitle = nullptr;
    SuggestionPopup *m_popup = nullptr;
    QStandardItemModel *m_suggestionModel = nullptr;
};

} // namespace erp
