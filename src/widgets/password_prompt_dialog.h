#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

// One-step login-password dialog before a sensitive action: the caller's
// title, an optional message, a "Login Password" field, CANCEL and the
// action's own button. It closes accepted only for the signed-in user's own
// password; a wrong one shows "Invalid login password." until a right one is
// given. Only its buttons end it (no Escape, no close box).
class PasswordPromptDialog : public QDialog {
    Q_OBJECT

public:
    PasswordPromptDialog(const QString &title, const QString &message, const QString &actionLabel,
                         QWidget *parent = nullptr);

    bool isInvalidPassword() const { return m_invalidPassword; }

    // Refused: the dialog ends only through CANCEL or a verified password.
    void reject() override;

private:
    void confirm();

    bool m_invalidPassword = false;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace erp
