/*
 * Lists the staff accounts of the connected company server and sends access changes for them. A
 * load runs from load() to loaded() or loadFailed() and ends in endLoad(). A change runs from
 * rowButton() through confirm(), which builds the pending request, to send(); a confirmed answer
 * starts a new load, while a failure ends in sendFailed(). The pending request is the central
 * state: while it exists no other change can begin, and the retry button sends that same request
 * again. applyState() brings the widgets in line with the flags.
 */
#include "pages/settings/cloud_staff_access_page.h"

#include "data/api/ostrel_account_calls.h"
#include "data/api/ostrel_api_exception.h"
#include "models/server/ostrel_json.h"
#include "pages/settings/access_card_model.h"
#include "pages/settings/access_confirmation.h"
#include "pages/settings/access_page_parts.h"
#include "services/session/managed_staff_access.h"
#include "services/session/session_context.h"
#include "services/sync/access_request_id.h"
#include "services/sync/automatic_sync_controller.h"
#include "utils/erp_error.h"
#include "widgets/guarded_continuation.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

using json = nlohmann::ordered_json;

namespace {

// The label also identifies the button: rowButton() compares the clicked text with this constant.
const QString kDeactivateStaff = QStringLiteral("Deactivate staff");
const QString kLogOut = QStringLiteral("Log out all devices");

QLabel *paragraph(const QString &text, const char *name, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

// Active means the number 1. A boolean true, a string or a missing value counts as inactive.
bool isActive(const json &row)
{
    const json &active = OstrelJson::at(row, "is_active");
    return active.is_number() && OstrelJson::asInt(active) == 1;
}

} // namespace

// The permission is read once here and decides which widgets are created. load() asks the session
// again, so a right withdrawn later stops further loading.
CloudStaffAccessPage::CloudStaffAccessPage(SessionContext &session, QWidget *parent)
    : QWidget(parent), m_session(session), m_allowed(session.canAccess(QStringLiteral("user_management")))
{
    setObjectName(QStringLiteral("cloud-staff-access-page"));
    QBoxLayout *body = nullptr;
    m_refresh = AccessPageParts::frame(this, QStringLiteral("Cloud staff access"),
                                       QStringLiteral("refresh-staff-access"), body);
    connect(m_refresh, &QToolButton::clicked, this, [this] { load(); });
    // layout() returns the base type, while addStretch() and cardList() need a box layout. The
    // cast is unchecked and relies on frame() having installed one.
    auto *outer = static_cast<QBoxLayout *>(layout());
    // Returns before the list, progress bar and retry button exist. For this reason applyState()
    // leaves at once when m_allowed is false, and load() goes straight to endLoad().
    if (!m_allowed) {
        m_loading = false;
        body->addWidget(
            paragraph(QStringLiteral("User Management permission is required."), "staff-access-denied", this));
        outer->addStretch(1);
        m_refresh->setEnabled(true);
        return;
    }
    body->addWidget(paragraph(QStringLiteral("These are the accounts on your connected company server. Local user IDs "
                                             "are not used for remote changes."),
                              "staff-access-intro", this));
    body->addWidget(paragraph(QStringLiteral("Deactivate blocks new login and revokes all sessions. Connected devices "
                                             "lose access at their next check. Offline staff access can continue "
                                             "until its existing 7-day allowance expires. Business history is "
                                             "retained."),
                              "staff-access-note", this));
    m_progress = AccessPageParts::progressBar(QStringLiteral("staff-access-progress"), this);
    body->addWidget(m_progress);
    m_errorLabel = AccessPageParts::errorLabel(QStringLiteral("staff-access-error"), this);
    body->addWidget(m_errorLabel);
    m_retry = new QPushButton(QStringLiteral("Retry same access change"), this);
    m_retry->setObjectName(QStringLiteral("retry-access-change"));
    // Goes directly to send() and not through confirm(), so the stored request is repeated with
    // its original id and the password is not asked for again.
    connect(m_retry, &QPushButton::clicked, this, &CloudStaffAccessPage::send);
    body->addWidget(m_retry, 0, Qt::AlignLeft);

    m_model = new AccessCardModel(this);
    m_list = AccessPageParts::cardList(QStringLiteral("staff-access-list"), m_model, {kDeactivateStaff, kLogOut}, this,
                                       outer, [this](int row, const QString &label) { rowButton(row, label); });

    applyState();
    load();
}

CloudStaffAccessPage::~CloudStaffAccessPage()
{
    // Closing the page drops the pending request and the password in it.
    if (m_pending)
        m_pending->clear();
}

void CloudStaffAccessPage::load()
{
    // A click on refresh during a load is dropped, not queued.
    if (m_loadRunning)
        return;
    if (!m_allowed || !m_session.canAccess(QStringLiteral("user_management"))) {
        // Goes through endLoad() even though nothing was requested, so that loadFinished is still
        // emitted.
        endLoad();
        return;
    }
    m_loadRunning = true;
    m_loading = true;
    applyState();
    // The cast gives null for a different kind of controller, and config and session then stay
    // empty. The test below checks those two first, so engine is not null by the time
    // cloudEnabled() is called. A cloud setting that is not known counts as off.
    const auto *engine = dynamic_cast<const AutomaticSyncController *>(m_session.syncController());
    const std::optional<OstrelServerConfig> config = engine ? engine->config() : std::nullopt;
    const std::optional<OstrelServerSession> session = engine ? engine->session() : std::nullopt;
    if (!config || !session || !engine->cloudEnabled().value_or(false)) {
        loadFailed(std::make_exception_ptr(
            StateError(QStringLiteral("Connect to your company server with a User Management account first."))));
        return;
    }
    // Remembers which server and account this request is made with. They become members only when
    // the answer is accepted, and send() later compares them with the current sign-in.
    const QString address = config->endpointText();
    const qint64 serverUser = session->user.id;
    continueOn<json>(
        this, m_client.v9Request(*config, QStringLiteral("staff-access/users"), *session),
        [this, address, serverUser](const json &answer) { loaded(answer, address, serverUser); },
        [this](std::exception_ptr error) { loadFailed(error); });
}

// Checks the whole answer in local variables before touching the page. If a check throws, the
// rows, company and account from the last good load are unchanged.
void CloudStaffAccessPage::loaded(const json &answer, const QString &address, qint64 serverUser)
{
    // Accepts 36 characters made up of hex digits and hyphens, the length of a UUID in text form.
    static const QRegularExpression companyPattern(QStringLiteral("^[0-9a-fA-F-]{36}$"));
    const QString company = OstrelJson::field(answer, "company_id");
    const json &users = OstrelJson::at(answer, "users");
    bool valid = companyPattern.match(company).hasMatch() && users.is_array();
    QList<json> rows;
    if (valid) {
        for (const json &user : users) {
            if (!user.is_object()) {
                // One entry that is not an object rejects the whole answer, so a partial list is
                // not shown as if it were complete.
                valid = false;
                break;
            }
            rows.append(user);
        }
    }
    if (!valid)
        throw StateError(QStringLiteral("Invalid company staff response."));
    const ManagedStaffAccess *staff = m_session.staffAccess();
    // The company must match the staff lease, if there is one, and the company of an earlier load
    // on this page. On the first load m_companyId is empty, so only the lease can object.
    const bool otherLease = staff && staff->lease() && staff->lease()->companyId() != company;
    if (otherLease || (!m_companyId.isEmpty() && m_companyId != company))
        throw StateError(QStringLiteral("Company identity changed. Review before managing access."));
    // The members are set before showRows(), which needs m_loadedUser to recognise the user's own
    // row. endLoad() comes last, so loadFinished is emitted when the cards are in place.
    m_companyId = company;
    m_loadedAddress = address;
    m_loadedUser = serverUser;
    m_rows = std::move(rows);
    m_error.clear();
    showRows();
    endLoad();
}

void CloudStaffAccessPage::loadFailed(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OstrelApiException &failure) {
        // A 404 is taken to mean that the server does not offer these staff calls, and gets its
        // own text. Other API failures show their own message.
        m_error = failure.statusCode() == 404 ? QStringLiteral("Staff cloud controls are not installed on this server "
                                                               "yet. No remote access changes were made.")
                                              : failure.message();
    } catch (...) {
        m_error = AccessPageParts::failureText(std::current_exception());
    }
    endLoad();
}

