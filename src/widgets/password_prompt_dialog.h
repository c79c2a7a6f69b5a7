#pragma once

#include <QDialog>

namespace erp {

class PasswordConfirmField;
class SessionContext;

// One-step login-password dialog before a sensitive action: the caller's
// title, an optional message, a "Login Password" field, CANCEL and the
// action's own button. It closes accepted only for the signed-in user's own
// password; a wrong one shows "Invalid login password." until a right one is
// given. Only its buttons end it (no Escape, no close box).
class PasswordPromptDialog : public QDialog {
    Q_OBJECT

public:
    PasswordPromptDialog(const SessionContext &session, const QString &title, const QString &message,
                         const QString &actionLabel, QWidget *parent = nullptr);

    bool isInvalidPassword() const;

    // Refused: the dialog ends only through CANCEL or a verified password.
    void reject() override;

private:
    void confirm();

    PasswordConfirmField *m_password = nullptr;
};

} // namespace erp
