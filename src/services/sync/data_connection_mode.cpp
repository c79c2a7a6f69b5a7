/*
 * Keeps the cloud or local choice in a small JSON file and decides who may change it. Reading is
 * strict: a missing file gives the caller's default, while unreadable or unrecognised content
 * throws, so a damaged file cannot pass for a choice. Nothing is cached here, so each read opens
 * the file again.
 */
#include "services/sync/data_connection_mode.h"

#include "services/session/managed_staff_access.h"
#include "services/session/session_context.h"
#include "services/sync/sync_files.h"
#include "utils/erp_error.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>

namespace erp {

namespace {

const QString kNeedsReview =
    QStringLiteral("Connection preference needs review. Sync is stopped; local work remains available.");

} // namespace

DataConnectionMode DataConnectionMode::forInstallation()
{
    return DataConnectionMode(QDir(SyncFiles::applicationSupportFolder()).filePath(QString::fromLatin1(kFileName)));
}

bool DataConnectionMode::read(bool defaultCloud) const
{
    QFile file(m_path);
    if (!file.exists())
        return defaultCloud;
    if (!file.open(QIODevice::ReadOnly))
        throw GeneralError(QStringLiteral("Unable to read ") + m_path + QStringLiteral(": ") + file.errorString());
    // The two valid forms are 30 bytes; a large file is foreign anyway.
    const QByteArray content = file.read(64 * 1024);
    nlohmann::json decoded;
    try {
        // An empty file is a parse error too, so it throws FormatError instead of giving the
        // default.
        decoded = nlohmann::json::parse(content.constData(), content.constData() + content.size());
    } catch (const nlohmann::json::parse_error &error) {
        throw FormatError(QStringLiteral("Unexpected character (at offset %1)").arg(error.byte));
    }
    if (!decoded.is_object())
        throw StateError(kNeedsReview);
    const auto format = decoded.find("format");
    const auto mode = decoded.find("mode");
    // find() returns end() for an absent key, so that test must come before each dereference. Both
    // 1 and 1.0 pass as the format, but the string "1" fails is_number().
    if (format == decoded.end() || !format->is_number() || format->get<double>() != 1.0 || mode == decoded.end() ||
        !mode->is_string())
        throw StateError(kNeedsReview);
    const std::string text = mode->get<std::string>();
    if (text == "cloud")
        return true;
    if (text == "local")
        return false;
    throw StateError(kNeedsReview);
}

void DataConnectionMode::write(bool cloud) const
{
    // Both texts carry the format number that read() demands; changing it on one side alone would
    // make every saved choice throw.
    SyncFiles::writeAtomically(m_path, cloud ? QByteArrayLiteral("{\"format\":1,\"mode\":\"cloud\"}")
                                             : QByteArrayLiteral("{\"format\":1,\"mode\":\"local\"}"));
}

bool DataConnectionMode::canConfigure(const SessionContext &session, const ManagedStaffAccess &staffAccess)
{
    if (!session.isSignedIn())
        return false;
    const std::optional<ManagedStaffLease> &lease = staffAccess.lease();
    // Decided before the permission, so device control refuses even a user who holds
    // "data_management".
    if (lease && lease->deviceControlled())
        return false;
    return session.canAccess(QStringLiteral("data_management"));
}

bool DataConnectionMode::canConfigure(const SessionContext &session)
{
    const ManagedStaffAccess *staff = session.staffAccess();
    if (staff)
        return canConfigure(session, *staff);
    return session.isSignedIn() && session.canAccess(QStringLiteral("data_management"));
}

} // namespace erp
