/*
 * Shows the phones a company server reports as cards and sends changes to them back to that
 * server. One answer brings the company id, devices and accounts, and loaded() remembers the
 * address and user they came from. A change goes from a card button or the create button through
 * change(), which runs the dialog, to sendChange(), which refuses when that address or user is no
 * longer the current one. loaded(), fail() and finishChange() release the flags that keep a second
 * operation from starting. The dialog's values stay in m_dialogResult until finishChange(),
 * because the answer handlers still read them.
 */
#include "pages/settings/mobile_access_page.h"

#include "data/api/ostrel_api_exception.h"
#include "models/server/ostrel_json.h"
#include "pages/settings/access_card_model.h"
#include "pages/settings/access_page_parts.h"
#include "pages/settings/mobile_access_dialog.h"
#include "pages/settings/pairing_qr_dialog.h"
#include "services/session/session_context.h"
#include "services/sync/access_request_id.h"
#include "services/sync/automatic_sync_controller.h"
#include "services/sync/mobile_pairing_link.h"
#include "utils/erp_error.h"
#include "utils/qr_matrix.h"
#include "widgets/guarded_continuation.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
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

// These texts are both what the buttons show and how a click is told apart: rowButton() compares
// the clicked label with kDeactivate, so showRows() and the list must use the same constants.
const QString kReset = QStringLiteral("Reset mobile password");
const QString kDeactivate = QStringLiteral("Deactivate");
const QString kActivate = QStringLiteral("Activate");

// Matches three spellings exactly. QUrl::host() returns an IPv6 host without its brackets, which
// is why "::1" is enough.
bool isLoopback(const QString &host)
{
    return host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1");
}

} // namespace

