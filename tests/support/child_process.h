#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

#include <sys/types.h>

namespace erp::test {

// A test that needs a second process starts this same test program again:
// the new process runs one registered role instead of the tests, with its
// own HOME, so that it reaches the same files as the test through the
// program's own folders.
class ChildProcess {
public:
    using Role = std::function<int()>;

    // Registers a role under its name; for a namespace-scope initialiser.
    static bool addRole(const char *name, Role role);
    // Runs the role that ERP_TEST_CHILD_ROLE names; none when it is unset.
    static std::optional<int> runRoleFromEnvironment();

    // Starts the role with HOME (and the XDG data and config folders under
    // it) at home, plus the given variables.
    ChildProcess(const QString &role, const QString &home, const QMap<QByteArray, QByteArray> &environment = {});
    // Kills a child that still runs.
    ~ChildProcess();

    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    bool started() const { return m_pid > 0; }
    // Ends the child as a crash would (SIGKILL) and waits for it.
    void kill();
    // Waits for the child to end; its exit code, or -1 when it did not exit normally.
    int wait();

private:
    pid_t m_pid = -1;
};

// Waits until the file exists, at most timeoutMs; whether it does.
bool waitForFile(const QString &path, int timeoutMs);

} // namespace erp::test
