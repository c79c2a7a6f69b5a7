/*
 * Links this device to a company server: tests an address, signs in with a password, swaps that
 * sign-in for a remembered device session, and shows the resulting account in a card. Sign-in runs
 * as a chain of asynchronous steps, serverSignIn, afterSignIn, afterEnrol and signedIn, with
 * signInFailed as the shared error exit. The shown session and its address are a local copy of
 * what the sync controller holds, and restoreVisibleSession brings that copy into step when the
 * controller signals a change. Handlers change member state first and then call refresh, which
 * derives visibility, enabled state and texts from it; the card is rebuilt separately.
 */
#include "pages/settings/server_connection_page.h"

#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_api_probe.h"
#include "data/api/ostrel_device_session.h"
#include "data/api/ostrel_sign_in.h"
#include "pages/settings/settings_tile_pages.h"
#include "services/session/session_context.h"
#include "services/sync/automatic_sync_controller.h"
#include "services/sync/data_connection_mode.h"
#include "services/sync/remembered_server.h"
#include "utils/erp_error.h"
#include "widgets/app_bar.h"
#include "widgets/captioned_line_edit.h"
#include "widgets/email_verification_dialog.h"
#include "widgets/guarded_continuation.h"
#include "widgets/material_icons.h"
#include "widgets/outlined_button.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

// Cap in pixels on the content column set in buildBody, so long explanatory lines stay readable in
// a wide window.
constexpr int kMaxBodyWidth = 760;

// "&&" draws one "&"; a single one would mark a shortcut and vanish.
const QString kSignInLabel = QStringLiteral("Sign in && check capabilities");
// cloudReady writes this text to both message labels, because the test button and the sign-in
// button share the same precondition.
const QString kNotCloud = QStringLiteral("Enable Cloud Sync in Local data & Cloud Sync first.");
const QString kModeUnreadable =
    QStringLiteral("Connection preference needs review in Local data & Cloud Sync. Local work remains available.");

// Word wrap lets a long sentence grow downwards instead of forcing the column wider. The label
// belongs to the given parent, so callers need not delete it.
QLabel *wrapped(const QString &text, QWidget *parent, ThemeColor colour = ThemeColor::TextSecondary)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(ThemePalette::textStyle(colour));
    return label;
}

// The message of a failed step: the server's or the address rule's own
// sentence, else `general`.
QString failureText(std::exception_ptr error, const QString &general)
{
    // Rethrowing is the way to recover the concrete type from an exception_ptr, and the pointer
    // must not be null. Types other than the two named below fall to the caller's general
    // sentence, so internal error texts do not reach the user.
    try {
        std::rethrow_exception(error);
    } catch (const OstrelApiException &e) {
        return e.message();
    } catch (const FormatError &e) {
        return e.message();
    } catch (...) {
        return general;
    }
}

// Joins the non-empty values for one card row. For example {"desk1", ""} gives "desk1", while {"",
// ""} and an empty list both give "None reported", so a row never shows a stray comma or a blank.
QString joined(const QStringList &values)
{
    QStringList shown;
    for (const QString &value : values) {
        if (!value.isEmpty())
            shown.append(value);
    }
    return shown.isEmpty() ? QStringLiteral("None reported") : shown.join(QStringLiteral(", "));
}

} // namespace

