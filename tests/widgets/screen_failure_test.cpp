#include "data/api/ostrel_api_exception.h"
#include "utils/erp_error.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <stdexcept>

namespace erp {
namespace {

// Every screen words its failures here, so the wording is pinned for each
// kind: our own failures keep their kind in text() and drop it in
// sentence(); anything else shows its own text either way.
TEST(ScreenFailureTest, TheLeadInComesFirstThenTheFailureAsRaised)
{
    const QString lead = QStringLiteral("Could not save bill: ");
    EXPECT_EQ(ScreenFailure::text(lead, StateError(QStringLiteral("Bill is locked."))),
              QStringLiteral("Could not save bill: Bad state: Bill is locked."));
    EXPECT_EQ(ScreenFailure::text(lead, ArgumentError(QStringLiteral("Rate ₹ must be a number."))),
              QStringLiteral("Could not save bill: Invalid argument(s): Rate ₹ must be a number."));
    EXPECT_EQ(ScreenFailure::text(lead, std::runtime_error("disk full")),
              QStringLiteral("Could not save bill: disk full"));
    EXPECT_EQ(ScreenFailure::text(FormatError(QStringLiteral("31-02"))), QStringLiteral("FormatException: 31-02"));

    EXPECT_EQ(ScreenFailure::sentence(lead, StateError(QStringLiteral("Bill is locked."))),
              QStringLiteral("Could not save bill: Bill is locked."));
    EXPECT_EQ(ScreenFailure::sentence(std::runtime_error("disk full")), QStringLiteral("disk full"));
}

// A failure caught as it was thrown: our own kinds keep their words (a
// server failure's sentence has no kind), anything else is not a user's
// sentence and gives way to the screen's fallback.
TEST(ScreenFailureTest, ACaughtFailureShowsItsOwnWordsOrTheFallbackSentence)
{
    const QString fallback = QStringLiteral("Server sales could not be loaded.");
    const struct {
        const char *name;
        std::exception_ptr failure;
        QString shown;
    } cases[] = {
        {"server failure",
         std::make_exception_ptr(OstrelApiException(QStringLiteral("Server sales request failed with HTTP 503."))),
         QStringLiteral("Server sales request failed with HTTP 503.")},
        {"our own kind", std::make_exception_ptr(StateError(QStringLiteral("Bill is locked."))),
         QStringLiteral("Bad state: Bill is locked.")},
        {"a library's exception",
         std::make_exception_ptr(std::runtime_error("[json.exception.type_error.302] type must be number")), fallback},
        {"not an exception at all", std::make_exception_ptr(42), fallback},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ScreenFailure::shown(c.failure, fallback), c.shown);
    }
}

TEST(ScreenFailureTest, ShownInARedSnackBarOnTheScreensWindow)
{
    QWidget window;
    window.resize(600, 400);
    window.show();
    const SnackBar *bar =
        ScreenFailure::show(&window, QStringLiteral("Print error: "), GeneralError(QStringLiteral("no printer")));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(SnackBar::current(&window), bar);
    EXPECT_TRUE(bar->isError());
    EXPECT_EQ(bar->text(), QStringLiteral("Print error: Exception: no printer"));
}

} // namespace
} // namespace erp
