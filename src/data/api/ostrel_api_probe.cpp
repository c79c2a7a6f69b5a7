/*
 * Tests whether a typed address answers like the company server. The check fetches the health
 * address with no sign-in data, closes the transport, and turns either the answer or a transport
 * fault into a state with a sentence for the user. An answer passes its gates in turn: status 200,
 * then a JSON object whose status is "ok", then the service name, version and database fields that
 * separate ready from merely reachable.
 */
#include "data/api/ostrel_api_probe.h"

#include "data/api/ostrel_http_transport.h"
#include "data/api/ostrel_transport_fault.h"
#include "models/server/ostrel_json.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace erp {

using json = nlohmann::ordered_json;

namespace {

OstrelApiProbe::Result unavailable(const QString &message)
{
    return {OstrelApiProbe::State::unavailable, message};
}

OstrelApiProbe::Result unexpected()
{
    return unavailable(QStringLiteral("The server gave an unexpected answer to the connection test."));
}

OstrelApiProbe::Result judge(const OstrelHttpResponse &answer)
{
    if (answer.status != 200) {
        return unavailable(QStringLiteral("The server answered with error ") + QString::number(answer.status) +
                           QStringLiteral(". Check the server address."));
    }
    json health;
    try {
        health = OstrelJson::readObject(answer.readableBody());
    } catch (const FormatError &) {
        return unexpected();
    }
    if (OstrelJson::at(health, "status") != json("ok")) {
        return unexpected();
    }
    const json &version = OstrelJson::at(health, "api_version");
    // The type test must come first, since get<double>() throws on a JSON string or null.
    // Truncation turns 0.5 into 0, which is not above zero, while 9 or 9.0 passes.
    const bool versionAboveZero = version.is_number() && std::trunc(version.get<double>()) > 0;
    if (OstrelJson::at(health, "service") == json("brivane-ostrel-erp") && versionAboveZero &&
        OstrelJson::at(health, "database_ready") == json(true)) {
        return {OstrelApiProbe::State::ready,
                QStringLiteral("The company server is ready. This computer still saves its ERP data itself.")};
    }
    // Status "ok" alone gets this far: a different service name, a version that is not above zero
    // or a database that is not ready each lead here instead of to ready.
    return {OstrelApiProbe::State::reachable, QStringLiteral("The server answered, but it is not confirmed to be your "
                                                             "company server. ERP data stays on this computer.")};
}

} // namespace

QString OstrelApiProbe::stateText(State state)
{
    switch (state) {
    case State::ready:
        return QStringLiteral("ApiProbeState.ready");
    case State::reachable:
        return QStringLiteral("ApiProbeState.reachable");
    case State::unavailable:
        break;
    }
    return QStringLiteral("ApiProbeState.unavailable");
}

QFuture<OstrelApiProbe::Result> OstrelApiProbe::check(const OstrelServerConfig &config)
{
    const auto transport = OstrelHttpTransport::create();
    OstrelHttpRequest request;
    request.url = config.healthUri();
    request.headers = {{QByteArrayLiteral("accept"), QByteArrayLiteral("application/json")}};
    request.answerLimit = kAnswerLimit;
    request.carriesSecret = false;
    // The handler takes the future rather than its value, so it also runs when sending failed.
    // Capturing the transport keeps it alive until then.
    return transport->send(request).then([transport](QFuture<OstrelHttpResponse> sent) {
        transport->forceClose();
        OstrelHttpResponse answer;
        try {
            answer = sent.result();
        } catch (const OstrelTransportFault &fault) {
            if (const std::optional<QString> text = fault.sentence(
                    {QStringLiteral("Connection timed out. Your ERP data is still local."),
                     QStringLiteral("Could not reach the server. Check its address and network connection."),
                     QStringLiteral("The server did not complete the connection test."),
                     // An unreadable answer is judged as such below.
                     QString()}))
                return unavailable(*text);
            // A fault without a sentence in the table passes on and fails the returned future.
            throw;
        }
        return judge(answer);
    });
}

} // namespace erp
