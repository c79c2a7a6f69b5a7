// Main of the test programs for pure rules and helpers: a QCoreApplication
// only, so these programs neither load a platform plugin nor link widgets.
// Paths resolve in test mode under a fresh home folder per test, as in the
// full test main.
#include "support/test_environment.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    QCoreApplication::setApplicationName(QStringLiteral("BRIVANE ZURI ERP"));
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new erp::test::PerTestHome());
    return RUN_ALL_TESTS();
}
