#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace erp::test {

// Gives every test its own empty HOME (and with it its own application-support
// folder). Fixtures that open the shared database close it in TearDown.
class PerTestHome : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo &info) override;
    void OnTestEnd(const ::testing::TestInfo &info) override;

private:
    std::unique_ptr<QTemporaryDir> m_home;
    QByteArray m_previousHome;
};

// The temporary folder of the running test.
QString testHome();

// Writes a file of that name in the test's folder; its path.
QString writeTestFile(const QString &name, const QByteArray &bytes);

} // namespace erp::test
