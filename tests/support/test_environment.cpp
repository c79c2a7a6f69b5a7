/*
 * Points HOME and the XDG folders at a new temporary folder when a test starts, and puts HOME back
 * when it ends. The free functions find the current folder through g_home.
 */
#include "support/test_environment.h"

#include <QDir>
#include <QFile>

namespace erp::test {

namespace {
QString g_home;
}

void PerTestHome::OnTestStart(const ::testing::TestInfo &)
{
    m_previousHome = qgetenv("HOME");
    m_home = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/erp-test-XXXXXX"));
    g_home = m_home->path();
    qputenv("HOME", g_home.toUtf8());
    qputenv("XDG_DATA_HOME", (g_home + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (g_home + QStringLiteral("/.config")).toUtf8());
}

void PerTestHome::OnTestEnd(const ::testing::TestInfo &)
{
    qputenv("HOME", m_previousHome);
    // Destroying the QTemporaryDir deletes the folder with whatever the test wrote into it.
    m_home.reset();
    g_home.clear();
}

QString testHome()
{
    return g_home;
}

QString writeTestFile(const QString &name, const QByteArray &bytes)
{
    const QString path = QDir(g_home).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    EXPECT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
    return path;
}

} // namespace erp::test
