// Measures how soon the program's window appears on the five-year data set
// and how long its UI thread stays unresponsive while the data file is
// checked and opened. It starts the real program on a copy of the data set
// and polls the program's single-instance channel, which the running program
// answers on its UI thread: "visible" once the window is shown, and every
// answer's delay is a blocked UI thread.
//
// Usage: bench_first_frame [folder] [--runner PATH] [--runs N] [--watch-ms MS]
//   (run generate_dataset first; under Xvfb set DISPLAY, otherwise the
//   program runs on the offscreen platform)
#include "bench_common.h"

#include "database/database_helper.h"
#include "platform/instance_activation_client.h"
#include "platform/single_instance_names.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <vector>

using namespace erp;

namespace {

QString option(int argc, char **argv, const char *name, const QString &fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == name)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return fallback;
}

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return !QFileInfo::exists(from) || QFile::copy(from, to);
}

struct Run {
    double visibleMs = -1.0; // start until the window answered "visible"
    double longestMs = 0.0;  // the slowest answer after that
    double openedMs = -1.0;  // start until the data file was open (its lock taken)
    int answers = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 3);
    const int watchMs = option(argc, argv, "--watch-ms", QStringLiteral("6000")).toInt();
    const QString runner = option(
        argc, argv, "--runner", QCoreApplication::applicationDirPath() + QStringLiteral("/brivane_erp_ostrel_server"));
    useBenchFolder(argc, argv);
    const QString source = DatabaseHelper::databaseFilePath();
    if (!QFileInfo::exists(source)) {
        std::fprintf(stderr, "No data set at %s; run generate_dataset first.\n", qPrintable(source));
        return 1;
    }
    if (!QFileInfo::exists(runner)) {
        std::fprintf(stderr, "No program at %s (--runner).\n", qPrintable(runner));
        return 1;
    }
    std::printf("File: %s (%.1f MiB)\n", qPrintable(source), double(QFileInfo(source).size()) / (1024.0 * 1024.0));

    std::vector<double> visible, longest, opened;
    for (int run = 0; run < runs; ++run) {
        // A copy of its own per run: the program takes the data folder's lock
        // and brings the file to its layout.
        QTemporaryDir home;
        const QString folder = home.path() + QStringLiteral("/share/Brivane/BRIVANE ZURI ERP/client_company");
        const QString runtime = home.path() + QStringLiteral("/run");
        QDir().mkpath(folder);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString target = folder + QStringLiteral("/brivane_erp_ostrel_server.db");
        if (!copyFile(source, target) || !copyFile(source + QStringLiteral("-wal"), target + QStringLiteral("-wal"))) {
            std::fprintf(stderr, "Could not copy the data set to %s\n", qPrintable(folder));
            return 1;
        }
        const QString lockFile = folder + QStringLiteral("/.brivane_erp_database.lock");

        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        const QString server = SingleInstanceNames::serverName();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/share"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        if (!environment.contains(QStringLiteral("DISPLAY")) &&
            !environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer clock;
        clock.start();
        program.start(runner, {});
        if (!program.waitForStarted(10000)) {
            std::fprintf(stderr, "The program did not start: %s\n", qPrintable(program.errorString()));
            return 1;
        }

        Run result;
        while (clock.elapsed() < 30000 && program.state() == QProcess::Running) {
            if (InstanceActivationClient::askToRaise(server, 1000) == InstanceActivationClient::Answer::Visible) {
                result.visibleMs = double(clock.nsecsElapsed()) / 1e6;
                break;
            }
            QThread::msleep(2);
        }
        // Every answer while the file is checked and opened: its delay is the
        // time the UI thread could not attend to the window.
        const qint64 watchUntil = clock.elapsed() + watchMs;
        while (result.visibleMs >= 0 && clock.elapsed() < watchUntil && program.state() == QProcess::Running) {
            const qint64 asked = clock.nsecsElapsed();
            const auto answer = InstanceActivationClient::askToRaise(server, 5000);
            const double took = double(clock.nsecsElapsed() - asked) / 1e6;
            if (answer == InstanceActivationClient::Answer::NoAnswer)
                break;
            result.longestMs = std::max(result.longestMs, took);
            ++result.answers;
            if (result.openedMs < 0 && QFileInfo::exists(lockFile) &&
                QFileInfo::exists(target + QStringLiteral("-wal")))
                result.openedMs = double(clock.nsecsElapsed()) / 1e6;
            QThread::msleep(10);
        }
        program.kill();
        program.waitForFinished(5000);

        if (result.visibleMs < 0) {
            std::fprintf(stderr, "Run %d: the window never answered \"visible\".\n", run + 1);
            return 1;
        }
        std::printf("run %d: window visible after %.1f ms; longest answer %.1f ms over %d answers; data open after "
                    "%.1f ms\n",
                    run + 1, result.visibleMs, result.longestMs, result.answers, result.openedMs);
        visible.push_back(result.visibleMs);
        longest.push_back(result.longestMs);
        if (result.openedMs >= 0)
            opened.push_back(result.openedMs);
    }
    benchReport("window visible after start", visible);
    benchReport("longest UI-thread answer while opening", longest);
    if (!opened.empty())
        benchReport("data file open after start (approx.)", opened);
    return 0;
}
