#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

// The two-stage dialog before a posted record is cancelled: first it says
// what cancelling means, then it asks for the signed-in user's login
// password. Only its buttons end it (no Escape, no close box), and it
// closes accepted only after the password verified.
class CancellationAuthorizationDialog : public QDialog {
    Q_OBJECT

public:
    CancellationAuthorizationDialog(const QString &title, const QString &recordLabel,
                                    const QString &additionalMessage, QWidget *parent = nullptr);

    // The confirmation text: what cancelling the record means, plus the
    // caller's additional message when it is not blank.
    static QString confirmationText(const QString &recordLabel, const QString &additionalMessage);

    bool isPasswordStage() const { return m_passwordStage; }
    bool isInvalidPassword() const { return m_invalidPassword; }

    // Refused: the dialog ends only through KEEP or a verified password.
    void reject() override;

private:
    void showConfirmationStage();
    void showPasswordStage();
    void confirm();
    void setInvalidPassword(bool invalid);

    QString m_title;
    bool m_passwordStage = false;
    bool m_invalidPassword = false;

    QLabel *m_titleLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QWidget *m_passwordPanel = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_keep = nullptr;
    QPushButton *m_continue = nullptr;
    QPushButton *m_back = nullptr;
    QPushButton *m_confirm = nullptr;
};

} // namespace erp
