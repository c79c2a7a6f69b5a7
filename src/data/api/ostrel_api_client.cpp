/*
 * Sends authenticated JSON requests to the company server and turns each outcome into a JSON
 * object or an exception. v9Request checks path, method and save key, then goes through
 * documentRequest, which picks a transport, sends, and lets decideDocumentAnswer judge the status;
 * saves are then confirmed from the answer's content. In sync mode requests share one cycle
 * transport held in State, otherwise each documentRequest opens and closes its own. Cancelling
 * sets a flag that is checked before sending and again after a failure. A write whose result is
 * unknown raises an exception marked uncertain, so callers can tell it from a plain refusal.
 */
#include "data/api/ostrel_api_client.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_error_detail.h"
#include "data/api/ostrel_future.h"
#include "data/api/ostrel_http_transport.h"
#include "data/api/ostrel_transport_fault.h"
#include "models/server/ostrel_json.h"
#include "utils/json_writer.h"

#include <QRegularExpression>
#include <QUrlQuery>

namespace erp {

using json = nlohmann::ordered_json;

// Reached through a shared pointer, so const methods can change it and the copy of the client
// captured by documentRequest sees the same transport and flag.
struct OstrelApiClient::State {
    bool syncTransport = false;
    std::shared_ptr<OstrelHttpTransport> cycleTransport;
    bool cancelled = false;
};

namespace {

// Returns the body only for the expected status and throws for the rest. Access refusals are
// handled first, ahead of any reading of the body. A body that is not a JSON object raises
// FormatError, which documentRequest catches.
json decideDocumentAnswer(const OstrelHttpResponse &response, const QByteArray &method, const QString &label,
                          int expectedStatus)
{
    const bool write = method != "GET";
    const int status = response.status;
    OstrelErrorDetail::refuseAccessAnswers(response, method, label);
    if (status == expectedStatus) {
        return OstrelJson::readObject(response.readableBody());
    }
    QString message = QStringLiteral("Server ") + label + QStringLiteral(" request failed with HTTP ") +
                      QString::number(status) + QLatin1Char('.');
    // Only these statuses have their body searched for a server message; the generic text is
    // passed along as the fallback.
    if (status == 400 || status == 404 || status == 409 || status == 422) {
        message = OstrelErrorDetail::message(OstrelJson::readObject(response.readableBody()), message);
    }
    // A 5xx may arrive after the server has already saved. So a POST answered 503 is uncertain,
    // while a POST answered 409 or a GET answered 503 is a definite failure.
    const bool uncertain = write && status >= 500;
    if (uncertain) {
        message += QStringLiteral(" Save outcome is uncertain. Check server records before resubmitting.");
    }
    throw OstrelApiException(message, status, uncertain);
}

// A POST is expected to create something and answer 201, except for the listed actions and paths
// ending in /cancel or /settle. For example, "x/12/cancel" expects 200 and "x" expects 201.
int v9ExpectedStatus(const QByteArray &method, const QString &path)
{
    if (method != "POST") {
        return 200;
    }
    static const QStringList okPaths = {QStringLiteral("offline-sync/apply"), QStringLiteral("document-returns/apply"),
                                        QStringLiteral("return-credits/apply"), QStringLiteral("mobile-access/action"),
                                        QStringLiteral("mobile-access/pairing")};
    if (okPaths.contains(path) || path.endsWith(QLatin1String("/cancel")) || path.endsWith(QLatin1String("/settle"))) {
        return 200;
    }
    return 201;
}

// A matching status alone does not prove a save: the answer must also carry a server id of at
// least 1, under a name that depends on the path. Opening balances are matched by branch instead.
void confirmV9Save(const json &answer, const QString &path, const OstrelRequestOptions &options)
{
    bool confirmed = false;
    if (path == QLatin1String("accounts/opening-balances")) {
        json sent;
        // Looks at writtenBody before values, the same precedence documentRequest uses, so the
        // comparison is made with what was really sent.
        if (options.writtenBody) {
            try {
                sent = OstrelJson::readObject(*options.writtenBody);
            } catch (const FormatError &) {
                sent = json();
            }
        } else if (options.values) {
            sent = *options.values;
        }
        confirmed = OstrelJson::at(answer, "branch") == OstrelJson::at(sent, "branch");
    } else if (path == QLatin1String("document-returns/apply")) {
        confirmed = OstrelJson::asInt(OstrelJson::at(answer, "server_return_id")) >= 1;
    } else if (path == QLatin1String("return-credits/apply")) {
        confirmed = OstrelJson::asInt(OstrelJson::at(answer, "server_allocation_id")) >= 1;
    } else {
        confirmed = OstrelJson::asInt(OstrelJson::at(answer, "id")) >= 1;
    }
    if (!confirmed) {
        throw OstrelApiException(QStringLiteral("Save result could not be confirmed. Retry the same request."),
                                 std::nullopt, true);
    }
}

} // namespace

OstrelApiClient::OstrelApiClient(bool syncTransport) : m_state(std::make_shared<State>())
{
    m_state->syncTransport = syncTransport;
}

bool OstrelApiClient::isSyncTransport() const
{
    return m_state->syncTransport;
}

bool OstrelApiClient::isCancelled() const
{
    return m_state->cancelled;
}

QByteArray OstrelApiClient::bearer(const OstrelServerSession &session)
{
    return QByteArrayLiteral("Bearer ") + session.accessToken.toUtf8();
}

// Any method other than GET counts as a write, which decides how failures are reported.
QFuture<json> OstrelApiClient::documentRequest(const OstrelServerConfig &config, const OstrelServerSession &session,
                                               const QByteArray &method, const QString &fullPath, const QString &label,
                                               const OstrelRequestOptions &options) const
{
    return OstrelFuture::guard<json>([&]() -> QFuture<json> {
        if (session.accessToken.isEmpty()) {
            throw OstrelApiException(QStringLiteral("Sign in to the company server first."));
        }
        const bool write = method != "GET";
        // Must come before transportForSync, which would otherwise open a new cycle transport
        // after cancelling.
        checkSyncCancellation(write);
        const auto shared = transportForSync();
        const auto transport = shared ? shared : OstrelHttpTransport::create();
        // An ordinary transport belongs to this call alone, so every branch of the continuation
        // closes it. The shared one stays open for the next request unless the connection or the
        // body fails.
        const bool ordinary = !shared;

        OstrelHttpRequest request;
        request.method = method;
        request.url = config.resolve(fullPath);
        if (!options.query.isEmpty()) {
            QUrlQuery query;
            for (const auto &[name, value] : options.query) {
                // An empty value is still sent as "name=", never as a bare name.
                query.addQueryItem(name, value.isNull() ? QStringLiteral("") : value);
            }
            request.url.setQuery(query);
        }
        request.headers = {{QByteArrayLiteral("authorization"), bearer(session)},
                           {QByteArrayLiteral("accept"), QByteArrayLiteral("application/json")}};
        if (options.idempotencyKey) {
            request.headers.append({QByteArrayLiteral("Idempotency-Key"), options.idempotencyKey->toUtf8()});
        }
        // An already written body goes out byte for byte and wins over values.
        if (options.writtenBody) {
            request.body = *options.writtenBody;
        } else if (options.values) {
            request.body = JsonWriter::write(*options.values);
        }
        const int expected = options.expectedStatus.value_or(method == "POST" ? 201 : 200);
        const OstrelApiClient self = *this;
        // Taking the future instead of the response lets this run when sending failed too;
        // result() then rethrows the fault inside the try. The captured transport stays alive
        // until the answer is in.
        return transport->send(request).then([self, transport, ordinary, write, method, label,
                                              expected](QFuture<OstrelHttpResponse> answer) {
            try {
                json result = decideDocumentAnswer(answer.result(), method, label, expected);
                if (ordinary) {
                    transport->forceClose();
                }
                // Reached in sync mode with the cycle transport left open for reuse.
                return result;
            } catch (const OstrelApiException &) {
                if (ordinary) {
                    transport->forceClose();
                }
                throw;
            } catch (const OstrelTransportFault &fault) {
                if (ordinary) {
                    transport->forceClose();
                }
                // Asked before the fault is interpreted, so a connection cut by cancelSyncNetwork
                // is reported as a pause and not as a network problem.
                self.checkSyncCancellation(write);
                if (!ordinary) {
                    self.closeSyncCycle();
                }
                // Faults of other kinds leave here unchanged; the rest continue to the general
                // messages below the catch blocks.
                if (fault.kind() == OstrelTransportFault::Kind::Other) {
                    throw;
                }
            } catch (const FormatError &) {
                // An unreadable body is treated like a broken connection: the shared transport is
                // dropped and the next sync request opens a new one.
                if (ordinary) {
                    transport->forceClose();
                }
                self.checkSyncCancellation(write);
                if (!ordinary) {
                    self.closeSyncCycle();
                }
            } catch (...) {
                if (ordinary) {
                    transport->forceClose();
                }
                throw;
            }
            if (write) {
                throw OstrelApiException(QStringLiteral("Save result could not be confirmed. Check the tunnel "
                                                        "and server records before saving again."),
                                         std::nullopt, true);
            }
            throw OstrelApiException(QStringLiteral("Server data could not be loaded. Check the tunnel and retry."));
        });
    });
}

// Overrides any expectedStatus the caller set, and uses the path as the label in error messages.
QFuture<json> OstrelApiClient::v9Request(const OstrelServerConfig &config, const QString &path,
                                         const OstrelServerSession &session, const QByteArray &method,
                                         const OstrelRequestOptions &options) const
{
    return OstrelFuture::guard<json>([&]() -> QFuture<json> {
        if (session.capabilities.baseApiVersion < 9) {
            throw OstrelApiException(QStringLiteral("This module needs a newer company server."));
        }
        static const QRegularExpression pathPattern(QStringLiteral("^[a-z0-9-]+(?:/[a-z0-9-]+)*$"));
        static const QList<QByteArray> methods = {"GET", "POST", "PATCH", "PUT"};
        // Accepts lower-case segments such as "accounts/opening-balances"; a leading slash, an
        // empty segment or a "?" is refused, so query values have to go through options.query.
        if (!pathPattern.match(path).hasMatch() || !methods.contains(method)) {
            throw OstrelApiException(QStringLiteral("Unknown server action."));
        }
        static const QRegularExpression keyPattern(QStringLiteral("^[A-Za-z0-9_.:-]{8,100}$"));
        // Every write needs a key of 8 to 100 characters; a GET may go without one.
        if (method != "GET" && (!options.idempotencyKey || !keyPattern.match(*options.idempotencyKey).hasMatch())) {
            throw OstrelApiException(QStringLiteral("A save request key is required."));
        }
        OstrelRequestOptions sent = options;
        sent.expectedStatus = v9ExpectedStatus(method, path);
        const bool confirm = method != "GET" && path != QLatin1String("mobile-access/action") &&
                             path != QLatin1String("mobile-access/pairing");
        return documentRequest(config, session, method, QStringLiteral("api/v1/") + path, path, sent)
            .then([confirm, path, sent](json answer) {
                if (confirm) {
                    confirmV9Save(answer, path, sent);
                }
                return answer;
            });
    });
}

void OstrelApiClient::closeSyncCycle() const
{
    // Empties the slot before closing, so a nested or repeated call finds nothing to close.
    if (auto transport = std::exchange(m_state->cycleTransport, nullptr)) {
        transport->forceClose();
    }
}

void OstrelApiClient::cancelSyncNetwork() const
{
    // The flag is set before closing, so a request that fails because of the close already sees
    // it.
    m_state->cancelled = true;
    closeSyncCycle();
}

// Null outside sync mode, which tells documentRequest to create its own transport. In sync mode
// the transport is opened on first use and again after closeSyncCycle.
std::shared_ptr<OstrelHttpTransport> OstrelApiClient::transportForSync() const
{
    if (!m_state->syncTransport) {
        return nullptr;
    }
    if (!m_state->cycleTransport) {
        m_state->cycleTransport = OstrelHttpTransport::create();
    }
    return m_state->cycleTransport;
}

// The writing argument becomes the uncertain flag, because a write that was interrupted may have
// reached the server.
void OstrelApiClient::checkSyncCancellation(bool writing) const
{
    if (m_state->cancelled) {
        throw OstrelApiException(QStringLiteral("Sync paused while ERP closes."), std::nullopt, writing);
    }
}

// Works on a transport the caller supplies and does not close it, so its lifetime stays with the
// caller.
QFuture<json> OstrelApiClient::getAuthenticatedJson(const std::shared_ptr<OstrelHttpTransport> &transport,
                                                    const QUrl &address, const OstrelServerSession &session)
{
    OstrelHttpRequest request;
    request.url = address;
    request.headers = {{QByteArrayLiteral("accept"), QByteArrayLiteral("application/json")},
                       {QByteArrayLiteral("authorization"), bearer(session)}};
    return transport->send(request).then([](OstrelHttpResponse response) {
        // Checked ahead of the switch, so a redirect points the user to the server address instead
        // of showing a bare HTTP number.
        if (response.isRedirectFor("GET")) {
            throw OstrelApiException(
                QStringLiteral("The server redirected the data request. Check the server address."));
        }
        switch (response.status) {
        case 200:
            return OstrelJson::readObject(response.readableBody());
        case 401:
            throw OstrelApiException(QStringLiteral("The server session expired or was rejected. Sign in again."));
        case 403:
            throw OstrelApiException(QStringLiteral("This ERP user is not allowed to view server customers."));
        default:
            throw OstrelApiException(QStringLiteral("Server customer request failed with HTTP ") +
                                     QString::number(response.status) + QLatin1Char('.'));
        }
    });
}

} // namespace erp
