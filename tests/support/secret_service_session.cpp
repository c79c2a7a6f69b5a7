/*
 * Runs a private D-Bus session bus and a gnome-keyring daemon for the test program, so that
 * keychain stores can be tested against a real Secret Service apart from the user's own. The first
 * start lays out a temporary home, launches the bus, passes its address to the keyring, waits
 * until the keyring owns its name and then points the program at that bus. The outcome is kept in
 * one static record, so later calls reuse the running daemons or return the same failure. The
 * store makers build on this and give each caller a new store.
 */
#include "support/secret_service_session.h"

#include "services/session/keychain_secure_store.h"
#include "services/session/memory_secure_store.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include <sys/prctl.h>

namespace erp::test {

namespace {

// Milliseconds. It limits the wait for each process to start, and also a shared deadline that
// begins once the bus runs and covers both its address and the keyring's name.
constexpr int kStartTimeoutMs = 20000;

// The record of the single start attempt. Once tried is set, an empty failure means that both
// daemons came up and address is usable; a failure with a text is final, and the pointers may then
// still be null.
struct Daemons {
    // Never deleted: destroying a QProcess kills its child and waits, and
    // the bus must outlive every connection the program made to it.
    QTemporaryDir *home = nullptr;
    QProcess *bus = nullptr;
    QProcess *keyring = nullptr;
    QByteArray address;
    std::optional<QString> failure;
    bool tried = false;
};

Daemons &daemons()
{
    // Built on first use, before the exit handler in startDaemons is registered. Exit work runs in
    // reverse order, so the handler still finds this record alive.
    static Daemons instance;
    return instance;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// The child gets SIGTERM when the test program ends, however it ends.
QProcess *childProcess(const QProcessEnvironment &environment)
{
    auto *process = new QProcess;
    process->setProcessEnvironment(environment);
    // Runs in the child between fork and exec, so it must stay a bare system call. Linux ties the
    // signal to the thread that launched the child: a first start from a short-lived thread would
    // end the daemons together with that thread.
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    return process;
}

// A session bus with no activatable services: only the keyring started
// here may own the Secret Service's name.
QByteArray busConfig(const QString &socketFolder)
{
    // unix:dir leaves the name of the socket to the bus, so its address is known only from what
    // the bus prints.
    return QByteArrayLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <type>session</type>\n"
                             "  <listen>unix:dir=") +
           socketFolder.toUtf8() +
           QByteArrayLiteral("</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                             "    <allow eavesdrop=\"true\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n");
}

std::optional<QString> startDaemons(Daemons &d)
{
    // Both programs are looked up before anything is created, so a machine without them gets the
    // reason at once and no folder is left behind.
    const QString busProgram = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    const QString keyringProgram = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
    if (busProgram.isEmpty())
        return QStringLiteral("dbus-daemon is not installed (package dbus-daemon)");
    if (keyringProgram.isEmpty())
        return QStringLiteral("gnome-keyring-daemon is not installed (package gnome-keyring)");

    // The X characters are replaced to give a unique name. The object is never destroyed, so its
    // own clean-up does not run and the exit handler below removes the folder.
    d.home = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/erp-secrets-XXXXXX"));
    if (!d.home->isValid())
        return QStringLiteral("no temporary folder for the keyring");
    // The folder goes when the program ends; the daemons end with it.
    std::atexit([] { QDir(daemons().home->path()).removeRecursively(); });
    const QDir home(d.home->path());
    const QString keyrings = home.filePath(QStringLiteral("share/keyrings"));
    const QString runtime = home.filePath(QStringLiteral("run"));
    const QString config = home.filePath(QStringLiteral("bus.conf"));
    // The XDG rules want the runtime folder open to its owner alone; mkpath would leave that to
    // the umask.
    if (!QDir().mkpath(keyrings) || !QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QStringLiteral("could not lay out the keyring's folders under ") + home.path();
    // An unlocked collection in gnome-keyring's plain-text format, and the
    // default alias naming it, so no prompt ever asks for a password.
    if (!writeFile(QDir(keyrings).filePath(QStringLiteral("login.keyring")),
                   QByteArrayLiteral("[keyring]\ndisplay-name=login\nctime=0\nmtime=0\nlock-on-idle=false\n"
                                     "lock-after=false\n")) ||
        !writeFile(QDir(keyrings).filePath(QStringLiteral("default")), QByteArrayLiteral("login")) ||
        !writeFile(config, busConfig(home.path())))
        return QStringLiteral("could not write the keyring files under ") + home.path();

    // Starts out empty, so the user's desktop settings and bus address do not reach the daemons;
    // only PATH is taken over.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("share")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    d.bus = childProcess(environment);
    // With --nofork the bus remains the direct child, so its state can be watched and the death
    // signal reaches it. --print-address=1 sends the address to standard output, where it is read
    // below.
    d.bus->start(busProgram, {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
    if (!d.bus->waitForStarted(kStartTimeoutMs))
        return QStringLiteral("dbus-daemon did not start: ") + d.bus->errorString();
    QDeadlineTimer deadline(kStartTimeoutMs);
    // Ends on a full line, on the death of the bus or at the deadline. In the last two cases the
    // line read next may be empty, and the failure then quotes the bus's error output.
    while (!d.bus->canReadLine() && d.bus->state() == QProcess::Running && !deadline.hasExpired())
        d.bus->waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1)));
    d.address = d.bus->readLine().trimmed();
    if (d.address.isEmpty())
        return QStringLiteral("dbus-daemon printed no address: ") +
               QString::fromLocal8Bit(d.bus->readAllStandardError());

    // Added only now, because the address did not exist when the bus was launched.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(d.address));
    d.keyring = childProcess(environment);
    // Merged so that the failure text below can also show what the keyring wrote to its error
    // output.
    d.keyring->setProcessChannelMode(QProcess::MergedChannels);
    d.keyring->start(keyringProgram, {QStringLiteral("--start"), QStringLiteral("--foreground"),
                                      QStringLiteral("--components=secrets")});
    if (!d.keyring->waitForStarted(kStartTimeoutMs))
        return QStringLiteral("gnome-keyring-daemon did not start: ") + d.keyring->errorString();

    // Ready once the keyring owns the Secret Service's name on the bus; a
    // connection of its own, so the program's session connection is made
    // only by the code under test.
    const QString probeName = QStringLiteral("erp-secret-service-probe");
    bool registered = false;
    {
        // The inner block drops this handle before disconnectFromBus, since the connection stays
        // open as long as a QDBusConnection still refers to it.
        QDBusConnection probe = QDBusConnection::connectToBus(QString::fromUtf8(d.address), probeName);
        while (probe.isConnected() && d.keyring->state() == QProcess::Running && !deadline.hasExpired()) {
            if (probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value()) {
                registered = true;
                break;
            }
            // Serves as the pause between two looks at the name: 50 ms at most, or less when the
            // keyring prints something.
            d.keyring->waitForReadyRead(50);
        }
    }
    QDBusConnection::disconnectFromBus(probeName);
    if (!registered)
        return QStringLiteral("gnome-keyring-daemon did not take the Secret Service's name: ") +
               QString::fromLocal8Bit(d.keyring->readAll());

    // The program connects to the session bus named here; a desktop name
    // would steer QtKeychain to another backend.
    qputenv("DBUS_SESSION_BUS_ADDRESS", d.address);
    // Reached only after everything worked, so a failed start leaves the program's own environment
    // as it was.
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION"})
        qunsetenv(name);
    return std::nullopt;
}

} // namespace

std::optional<QString> SecretServiceSession::start()
{
    Daemons &d = daemons();
    if (!d.tried) {
        // Set before the attempt, so a failure is not tried again: its reason is returned at once
        // to each later caller, without another wait.
        d.tried = true;
        d.failure = startDaemons(d);
    } else if (!d.failure) {
        // A fixture may have cleared the bus address since (a machine without
        // desktop services): this test wants the service back.
        qputenv("DBUS_SESSION_BUS_ADDRESS", d.address);
    }
    return d.failure;
}

bool SecretServiceSession::required()
{
    // An unset variable reads as an empty string, so this holds only where CI is exactly true.
    return qEnvironmentVariable("CI") == QStringLiteral("true");
}

std::shared_ptr<SecureStore> SecretServiceSession::freshKeychainStore()
{
    // After the first attempt this costs little: it launches nothing and at most puts the bus
    // address back.
    start();
    static int serial = 0;
    // Null when no test is running, as in the set-up of a whole suite, hence the fallback text.
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString test =
        info ? QString::fromUtf8(info->test_suite_name()) + QLatin1Char('.') + QString::fromUtf8(info->name())
             : QStringLiteral("outside a test");
    // The running number gives each store a service name of its own within the program, so entries
    // written through one are not found through the next. The third call, made in test Suite.Case,
    // gets a name ending in 3 Suite.Case.
    return std::make_shared<KeychainSecureStore>(QStringLiteral("BRIVANE ZURI ERP test %1 %2").arg(++serial).arg(test));
}

// GoogleTest accepts only letters, digits and underscores in a parameter's name, so these texts
// must stay free of spaces and hyphens.
std::string secureStoreKindName(const ::testing::TestParamInfo<SecureStoreKind> &info)
{
    return info.param == SecureStoreKind::InMemory ? "InMemory" : "SecretService";
}

// Both kinds give a new store on each call, so a test that runs once for each kind starts without
// the entries of the run before.
std::shared_ptr<SecureStore> makeSecureStore(SecureStoreKind kind)
{
    if (kind == SecureStoreKind::SecretService)
        return SecretServiceSession::freshKeychainStore();
    return std::make_shared<MemorySecureStore>();
}

} // namespace erp::test