// The cast leaves m_controller null when the session has no sync controller or has one of another
// type, so later code tests the pointer or passes through cloudReady first. The widgets must exist
// before wireActions connects them and before restoreVisibleSession fills them. The closing
// refresh is still needed, since restoreVisibleSession returns early without one when there is no
// session to show.
ServerConnectionPage::ServerConnectionPage(SessionContext &session, PageStack *stack, QWidget *parent)
    : QWidget(parent), m_session(session), m_stack(stack),
      m_controller(dynamic_cast<AutomaticSyncController *>(session.syncController()))
{
    setObjectName(QStringLiteral("server-connection-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_appBar = new AppBar(QStringLiteral("Company Server Connection"), this);
    outer->addWidget(m_appBar);
    auto *denied = new QLabel(QStringLiteral("Data Management permission is required."), this);
    denied->setObjectName(QStringLiteral("server-connection-denied"));
    denied->setAlignment(Qt::AlignCenter);
    m_denied = denied;
    // The denied label and the body both take the full stretch; refresh shows exactly one of them,
    // so whichever is visible fills the page.
    outer->addWidget(m_denied, 1);

    outer->addWidget(buildBody(), 1);

    wireActions();
    restoreVisibleSession();
    refresh();
}

// The page's column, centred and no wider than it reads well.
QWidget *ServerConnectionPage::buildBody()
{
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Kept as the page's body so refresh can hide the whole form in one step when permission is
    // missing.
    m_body = scroll;
    auto *holder = new QWidget(scroll);
    auto *centre = new QHBoxLayout(holder);
    auto *content = new QWidget(holder);
    content->setMaximumWidth(kMaxBodyWidth);
    centre->addWidget(content);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kPagePadding, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceSmall);
    column->addWidget(wrapped(QStringLiteral("Your ERP keeps working from its local database. Cloud Sync uploads and "
                                             "downloads authorized changes when connected. Connecting does not "
                                             "replace your local database."),
                              content));

    buildAddressSection(content, column);
    buildAccessSection(content, column);
    buildCredentialSection(content, column);
    // Takes up spare height at the bottom, keeping the sections packed at the top of a tall
    // window.
    column->addStretch(1);
    // The scroll area takes the holder after its layout is in place, as QScrollArea requires for
    // the content to be shown.
    scroll->setWidget(holder);
    return scroll;
}

// The server's address, the unsecured-address switch and Test connection.
void ServerConnectionPage::buildAddressSection(QWidget *content, QVBoxLayout *column)
{
    m_address = CaptionedLineEdit::add(QStringLiteral("Company server address"), QStringLiteral("server-address"),
                                       content, column);
    // A hint only: an untouched field still yields an empty string to the address parser, not this
    // example.
    m_address->setPlaceholderText(QStringLiteral("http://127.0.0.1:28000"));
    m_address->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoPredictiveText);
    m_allowHttp = new QCheckBox(QStringLiteral("Allow an unsecured address for a local connection"), content);
    m_allowHttp->setObjectName(QStringLiteral("allow-http"));
    column->addWidget(m_allowHttp, 0, Qt::AlignLeft);
    column->addWidget(
        wrapped(QStringLiteral("Only this computer's or your shop network's addresses are accepted."), content));
    m_test = new QPushButton(QStringLiteral("Test connection"), content);
    m_test->setObjectName(QStringLiteral("test-connection"));
    OutlinedButton::apply(m_test);
    column->addWidget(m_test, 0, Qt::AlignLeft);
    // Starts empty and is hidden by refresh until m_testMessage has text, so no blank gap shows
    // before the first test.
    m_testLabel = wrapped(QString(), content, ThemeColor::TextSecondary);
    m_testLabel->setObjectName(QStringLiteral("server-test-message"));
    column->addWidget(m_testLabel);
}

// How this device reaches the company: the company email switch and its
// company ID.
void ServerConnectionPage::buildAccessSection(QWidget *content, QVBoxLayout *column)
{
    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);
    auto *heading = new QLabel(QStringLiteral("Company access from this device"), content);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    column->addWidget(heading);
    column->addWidget(wrapped(QStringLiteral("Connect to your company server before signing in. This device remembers "
                                             "sign-in using protected device storage; your server password is not "
                                             "saved. Automatic sync reconnects after ERP login."),
                              content));
    // This switch decides three things: which sign-in call serverSignIn makes, whether the company
    // ID row shows, and whether the user field is captioned as an email or a username.
    m_companyEmail = new QCheckBox(QStringLiteral("Sign in with company email"), content);
    m_companyEmail->setObjectName(QStringLiteral("company-email-switch"));
    column->addWidget(m_companyEmail, 0, Qt::AlignLeft);
    column->addWidget(
        wrapped(QStringLiteral("Requires company email setup and a secure server address (https://)."), content));
    // Caption and field sit in one widget so that refresh can hide both together, and the column
    // closes up without leaving a gap.
    m_companyIdRow = new QWidget(content);
    auto *idColumn = new QVBoxLayout(m_companyIdRow);
    idColumn->setContentsMargins(0, 0, 0, 0);
    auto *idCaption = new QLabel(QStringLiteral("Company ID"), m_companyIdRow);
    idCaption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    m_companyId = new QLineEdit(m_companyIdRow);
    m_companyId->setObjectName(QStringLiteral("company-id"));
    m_companyId->setAccessibleName(QStringLiteral("Company ID"));
    idColumn->addWidget(idCaption);
    idColumn->addWidget(m_companyId);
    column->addWidget(m_companyIdRow);
}

