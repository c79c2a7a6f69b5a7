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
