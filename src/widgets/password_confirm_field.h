#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

class SessionContext;

// The login-password entry of the re-entry dialogs: a caption, a hidden
// password field and the "Invalid login password." line under it. Enter in
// the field asks the dialog to confirm; the dialog then asks verify().
class PasswordConfirmField : public QWidget {
    Q_OBJECT

public:
    // When a shown error goes away again.
    enum class ErrorReset { OnRightPassword, OnTyping };

    PasswordConfirmField(const SessionContext &session, const QString &caption, ErrorReset reset,
                         QWidget *parent = nullptr);

    // Whether the typed text is the signed-in user's own password; otherwise
    // shows the error and keeps the text. A password that cannot be checked
    // is not accepted.
    bool verify();

    bool isInvalid() const { return m_invalid; }
    void setInvalid(bool invalid);
    // Empties the field and hides the error.
    void clear();
    QLineEdit *field() const { return m_password; }

    // A dialog button beside this field: Enter belongs to the field, so the
    // button is never the default one.
    static QPushButton *dialogButton(const QString &text, QWidget *parent);

Q_SIGNALS:
    void submitted();

private:
    const SessionContext &m_session;
    bool m_invalid = false;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
};

} // namespace erp
