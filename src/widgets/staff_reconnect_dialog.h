#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_server_session.h"

#include <QDialog>

#include <exception>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace erp {

class SessionContext;

// "Reconnect company account": a staff user whose company access lapsed or
// was removed signs in to the company server again. The dialog proves that
// the sign-in belongs to the same company, the same server user and this
// installation, remembers the device again and fetches a fresh lease; only
// HTTPS addresses are accepted. The password is emptied after every attempt
// and never kept or logged. A click outside does not close it, and nothing
// closes it while an attempt runs.
class StaffReconnectDialog : public QDialog {
    Q_OBJECT

public:
    static inline const QString kGeneralFailure =
        QStringLiteral("Access could not be restored. Check the company address and credentials, or contact your "
                       "administrator. Existing data is retained.");

    // `supportFolder` holds the installation id file; empty: the platform's.
    StaffReconnectDialog(SessionContext &session, qint64 localUserId, QString supportFolder = QString(),
                         QWidget *parent = nullptr);

    // Runs the dialog; true when access was restored, false otherwise.
    static bool showStaffReconnect(QWidget *context, SessionContext &session, qint64 localUserId,
                                   const QString &supportFolder = QString());

    QLineEdit *addressField() const { return m_address; }
    QLineEdit *usernameField() const { return m_username; }
    QLineEdit *passwordField() const { return m_password; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *reconnectButton() const { return m_reconnect; }
    QPushButton *cancelButton() const { return m_cancel; }
    bool isBusy() const { return m_busy; }

    void reconnect();

public Q_SLOTS:
    void reject() override;

private:
    void setBusy(bool busy);
    void afterSignIn(const OstrelServerConfig &config, const OstrelServerSession &session);
    void afterIdentity(const OstrelServerConfig &config, const OstrelServerSession &session, const QString &deviceId);
    void afterEnrolment(const OstrelServerConfig &config, const QString &deviceId);
    void afterDeviceSession(const OstrelServerConfig &config, const OstrelServerSession &device,
                            const QString &deviceId);
    void fail(std::exception_ptr error);
    void succeed();

    SessionContext &m_session;
    qint64 m_localUserId;
    QString m_supportFolder;
    bool m_busy = false;

    QScrollArea *m_scroll = nullptr;
    QLineEdit *m_address = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_password = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_reconnect = nullptr;
};

} // namespace erp
