/*
 * Builds the log line for a failed sync stage in three steps that feed each other. classify
 * rethrows the stored exception to learn its type, text and throw site; reasonOf reduces the text
 * to one of a few fixed words; locationText shortens the source path. The text goes no further
 * than reasonOf, so table names, customer data or server answers inside a message stay out of the
 * log. Helpers may throw, since syncFailureDiagnostic catches everything and falls back to a
 * constant line.
 */
#include "services/sync/sync_failure_diagnostic.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_transport_fault.h"
#include "database/customers/customer_selection_required.h"
#include "database/sync/sync_dependency_pending.h"
#include "services/session/secure_store.h"
#include "utils/erp_error.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <cstring>
#include <source_location>
#include <string_view>

namespace erp {

namespace {

// What classify learned from an exception. The text is only input for reasonOf and must not be
// added to the line itself; the location is filled for ErpError failures alone.
struct Classified {
    QString type;
    QString text;
    std::optional<std::source_location> location;
};

// Tests the dynamic type with a chain of casts, where a derived class also passes the test for its
// base. A new error class therefore belongs above its base, or it is logged under the base's name.
// The returned words are log vocabulary and can differ from the class name: DatabaseError is
// logged as "DatabaseException".
QString errorType(const ErpError &error)
{
    // Most specific first.
    if (dynamic_cast<const OstrelApiException *>(&error))
        return QStringLiteral("OstrelApiException");
    if (dynamic_cast<const SyncDependencyPending *>(&error))
        return QStringLiteral("SyncDependencyPending");
    if (dynamic_cast<const CustomerSelectionRequired *>(&error))
        return QStringLiteral("CustomerSelectionRequired");
    if (dynamic_cast<const OstrelTransportFault *>(&error))
        return QStringLiteral("OstrelTransportFault");
    if (dynamic_cast<const SecureStore::Unavailable *>(&error))
        return QStringLiteral("SecureStoreUnavailable");
    if (dynamic_cast<const DatabaseError *>(&error))
        return QStringLiteral("DatabaseException");
    if (dynamic_cast<const StateError *>(&error))
        return QStringLiteral("StateError");
    if (dynamic_cast<const ArgumentError *>(&error))
        return QStringLiteral("ArgumentError");
    if (dynamic_cast<const FormatError *>(&error))
        return QStringLiteral("FormatException");
    if (dynamic_cast<const GeneralError *>(&error))
        return QStringLiteral("Exception");
    // Reached by an ErpError whose class has no test above.
    return QStringLiteral("ErpError");
}

Classified classify(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so the empty case has to leave
    // before the try block.
    if (!error)
        return {QStringLiteral("Null"), QString(), std::nullopt};
    try {
        std::rethrow_exception(error);
    } catch (const ErpError &failure) {
        return {errorType(failure), failure.toString(), failure.location()};
    } catch (const nlohmann::json::exception &failure) {
        // The JSON and bad_alloc handlers must stay above the std::exception one: both types
        // derive from it, and the first matching handler wins.
        return {QStringLiteral("JsonException"), QString::fromUtf8(failure.what()), std::nullopt};
    } catch (const std::bad_alloc &failure) {
        return {QStringLiteral("OutOfMemoryError"), QString::fromUtf8(failure.what()), std::nullopt};
    } catch (const std::exception &failure) {
        return {QStringLiteral("StdException"), QString::fromUtf8(failure.what()), std::nullopt};
    } catch (...) {
        // Catches thrown values outside the std::exception family, such as an int. They carry no
        // message, so the reason becomes "unspecified".
        return {QStringLiteral("UnknownError"), QString(), std::nullopt};
    }
}

// Searches for known SQLite and database phrases and returns a fixed word for the first hit.
// "UNIQUE constraint failed: customers.phone" gives "constraint", and the column name is dropped.
QString reasonOf(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("database_closed")) || lower.contains(QLatin1String("database is closed")) ||
        lower.contains(QLatin1String("database has been closed")))
        return QStringLiteral("database-closed");
    if (lower.contains(QLatin1String("database is locked")))
        return QStringLiteral("database-locked");
    if (lower.contains(QLatin1String("no such column")))
        return QStringLiteral("missing-column");
    if (lower.contains(QLatin1String("no such table")))
        return QStringLiteral("missing-table");
    if (lower.contains(QLatin1String("constraint failed")))
        return QStringLiteral("constraint");
    // Also the result for an empty text, as for a null or unknown error.
    return QStringLiteral("unspecified");
}

// This file's own path ends in the path below; what precedes it is the root
// the other sources' paths are written relative to.
std::string_view sourceRoot()
{
    constexpr std::string_view self = "src/services/sync/sync_failure_diagnostic.cpp";
    const std::string_view here = std::source_location::current().file_name();
    // With "/work/erp/" in front of the path above, the root is "/work/erp/". If the compiler
    // spells this file's path differently, the root is empty and paths are logged unshortened. The
    // view stays valid after return because file_name() points to static storage.
    if (here.size() >= self.size() && here.substr(here.size() - self.size()) == self)
        return here.substr(0, here.size() - self.size());
    return {};
}

QString locationText(const std::optional<std::source_location> &location)
{
    if (!location || location->line() == 0 || !location->file_name() || !*location->file_name())
        return QStringLiteral("unavailable");
    std::string_view path = location->file_name();
    const std::string_view root = sourceRoot();
    if (!root.empty() && path.substr(0, root.size()) == root)
        path.remove_prefix(root.size());
    QString file = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    // One token: a path with blanks would split the line.
    file.replace(QLatin1Char(' '), QLatin1Char('_'));
    return file + QLatin1Char(':') + QString::number(location->line()) + QLatin1Char(':') +
           QString::number(location->column());
}

} // namespace

QString syncFailureDiagnostic(const QString &stage, std::exception_ptr error, std::optional<int> statusCode)
{
    try {
        // A stage name is logged only in this narrow form, so that it stays one token:
        // "download-loan" passes, while "Download loan" is logged as "unknown". The pattern is
        // compiled once and shared by later calls.
        static const QRegularExpression stagePattern(QStringLiteral("^[a-z0-9-]{1,64}$"));
        const QString stageText = stagePattern.match(stage).hasMatch() ? stage : QStringLiteral("unknown");
        const Classified failure = classify(error);
        QString line =
            QStringLiteral("[BRIVANE_SYNC_FAILURE] stage=") + stageText + QStringLiteral(" type=") + failure.type;
        if (statusCode)
            line += QStringLiteral(" http=") + QString::number(*statusCode);
        line += QStringLiteral(" reason=") + reasonOf(failure.text) + QStringLiteral(" location=") +
                locationText(failure.location);
        return line;
    } catch (...) {
        // A compile-time literal, so this fallback needs no memory even when the failure was an
        // allocation.
        return QStringLiteral("[BRIVANE_SYNC_FAILURE] stage=unknown type=UnknownError reason=unspecified "
                              "location=unavailable");
    }
}

} // namespace erp