// The common end of a load, successful or not. Flags are cleared before the signals go out, so a
// slot sees a page that is no longer loading and may start another load.
void CloudStaffAccessPage::endLoad()
{
    m_loadRunning = false;
    m_loading = false;
    // Reads and clears the mark in one step, so sendFinished is emitted once per confirmed change.
    // Without the mark m_sending is left alone, because a load that began before a change must not
    // end the sending state.
    const bool afterSend = std::exchange(m_reloadAfterSend, false);
    if (afterSend)
        m_sending = false;
    applyState();
    Q_EMIT loadFinished();
    if (afterSend)
        Q_EMIT sendFinished();
}

void CloudStaffAccessPage::confirm(const json &row, const QString &action)
{
    // Allows one change at a time. An empty company id means that no list has been accepted yet,
    // so there is no company to put in the request.
    if (m_pending || m_companyId.isEmpty() || m_sending || !m_allowed)
        return;
    // The dialog can let other events run while it is open, and the page may be closed or another
    // change begun by then. The page pointer and the flags are therefore tested again after it,
    // the pointer first because the flags belong to the page.
    const QPointer<CloudStaffAccessPage> self(this);
    const json &name = OstrelJson::at(row, "username");
    const QString username = name.is_null() ? QString() : OstrelJson::textForm(name);
    std::optional<AccessConfirmation::Answer> answer =
        AccessConfirmation::ask(this, username, action == QLatin1String("deactivate"));
    if (!self || !answer || m_pending || m_sending)
        return;
    // The id is created once per confirmed change and travels with each retry. The user id is
    // copied as the JSON value the server sent, so send() can compare it with the answer without
    // converting types.
    m_pending = json{{"request_id", newAccessRequestId().toStdString()},
                     {"company_id", m_companyId.toStdString()},
                     {"user_id", OstrelJson::at(row, "id")},
                     {"action", action.toStdString()},
                     {"reason", answer->reason.toStdString()},
                     {"reauth_password", answer->password.toStdString()}};
    // Overwrites the password in the dialog's answer. The copy in m_pending stays, as a retry
    // needs it.
    answer->password.fill(QLatin1Char(' '));
    send();
}

