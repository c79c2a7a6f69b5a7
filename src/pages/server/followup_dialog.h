#pragma once

#include "models/server/server_crm_followup_form.h"

#include <QDate>
#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace erp {

// "Add CRM Follow-up": the date (today to start with), the note, the next
// date and who made it. "Save" closes it only with a date and a note;
// otherwise it says so under the fields and stays open.
class FollowupDialog : public QDialog {
    Q_OBJECT

public:
    explicit FollowupDialog(const QDate &today, QWidget *parent = nullptr);

    ServerCrmFollowupForm form() const;
    void save();

private:
    QLineEdit *m_date = nullptr;
    QPlainTextEdit *m_note = nullptr;
    QLineEdit *m_next = nullptr;
    QLineEdit *m_createdBy = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace erp
