/*
 * Signs a user in to the company server and returns a session that already carries the server's
 * capabilities. Both public sign-ins check their input, create a transport and run the same
 * exchange: a login POST, then a capability request with the new token, with the health endpoint
 * as fallback. They differ in which login is sent and how failures are worded. The transport is
 * closed before the result is read, so success and failure both release it.
 */
#include "data/api/ostrel_sign_in.h"

#include "data/api/ostrel_api_client.h"
#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_future.h"
#include "data/api/ostrel_http_transport.h"
#include "data/api/ostrel_transport_fault.h"
#include "models/server/ostrel_json.h"
#include "utils/json_writer.h"

#include <QRegularExpression>

namespace erp {

using json = nlohmann::ordered_json;

namespace {

const QRegularExpression &emailPattern()
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    return pattern;
}

QByteArray acceptJson()
{
    return QByteArrayLiteral("application/json");
}

// Returns a future even for a plain 200, because the 404 branch has to send another request; the
// caller unwraps either one the same way. The exceptions thrown here end up in the future of the
// continuation that called it.
QFuture<OstrelBackendCapabilities> readCapabilities(const std::shared_ptr<OstrelHttpTransport> &transport,
                                                    const OstrelServerConfig &config, const OstrelHttpResponse &answer)
{
    // Tested before the status switch, so a redirect gets its hint about the address and not the
    // general HTTP message.
    if (answer.isRedirectFor("GET")) {
        throw OstrelApiException(
            QStringLiteral("The server redirected the capability request. Check the server address."));
    }
    switch (answer.status) {
    case 200:
        return OstrelFuture::ready(OstrelBackendCapabilities::fromJson(OstrelJson::readObject(answer.readableBody())));
    case 401:
        throw OstrelApiException(QStringLiteral("The server session was rejected. Sign in again."));
    case 403:
        throw OstrelApiException(QStringLiteral("This ERP user is not allowed to view server capabilities."));
    // A 404 is read as a server without this endpoint, not as a failure, and the contract is taken
    // from the health answer.
    case 404:
        return OstrelSignIn::loadDirectServerCapabilities(transport, config);
    default:
        throw OstrelApiException(QStringLiteral("Capability check failed with HTTP ") + QString::number(answer.status) +
                                 QLatin1Char('.'));
    }
}

} // namespace

// The lambda captures the parameters by reference, so it must run before this method returns; the
// later continuation captures only the transport, by value.
QFuture<OstrelServerSession> OstrelSignIn::signInAndLoadCapabilities(const OstrelServerConfig &config,
                                                                     const QString &username, const QString &password)
{
    return OstrelFuture::guard<OstrelServerSession>([&]() -> QFuture<OstrelServerSession> {
        // Only the user name is trimmed. Spaces in a password are part of it and are sent as
        // typed.
        const QString name = username.trimmed();
        if (name.isEmpty() || password.isEmpty()) {
            throw OstrelApiException(QStringLiteral("Enter the ERP username and password."));
        }
        const auto transport = OstrelHttpTransport::create();
        return signInAndLoad(transport, config, name, password)
            .then([transport](QFuture<OstrelServerSession> finished) {
                // Must come before result(), which throws the stored exception when the exchange
                // failed.
                transport->forceClose();
                try {
                    return finished.result();
                } catch (...) {
                    // Does not return, so the lambda needs no value after the catch. Refusals by
                    // the server keep their own text; only transport faults and unreadable answers
                    // take these sentences.
                    OstrelTransportFault::rethrowWorded(
                        std::current_exception(),
                        {QStringLiteral(
                             "Server sign-in timed out. Check that the connection to the company server is open."),
                         OstrelTransportFault::kServerUnreachable,
                         QStringLiteral("The company server did not complete the request."),
                         QStringLiteral("The company server returned an unexpected response.")});
                }
            });
    });
}

