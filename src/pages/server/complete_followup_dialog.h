#pragma once

#include "models/server/server_crm_followup_form.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace erp {

// "Complete Follow-up": the completion note and what becomes of the lead's
// reminder; the date field shows while "Set new reminder" is chosen and
// keeps what was typed when another choice is made.
class CompleteFollowupDialog : public QDialog {
    Q_OBJECT

public:
    explicit CompleteFollowupDialog(QWidget *parent = nullptr);

    ServerCrmCompletionForm form() const;
    void complete();

private:
    QPlainTextEdit *m_note = nullptr;
    QComboBox *m_action = nullptr;
    QWidget *m_dateField = nullptr;
    QLineEdit *m_date = nullptr;
    QLabel *m_noteError = nullptr;
    QLabel *m_dateError = nullptr;
};

} // namespace erp
