/*
 * Starts this same executable again through posix_spawn() with a rebuilt environment, in which one
 * variable names the role. In the new process runRoleFromEnvironment() looks that name up among
 * the roles addRole() stored, so registration has to come first. The parent holds the pid until
 * kill() or wait() reaps the child.
 */
#include "support/child_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace erp::test {

namespace {

const char *const kRoleVariable = "ERP_TEST_CHILD_ROLE";

std::map<std::string, ChildProcess::Role> &roles()
{
    // Built on first use, so addRole() works from another file's static initialiser, whatever
    // order those run in.
    static std::map<std::string, ChildProcess::Role> registered;
    return registered;
}

} // namespace

bool ChildProcess::addRole(const char *name, Role role)
{
    roles()[name] = std::move(role);
    return true;
}

std::optional<int> ChildProcess::runRoleFromEnvironment()
{
    const QByteArray name = qgetenv(kRoleVariable);
    if (name.isEmpty())
        return std::nullopt;
    const auto found = roles().find(name.toStdString());
    // An unknown name gives 125 rather than nullopt, which would mean that no role was asked for.
    if (found == roles().end())
        return 125;
    return found->second();
}

ChildProcess::ChildProcess(const QString &role, const QString &home, const QMap<QByteArray, QByteArray> &environment)
{
    QMap<QByteArray, QByteArray> variables;
    for (char **entry = environ; *entry; ++entry) {
        const QByteArray text(*entry);
        const qsizetype equals = text.indexOf('=');
        // Splits at the first '=', so A=b=c gives A and b=c.
        if (equals > 0)
            variables.insert(text.left(equals), text.mid(equals + 1));
    }
    variables.insert(kRoleVariable, role.toUtf8());
    variables.insert("HOME", home.toUtf8());
    variables.insert("XDG_DATA_HOME", (home + QStringLiteral("/.local/share")).toUtf8());
    variables.insert("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    // Inserted last, so a caller's value replaces an inherited one, and even HOME.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        variables.insert(it.key(), it.value());

    std::vector<std::string> texts;
    for (auto it = variables.cbegin(); it != variables.cend(); ++it)
        texts.push_back((it.key() + '=' + it.value()).toStdString());
    // Holds pointers into texts, which must not grow or go away before the spawn.
    std::vector<char *> envp;
    for (std::string &text : texts)
        envp.push_back(text.data());
    envp.push_back(nullptr);

    std::string program = QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
    char *argv[] = {program.data(), nullptr};
    if (::posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0)
        m_pid = -1;
}

ChildProcess::~ChildProcess()
{
    kill();
}

void ChildProcess::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
    // The system may reuse a reaped pid; -1 keeps a later kill() or the destructor from signalling
    // a stranger.
    m_pid = -1;
}

int ChildProcess::wait()
{
    if (m_pid <= 0)
        return -1;
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    // A child ended by a signal has no exit code and gives -1, like one that never started.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool waitForFile(const QString &path, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!QFileInfo::exists(path)) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

} // namespace erp::test
