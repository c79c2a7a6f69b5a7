// The fake company server as a program of its own, so a person can sign the
// program in to a company server by hand: `fake_company_server --port N
// --data DIR`. It listens on 127.0.0.1 only, writes its address and every
// request's method and path (never a body, which may hold a password) under
// DIR, and ends on SIGTERM or SIGINT.
#include "support/fake_company.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTextStream>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// A connected pair of sockets: the signal handler writes to the second and the event loop watches
// the first. Both are -1 until quitOnSignals opens them.
int g_signalPipe[2] = {-1, -1};

// Runs in signal context, where most functions, Qt's included, must not be called; write() is one
// of the few allowed. Its result is ignored because the handler could do nothing about a failure.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// Ends the event loop from a signal: the handler only writes a byte, the
// loop reads it.
bool quitOnSignals(QCoreApplication &app)
{
    // The pair must exist before the handlers are installed, or an early signal would write to
    // descriptor -1 and be lost.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return false;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&app] { app.quit(); });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Lets system calls that the signal interrupts resume where possible, so that unrelated reads
    // and writes do not fail because of it.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace

// Returns 2 for bad arguments or a folder that cannot be created, 1 when a later step of the setup
// fails, and otherwise the status of the event loop.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("fake_company_server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A company server with one company, for trying the program."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: a free one)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption dataOption(QStringLiteral("data"),
                                        QStringLiteral("Folder for the address file and the request log."),
                                        QStringLiteral("DIR"));
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.process(app);

    bool portIsNumber = false;
    const uint port = parser.value(portOption).toUInt(&portIsNumber);
    // The range is checked before the cast to quint16 below: 65536 would wrap to 0 and silently
    // mean "any free port". Text and negative numbers already fail in toUInt.
    if (!portIsNumber || port > 65535 || !parser.isSet(dataOption)) {
        std::fputs("usage: fake_company_server --port N --data DIR\n", stderr);
        return 2;
    }
    const QDir data(parser.value(dataOption));
    if (!QDir().mkpath(data.path())) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(data.path()));
        return 2;
    }
    if (!quitOnSignals(app)) {
        std::fputs("cannot watch for SIGTERM\n", stderr);
        return 1;
    }

    std::unique_ptr<erp::test::FakeCompany> company;
    try {
        // The constructor throws when it cannot listen, so a port already in use ends here with a
        // message.
        company = std::make_unique<erp::test::FakeCompany>(quint16(port));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s (port %u)\n", e.what(), port);
        return 1;
    }
    auto log = std::make_shared<QFile>(data.filePath(QStringLiteral("requests.log")));
    if (!log->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(log->fileName()));
        return 1;
    }
    // The callback shares ownership of the log file, so the file stays open as long as the server
    // may call it. Flushing after each line lets someone follow the log while the server runs.
    company->server().observeRequests([log](const erp::test::FakeRequest &request) {
        const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' ' + request.method +
                                ' ' + request.path.toUtf8() + '\n';
        log->write(line);
        log->flush();
    });

    // Asked for after the server listens, so with port 0 it holds the port actually chosen. The
    // file is truncated, which replaces the address of an earlier run.
    const QString address = company->server().address();
    QFile addressFile(data.filePath(QStringLiteral("address")));
    if (!addressFile.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        addressFile.write(address.toUtf8() + '\n') < 0) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(addressFile.fileName()));
        return 1;
    }
    addressFile.close();
    QTextStream out(stdout);
    out << "Company server of " << erp::test::FakeCompany::kCompanyName << " at " << address << '\n'
        << "Sign in as:\n"
        << erp::test::FakeCompany::signInText() << Qt::flush;

    const int status = app.exec();
    // Destroys the server, and with it any held connections, while the application object still
    // exists.
    company.reset();
    return status;
}