MobileAccessPage::MobileAccessPage(SessionContext &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("mobile-access-page"));
    QBoxLayout *body = nullptr;
    m_refresh =
        AccessPageParts::frame(this, QStringLiteral("Mobile Access"), QStringLiteral("refresh-mobile-access"), body);
    connect(m_refresh, &QToolButton::clicked, this, &MobileAccessPage::load);
    // The cast relies on frame() having given the page a box layout; it is not checked at run
    // time.
    auto *outer = static_cast<QBoxLayout *>(layout());
    auto *intro = new QLabel(QStringLiteral("Create a setup QR for an MD or Manager. Scan it once in the phone app and "
                                            "enter the mobile password you set here."),
                             this);
    intro->setObjectName(QStringLiteral("mobile-access-intro"));
    intro->setWordWrap(true);
    body->addWidget(intro);
    m_progress = AccessPageParts::progressBar(QStringLiteral("mobile-access-progress"), this);
    body->addWidget(m_progress);
    m_errorLabel = AccessPageParts::errorLabel(QStringLiteral("mobile-access-error"), this);
    body->addWidget(m_errorLabel);
    m_create = new QPushButton(QStringLiteral("Create phone QR"), this);
    m_create->setObjectName(QStringLiteral("create-phone-qr"));
    if (MaterialIcons::isAvailable())
        m_create->setIcon(MaterialIcons::icon(QStringLiteral("qr_code_2"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_create, &QPushButton::clicked, this, [this] { change(std::nullopt, true); });
    body->addWidget(m_create, 0, Qt::AlignLeft);

    m_model = new AccessCardModel(this);
    m_list = AccessPageParts::cardList(QStringLiteral("mobile-devices"), m_model, {kReset, kDeactivate, kActivate},
                                       this, outer, [this](int row, const QString &label) { rowButton(row, label); });

    // applyState() uses the refresh button, progress bar, error label, create button and model
    // without null checks, so it has to come after all of them are made.
    applyState();
    load();
}

MobileAccessPage::~MobileAccessPage()
{
    // Covers a page that is destroyed while a change is still waiting for its answer, before
    // finishChange() could drop the values.
    m_dialogResult.clear();
}

// An empty array gives an empty list, while null or a single object throws. One element of another
// type, as in [{}, 3], rejects the whole list, so later code can look up fields in each element.
QList<json> MobileAccessPage::rows(const json &value)
{
    if (!value.is_array())
        throw FormatError(QStringLiteral("Expected a list of objects"));
    QList<json> out;
    out.reserve(qsizetype(value.size()));
    for (const json &element : value) {
        if (!element.is_object())
            throw FormatError(QStringLiteral("Expected a list of objects"));
        out.append(element);
    }
    return out;
}

// The cast gives null both for a missing controller and for one of another type, and either counts
// as not connected. The result holds copies, so a request and its handler keep working with the
// same configuration and session even if the engine changes its own.
std::optional<MobileAccessPage::Connection> MobileAccessPage::connection() const
{
    const auto *engine = dynamic_cast<const AutomaticSyncController *>(m_session.syncController());
    if (!engine)
        return std::nullopt;
    std::optional<OstrelServerConfig> config = engine->config();
    std::optional<OstrelServerSession> session = engine->session();
    if (!config || !session)
        return std::nullopt;
    return Connection{*config, *session};
}

void MobileAccessPage::load()
{
    // m_working is the re-entry guard and m_busy drives what the widgets show. At construction
    // m_busy is already true but m_working is false, so the page looks busy and the first load()
    // still passes here.
    if (m_working)
        return;
    m_working = true;
    m_busy = true;
    applyState();
    const std::optional<Connection> now = connection();
    if (!m_session.canAccess(QStringLiteral("user_management")) || !now) {
        fail(std::make_exception_ptr(
            StateError(QStringLiteral("Connect to the company server with User Management access."))));
        return;
    }
    // Captured by value below, so loaded() records the connection that was asked, not the one that
    // happens to be current when the answer arrives.
    const Connection used = *now;
    continueOn<json>(
        this, m_client.v9Request(used.config, QStringLiteral("mobile-access/devices"), used.session),
        [this, used](const json &answer) { loaded(answer, used); }, [this](std::exception_ptr error) { fail(error); });
}

void MobileAccessPage::loaded(const json &answer, const Connection &used)
{
    const json &company = OstrelJson::at(answer, "company_id");
    if (!company.is_string())
        throw FormatError(QStringLiteral("Expected company_id text"));
    // Both lists are parsed into locals before a member is assigned. If either is malformed, the
    // page keeps its previous company id, devices and accounts together instead of a mix of old
    // and new.
    QList<json> devices = rows(OstrelJson::at(answer, "devices"));
    QList<json> accounts = rows(OstrelJson::at(answer, "accounts"));
    m_companyId = QString::fromStdString(company.get<std::string>());
    // Address and user are kept as the origin of this list; sendChange() compares them with the
    // connection of the moment.
    m_loadedAddress = used.config.endpointText();
    m_loadedUser = used.session.user.id;
    m_devices = std::move(devices);
    m_accounts = std::move(accounts);
    m_error.clear();
    showRows();
    m_busy = false;
    m_working = false;
    applyState();
    Q_EMIT loadFinished();
}

void MobileAccessPage::fail(std::exception_ptr error)
{
    // Only the message changes: devices, accounts and company id from an earlier load stay, so the
    // cards remain on the page below the error.
    m_error = AccessPageParts::failureText(error);
    m_busy = false;
    m_working = false;
    applyState();
    Q_EMIT loadFinished();
}

void MobileAccessPage::change(const std::optional<json> &row, bool active)
{
    // A new pairing needs a loaded company id and at least one account to choose from. A change to
    // a listed phone skips that test because its row already comes from a loaded list.
    if (m_working || (!row && (m_companyId.isEmpty() || m_accounts.isEmpty())))
        return;
    // The dialog runs its own event loop, during which the page may be destroyed or a refresh may
    // start. The pointer is therefore tested first, before m_working is read, and a refresh still
    // running drops the confirmed change.
    const QPointer<MobileAccessPage> self(this);
    std::optional<json> result = MobileAccessDialog::ask(this, m_accounts, row, active);
    if (!self || !result || m_working)
        return;
    m_dialogResult = std::move(*result);
    result.reset();
    m_working = true;
    m_busy = true;
    applyState();
    sendChange(!row.has_value(), active);
}

void MobileAccessPage::sendChange(bool pairing, bool active)
{
    try {
        const std::optional<Connection> now = connection();
        // The company id, the row and the accounts belong to the server and user of the last load.
        // If the user signed in elsewhere since then, sending them would address the wrong
        // company, so the change stops. Before the first successful load there is no address and
        // it stops as well.
        if (!now || !m_loadedAddress || now->config.endpointText() != *m_loadedAddress ||
            now->session.user.id != m_loadedUser || !m_session.canAccess(QStringLiteral("user_management"))) {
            throw StateError(QStringLiteral("Company sign-in changed. Refresh the phone list."));
        }
        const QUrl &address = now->config.endpoint();
        const bool https = address.scheme() == QLatin1String("https");
        // The administrator's password travels with the change.
        if (!https && !isLoopback(address.host()))
            throw StateError(QStringLiteral(
                "Use the company's secure address (https://) or the local company tunnel to verify your password."));
        const QPointer<MobileAccessPage> self(this);
        if (pairing) {
            // Stricter than the test above: plain http to this machine is accepted for a row
            // action but not for a pairing.
            if (!https)
                throw StateError(QStringLiteral("Use the company's secure address (https://) to create a phone QR."));
            // Copied, not moved, because the answer handler still needs "mobile_number" from
            // m_dialogResult to build the link.
            json body = m_dialogResult;
            body["company_id"] = m_companyId.toStdString();
            OstrelRequestOptions options;
            options.values = std::move(body);
            options.idempotencyKey = QStringLiteral("mobile-pairing-") + newAccessRequestId();
            const OstrelServerConfig config = now->config;
            continueOn<json>(
                this,
                m_client.v9Request(config, QStringLiteral("mobile-access/pairing"), now->session,
                                   QByteArrayLiteral("POST"), options),
                [this, config](const json &answer) {
                    // 64 lowercase hex digits; a token of 63 digits or with a capital "A" is
                    // refused before a QR code is made from it.
                    static const QRegularExpression tokenPattern(QStringLiteral("^[a-f0-9]{64}$"));
                    const json &token = OstrelJson::at(answer, "token");
                    if (!token.is_string() ||
                        !tokenPattern.match(QString::fromStdString(token.get<std::string>())).hasMatch()) {
                        throw StateError(QStringLiteral("The server did not return a valid pairing code."));
                    }
                    QString link = MobilePairingLink::build(config, QString::fromStdString(token.get<std::string>()),
                                                            OstrelJson::field(m_dialogResult, "mobile_number"));
                    auto matrix = std::make_shared<const QrMatrix>(QrMatrix::encode(link.toUtf8()));
                    // The link contains the token. It is overwritten as soon as the matrix is
                    // encoded, so this must stay after encode().
                    link.fill(QLatin1Char(' '));
                    // Owned by the window, not by this page, and deleted when it closes, as no
                    // pointer to it is kept. open() returns at once, so the change finishes while
                    // the code is still on screen.
                    auto *dialog = new PairingQrDialog(std::move(matrix), window());
                    dialog->setAttribute(Qt::WA_DeleteOnClose);
                    dialog->open();
                    finishChange(QString());
                },
                [this](std::exception_ptr error) { finishChange(AccessPageParts::failureText(error)); });
            return;
        }
        // One id serves as "request_id" in the body and as the end of the idempotency key, so both
        // name the same request. It is new on each call, so confirming the dialog again counts as
        // another request.
        const QString requestId = newAccessRequestId();
        json body = m_dialogResult;
        body["company_id"] = m_companyId.toStdString();
        body["request_id"] = requestId.toStdString();
        body["active"] = active;
        OstrelRequestOptions options;
        options.values = std::move(body);
        options.idempotencyKey = QStringLiteral("mobile-access-") + requestId;
        continueOn<json>(
            this,
            m_client.v9Request(now->config, QStringLiteral("mobile-access/action"), now->session,
                               QByteArrayLiteral("POST"), options),
            [this, active](const json &answer) {
                // The answer must repeat the company, phone, user and state that were asked for.
                // For example, a deactivation answered with "active": true is not taken as done.
                // The comparison needs m_dialogResult, so it has to run before finishChange()
                // clears it.
                const bool confirmed =
                    OstrelJson::at(answer, "company_id") == json(m_companyId.toStdString()) &&
                    OstrelJson::at(answer, "device_id") == OstrelJson::at(m_dialogResult, "device_id") &&
                    OstrelJson::at(answer, "user_id") == OstrelJson::at(m_dialogResult, "user_id") &&
                    OstrelJson::at(answer, "active") == json(active);
                if (!confirmed)
                    throw StateError(QStringLiteral("Phone access change could not be confirmed. Refresh the list."));
                // The order matters: load() returns at once while m_working is set, and
                // finishChange() is what clears it.
                finishChange(QString());
                load();
            },
            [this](std::exception_ptr error) { finishChange(AccessPageParts::failureText(error)); });
    } catch (const std::exception &error) {
        // Refusals thrown above, before a request is made, also end the change here, so the
        // passwords are dropped and the buttons come back.
        finishChange(ScreenFailure::text(error));
    }
}

void MobileAccessPage::finishChange(const QString &error)
{
    // Both passwords go with the change, whatever its outcome.
    m_dialogResult.clear();
    // An empty text means success and leaves m_error as it is; loaded() is what clears it.
    if (!error.isEmpty())
        m_error = error;
    m_busy = false;
    m_working = false;
    applyState();
    Q_EMIT changeFinished();
}

void MobileAccessPage::showRows()
{
    QList<AccessCardModel::Card> cards;
    cards.reserve(m_devices.size());
    for (const json &device : m_devices) {
        // Only the JSON value true counts as active. A number 1 is a different JSON type, so it
        // compares unequal and the phone shows as inactive.
        const bool active = OstrelJson::at(device, "active") == json(true);
        AccessCardModel::Card card;
        card.title =
            OstrelJson::field(device, "mobile_number") + QStringLiteral(" · ") + OstrelJson::field(device, "full_name");
        card.subtitle = OstrelJson::field(device, "role") +
                        (active ? QStringLiteral(" · Active") : QStringLiteral(" · Inactive")) + QLatin1Char('\n') +
                        OstrelJson::field(device, "device_id");
        card.buttons = active ? QStringList{kReset, kDeactivate} : QStringList{kActivate};
        cards.append(std::move(card));
    }
    // Cards are in the order of m_devices, one for each, and rowButton() depends on that to turn a
    // card's row back into a device.
    m_model->setCards(std::move(cards));
}

void MobileAccessPage::rowButton(int row, const QString &label)
{
    if (m_working || row < 0 || row >= m_devices.size())
        return;
    const json device = m_devices.at(row);
    // Reset and Activate both ask for active true; only Deactivate asks for false.
    change(device, label != kDeactivate);
}

void MobileAccessPage::applyState()
{
    m_refresh->setEnabled(!m_busy);
    m_progress->setVisible(m_busy);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    // The same conditions as in change() for a new pairing: the button stays off until a load has
    // brought a company id and at least one account.
    m_create->setEnabled(!m_busy && !m_companyId.isEmpty() && !m_accounts.isEmpty());
    m_model->setButtonsEnabled(!m_busy);
}

} // namespace erp

#include "moc_mobile_access_page.cpp"
