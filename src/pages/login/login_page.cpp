#include "pages/login/login_page.h"

#include "database/company/company_store.h"
#include "database/database_helper.h"
#include "database/live_file_check.h"
#include "database/sqlite/read_pool.h"
#include "pages/login/first_run_password_step.h"
#include "services/session/managed_staff_access.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "widgets/inline_field_button.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

const QString kTitle = QStringLiteral("BRIVANE ZURI ERP");
constexpr int kBusinessIconPx = 56;
constexpr int kFieldIconPx = 20;

// Puts `fresh` where `old` is in the stack, so the back action cannot return
// to `old`.
void replacePage(PageStack *stack, QWidget *old, QWidget *fresh)
{
    stack->push(fresh);
    stack->removeWidget(old);
    old->deleteLater();
}

// A password that someone else set (a reset by a user manager) is not kept
// in use: the dashboard asks for the user's own before anything else.
void requireOwnPassword(const SessionContext &session, QWidget *dashboard)
{
    if (!dashboard || !session.isSignedIn() || !session.mustChangePassword())
        return;
    if (dashboard->metaObject()->indexOfMethod("requireOwnPassword()") >= 0)
        QMetaObject::invokeMethod(dashboard, "requireOwnPassword", Qt::QueuedConnection);
}

} // namespace

LoginPage::LoginPage(PageStack *stack, SessionContext &session, Routes routes, StaffReconnect showStaffReconnect,
                     QWidget *parent)
    : QWidget(parent), m_stack(stack), m_session(session), m_routes(std::move(routes)),
      m_showStaffReconnect(std::move(showStaffReconnect))
{
    setObjectName(QStringLiteral("login-page"));
    placeCentred(buildCard());
    wireForm();
    startFileCheck();
}

// The card: the last sign-out's reason, the business icon and title, the
// sign-in form or the first run's password step, and the footer.
QFrame *LoginPage::buildCard()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("login-card"));
    card->setMaximumWidth(380);
    card->setFrameShape(QFrame::StyledPanel);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(24, 24, 24, 24);
    cardLayout->setSpacing(10);

    m_notice = new QLabel(card);
    m_notice->setObjectName(QStringLiteral("sign-out-notice"));
    m_notice->setAlignment(Qt::AlignCenter);
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    showSignOutNotice();
    cardLayout->addWidget(m_notice);

    auto *icon = new QLabel(card);
    icon->setAlignment(Qt::AlignCenter);
    icon->setObjectName(QStringLiteral("business-icon"));
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("business"), kBusinessIconPx,
                                          ThemePalette::color(ThemeColor::Primary), devicePixelRatioF()));
    cardLayout->addWidget(icon);
    auto *title = new QLabel(kTitle, card);
    m_title = title;
    title->setObjectName(QStringLiteral("login-title"));
    title->setAlignment(Qt::AlignCenter);
    ThemePalette::applyFont(title, ThemeFont::SignInTitle, true);
    cardLayout->addWidget(title);

    buildSignInForm(card);

    m_firstRunStep = new FirstRunPasswordStep(card);

    m_forms = new QStackedWidget(card);
    m_forms->addWidget(m_signInForm);
    m_forms->addWidget(m_firstRunStep);
    cardLayout->addWidget(m_forms);

    auto *footer = new QLabel(kTitle, card);
    footer->setAlignment(Qt::AlignCenter);
    footer->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    cardLayout->addWidget(footer);

    return card;
}