// Serves both the first attempt and the retry, and reads the request from m_pending each time.
void CloudStaffAccessPage::send()
{
    if (!m_pending || m_sending)
        return;
    m_sending = true;
    applyState();
    const auto *engine = dynamic_cast<const AutomaticSyncController *>(m_session.syncController());
    const std::optional<OstrelServerConfig> config = engine ? engine->config() : std::nullopt;
    const std::optional<OstrelServerSession> session = engine ? engine->session() : std::nullopt;
    // The user ids in the list belong to the server and account it was loaded with. After a change
    // of sign-in the same number could mean somebody else, so the request is not sent.
    if (!config || !session || session->user.id != m_loadedUser || config->endpointText() != m_loadedAddress) {
        sendFailed(std::make_exception_ptr(
            StateError(QStringLiteral("Company sign-in changed. Refresh before changing access."))));
        return;
    }
    // The answer is checked against this copy, which stays as it was sent whatever happens to
    // m_pending in the meantime.
    const json request = *m_pending;
    continueOn<json>(
        this, OstrelAccountCalls(m_client).changeStaffAccess(*config, *session, request),
        [this, request](const json &answer) {
            const json &active = OstrelJson::at(answer, "active");
            const json &version = OstrelJson::at(answer, "access_version");
            // A reply alone is not enough: it must name the same company and user and carry a
            // boolean state and a whole-number version. A deactivation must also report active as
            // false, so an answer of true leaves it unconfirmed. For "revoke_sessions" either
            // state is accepted, since logging out devices does not deactivate the account.
            const bool confirmed = OstrelJson::at(answer, "company_id") == json(m_companyId.toStdString()) &&
                                   OstrelJson::at(answer, "user_id") == OstrelJson::at(request, "user_id") &&
                                   active.is_boolean() && version.is_number_integer() &&
                                   (OstrelJson::at(request, "action") != json("deactivate") || active == json(false));
            if (!confirmed) {
                throw OstrelApiException(
                    QStringLiteral("Access change could not be confirmed. Retry the same request."), std::nullopt,
                    true);
            }
            // Dropped only once the answer is confirmed, since an unconfirmed change needs it for
            // the retry. This also discards the password kept in it.
            m_pending.reset();
            // The sending flag stays until the list shows the change.
            m_reloadAfterSend = true;
            if (!m_loadRunning)
                load();
        },
        [this](std::exception_ptr error) { sendFailed(error); });
}

