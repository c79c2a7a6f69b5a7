/*
 * Validates a release description once, in fromVerifiedBytes, and keeps the parsed JSON. Since the
 * constructor is private, the accessors can read the required keys without checking them again.
 * The two exceptions are "notes", which is optional, and "android", which only folderDescription
 * needs and checks.
 */
#include "services/update/app_release.h"

#include "services/update/update_failure.h"

namespace erp {

namespace {

using json = nlohmann::ordered_json;

const QString kIncomplete = QStringLiteral("The update description is incomplete.");

QString text(const json &value)
{
    return QString::fromStdString(value.get<std::string>());
}

// A number written with a fraction, such as 5.0, is parsed as floating point and does not count as
// whole.
bool isWholeNumber(const json &object, const char *key)
{
    return object.contains(key) && (object.at(key).is_number_integer() || object.at(key).is_number_unsigned());
}

bool isText(const json &object, const char *key)
{
    return object.contains(key) && object.at(key).is_string();
}

} // namespace

AppRelease AppRelease::fromVerifiedBytes(const QByteArray &bytes, qint64 installedBuild)
{
    // The last argument turns parse exceptions off: malformed input gives a discarded value, which
    // is then reported as an UpdateFailure like other bad content.
    json parsed = json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object())
        throw UpdateFailure(kIncomplete);
    // The same build is refused too: with 41 installed, 42 passes and 41 does not. A missing or
    // non-integer "build" gets this message as well.
    if (!isWholeNumber(parsed, "build") || parsed.at("build").get<qint64>() <= installedBuild)
        throw UpdateFailure(QStringLiteral("This update is not newer than the installed version."));
    if (!isText(parsed, "version") || !parsed.contains("windows") || !parsed.at("windows").is_object())
        throw UpdateFailure(kIncomplete);
    const json &windows = parsed.at("windows");
    if (!isText(windows, "url") || !isText(windows, "sha256") || !isWholeNumber(windows, "bytes"))
        throw UpdateFailure(kIncomplete);
    const qint64 size = windows.at("bytes").get<qint64>();
    // Both ends are allowed, from 1 up to 2147483648 bytes.
    if (size < 1 || size > kMaxPackageBytes)
        throw UpdateFailure(kIncomplete);
    return AppRelease(std::move(parsed));
}

QString AppRelease::version() const
{
    return text(m_json.at("version"));
}

qint64 AppRelease::build() const
{
    return m_json.at("build").get<qint64>();
}

QString AppRelease::notes() const
{
    // Notes of another type are treated as absent, so they cannot make a release unusable.
    return isText(m_json, "notes") ? text(m_json.at("notes")) : QString();
}

json AppRelease::artifact() const
{
    return m_json.at("windows");
}

QString AppRelease::packageUrl() const
{
    return text(m_json.at("windows").at("url"));
}

qint64 AppRelease::packageBytes() const
{
    return m_json.at("windows").at("bytes").get<qint64>();
}

QString AppRelease::packageSha256() const
{
    return text(m_json.at("windows").at("sha256"));
}

QByteArray AppRelease::folderDescription() const
{
    if (!m_json.contains("android") || !m_json.at("android").is_object())
        throw UpdateFailure(kIncomplete);
    // Changes go to a copy, so object() still returns the description as it was read. An existing
    // key is overwritten in its place, a new one is appended at the end.
    json copy = m_json;
    copy["edition"] = "Customer";
    copy["windows"]["file"] = "Windows_Update.exe";
    copy["android"]["file"] = "Android_Update.apk";
    return QByteArray::fromStdString(copy.dump());
}

} // namespace erp
