// Shared main of every test program: a QApplication on the offscreen
// platform, QStandardPaths in test mode and a fresh home folder per test, so
// every singleton that resolves a well-known folder lands in a temporary place.
#include "main/navigation_registry.h"
#include "support/child_process.h"
#include "support/test_environment.h"
#include "widgets/form_input_policy.h"

#include <QApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    QCoreApplication::setApplicationName(QStringLiteral("BRIVANE ZURI ERP"));
    // Started again by a test as its second process: run that role only.
    if (const std::optional<int> exitCode = erp::test::ChildProcess::runRoleFromEnvironment())
        return *exitCode;
    // The program installs the screens behind every navigation target at start-up; so do the tests.
    erp::NavigationRegistry::install();
    // And the one input rule of every form (the wheel, Enter, Ctrl+S).
    erp::FormInputPolicy::install();
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new erp::test::PerTestHome());
    return RUN_ALL_TESTS();
}
