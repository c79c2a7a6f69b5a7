#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace erp {

class PasswordConfirmField;
class SessionContext;

// The two-stage dialog before a posted record is cancelled: first it says
// what cancelling means, then it asks for the signed-in user's login
// password. Only its buttons end it (no Escape, no close box), and it
// closes accepted only after the password verified.
class CancellationAuthorizationDialog : public QDialog {
    Q_OBJECT

public:
    CancellationAuthorizationDialog(const SessionContext &session, const QString &title, const QString &recordLabel,
                                    const QString &additionalMessage, QWidget *parent = nullptr);

    // The confirmation text: what cancelling the record means, plus the
    // caller's additional message when it is not blank.
    static QString confirmationText(const QString &recordLabel, const QString &additionalMessage);

    bool isPasswordStage() const { return m_passwordStage; }
    bool isInvalidPassword() const;

    // Refused: the dialog ends only through KEEP or a verified password.
    void reject() override;

private:
    void showConfirmationStage();
    void showPasswordStage();
    void confirm();

    QString m_title;
    bool m_passwordStage = false;

    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    PasswordConfirmField *m_password = nullptr;
    QPushButton *m_keep = nullptr;
    QPushButton *m_continue = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_confirm = nullptr;
};

} // namespace erp
