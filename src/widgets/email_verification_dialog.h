#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_server_session.h"

#include <QDialog>

#include <exception>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace erp {

// Links an e-mail address to the signed-in company-server user in two
// steps: a six-digit code is sent to the address (after the server password
// is typed again), then the code is confirmed. Accepted with the verified
// address, trimmed and lower-cased.
class EmailVerificationDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kWidth = 440;

    EmailVerificationDialog(OstrelServerConfig config, OstrelServerSession session, QString companyId,
                            QWidget *parent = nullptr);

    // Sends the code, or confirms it once one was sent.
    void submit();

    bool isBusy() const { return m_busy; }
    bool codeSent() const { return m_challengeId.has_value(); }
    QString message() const { return m_message; }
    // The verified address; none until verified.
    std::optional<QString> verifiedEmail() const { return m_verified; }

    void reject() override;

private:
    void failed(std::exception_ptr error);
    void finishStep();
    void refresh();

    OstrelServerConfig m_config;
    OstrelServerSession m_session;
    QString m_companyId;
    std::optional<QString> m_challengeId;
    std::optional<QString> m_verified;
    QString m_message;
    bool m_busy = false;

    QLineEdit *m_email = nullptr;
    QLabel *m_passwordCaption = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_codeCaption = nullptr;
    QLineEdit *m_code = nullptr;
    QLabel *m_messageLabel = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_action = nullptr;
};

} // namespace erp