// The sign-in form: user name, password with the eye inside its end, LOGIN.
void LoginPage::buildSignInForm(QWidget *card)
{
    m_signInForm = new QWidget(card);
    auto *formLayout = new QVBoxLayout(m_signInForm);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(8);
    formLayout->addWidget(new QLabel(QStringLiteral("Username"), m_signInForm));
    m_username = new QLineEdit(m_signInForm);
    m_username->setObjectName(QStringLiteral("username-field"));
    m_username->addAction(MaterialIcons::icon(QStringLiteral("person"), ThemePalette::color(ThemeColor::TextSecondary)),
                          QLineEdit::LeadingPosition);
    formLayout->addWidget(m_username);
    formLayout->addWidget(new QLabel(QStringLiteral("Password"), m_signInForm));
    m_password = new QLineEdit(m_signInForm);
    m_password->setObjectName(QStringLiteral("password-field"));
    m_password->addAction(MaterialIcons::icon(QStringLiteral("lock"), ThemePalette::color(ThemeColor::TextSecondary)),
                          QLineEdit::LeadingPosition);
    m_eye = new QToolButton(m_signInForm);
    m_eye->setObjectName(QStringLiteral("password-visibility-button"));
    m_eye->setFocusPolicy(Qt::NoFocus);
    m_eye->setAutoRaise(true);
    m_eye->setIconSize(QSize(kFieldIconPx, kFieldIconPx));
    // The eye sits inside the field's right end, as it does on every sign-in.
    InlineFieldButton::place(m_password, m_eye);
    formLayout->addWidget(m_password);
    buildLoginButton(formLayout);
}

// LOGIN, its busy bar and the notes shown while the data file opens.
void LoginPage::buildLoginButton(QVBoxLayout *formLayout)
{
    m_loginButton = new QPushButton(m_signInForm);
    m_loginButton->setObjectName(QStringLiteral("login-button"));
    m_loginButton->setAutoDefault(false);
    m_loginButton->setMinimumHeight(40);
    m_loginButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 6px; "
                                                "font-weight: bold; } QPushButton:disabled { background: %3; }")
                                     .arg(ThemePalette::css(ThemeColor::Primary),
                                          ThemePalette::css(ThemeColor::OnPrimary),
                                          ThemePalette::css(ThemeColor::PrimaryLight)));
    m_progress = new QProgressBar(m_signInForm);
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setMaximumHeight(6);
    formLayout->addSpacing(6);
    formLayout->addWidget(m_loginButton);
    formLayout->addWidget(m_progress);
    m_openingNote = new QLabel(QStringLiteral("Opening the company data..."), m_signInForm);
    m_openingNote->setObjectName(QStringLiteral("opening-data-note"));
    m_openingNote->setAlignment(Qt::AlignCenter);
    m_openingNote->setWordWrap(true);
    m_openingNote->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    // Shown only while the whole file is read, which takes a while on a large one.
    m_openingNote->hide();
    formLayout->addWidget(m_openingNote);
    m_upgradeNote = new QLabel(QStringLiteral("Bringing the saved figures up to date after the update; this happens "
                                              "once and can take a minute."),
                               m_signInForm);
    m_upgradeNote->setObjectName(QStringLiteral("opening-upgrade-note"));
    m_upgradeNote->setAlignment(Qt::AlignCenter);
    m_upgradeNote->setWordWrap(true);
    m_upgradeNote->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    m_upgradeNote->hide();
    formLayout->addWidget(m_upgradeNote);
}