// User name, password with its eye, sign-in, and the account's cards.
void ServerConnectionPage::buildCredentialSection(QWidget *content, QVBoxLayout *column)
{
    // The caption label is kept as well as the field, because refresh rewrites it when the company
    // email switch changes.
    m_user = CaptionedLineEdit::add(QStringLiteral("ERP server username"), QStringLiteral("server-user"), content,
                                    column, &m_userCaption);
    auto *passwordCaption = new QLabel(QStringLiteral("ERP server password"), content);
    passwordCaption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(passwordCaption);
    auto *passwordRow = new QHBoxLayout;
    m_password = new QLineEdit(content);
    m_password->setObjectName(QStringLiteral("server-password"));
    m_password->setAccessibleName(QStringLiteral("ERP server password"));
    // The echo mode is itself the record of whether the password is hidden. The eye button flips
    // it and refresh reads it back, so there is no separate flag to keep in step.
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhSensitiveData);
    m_eye = new QToolButton(content);
    m_eye->setObjectName(QStringLiteral("toggle-password"));
    passwordRow->addWidget(m_password, 1);
    passwordRow->addWidget(m_eye);
    column->addLayout(passwordRow);
    m_signIn = new QPushButton(kSignInLabel, content);
    m_signIn->setObjectName(QStringLiteral("server-sign-in"));
    m_signIn->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; padding: 8px 16px; border-radius: 6px; }")
            .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary)));
    column->addWidget(m_signIn, 0, Qt::AlignLeft);
    m_statusLabel = wrapped(QString(), content, ThemeColor::TextSecondary);
    m_statusLabel->setObjectName(QStringLiteral("server-status-message"));
    column->addWidget(m_statusLabel);
    // An empty slot that fixes the card's place between the status message and the verify button,
    // however often rebuildStatusCard replaces the card.
    m_cardHolder = new QVBoxLayout;
    column->addLayout(m_cardHolder);
    m_verify = new QPushButton(QStringLiteral("Verify email for this account"), content);
    m_verify->setObjectName(QStringLiteral("verify-email"));
    OutlinedButton::apply(m_verify);
    column->addWidget(m_verify, 0, Qt::AlignLeft);
}

// Return in the user field moves to the password, and Return in the password signs in just as the
// button does. setFocus needs qOverload because QWidget also has a version that takes a focus
// reason.
void ServerConnectionPage::wireActions()
{
    connect(m_test, &QPushButton::clicked, this, &ServerConnectionPage::testConnection);
    connect(m_signIn, &QPushButton::clicked, this, &ServerConnectionPage::serverSignIn);
    connect(m_password, &QLineEdit::returnPressed, this, &ServerConnectionPage::serverSignIn);
    connect(m_user, &QLineEdit::returnPressed, m_password, qOverload<>(&QWidget::setFocus));
    connect(m_verify, &QPushButton::clicked, this, &ServerConnectionPage::verifyEmail);
    // refresh must follow the flip, since it picks the icon, tooltip and accessible name from the
    // new echo mode.
    connect(m_eye, &QToolButton::clicked, this, [this] {
        m_password->setEchoMode(m_password->echoMode() == QLineEdit::Password ? QLineEdit::Normal
                                                                              : QLineEdit::Password);
        refresh();
    });
    // A username is not valid as a company email or the reverse, so both credentials are dropped
    // when the mode changes. The company ID is left alone and is still there if the switch is
    // turned on again.
    connect(m_companyEmail, &QCheckBox::toggled, this, [this] {
        m_user->clear();
        m_password->clear();
        refresh();
    });
    if (m_controller)
        connect(m_controller, &AutomaticSyncController::changed, this, &ServerConnectionPage::restoreVisibleSession);
}

