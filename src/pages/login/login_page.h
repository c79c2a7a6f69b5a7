#pragma once

#include "database/users/user_store.h"
#include "pages/login/first_run_administrator.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace erp {

class FirstRunPasswordStep;
class LiveFileCheck;
class PageStack;
class SessionContext;

// The first screen and the one every sign-out returns to. It first tries to
// reopen the remembered account of this computer's user; otherwise it signs
// a user in with user name and password, checks the company's staff access,
// and leaves for the first-run company setup (no company profile yet) or the
// dashboard. On the very first start it asks the installer to choose the
// administrator's password before anything else.
class LoginPage : public QWidget {
    Q_OBJECT

public:
    // How the pages after the sign-in are built.
    struct Routes {
        // The company setup page; the callback runs once it has been saved.
        std::function<QWidget *(bool firstRun, std::function<void()> onCompleted)> companySetup;
        std::function<QWidget *()> dashboard;
    };

    // Lets a staff user whose company access was removed reconnect it; true
    // when access was restored.
    using StaffReconnect = std::function<bool(QWidget *screen, qint64 userId)>;

    static constexpr int kMessageMs = 4000;

    // The company staff access comes from the session (none: nobody is
    // limited); without a reconnect dialog a removed user is only told why.
    LoginPage(PageStack *stack, SessionContext &session, Routes routes, StaffReconnect showStaffReconnect = {},
              QWidget *parent = nullptr);
    ~LoginPage() override;

    bool isBusy() const { return m_busy; }
    bool isObscured() const { return m_obscurePassword; }
    // The first-start password form is shown instead of the sign-in form.
    bool isChoosingFirstPassword() const;
    // The data file is still being checked or opened, or the page waits for
    // its first frame before it opens the data.
    bool isOpeningData() const;
    // A typed password is being checked off the window's thread.
    bool isCheckingPassword() const { return m_checkingPassword; }
    // The Material icon name the eye button shows ("visibility" while the
    // password is hidden, "visibility_off" while it is shown).
    QString eyeIconName() const { return m_eyeIconName; }

    // The LOGIN button and Enter in the password field.
    void login();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QFrame *buildCard();
    void buildSignInForm(QWidget *card);
    void buildLoginButton(QVBoxLayout *formLayout);
    void placeCentred(QFrame *card);
    // Enter moves from the user name to the password and signs in from there.
    void wireForm();
    void startFileCheck();
    void restoreWhenDrawn();
    void restoreSignIn();
    void showOpenFailure(const QString &error);
    // The password hash runs on the read pool, the button busy meanwhile;
    // the sign-in then completes here.
    void signIn(const QString &username, const QString &password);
    void completeSignIn(const QString &username, const QString &password,
                        const std::optional<UserStore::PasswordCheck> &ahead);
    void openSignedInApp();
    void continueAfterCompanySetup();
    void chooseFirstPassword(const QString &password, const QString &confirmation);
    void showSignInForm();
    void showFirstRunStep();
    // A login runs: LOGIN off and reading "LOGGING IN...".
    void setBusy(bool busy);
    // The form that will be used is decided: its fields take input.
    void setInputsReady(bool ready);
    void setObscured(bool obscured);
    // Still in the page stack (not replaced, not closed).
    bool isMounted() const;
    void showFailure(const QString &text);
    // The reason for the last forced sign-out, above the form; hidden when none.
    void showSignOutNotice();

    QPointer<PageStack> m_stack;
    SessionContext &m_session;
    Routes m_routes;
    StaffReconnect m_showStaffReconnect;
    std::optional<FirstRunAdministrator::Account> m_firstRunAccount;

    bool m_obscurePassword = true;
    bool m_busy = false;
    bool m_inputsReady = false;
    bool m_dataChecked = false;
    bool m_dataValid = false;
    bool m_drawn = false;
    bool m_restoreStarted = false;
    bool m_checkingPassword = false;
    QString m_eyeIconName;
    LiveFileCheck *m_fileCheck = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_openingNote = nullptr;
    // The second line while an older file is brought up to date.
    QLabel *m_upgradeNote = nullptr;

    QLabel *m_notice = nullptr;
    QStackedWidget *m_forms = nullptr;
    QWidget *m_signInForm = nullptr;
    FirstRunPasswordStep *m_firstRunStep = nullptr;
    QLineEdit *m_username = nullptr;
    QLineEdit *m_password = nullptr;
    QToolButton *m_eye = nullptr;
    QPushButton *m_loginButton = nullptr;
    QProgressBar *m_progress = nullptr;
};

} // namespace erp
