#pragma once

#include "config/ostrel_server_config.h"
#include "data/api/ostrel_server_session.h"
#include "widgets/stacked_page.h"

#include <QPointer>
#include <QWidget>

#include <exception>
#include <optional>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace erp {

class AppBar;
class AutomaticSyncController;
class PageStack;
class SessionContext;

// Connects the signed-in ERP user to the company server: tests an address,
// signs in (ERP server user name, or company ID with a verified e-mail),
// remembers this device with the server so automatic sync reconnects after
// later ERP sign-ins, hands the device session to the sync engine and shows
// it in a status card. The server password is never kept: the field is
// emptied after every attempt. The local database is never touched.
class ServerConnectionPage : public QWidget, public StackedPage {
    Q_OBJECT

public:
    static inline const char *const kSignedIn =
        "Server sign-in succeeded. This computer keeps working on its own ERP data.";
    static inline const char *const kRestored = "Connected automatically using remembered device sign-in.";
    static inline const char *const kCleared = "Remembered sign-in removed from this device.";

    // `stack` is the navigator the server data workspace opens on.
    ServerConnectionPage(SessionContext &session, PageStack *stack, QWidget *parent = nullptr);
    ~ServerConnectionPage() override;

    bool isTesting() const { return m_testing; }
    bool isSigningIn() const { return m_signingIn; }
    QString testMessage() const { return m_testMessage; }
    QString statusMessage() const { return m_statusMessage; }
    const std::optional<OstrelServerSession> &shownSession() const { return m_shownSession; }
    const std::optional<OstrelServerConfig> &shownConfig() const { return m_shownConfig; }

    void testConnection();
    void serverSignIn();
    void clearServerSession();
    void verifyEmail();

    bool canGoBack() const override { return !m_testing && !m_signingIn; }

private:
    QWidget *buildBody();
    void buildAddressSection(QWidget *content, QVBoxLayout *column);
    void buildAccessSection(QWidget *content, QVBoxLayout *column);
    void buildCredentialSection(QWidget *content, QVBoxLayout *column);
    void wireActions();
    // Whether the installation is in Company Server Sync mode; sets both
    // messages when it is not.
    bool cloudReady();
    void restoreVisibleSession();
    void afterSignIn(const OstrelServerConfig &config, const OstrelServerSession &passwordSession);
    void afterEnrol(const OstrelServerConfig &config);
    void signedIn(const OstrelServerConfig &config, const OstrelServerSession &deviceSession);
    void signInFailed(std::exception_ptr error);
    void afterIdentity(const OstrelServerConfig &config, const OstrelServerSession &session, const QString &companyId);
    void verifyFailed(std::exception_ptr error);
    void endSignIn();
    void rebuildStatusCard();
    void refresh();

    SessionContext &m_session;
    PageStack *m_stack = nullptr;
    QPointer<AutomaticSyncController> m_controller;
    bool m_testing = false;
    bool m_signingIn = false;
    QString m_testMessage;
    QString m_statusMessage;
    std::optional<OstrelServerSession> m_shownSession;
    std::optional<OstrelServerConfig> m_shownConfig;

    AppBar *m_appBar = nullptr;
    QWidget *m_denied = nullptr;
    QWidget *m_body = nullptr;
    QLineEdit *m_address = nullptr;
    QCheckBox *m_allowHttp = nullptr;
    QPushButton *m_test = nullptr;
    QLabel *m_testLabel = nullptr;
    QCheckBox *m_companyEmail = nullptr;
    QWidget *m_companyIdRow = nullptr;
    QLineEdit *m_companyId = nullptr;
    QLabel *m_userCaption = nullptr;
    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
    QToolButton *m_eye = nullptr;
    QPushButton *m_signIn = nullptr;
    QLabel *m_statusLabel = nullptr;
    QVBoxLayout *m_cardHolder = nullptr;
    QFrame *m_card = nullptr;
    QPushButton *m_verify = nullptr;
};

} // namespace erp