// The child widgets are still alive while this body runs, because QWidget deletes them afterwards
// in its own destructor; that is why the fields can still be cleared here.
ServerConnectionPage::~ServerConnectionPage()
{
    // Nothing typed outlives the page.
    for (QLineEdit *edit : {m_address, m_user, m_password, m_companyId})
        edit->clear();
    m_shownSession.reset();
    m_shownConfig.reset();
}

// Gate for both network actions. True leaves the messages untouched; false has already written the
// reason under both buttons and refreshed, so the caller simply returns.
bool ServerConnectionPage::cloudReady()
{
    try {
        // Thrown into this function's own catch, so a missing controller ends in the same message
        // as a preference that cannot be read.
        if (!m_controller)
            throw StateError(QStringLiteral("Sync is not available."));
        if (m_controller->loadConnectionMode())
            return true;
        m_testMessage = kNotCloud;
        m_statusMessage = kNotCloud;
    } catch (...) {
        m_testMessage = kModeUnreadable;
        m_statusMessage = kModeUnreadable;
    }
    refresh();
    return false;
}

// Checks the typed address without signing in or touching the session. The permission is asked
// again here rather than trusting the button state, which dates from the last refresh.
void ServerConnectionPage::testConnection()
{
    if (m_testing || !DataConnectionMode::canConfigure(m_session))
        return;
    if (!cloudReady())
        return;
    // Raised before refresh so that the button is disabled and reads "Checking…" while the probe
    // runs; a second call meanwhile returns at the top.
    m_testing = true;
    m_testMessage.clear();
    refresh();
    // The single way out of a test: success, a failed probe and a rejected address all pass
    // through it. Each therefore lowers m_testing, without which the button would stay disabled.
    const auto finish = [this](const QString &message) {
        m_testMessage = message;
        m_testing = false;
        refresh();
    };
    try {
        const OstrelServerConfig config = OstrelServerConfig::parse(m_address->text(), m_allowHttp->isChecked());
        continueOn(
            this, OstrelApiProbe::check(config),
            [finish](const OstrelApiProbe::Result &result) { finish(result.message); },
            [finish](std::exception_ptr error) {
                finish(failureText(error, QStringLiteral("The connection check could not finish. ERP data is still "
                                                         "local.")));
            });
    } catch (...) {
        // Reached when the address is refused before a probe has started. Failures of the running
        // probe arrive through the error callback above instead.
        finish(failureText(std::current_exception(),
                           QStringLiteral("The connection check could not finish. ERP data is still local.")));
    }
}

// Starts the sign-in chain. m_signingIn stays set across its asynchronous steps and is lowered in
// endSignIn, which both signedIn and signInFailed call last.
void ServerConnectionPage::serverSignIn()
{
    if (m_signingIn || !DataConnectionMode::canConfigure(m_session))
        return;
    if (!cloudReady())
        return;
    // The old connection is dropped before the new attempt, so a failed sign-in leaves the device
    // disconnected rather than on the earlier account. cloudReady has already proved the
    // controller is not null.
    m_controller->disconnectSession();
    m_signingIn = true;
    m_statusMessage.clear();
    // Session and address are reset as a pair and the card is rebuilt at once, so the previous
    // account is not on display while another one signs in.
    m_shownSession.reset();
    m_shownConfig.reset();
    rebuildStatusCard();
    refresh();
    try {
        // Parsed once and then passed by value through the later steps, so they use the address
        // this attempt began with.
        const OstrelServerConfig config = OstrelServerConfig::parse(m_address->text(), m_allowHttp->isChecked());
        const QString password = m_password->text();
        const QFuture<OstrelServerSession> signIn =
            m_companyEmail->isChecked()
                ? OstrelSignIn::signInCompany(m_companyId->text(), config, m_user->text(), password)
                : OstrelSignIn::signInAndLoadCapabilities(config, m_user->text(), password);
        continueOn(
            this, signIn, [this, config](const OstrelServerSession &session) { afterSignIn(config, session); },
            [this](std::exception_ptr error) { signInFailed(error); });
    } catch (...) {
        // Covers what is thrown before the future exists, such as a malformed address, and sends
        // it down the same path as a later failure.
        signInFailed(std::current_exception());
    }
}