// Does the same exchange as the user name sign-in, but with stricter checks first and one single
// sentence for all failed exchanges.
QFuture<OstrelServerSession> OstrelSignIn::signInCompany(const QString &companyId, const OstrelServerConfig &config,
                                                         const QString &email, const QString &password)
{
    return OstrelFuture::guard<OstrelServerSession>([&]() -> QFuture<OstrelServerSession> {
        // Lowercasing matters twice: the pattern below accepts only lowercase hex digits, and the
        // company id in the answer is later compared with this exact text.
        const QString company = companyId.trimmed().toLower();
        const QString address = email.trimmed().toLower();
        // Checked before anything is sent, so email and password do not leave over a plain
        // connection.
        if (!config.isHttps()) {
            throw OstrelApiException(
                QStringLiteral("Company email sign-in requires a secure server address (https://)."));
        }
        static const QRegularExpression uuid(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
        // All input faults share one message, which does not tell the user which entry failed.
        // Lengths of exactly 254 for the address and 256 for the password still pass.
        if (!uuid.match(company).hasMatch() || !emailPattern().match(address).hasMatch() || address.size() > 254 ||
            password.isEmpty() || password.size() > 256) {
            throw OstrelApiException(QStringLiteral("Enter your Company ID, verified email and password."));
        }
        const auto transport = OstrelHttpTransport::create();
        return signInAndLoad(transport, config, address, password, company)
            .then([transport](QFuture<OstrelServerSession> finished) {
                transport->forceClose();
                try {
                    return finished.result();
                } catch (...) {
                    // Refusals such as a wrong password are thrown on unchanged. A time-out, an
                    // unreachable server, a TLS failure or an unreadable answer falls out of the
                    // catch and reaches the throw below.
                    if (!OstrelTransportFault::isFailedExchange(std::current_exception())) {
                        throw;
                    }
                }
                throw OstrelApiException(QStringLiteral(
                    "Company sign-in could not finish. Check the secure server address and connection."));
            });
    });
}

// The presence of companyId selects the login address, the body and the checks on the answer. This
// method does not close the transport, so a caller has to do that once the future has finished.
QFuture<OstrelServerSession> OstrelSignIn::signInAndLoad(const std::shared_ptr<OstrelHttpTransport> &transport,
                                                         const OstrelServerConfig &config, const QString &loginName,
                                                         const QString &password,
                                                         const std::optional<QString> &companyId)
{
    OstrelHttpRequest login;
    login.method = QByteArrayLiteral("POST");
    login.headers = {{QByteArrayLiteral("accept"), acceptJson()}};
    json body;
    if (companyId) {
        login.url = config.resolve(QStringLiteral("api/v1/cloud/login"));
        body = json{{"company_id", companyId->toStdString()},
                    {"email", loginName.toStdString()},
                    {"password", password.toStdString()}};
    } else {
        login.url = config.loginUri();
        body = json{{"username", loginName.toStdString()}, {"password", password.toStdString()}};
    }
    login.body = JsonWriter::write(body);

    // The continuations hold the transport through a shared pointer and copies of the other
    // values, since this method has returned by the time they run.
    return transport->send(login)
        .then([transport, config, companyId](OstrelHttpResponse answer) {
            if (answer.isRedirectFor("POST")) {
                throw OstrelApiException(
                    QStringLiteral("The server redirected the sign-in request. Check the server address."));
            }
            // Handled apart from other statuses because here the user can correct the input; the
            // text depends on which login was used.
            if (answer.status == 401) {
                throw OstrelApiException(companyId ? QStringLiteral("Invalid company, email or password.")
                                                   : QStringLiteral("Invalid ERP username or password."));
            }
            if (answer.status != 200) {
                throw OstrelApiException(QStringLiteral("Server sign-in failed with HTTP ") +
                                         QString::number(answer.status) + QLatin1Char('.'));
            }
            const json object = OstrelJson::readObject(answer.readableBody());
            // The answer must name the company that was asked for, so a session for another one,
            // or an answer without the id, is not accepted. The comparison is exact.
            if (companyId && OstrelJson::field(object, "company_id") != *companyId) {
                throw OstrelApiException(
                    QStringLiteral("The server returned a different company. Connection was blocked."));
            }
            const QString token = OstrelJson::field(object, "access_token");
            const json &user = OstrelJson::at(object, "user");
            // An answer of 200 can still lack what a session needs. The FormatError thrown here is
            // what the callers turn into their sentence for an unreadable answer.
            if (token.isEmpty() || !user.is_object()) {
                throw FormatError(QStringLiteral("Missing login contract fields"));
            }
            const OstrelServerUser serverUser = OstrelServerUser::fromJson(user);

            OstrelHttpRequest capabilities;
            // The token from the login is used at once: the capability request carries it as a
            // bearer header, so the two requests cannot run side by side.
            capabilities.url = config.backendCapabilitiesUri();
            capabilities.headers = {
                {QByteArrayLiteral("accept"), acceptJson()},
                {QByteArrayLiteral("authorization"), QByteArrayLiteral("Bearer ") + token.toUtf8()}};
            return transport->send(capabilities)
                .then([transport, config](OstrelHttpResponse reply) {
                    return readCapabilities(transport, config, reply);
                })
                .unwrap()
                .then([token, serverUser](OstrelBackendCapabilities contract) {
                    // Applies to both sources of the contract, the capability endpoint and the
                    // health answer, so neither can yield a session with an invalid one.
                    if (!contract.isValid()) {
                        throw FormatError(QStringLiteral("Invalid capability contract"));
                    }
                    // The session is put together only here, after every check, so a caller gets a
                    // complete one or an exception. The sign-in time is the local clock of this
                    // machine.
                    return OstrelServerSession{token, serverUser, contract, QDateTime::currentDateTime()};
                });
        })
        .unwrap();
}

// Asks the health endpoint without the token. A redirect is not treated separately: any status but
// 200 gives the same message.
QFuture<OstrelBackendCapabilities>
OstrelSignIn::loadDirectServerCapabilities(const std::shared_ptr<OstrelHttpTransport> &transport,
                                           const OstrelServerConfig &config)
{
    OstrelHttpRequest health;
    health.url = config.healthUri();
    health.headers = {{QByteArrayLiteral("accept"), acceptJson()}};
    // Only the accept header goes out with this request, so it is marked as carrying no secret.
    health.carriesSecret = false;
    return transport->send(health).then([](OstrelHttpResponse answer) {
        if (answer.status != 200) {
            throw OstrelApiException(QStringLiteral(
                "The deployed API has no capability endpoint and its health contract could not be verified."));
        }
        return OstrelBackendCapabilities::fromHealth(OstrelJson::readObject(answer.readableBody()));
    });
}

} // namespace erp
