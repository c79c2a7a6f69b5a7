#pragma once

#include <QDialog>

class QLineEdit;

namespace erp {

// "Change My Password": the current password and the new one twice, each
// hidden as typed. Only its buttons close it: CANCEL (rejected) and
// CHANGE PASSWORD (accepted); the texts are handed on exactly as typed.
class ChangeMyPasswordDialog : public QDialog {
    Q_OBJECT

public:
    struct Entry {
        QString currentPassword;
        QString newPassword;
        QString confirmation;
    };

    explicit ChangeMyPasswordDialog(QWidget *parent = nullptr);

    Entry entry() const;
    QLineEdit *currentField() const { return m_current; }
    QLineEdit *newField() const { return m_new; }
    QLineEdit *confirmationField() const { return m_confirmation; }

    // Escape and the window's close box do not end it.
    void reject() override;

private:
    QLineEdit *m_current = nullptr;
    QLineEdit *m_new = nullptr;
    QLineEdit *m_confirmation = nullptr;
};

} // namespace erp