// The password session serves only to enroll this device. The entry is stored under the current
// ERP user's id, the same id that afterEnrol reads with and clearServerSession revokes with.
void ServerConnectionPage::afterSignIn(const OstrelServerConfig &config, const OstrelServerSession &passwordSession)
{
    const RememberedServer remembered(m_session.sharedSecureStore(), m_controller->supportFolder());
    continueOn(
        this, remembered.enroll(m_session.currentUserId(), config, passwordSession),
        [this, config] { afterEnrol(config); }, [this](std::exception_ptr error) { signInFailed(error); });
}

void ServerConnectionPage::afterEnrol(const OstrelServerConfig &config)
{
    // From here on the page and the engine use the device's own session,
    // never the password session.
    const RememberedServer remembered(m_session.sharedSecureStore(), m_controller->supportFolder());
    const std::optional<json> entry = remembered.read(m_session.currentUserId());
    // The key is checked before at() reads it below, so an absent entry or one without a
    // credential stops the chain here.
    if (!entry || !entry->contains("credential"))
        throw StateError(QStringLiteral("This device was not remembered."));
    continueOn(
        this, OstrelDeviceSession().restoreDevice(config, entry->at("credential")),
        [this, config](const OstrelServerSession &deviceSession) { signedIn(config, deviceSession); },
        [this](std::exception_ptr error) { signInFailed(error); });
}

// The shown session and address are set before the controller is told. m_signingIn is also still
// true, so a changed signal raised by connectSession makes restoreVisibleSession return and cannot
// replace the signed-in message with the restored one.
void ServerConnectionPage::signedIn(const OstrelServerConfig &config, const OstrelServerSession &deviceSession)
{
    m_shownSession = deviceSession;
    m_shownConfig = config;
    m_statusMessage = QString::fromUtf8(kSignedIn);
    if (m_controller)
        m_controller->connectSession(config, deviceSession);
    rebuildStatusCard();
    endSignIn();
}

// Common end for a refused address, a rejected password, a failed enrollment and a failed device
// restore. The address and username stay in their fields for another try; only the password is
// cleared.
void ServerConnectionPage::signInFailed(std::exception_ptr error)
{
    // The engine stays disconnected; a device already remembered stays so
    // until "Clear server session".
    m_shownSession.reset();
    m_shownConfig.reset();
    if (m_controller && m_controller->session())
        m_controller->disconnectSession();
    m_statusMessage =
        failureText(error, QStringLiteral("Server sign-in could not finish. Local ERP data was not changed."));
    rebuildStatusCard();
    endSignIn();
}

// Clears the password on success and failure alike, so it has to be typed again for each attempt.
// The flag is lowered before refresh, which would otherwise keep the fields disabled.
void ServerConnectionPage::endSignIn()
{
    m_password->clear();
    m_signingIn = false;
    refresh();
}

// Adopts the session the controller already holds, both when the page is built and on each changed
// signal. It only ever adds or replaces: when the controller holds nothing, the shown session
// stays as it is.
void ServerConnectionPage::restoreVisibleSession()
{
    if (!m_controller || m_signingIn)
        return;
    const std::optional<OstrelServerSession> held = m_controller->session();
    const std::optional<OstrelServerConfig> address = m_controller->config();
    if (!held || !address || held->accessToken.isEmpty())
        return;
    // An equal token means this session is already on screen, so repeated signals cost no card
    // rebuild and do not overwrite the status message.
    if (m_shownSession && m_shownSession->accessToken == held->accessToken)
        return;
    if (m_shownSession && m_shownConfig && m_shownSession->user.id == held->user.id && *m_shownConfig == *address) {
        // The engine renewed the session shown: the same connection.
        m_shownSession = held;
        // Only the stored copy changes here. If token A becomes token B for the same user id and
        // address, the card and message stay, and actions that read m_shownSession later use B.
        return;
    }
    m_shownSession = held;
    m_shownConfig = address;
    // Fills the form from the connection in use. The address field is then locked by refresh,
    // because a session is shown.
    m_address->setText(address->endpointText());
    m_user->setText(held->user.username);
    m_statusMessage = QString::fromUtf8(kRestored);
    rebuildStatusCard();
    refresh();
}

