/*
 * Checks the single line of text that syncFailureDiagnostic builds from a stage name, an
 * exception_ptr and an optional HTTP status. The first test feeds it a table of errors and
 * compares the line up to its location; the second throws a real exception and checks the location
 * itself. The expected lines hold a type name and a reason word in place of the message, so text
 * from an error's message must not reach the line.
 */
#include "services/sync/sync_failure_diagnostic.h"

#include "data/api/ostrel_api_exception.h"
#include "database/sync/sync_dependency_pending.h"
#include "utils/erp_error.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stdexcept>

namespace erp {
namespace {

// The error is stored under its static type E, so pass the concrete type: an error passed through
// a base class would be sliced and lose its own type.
template <typename E> std::exception_ptr raised(E error)
{
    return std::make_exception_ptr(std::move(error));
}

// Keeps what stands before the first " location=". A line without that marker comes back whole, so
// a lost location goes unnoticed here and is left to the second test.
QString withoutLocation(const QString &line)
{
    return line.section(QStringLiteral(" location="), 0, 0);
}

TEST(SyncFailureDiagnosticTest, ClassifiesWithoutTheMessage)
{
    const struct {
        // The stage is kept or replaced by "unknown": 64 letters pass and 65 do not, and "Upload"
        // is replaced although it is short.
        QString stage;
        std::exception_ptr error;
        std::optional<int> status;
        // When a message fits two reasons the order of the rules decides: "database is locked; no
        // such table: t" must give database-locked. Letter case does not matter, as "NO SUCH
        // COLUMN" still gives missing-column.
        QString expected;
    } cases[] = {
        {QStringLiteral("download-customers"), raised(StateError(QStringLiteral("no such column: x"))), std::nullopt,
         QStringLiteral("[BRIVANE_SYNC_FAILURE] stage=download-customers type=StateError reason=missing-column")},
        {QStringLiteral("Upload"), raised(GeneralError(QStringLiteral("Row 7 of Kavya: NO SUCH COLUMN foo here"))),
         std::nullopt, QStringLiteral("[BRIVANE_SYNC_FAILURE] stage=unknown type=Exception reason=missing-column")},
        {QString(65, QLatin1Char('a')), raised(FormatError(QStringLiteral("bad"))), std::nullopt,
         QStringLiteral("[BRIVANE_SYNC_FAILURE] stage=unknown type=FormatException reason=unspecified")},
        {QString(64, QLatin1Char('a')), raised(FormatError(QStringLiteral("bad"))), std::nullopt,
         QStringLiteral("[BRIVANE_SYNC_FAILURE] stage=") + QString(64, QLatin1Char('a')) +
             QStringLiteral(" type=FormatException reason=unspecified")},
        {QStringLiteral("serial-apply"),
         raised(DatabaseError(QStringLiteral("database is locked; no such table: t"), 5)), std::nullopt,
         QStringLiteral("[BRIVANE_SYNC_FAILURE] stage=serial-apply type=DatabaseException reason=database-locked")},
        {QStringLiteral("initialize"), raised(StateError(QStringLiteral("DatabaseException(database_closed)"))),
         std::nullopt,
         QStringLiteral("[BRIVANE_SYNC_FAILURE] stage=initialize type=StateError reason=database-closed")},
        {QStringLiteral("return-upload"), raised(GeneralError(QStringLiteral("UNIQUE constraint failed: a.b"))),
         std::nullopt, QStringLiteral("[BRIVANE_SYNC_FAILURE] stage=return-upload type=Exception reason=constraint")},
        {QStringLiteral("capabilities"), raised(OstrelApiException(QStringLiteral("Not found"), 404)), 404,
         QStringLiteral("[BRIVANE_SYNC_FAILURE] stage=capabilities type=OstrelApiException http=404 "
                        "reason=unspecified")},
        {QStringLiteral("staff-lease"), raised(SyncDependencyPending(QStringLiteral("no such table: x"))), std::nullopt,
         QStringLiteral("[BRIVANE_SYNC_FAILURE] stage=staff-lease type=SyncDependencyPending reason=missing-table")},
        {QStringLiteral("restore-session"), raised(std::runtime_error("database has been closed")), std::nullopt,
         QStringLiteral("[BRIVANE_SYNC_FAILURE] stage=restore-session type=StdException reason=database-closed")},
    };
    for (const auto &c : cases) {
        const QString line = syncFailureDiagnostic(c.stage, c.error, c.status);
        EXPECT_EQ(withoutLocation(line), c.expected);
        // The http field must be left out altogether without a status; the 404 case is the one
        // that expects it.
        EXPECT_EQ(line.contains(QStringLiteral(" http=")), c.status.has_value());
        // Both words come from the message of the second case, whose reason is still found
        // although the message itself is held back. The whole line is searched here, location
        // included.
        EXPECT_FALSE(line.contains(QStringLiteral("Kavya")));
        EXPECT_FALSE(line.contains(QStringLiteral("foo")));
    }
}

TEST(SyncFailureDiagnosticTest, NamesWhereTheFailureWasRaised)
{
    std::exception_ptr error;
    int line = 0;
    try {
        // The recorded number is that of the throw, so the throw must stay on the very next line;
        // anything put between the two makes the location check fail.
        line = __LINE__ + 1;
        throw StateError(QStringLiteral("x"));
    } catch (...) {
        error = std::current_exception();
    }
    const QString text = syncFailureDiagnostic(QStringLiteral("initialize"), error);
    // Takes everything after the marker, and is empty when the marker is missing, which fails both
    // checks below.
    const QString location = text.section(QStringLiteral(" location="), 1);
    EXPECT_TRUE(location.startsWith(QStringLiteral("tests/services/sync/sync_failure_diagnostic_test.cpp:") +
                                    QString::number(line) + QLatin1Char(':')))
        << location.toStdString();
    // The location must be path, line and column with no spaces, and nothing may follow it.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\S+:\\d+:\\d+$")).match(location).hasMatch());

    // A standard exception carries no place of its own, so the field says unavailable instead of
    // being dropped.
    EXPECT_TRUE(syncFailureDiagnostic(QStringLiteral("initialize"), raised(std::runtime_error("x")))
                    .endsWith(QStringLiteral(" location=unavailable")));
    // A null exception_ptr must still give a full line.
    EXPECT_TRUE(
        syncFailureDiagnostic(QStringLiteral("initialize"), nullptr).endsWith(QStringLiteral(" location=unavailable")));
}

} // namespace
} // namespace erp