// Centred, and scrollable when the window is small.
void LoginPage::placeCentred(QFrame *card)
{
    auto *content = new QWidget;
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(card, 10);
    row->addStretch(1);
    contentLayout->addLayout(row);
    contentLayout->addStretch(1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto *pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(scroll);
}

void LoginPage::wireForm()
{
    setFocusProxy(m_username);
    connect(m_username, &QLineEdit::returnPressed, m_password, [this] { m_password->setFocus(); });
    connect(m_password, &QLineEdit::returnPressed, this, &LoginPage::login);
    connect(m_loginButton, &QPushButton::clicked, this, &LoginPage::login);
    connect(m_eye, &QToolButton::clicked, this, [this] { setObscured(!m_obscurePassword); });
    connect(m_firstRunStep, &FirstRunPasswordStep::submitted, this, &LoginPage::chooseFirstPassword);

    setObscured(true);
}

void LoginPage::startFileCheck()
{
    // The form takes no input until the restore attempt after the first
    // frame has decided which form is used: typing into the sign-in form
    // would otherwise be lost when the first-run form takes its place.
    // Before it, the data file is checked off the UI thread (seconds on a
    // large file that was not closed cleanly); the window is drawn and
    // answers meanwhile.
    setInputsReady(false);
    m_title->installEventFilter(this);
    m_fileCheck = new LiveFileCheck(DatabaseHelper::instance(), this);
    connect(m_fileCheck, &LiveFileCheck::fullCheckStarted, m_openingNote, &QWidget::show);
    connect(m_fileCheck, &LiveFileCheck::finished, this, [this](bool valid, const QString &error) {
        m_dataChecked = true;
        m_dataValid = valid;
        if (valid)
            m_openingNote->hide();
        else
            showOpenFailure(error);
        restoreWhenDrawn();
    });
    connect(m_fileCheck, &LiveFileCheck::upgradeStarted, this, [this] {
        m_openingNote->show();
        m_upgradeNote->show();
    });
    connect(m_fileCheck, &LiveFileCheck::opened, this, [this](const QString &error) {
        m_openingNote->hide();
        m_upgradeNote->hide();
        if (!error.isEmpty()) {
            // The form stays usable; signing in tries the open again and
            // reports it as it does for any other failure.
            showOpenFailure(error);
            setInputsReady(true);
            m_restoreStarted = true;
            return;
        }
        m_restoreStarted = true;
        restoreSignIn();
    });
    m_fileCheck->start();
}

bool LoginPage::isOpeningData() const
{
    return !m_restoreStarted;
}

void LoginPage::showOpenFailure(const QString &error)
{
    // Why the data cannot be opened (another window holds it, or the file
    // is refused) stays in view; signing in reports it again.
    m_openingNote->setText(error);
    m_openingNote->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    m_openingNote->show();
}

bool LoginPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_title && event->type() == QEvent::Paint && !m_drawn) {
        m_drawn = true;
        // After this frame is on the screen.
        QTimer::singleShot(0, this, &LoginPage::restoreWhenDrawn);
    }
    return QWidget::eventFilter(watched, event);
}

void LoginPage::restoreWhenDrawn()
{
    // A page that is not on screen has no frame to wait for.
    if (!m_dataChecked || m_restoreStarted || m_fileCheck->isOpening() || (isVisible() && !m_drawn))
        return;
    if (!m_dataValid) {
        // A refused file: the form is settled here as before, and the open
        // that tries again reports the same failure.
        m_restoreStarted = true;
        restoreSignIn();
        return;
    }
    // Opening (and bringing an older file up to date) runs on the read pool;
    // the form is offered once the file is ready.
    m_fileCheck->open();
}

LoginPage::~LoginPage() = default;

bool LoginPage::isChoosingFirstPassword() const
{
    return m_forms->currentWidget() == m_firstRunStep;
}

bool LoginPage::isMounted() const
{
    return m_stack && m_stack->indexOf(const_cast<LoginPage *>(this)) >= 0;
}

void LoginPage::setInputsReady(bool ready)
{
    m_inputsReady = ready;
    for (QWidget *input : std::initializer_list<QWidget *>{m_username, m_password, m_eye})
        input->setEnabled(ready);
    setBusy(m_busy);
    if (ready && isVisible() && m_forms->currentWidget() == m_signInForm)
        m_username->setFocus(Qt::OtherFocusReason);
}

void LoginPage::setBusy(bool busy)
{
    m_busy = busy;
    m_loginButton->setEnabled(!busy && m_inputsReady);
    // The wait for the data shows its bar, not "LOGGING IN...".
    m_progress->setVisible(busy || !m_inputsReady);
    m_loginButton->setText(busy ? QStringLiteral("LOGGING IN...") : QStringLiteral("LOGIN"));
    m_loginButton->setIcon(
        busy ? QIcon() : MaterialIcons::icon(QStringLiteral("login"), ThemePalette::color(ThemeColor::OnPrimary)));
    m_firstRunStep->setBusy(busy);
}