// Disconnects first, so syncing stops without waiting for the server, then revokes the remembered
// device. Success, a failed revocation and an immediate exception all end in the same cleared
// step.
void ServerConnectionPage::clearServerSession()
{
    if (m_controller)
        m_controller->disconnectSession();
    // The revocation can finish after the page is closed, so the callback tests this guarded
    // pointer before touching a member.
    const QPointer<ServerConnectionPage> self(this);
    const auto cleared = [self] {
        if (!self)
            return;
        // Repeated because a session may have been connected again while the revocation was under
        // way.
        if (self->m_controller)
            self->m_controller->disconnectSession();
        self->m_password->clear();
        self->m_shownSession.reset();
        self->m_shownConfig.reset();
        self->m_statusMessage = QString::fromUtf8(kCleared);
        self->rebuildStatusCard();
        self->refresh();
    };
    QFuture<void> revoked;
    try {
        const QString folder = m_controller ? m_controller->supportFolder() : QString();
        revoked = RememberedServer(m_session.sharedSecureStore(), folder).revoke(m_session.currentUserId());
    } catch (...) {
        // When the revocation could not even be started there is no future to wait on, so the page
        // is cleared directly.
        cleared();
        return;
    }
    // A failed revocation at the server still leaves this device forgotten.
    continueOn(this, revoked, cleared, [cleared](std::exception_ptr) { cleared(); });
}

// Opens email verification for the account shown, after asking the server which company and user
// the session belongs to. It borrows m_signingIn as its busy flag, so sign-in and session restore
// are held off meanwhile.
void ServerConnectionPage::verifyEmail()
{
    if (!m_shownSession || !m_shownConfig || m_signingIn)
        return;
    // Checked before the busy flag is raised, so this early return has only a message to show and
    // nothing to undo.
    if (!m_shownConfig->isHttps()) {
        m_statusMessage =
            QStringLiteral("Email verification requires your company's secure server address (https://).");
        refresh();
        return;
    }
    m_signingIn = true;
    refresh();
    // Copies, because the members can be reset or replaced while the request is running.
    const OstrelServerConfig config = *m_shownConfig;
    const OstrelServerSession session = *m_shownSession;
    continueOn(
        this, OstrelApiClient().v9Request(config, QStringLiteral("company-identity"), session),
        [this, config, session](const json &identity) {
            static const QRegularExpression uuid(
                QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
            const json userId = identity.value("user_id", json());
            const json companyId = identity.value("company_id", json());
            // The type test comes first, so get() is reached only for a JSON integer. With user id
            // 7, a reply of 7 matches, while "7", 7.0 and a missing key do not.
            const bool sameUser = userId.is_number_integer() && userId.get<qint64>() == session.user.id;
            const QString company =
                companyId.is_string() ? QString::fromStdString(companyId.get<std::string>()) : QString();
            // Both parts must hold: the reply names the signed-in user, and the company ID has the
            // 8-4-4-4-12 hexadecimal form, 36 characters with its hyphens. A company ID that is
            // not a string became empty above and fails here.
            if (!sameUser || !uuid.match(company).hasMatch())
                throw OstrelApiException(QStringLiteral("Company identity could not be confirmed."));
            afterIdentity(config, session, company);
        },
        [this](std::exception_ptr error) { verifyFailed(error); });
}

void ServerConnectionPage::afterIdentity(const OstrelServerConfig &config, const OstrelServerSession &session,
                                         const QString &companyId)
{
    // exec() runs its own event loop, during which the page, and the dialog as its child, can be
    // destroyed. Both are held by guarded pointers and checked before use afterwards.
    const QPointer<ServerConnectionPage> self(this);
    const QPointer<EmailVerificationDialog> dialog = new EmailVerificationDialog(config, session, companyId, this);
    dialog->exec();
    if (!self || !dialog)
        return;
    // Read before the dialog is deleted on the next line. A dialog closed without a verified email
    // leaves the status message unchanged.
    const bool verified = dialog->verifiedEmail().has_value();
    delete dialog.data();
    if (verified)
        m_statusMessage = QStringLiteral("Email verified for this ERP account. Company ID: ") + companyId;
    m_signingIn = false;
    refresh();
}

void ServerConnectionPage::verifyFailed(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OstrelApiException &e) {
        // A 404 on this request is taken to mean that the server lacks the email feature, so it
        // gets its own sentence instead of the server's text.
        m_statusMessage = e.statusCode() == 404
                              ? QStringLiteral("Company email setup is not installed on this server yet.")
                              : e.message();
    } catch (...) {
        m_statusMessage = QStringLiteral("Email setup could not finish. Check the company connection.");
    }
    m_signingIn = false;
    refresh();
}

