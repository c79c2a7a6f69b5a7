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
    return unavailable(QStringLiteral("The server returned an unexpected health response."));
}

OstrelApiProbe::Result judge(const OstrelHttpResponse &answer)
{
    if (answer.status != 200) {
        return unavailable(QStringLiteral("The API returned HTTP ") + QString::number(answer.status) +
                           QStringLiteral(". Check the API address."));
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
    const bool versionAboveZero = version.is_number() && std::trunc(version.get<double>()) > 0;
    if (OstrelJson::at(health, "service") == json("brivane-ostrel-erp") && versionAboveZero &&
        OstrelJson::at(health, "database_ready") == json(true)) {
        return {
            OstrelApiProbe::State::ready,
            QStringLiteral("The Ostrel ERP API reports that it is ready. This build still saves ERP data locally.")};
    }
    return {
        OstrelApiProbe::State::reachable,
        QStringLiteral(
            "The health endpoint responded, but Ostrel ERP compatibility is not confirmed. ERP data is still local.")};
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
    return transport->send(request).then([transport](QFuture<OstrelHttpResponse> sent) {
        transport->forceClose();
        OstrelHttpResponse answer;
        try {
            answer = sent.result();
        } catch (const OstrelTransportFault &fault) {
            if (const std::optional<QString> text = fault.sentence(
                    {QStringLiteral("Connection timed out. Your ERP data is still local."),
                     QStringLiteral("Could not reach the API. Check its address and network connection."),
                     QStringLiteral("The server did not complete the health request."),
                     // An unreadable answer is judged as such below.
                     QString()}))
                return unavailable(*text);
            throw;
        }
        return judge(answer);
    });
}

} // namespace erp