void LoginPage::setObscured(bool obscured)
{
    m_obscurePassword = obscured;
    m_password->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    // An open eye offers to show the password; a crossed one to hide it again.
    m_eye->setIcon(MaterialIcons::icon(obscured ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                       ThemePalette::color(ThemeColor::TextSecondary)));
    // Drawn as an icon; the words only stand in on a machine without the icon font.
    m_eye->setText(MaterialIcons::isAvailable() ? QString()
                                                : (obscured ? QStringLiteral("Show") : QStringLiteral("Hide")));
    m_eye->setToolButtonStyle(MaterialIcons::isAvailable() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextOnly);
    m_eyeIconName = obscured ? QStringLiteral("visibility") : QStringLiteral("visibility_off");
    m_eye->setToolTip(obscured ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
}

void LoginPage::showFailure(const QString &text)
{
    SnackBar::showError(this, text, kMessageMs);
}

void LoginPage::showSignInForm()
{
    m_forms->setCurrentWidget(m_signInForm);
    setFocusProxy(m_username);
}

void LoginPage::showFirstRunStep()
{
    m_firstRunStep->setAccountName(m_firstRunAccount->username);
    m_firstRunStep->clear();
    m_forms->setCurrentWidget(m_firstRunStep);
    setFocusProxy(m_firstRunStep);
    m_firstRunStep->setFocus(Qt::OtherFocusReason);
}

void LoginPage::restoreSignIn()
{
    if (!isMounted())
        return;
    DatabaseHelper &helper = DatabaseHelper::instance();

    // A database that cannot be read here shows the plain form; signing in
    // then reports the failure.
    try {
        m_firstRunAccount = FirstRunAdministrator::pending(helper);
    } catch (const std::exception &) {
        m_firstRunAccount.reset();
    }
    if (m_firstRunAccount) {
        showFirstRunStep();
        setInputsReady(true);
        return;
    }

    setBusy(true);
    try {
        if (m_session.restoreDefaultAccount(helper)) {
            const qint64 userId = m_session.currentUserId();
            ManagedStaffAccess *staffAccess = m_session.staffAccess();
            if (staffAccess)
                staffAccess->load(userId);
            if (staffAccess && (staffAccess->mustSignOut() || !staffAccess->allowsUser(userId))) {
                m_session.logout(helper);
                showSignOutNotice();
            } else if (isMounted())
                openSignedInApp();
        }
    } catch (const std::exception &) {
        // The remembered account is dropped silently; the user signs in by hand.
        try {
            m_session.clearSessionAfterRestore();
        } catch (const std::exception &) {
        }
    }
    if (isMounted()) {
        setBusy(false);
        setInputsReady(true);
    }
}

void LoginPage::showSignOutNotice()
{
    const ManagedStaffAccess *staffAccess = m_session.staffAccess();
    m_notice->setText(staffAccess ? staffAccess->signOutNotice() : QString());
    m_notice->setVisible(!m_notice->text().isEmpty());
}

void LoginPage::login()
{
    if (m_busy || !m_inputsReady)
        return;
    const QString username = m_username->text().trimmed();
    const QString password = m_password->text();
    if (username.isEmpty() || password.isEmpty()) {
        showFailure(QStringLiteral("Enter your sign-in details"));
        return;
    }
    signIn(username, password);
}

void LoginPage::signIn(const QString &username, const QString &password)
{
    setBusy(true);
    std::optional<UserStore::PasswordCheck> check;
    try {
        check = UserStore(DatabaseHelper::instance().database()).passwordToCheck(username);
    } catch (const std::exception &error) {
        showFailure(ScreenFailure::text(QStringLiteral("Login failed: "), error));
        setBusy(false);
        return;
    }
    // An unknown or inactive account is refused without a hash.
    if (!check) {
        completeSignIn(username, password, std::nullopt);
        return;
    }
    // Hundreds of milliseconds of hashing: the window keeps drawing and
    // answering meanwhile, and the busy button takes no second sign-in.
    m_checkingPassword = true;
    const std::shared_ptr<ReadPool> pool = ReadPool::shared(DatabaseHelper::databaseFilePath());
    pool->submitOwn(
        [check = *check, password]() -> std::any {
            UserStore::PasswordCheck worked = check;
            UserStore::checkPassword(worked, password);
            return worked;
        },
        this,
        [this, username, password](const std::any &result, const QString &) {
            m_checkingPassword = false;
            // A hash that failed to run is run again by the sign-in itself.
            const auto *worked = std::any_cast<UserStore::PasswordCheck>(&result);
            completeSignIn(username, password,
                           worked ? std::optional<UserStore::PasswordCheck>(*worked) : std::nullopt);
        });
}

void LoginPage::completeSignIn(const QString &username, const QString &password,
                               const std::optional<UserStore::PasswordCheck> &ahead)
{
    const QPointer<LoginPage> self(this);
    DatabaseHelper &helper = DatabaseHelper::instance();
    try {
        const bool signedIn = m_session.login(helper, username, password, ahead);
        if (signedIn) {
            const qint64 userId = m_session.currentUserId();
            ManagedStaffAccess *staffAccess = m_session.staffAccess();
            if (staffAccess)
                staffAccess->load(userId);
            if (staffAccess && staffAccess->mustSignOut()) {
                const QString reason = staffAccess->reason();
                m_session.logout(helper);
                showSignOutNotice();
                bool restored = false;
                if (self && isMounted() && m_showStaffReconnect)
                    restored = m_showStaffReconnect(this, userId);
                if (self && isMounted())
                    showFailure(QStringLiteral("Login failed: ") +
                                (restored ? QStringLiteral("Company access restored. Sign in to ERP again.") : reason));
                if (self && isMounted())
                    setBusy(false);
                return;
            }
        }
        if (!self || !isMounted())
            return;
        if (signedIn)
            openSignedInApp();
        else
            showFailure(QStringLiteral("Invalid Username / Password or inactive user"));
    } catch (const std::exception &error) {
        if (self && isMounted())
            showFailure(ScreenFailure::text(QStringLiteral("Login failed: "), error));
    }
    if (self && isMounted())
        setBusy(false);
}

void LoginPage::openSignedInApp()
{
    const bool hasProfile = CompanyStore(DatabaseHelper::instance().database()).hasCompanyProfile();
    if (!isMounted())
        return;
    if (hasProfile) {
        continueAfterCompanySetup();
        return;
    }
    if (!m_routes.companySetup)
        throw StateError(QStringLiteral("Company setup is not available."));

    // The setup page outlives this page; its callback holds only the stack,
    // the setup page itself and the way to build the dashboard.
    auto setupPage = std::make_shared<QPointer<QWidget>>();
    const QPointer<PageStack> stack = m_stack;
    const std::function<QWidget *()> dashboard = m_routes.dashboard;
    const SessionContext *session = &m_session;
    QWidget *setup = m_routes.companySetup(true, [setupPage, stack, dashboard, session] {
        QWidget *page = *setupPage;
        if (!stack || !page || stack->indexOf(page) < 0 || !dashboard)
            return;
        try {
            QWidget *opened = dashboard();
            replacePage(stack, page, opened);
            requireOwnPassword(*session, opened);
        } catch (const std::exception &error) {
            SnackBar::showError(page, ScreenFailure::text(QStringLiteral("Could not open the dashboard: "), error),
                                kMessageMs);
        }
    });
    *setupPage = setup;
    replacePage(m_stack, this, setup);
}

void LoginPage::continueAfterCompanySetup()
{
    if (!isMounted())
        return;
    if (!m_routes.dashboard)
        throw StateError(QStringLiteral("Dashboard is not available."));
    QWidget *opened = m_routes.dashboard();
    replacePage(m_stack, this, opened);
    requireOwnPassword(m_session, opened);
}

void LoginPage::chooseFirstPassword(const QString &password, const QString &confirmation)
{
    if (m_busy || !m_firstRunAccount)
        return;
    const QString refusal = FirstRunAdministrator::checkChoice(password, confirmation);
    if (!refusal.isEmpty()) {
        showFailure(refusal);
        return;
    }
    const FirstRunAdministrator::Account account = *m_firstRunAccount;
    setBusy(true);
    try {
        FirstRunAdministrator::setPassword(DatabaseHelper::instance(), account, password);
    } catch (const std::exception &error) {
        showFailure(ScreenFailure::text(QStringLiteral("Could not save the password: "), error));
        // Somebody may have set it meanwhile; then the sign-in form is right.
        try {
            m_firstRunAccount = FirstRunAdministrator::pending(DatabaseHelper::instance());
        } catch (const std::exception &) {
        }
        if (!m_firstRunAccount)
            showSignInForm();
        setBusy(false);
        return;
    }
    m_firstRunAccount.reset();
    m_firstRunStep->clear();
    m_username->setText(account.username);
    m_password->clear();
    showSignInForm();
    // Continue as an ordinary sign-in with the password just chosen.
    signIn(account.username, password);
}

} // namespace erp

#include "moc_login_page.cpp"