// Replaces the card from m_shownSession, or only removes it when there is no session. refresh does
// not call this, so code that changes the shown account must call both.
void ServerConnectionPage::rebuildStatusCard()
{
    if (m_card) {
        // Out of the page at once (its button may still be running).
        m_card->hide();
        m_card->setParent(nullptr);
        m_card->deleteLater();
        // Nulled at once, because deleteLater frees the old card only when control returns to the
        // event loop; a second rebuild before then must not touch it.
        m_card = nullptr;
    }
    if (!m_shownSession)
        return;
    const OstrelServerSession &session = *m_shownSession;
    // The verify button's parent is the content widget that owns m_cardHolder's column, so the
    // card is created where the layout expects its children.
    m_card = new QFrame(m_verify->parentWidget());
    m_card->setObjectName(QStringLiteral("server-status-card"));
    // The style is built from the object name, so the name has to be set first.
    m_card->setStyleSheet(ThemePalette::cardStyle(m_card->objectName()));
    auto *column = new QVBoxLayout(m_card);
    column->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                               ThemePalette::kSpaceMedium);
    auto *headingRow = new QHBoxLayout;
    headingRow->addWidget(MaterialIcons::label(QStringLiteral("cloud_done"), ThemePalette::color(ThemeColor::Primary),
                                               24, QString(), m_card));
    auto *heading = new QLabel(QStringLiteral("Authenticated server session"), m_card);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    headingRow->addWidget(heading, 1);
    column->addLayout(headingRow);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(ThemePalette::kSpaceMedium);
    // Adds one label and value pair below the last. An empty QGridLayout already counts one row,
    // so the first pair lands in row 1 and row 0 stays empty with no height. The lambda captures
    // by reference and is used only within this call.
    const auto row = [&](const QString &label, const QStringList &values) {
        const int at = grid->rowCount();
        auto *name = new QLabel(label, m_card);
        name->setObjectName(QStringLiteral("server-status-label"));
        name->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        auto *value = new QLabel(joined(values), m_card);
        value->setObjectName(QStringLiteral("server-status-value"));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(name, at, 0, Qt::AlignTop);
        grid->addWidget(value, at, 1);
    };
    // Falls back to the username when no full name is given: username "desk1" with role "sales"
    // shows as "desk1, sales".
    const QString shownName = session.user.fullName.isEmpty() ? session.user.username : session.user.fullName;
    row(QStringLiteral("ERP user"), {shownName, session.user.role});
    row(QStringLiteral("Branch"), {session.user.branchScope});
    if (m_shownConfig)
        row(QStringLiteral("Address"), {m_shownConfig->endpointText()});
    // Decided when the card is built, so a change in this permission shows at the next rebuild,
    // not at the next refresh.
    const bool developer = m_session.canAccess(QStringLiteral("developer"));
    const OstrelBackendCapabilities &capabilities = session.capabilities;
    if (developer) {
        row(QStringLiteral("Server package"), {QString::number(capabilities.packageVersion)});
        row(QStringLiteral("Server level"), {QString::number(capabilities.baseApiVersion)});
        row(QStringLiteral("Server record kinds"), {QString::number(capabilities.schemaTables)});
        row(QStringLiteral("Create"), capabilities.create);
        row(QStringLiteral("Update"), capabilities.update);
        row(QStringLiteral("Job-card scope"), {capabilities.jobCardScope});
        row(QStringLiteral("Excluded"), capabilities.excluded);
    }
    column->addLayout(grid);
    if (developer) {
        auto *line = new QFrame(m_card);
        line->setFrameShape(QFrame::HLine);
        column->addWidget(line);
        column->addWidget(
            wrapped(QStringLiteral("Manage the server's Customers and Products and its sales, quotations, "
                                   "purchases and job cards. Server records stay separate from your "
                                   "local ERP. Suppliers need a company server that keeps them."),
                    m_card));
    }
    if (developer && m_shownConfig) {
        auto *open = new QPushButton(QStringLiteral("Open Server Data"), m_card);
        open->setObjectName(QStringLiteral("open-server-data"));
        OutlinedButton::apply(open);
        // Reads the members at the time of the click rather than capturing the session, so a
        // renewed token is used although the card was not rebuilt. The checks are needed because
        // either value may have been reset since.
        connect(open, &QPushButton::clicked, this, [this] {
            if (m_stack && m_shownSession && m_shownConfig)
                m_stack->push(SettingsTilePages::serverData(m_session, m_stack, *m_shownConfig, *m_shownSession));
        });
        column->addWidget(open, 0, Qt::AlignLeft);
    }
    auto *clear = new QPushButton(QStringLiteral("Clear server session"), m_card);
    clear->setObjectName(QStringLiteral("clear-server-session"));
    OutlinedButton::apply(clear);
    connect(clear, &QPushButton::clicked, this, &ServerConnectionPage::clearServerSession);
    column->addWidget(clear, 0, Qt::AlignLeft);
    m_cardHolder->addWidget(m_card);
}

