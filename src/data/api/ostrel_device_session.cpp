/*
 * Trades a stored device credential for a working server session, and enrolls a device for a user
 * who already has one. Restoring runs as a chain: the credential is posted, the token and user
 * from the answer form a provisional session, that session asks for the server's capabilities, and
 * both are joined into the session handed back. Exchanges sent straight to a transport use the
 * shared one of a sync cycle when the client has it; otherwise they open a private one and close
 * it after its answer.
 */
#include "data/api/ostrel_device_session.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_future.h"
#include "data/api/ostrel_http_transport.h"
#include "data/api/ostrel_sign_in.h"
#include "data/api/ostrel_transport_fault.h"
#include "models/server/ostrel_json.h"
#include "utils/json_writer.h"

namespace erp {

using json = nlohmann::ordered_json;

// The answer comes back as a parsed object whose fields are not checked here; restoreDevice does
// that for "refresh".
QFuture<json> OstrelDeviceSession::deviceExchange(const OstrelServerConfig &config, const QString &kind,
                                                  const json &credential) const
{
    // A throw before sending, such as one from the cancellation check, becomes a failed future
    // here. The lambda may capture by reference because guard runs it before returning.
    return OstrelFuture::guard<json>([&]() -> QFuture<json> {
        m_client.checkSyncCancellation();
        const auto shared = m_client.transportForSync();
        const auto transport = shared ? shared : OstrelHttpTransport::create();
        // A private transport serves this one exchange and is closed after it. A shared one may
        // still carry other requests of the cycle, so it stays open.
        const bool ordinary = !shared;
        OstrelHttpRequest request;
        request.method = QByteArrayLiteral("POST");
        request.url = config.resolve(QStringLiteral("api/v1/device-session/") + kind);
        request.body = JsonWriter::write(credential);
        // The continuation can run after this object is gone, so it holds a copy of the client
        // instead of this.
        const OstrelApiClient client = m_client;
        // Taking the QFuture instead of its value lets this continuation run on failure too, which
        // closing and fault translation depend on. Capturing the transport keeps a private one
        // alive until its answer arrives.
        return transport->send(request).then([client, transport, ordinary, kind](QFuture<OstrelHttpResponse> sent) {
            if (ordinary) {
                transport->forceClose();
            }
            try {
                const OstrelHttpResponse answer = sent.result();
                // Other 2xx answers are refused as well. A 401 on "refresh" reads "Device
                // connection needs attention (refresh, HTTP 401).", and the status travels along
                // for the caller to test.
                if (answer.status != 200) {
                    throw OstrelApiException(QStringLiteral("Device connection needs attention (") + kind +
                                                 QStringLiteral(", HTTP ") + QString::number(answer.status) +
                                                 QStringLiteral(")."),
                                             answer.status);
                }
                return OstrelJson::readObject(answer.readableBody());
            } catch (const OstrelTransportFault &fault) {
                if (fault.kind() == OstrelTransportFault::Kind::Timeout) {
                    if (!ordinary) {
                        client.closeSyncCycle();
                    }
                    throw OstrelApiException(QStringLiteral("Server connection timed out; will retry automatically."));
                }
                // A forced close also surfaces as a transport fault, so cancellation is asked
                // about first. If the check throws, its exception replaces the fault; otherwise
                // the original goes on unchanged.
                client.checkSyncCancellation();
                throw;
            } catch (...) {
                client.checkSyncCancellation();
                throw;
            }
        });
    });
}

QFuture<OstrelServerSession> OstrelDeviceSession::restoreDevice(const OstrelServerConfig &config,
                                                                const json &credential) const
{
    const OstrelApiClient client = m_client;
    return deviceExchange(config, QStringLiteral("refresh"), credential)
        .then([client, config](json answer) {
            const QString token = OstrelJson::field(answer, "access_token");
            const json &user = OstrelJson::at(answer, "user");
            if (token.isEmpty() || !user.is_object()) {
                throw OstrelApiException(QStringLiteral("Invalid remembered-device response."));
            }
            // Carries just enough to authenticate the capability request; it is not handed out
            // until the capabilities have been added.
            OstrelServerSession provisional;
            provisional.accessToken = token;
            provisional.user = OstrelServerUser::fromJson(user);
            return client
                .documentRequest(config, provisional, QByteArrayLiteral("GET"),
                                 QStringLiteral("api/v1/backend-capabilities"), QStringLiteral("server connection"))
                .then([client, config](QFuture<json> loaded) -> QFuture<OstrelBackendCapabilities> {
                    try {
                        return OstrelFuture::ready(OstrelBackendCapabilities::fromJson(loaded.result()));
                    } catch (const OstrelApiException &error) {
                        // Only a 404 leads on to the direct capability lookup below. An API error
                        // with another status, such as 401 or 500, ends the restore.
                        if (error.statusCode() != 404) {
                            throw;
                        }
                    }
                    // Time has passed since the first request, so cancellation is checked again
                    // before a second one starts.
                    client.checkSyncCancellation();
                    const auto shared = client.transportForSync();
                    const auto transport = shared ? shared : OstrelHttpTransport::create();
                    return OstrelSignIn::loadDirectServerCapabilities(transport, config)
                        .then([client, transport, ordinary = !shared](QFuture<OstrelBackendCapabilities> health) {
                            if (ordinary) {
                                transport->forceClose();
                            }
                            try {
                                return health.result();
                            } catch (...) {
                                client.checkSyncCancellation();
                                throw;
                            }
                        });
                })
                .unwrap()
                .then([provisional](OstrelBackendCapabilities contract) {
                    // A session is not returned without a valid capability set, even though the
                    // token itself was accepted.
                    if (!contract.isValid()) {
                        throw OstrelApiException(QStringLiteral("Invalid remembered-device capability response."));
                    }
                    OstrelServerSession session = provisional;
                    session.capabilities = contract;
                    // Local time of this restore, not a time taken from the server's answer.
                    session.signedInAt = QDateTime::currentDateTime();
                    return session;
                });
        })
        .unwrap();
}

QFuture<void> OstrelDeviceSession::enrollDevice(const OstrelServerConfig &config, const json &credential,
                                                const OstrelServerSession &session) const
{
    OstrelRequestOptions options;
    options.values = credential;
    options.expectedStatus = 200;
    // Copied out because the continuation may run after the caller's session reference has ended.
    const qint64 userId = session.user.id;
    return m_client
        .documentRequest(config, session, QByteArrayLiteral("POST"), QStringLiteral("api/v1/device-session/enroll"),
                         QStringLiteral("device sign-in"), options)
        .then([userId](json answer) {
            // Only the JSON value true counts, not 1 or "true", and the id must be that of the
            // session's user. For user 7, an answer with "remembered" true and "user_id" 8 is
            // refused.
            if (OstrelJson::at(answer, "remembered") != json(true) ||
                OstrelJson::asInt(OstrelJson::at(answer, "user_id")) != userId) {
                throw OstrelApiException(QStringLiteral("Device sign-in could not be confirmed. Sign in again."));
            }
        });
}

} // namespace erp
