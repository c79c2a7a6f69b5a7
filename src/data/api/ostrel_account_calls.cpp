/*
 * Sends the two steps of an e-mail check and the staff access action as POST requests through the
 * client's documentRequest. Each method first checks its input and throws before anything is sent,
 * then checks in a continuation that the answer confirms what was asked. The start step yields a
 * challenge id, which the confirm step must hand back together with the code. An answer that does
 * not confirm raises an exception marked uncertain, since the server may already have acted.
 * Nothing but the client is kept between calls.
 */
#include "data/api/ostrel_account_calls.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_future.h"
#include "models/server/ostrel_json.h"

#include <QRegularExpression>

namespace erp {

using json = nlohmann::ordered_json;

// Hands on the challenge id once the answer has proved well formed. The password travels in the
// body, so an address without https is refused before the body is built.
QFuture<QString> OstrelAccountCalls::startEmailVerification(const QString &companyId, const OstrelServerConfig &config,
                                                            const QString &email, const QString &password,
                                                            const OstrelServerSession &session) const
{
    return OstrelFuture::guard<QString>([&]() -> QFuture<QString> {
        if (!config.isHttps()) {
            throw OstrelApiException(QStringLiteral("Email verification requires a secure server address (https://)."));
        }
        const QString address = email.trimmed();
        static const QRegularExpression emailPattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
        // The address is checked after trimming, but the password is taken as typed, because
        // spaces may belong to it. Its length must be 1 to 256 UTF-16 units.
        if (!emailPattern.match(address).hasMatch() || password.isEmpty() || password.size() > 256) {
            throw OstrelApiException(QStringLiteral("Enter your email and current ERP server password."));
        }
        OstrelRequestOptions options;
        options.values = json{{"company_id", companyId.toStdString()},
                              {"email", address.toLower().toStdString()},
                              {"password", password.toStdString()}};
        options.expectedStatus = 200;
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("POST"), QStringLiteral("api/v1/cloud/email/start"),
                             QStringLiteral("email verification"), options)
            .then([](json answer) {
                static const QRegularExpression uuid(
                    QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
                const QString challenge = OstrelJson::field(answer, "challenge_id");
                // Both fields must fit: the id in its 8-4-4-4-12 hex form and expires_in as the
                // number 600. The string "600" or another number counts as unconfirmed, and the
                // exception is marked uncertain because a code may already have gone out.
                if (!uuid.match(challenge).hasMatch() || OstrelJson::at(answer, "expires_in") != json(600)) {
                    throw OstrelApiException(
                        QStringLiteral("Email request could not be confirmed. Wait before requesting another code."),
                        std::nullopt, true);
                }
                return challenge;
            });
    });
}

QFuture<void> OstrelAccountCalls::confirmEmailVerification(const QString &challengeId, const QString &code,
                                                           const QString &companyId, const OstrelServerConfig &config,
                                                           const OstrelServerSession &session) const
{
    return OstrelFuture::guard<void>([&]() -> QFuture<void> {
        const QString trimmed = code.trimmed();
        static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
        // Outer spaces are gone by now, so " 123456 " passes, while "12345" and "12 3456" do not.
        if (!config.isHttps() || !sixDigits.match(trimmed).hasMatch()) {
            throw OstrelApiException(
                QStringLiteral("Use a secure server address (https://) and enter the six-digit email code."));
        }
        OstrelRequestOptions options;
        options.values = json{{"challenge_id", challengeId.toStdString()}, {"code", trimmed.toStdString()}};
        options.expectedStatus = 200;
        // Copied out because the continuation can run after this call has returned, when the
        // caller's session may no longer exist.
        const qint64 userId = session.user.id;
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("POST"), QStringLiteral("api/v1/cloud/email/confirm"),
                             QStringLiteral("email verification"), options)
            .then([companyId, userId](json answer) {
                const json &answeredUser = OstrelJson::at(answer, "user_id");
                // The answer must name the same company and the signed-in user, not just say
                // verified. The integer test stands before get<qint64>() because the JSON library
                // throws its own exception when a string is read as a number.
                if (OstrelJson::at(answer, "verified") != json(true) ||
                    OstrelJson::at(answer, "company_id") != json(companyId.toStdString()) ||
                    !answeredUser.is_number_integer() || answeredUser.get<qint64>() != userId) {
                    throw OstrelApiException(
                        QStringLiteral("Email verification could not be confirmed for this company user."),
                        std::nullopt, true);
                }
            });
    });
}

// Sends the body unchanged and keeps a copy of it in the continuation, where the answer is
// compared with it.
QFuture<json> OstrelAccountCalls::changeStaffAccess(const OstrelServerConfig &config,
                                                    const OstrelServerSession &session, const json &body) const
{
    return OstrelFuture::guard<json>([&]() -> QFuture<json> {
        static const QRegularExpression uuid4(
            QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-4[0-9a-fA-F]{3}-[89abAB][0-9a-fA-F]{3}-[0-9a-fA-F]{12}$"));
        const QString requestId = OstrelJson::field(body, "request_id");
        const json &action = OstrelJson::at(body, "action");
        const bool knownAction = action == json("deactivate") || action == json("revoke_sessions");
        if (!uuid4.match(requestId).hasMatch() || !knownAction ||
            OstrelJson::asInt(OstrelJson::at(body, "user_id")) <= 0) {
            throw OstrelApiException(QStringLiteral("Invalid staff access request."));
        }
        OstrelRequestOptions options;
        options.values = body;
        // The key depends only on the request id, so a retry with the same body carries the same
        // key and a new action needs a new id. A 36-character id gives a key of 49 characters.
        options.idempotencyKey = QStringLiteral("staff-access-") + requestId;
        options.expectedStatus = 200;
        const bool deactivate = action == json("deactivate");
        return m_client
            .documentRequest(config, session, QByteArrayLiteral("POST"), QStringLiteral("api/v1/staff-access/action"),
                             QStringLiteral("staff access"), options)
            .then([body, deactivate](json answer) {
                const json &active = OstrelJson::at(answer, "active");
                const json &version = OstrelJson::at(answer, "access_version");
                // The answer must repeat the body's company and user and carry a positive
                // access_version. After deactivate, active must be false; after revoke_sessions
                // either boolean passes.
                const bool confirmed = OstrelJson::at(answer, "company_id") == OstrelJson::at(body, "company_id") &&
                                       OstrelJson::at(answer, "user_id") == OstrelJson::at(body, "user_id") &&
                                       active.is_boolean() && version.is_number_integer() &&
                                       version.get<qint64>() > 0 && (!deactivate || active == json(false));
                if (!confirmed) {
                    throw OstrelApiException(
                        QStringLiteral("Access change could not be confirmed. Retry the same request."), std::nullopt,
                        true);
                }
                return answer;
            });
    });
}

} // namespace erp