// Derives the form's state from the members and the current permission, and changes none of the
// session data. It is cheap to repeat and must follow any change to the flags, the messages or the
// shown session.
void ServerConnectionPage::refresh()
{
    const bool allowed = DataConnectionMode::canConfigure(m_session);
    m_appBar->setTitle(allowed ? QStringLiteral("Company Server Connection")
                               : QStringLiteral("Company Server Connection"));
    m_denied->setVisible(!allowed);
    m_body->setVisible(allowed);
    const bool connected = m_shownSession.has_value();
    const bool idle = !m_testing && !m_signingIn;
    // The address and the unsecured switch are locked while a session is shown, so the form keeps
    // matching the live connection; clearing the session unlocks them.
    m_address->setEnabled(idle && !connected);
    m_allowHttp->setEnabled(idle && !connected);
    m_test->setEnabled(idle);
    m_test->setText(m_testing ? QStringLiteral("Checking…") : QStringLiteral("Test connection"));
    m_testLabel->setText(m_testMessage);
    m_testLabel->setVisible(!m_testMessage.isEmpty());
    m_companyEmail->setEnabled(!m_signingIn && !connected);
    const bool byEmail = m_companyEmail->isChecked();
    m_companyIdRow->setVisible(byEmail);
    m_companyId->setEnabled(!m_signingIn);
    m_userCaption->setText(byEmail ? QStringLiteral("Verified company user email")
                                   : QStringLiteral("ERP server username"));
    // Follows the caption, so a screen reader announces the same meaning, email or username, that
    // is visible.
    m_user->setAccessibleName(m_userCaption->text());
    m_user->setEnabled(!m_signingIn);
    m_password->setEnabled(!m_signingIn);
    m_eye->setEnabled(!m_signingIn);
    const bool hidden = m_password->echoMode() == QLineEdit::Password;
    m_eye->setToolTip(hidden ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
    m_eye->setAccessibleName(m_eye->toolTip());
    MaterialIcons::setButtonIcon(m_eye, hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"),
                                 ThemePalette::color(ThemeColor::TextSecondary),
                                 hidden ? QStringLiteral("Show") : QStringLiteral("Hide"));
    // Stays enabled while connected, which lets the user sign in again; serverSignIn drops the
    // current session first.
    m_signIn->setEnabled(idle);
    // m_signingIn is also set during email verification, but a session is shown then, so the
    // button keeps its normal text and is merely disabled.
    m_signIn->setText(m_signingIn && !connected ? QStringLiteral("Signing in…") : kSignInLabel);
    m_statusLabel->setText(m_statusMessage);
    m_statusLabel->setVisible(!m_statusMessage.isEmpty());
    m_verify->setVisible(connected);
    m_verify->setEnabled(!m_signingIn);
    m_appBar->refreshBack();
}

} // namespace erp

#include "moc_server_connection_page.cpp"
