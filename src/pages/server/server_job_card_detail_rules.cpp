/*
 * Converts between the server's JSON for a job card and the texts a form works with, and decides
 * which advance amounts are accepted. The functions keep no state and work from their arguments
 * alone. Reading falls back to a default when the status or the login record is missing, while the
 * two body functions build their objects key by key in sending order. The login functions share
 * one key table, so a text has the same position on load and on save.
 */
#include "pages/server/server_job_card_detail_rules.h"

#include "models/server/ostrel_json.h"
#include "models/server/server_value_rules.h"
#include "models/service/job_card_credential_rules.h"
#include "pages/server/server_job_card_rules.h"
#include "utils/json_writer.h"
#include "utils/money.h"
#include "utils/timestamp.h"

namespace erp {

using json = nlohmann::ordered_json;

namespace {

const QString kDefaultStatus = QStringLiteral("Work in Process");
const QString kCctv = QStringLiteral("CCTV");
const QString kMobile = QStringLiteral("Mobile");

// The json type takes no QString directly; toStdString yields the UTF-8 bytes it expects.
json text(const QString &value)
{
    return value.toStdString();
}

} // namespace

QStringList ServerJobCardDetailRules::fixedStatuses()
{
    return {kDefaultStatus, QStringLiteral("Waiting"), QStringLiteral("Completed"), QStringLiteral("Delivered")};
}

QStringList ServerJobCardDetailRules::statusOptions(const QString &chosen)
{
    QStringList options = fixedStatuses();
    // The comparison is case-sensitive: "Completed" leaves four options, while "completed" is
    // appended as a fifth.
    if (!options.contains(chosen))
        options.append(chosen);
    return options;
}

// For display only: updateBody writes the status as given, so the raw status must be passed there,
// not this label.
QString ServerJobCardDetailRules::statusLabel(const QString &status)
{
    return status == QLatin1String("Delivered") ? QStringLiteral("Delivery / Done") : status;
}

QString ServerJobCardDetailRules::statusOf(const json &card)
{
    const QString status = OstrelJson::field(card, "job_status").trimmed();
    return status.isEmpty() ? kDefaultStatus : status;
}

QString ServerJobCardDetailRules::advanceTextOf(const json &card)
{
    return JsonWriter::text(json(ServerValueRules::_doubleOf(OstrelJson::at(card, "advance_amount"))));
}

// Text that does not parse and negative amounts are refused. With an estimate of 100.00 the limit
// is 10001 paise, so 100.01 passes and 100.02 is refused.
std::optional<QString> ServerJobCardDetailRules::advanceRefusal(const QString &advance, double estimate)
{
    const std::optional<double> value = ServerJobCardRules::decimalOf(advance);
    // Compared in paise, so one paisa over the estimate passes whatever the
    // binary form of the two figures.
    if (!value || *value < 0 ||
        Money::toPaise(ServerJobCardRules::roundPaise(*value)) >
            Money::toPaise(ServerJobCardRules::roundPaise(estimate)) + 1)
        return QStringLiteral("Advance amount is invalid.");
    return std::nullopt;
}

json ServerJobCardDetailRules::updateBody(const ServerJobCardChange &change, const QDateTime &now)
{
    const QString mode = change.paymentMode.trimmed();
    json body = json::object();
    // An advance that does not parse is sent as 0 here, so advanceRefusal has to run before this
    // body is built.
    body["advance_amount"] = ServerJobCardRules::roundPaise(ServerJobCardRules::decimalOf(change.advance).value_or(0));
    body["advance_payment_mode"] = text(mode.isEmpty() ? QStringLiteral("Cash") : mode);
    body["advance_payment_reference"] = text(change.advanceReference.trimmed());
    body["payment_branch"] = text(change.paymentBranch.trimmed());
    body["job_status"] = text(change.status);
    body["technician"] = text(change.technician.trimmed());
    body["notes"] = text(change.notes.trimmed());
    body["updated_at"] = text(Timestamp::of(now));
    return body;
}

QList<json> ServerJobCardDetailRules::mapList(const json &value)
{
    QList<json> maps;
    // Iterating a json object would visit its member values, so anything but an array has to leave
    // here.
    if (!value.is_array())
        return maps;
    for (const json &element : value) {
        if (element.is_object())
            maps.append(element);
    }
    return maps;
}

// The positions matter: loginBody writes the first five keys before "mobile_pattern" and the last
// three after it, so reordering or inserting a key means adjusting that split.
const std::array<const char *, 8> &ServerJobCardDetailRules::loginKeys()
{
    static const std::array<const char *, 8> keys = {
        "dvr_nvr_user_id",       "dvr_nvr_password",  "video_encryption_password", "mobile_login_id",
        "mobile_login_password", "computer_login_id", "computer_login_password",   "device_password"};
    return keys;
}

ServerJobCardLoginTexts ServerJobCardDetailRules::loginTextsOf(const std::optional<json> &stored)
{
    ServerJobCardLoginTexts texts;
    if (!stored)
        return texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = OstrelJson::field(*stored, loginKeys()[i]);
    return texts;
}

QList<int> ServerJobCardDetailRules::loginPatternOf(const QString &category, const std::optional<json> &stored)
{
    if (!stored)
        return {};
    return JobCardCredentialRules::decodePattern(
        OstrelJson::field(*stored, category == kCctv ? "mobile_pattern" : "device_pattern"));
}

json ServerJobCardDetailRules::loginBody(const QString &category, const ServerJobCardLoginTexts &texts,
                                         const QList<int> &pattern)
{
    const QString encoded = JobCardCredentialRules::encodePattern(pattern);
    const auto &keys = loginKeys();
    json body = json::object();
    body["service_category"] = text(category);
    for (std::size_t i = 0; i < 5; ++i)
        body[keys[i]] = text(texts[i]);
    // Both pattern keys are written whatever the category. "CCTV" fills this one, "Mobile" fills
    // "device_pattern", and another category sends both as "".
    body["mobile_pattern"] = text(category == kCctv ? encoded : QString());
    for (std::size_t i = 5; i < keys.size(); ++i)
        body[keys[i]] = text(texts[i]);
    body["device_pattern"] = text(category == kMobile ? encoded : QString());
    return body;
}

} // namespace erp