// Ends a failed send. Whether m_pending survives decides what the user can do next: if kept, the
// retry button shows and the row buttons stay disabled; if dropped, a new change can be started.
void CloudStaffAccessPage::sendFailed(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const OstrelApiException &failure) {
        m_error = failure.message();
        // A definite refusal ends the request; an unknown outcome keeps it
        // for the retry with the same id.
        if (!failure.writing())
            m_pending.reset();
    } catch (...) {
        // Failures of other types leave m_pending in place, among them the changed sign-in found
        // by send().
        m_error = AccessPageParts::failureText(std::current_exception());
    }
    // Cleared here directly, because a failed send starts no reload whose end would do it.
    m_sending = false;
    applyState();
    Q_EMIT sendFinished();
}

// Builds one card per entry of m_rows in the same order. rowButton() relies on this, since it uses
// the card's index to find the account.
void CloudStaffAccessPage::showRows()
{
    QList<AccessCardModel::Card> cards;
    cards.reserve(m_rows.size());
    for (const json &row : m_rows) {
        const QString username = OstrelJson::field(row, "username");
        const QString fullName = OstrelJson::field(row, "full_name");
        const QString role = OstrelJson::field(row, "role");
        const bool active = isActive(row);
        AccessCardModel::Card card;
        // With a full name the title reads "Store Clerk (user1)"; without one the username takes
        // its place, giving "user1 (user1)".
        card.title = (fullName.isEmpty() ? username : fullName) + QStringLiteral(" (") + username + QLatin1Char(')');
        card.subtitle = role + QStringLiteral(" · ") + OstrelJson::field(row, "branch_scope") +
                        (active ? QStringLiteral(" · Active") : QStringLiteral(" · Inactive")) +
                        QStringLiteral(" · Devices ") + OstrelJson::field(row, "devices");
        // The signed-in account and accounts with the role MD, in upper or lower case, get no
        // buttons, so users cannot lock themselves out from this list. An inactive account can
        // only be logged out.
        const bool own = m_loadedUser && OstrelJson::asInt(OstrelJson::at(row, "id")) == *m_loadedUser;
        if (!own && role.toUpper() != QLatin1String("MD"))
            card.buttons = active ? QStringList{kDeactivateStaff, kLogOut} : QStringList{kLogOut};
        cards.append(std::move(card));
    }
    m_model->setCards(std::move(cards));
}

void CloudStaffAccessPage::rowButton(int row, const QString &label)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // A copy, because confirm() keeps using the row while its dialog is open, and a load finishing
    // in that time replaces m_rows.
    const json staff = m_rows.at(row);
    confirm(staff, label == kDeactivateStaff ? QStringLiteral("deactivate") : QStringLiteral("revoke_sessions"));
}

void CloudStaffAccessPage::applyState()
{
    if (!m_allowed)
        return;
    // Stays enabled during a load, where load() ignores the click, but not while a change is being
    // sent.
    m_refresh->setEnabled(!m_sending);
    m_progress->setVisible(m_loading || m_sending);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_retry->setVisible(m_pending.has_value());
    m_retry->setEnabled(!m_sending);
    // Row buttons stay disabled as long as a request is pending, even when nothing is being sent,
    // so an undecided change has to be retried before another is begun.
    m_model->setButtonsEnabled(!m_sending && !m_pending);
}

} // namespace erp

#include "moc_cloud_staff_access_page.cpp"
