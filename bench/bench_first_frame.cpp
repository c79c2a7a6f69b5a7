// Measures the program's start, sign-in and exit on the five-year data set:
// start -> first window, start -> sign-in possible, sign-in -> dashboard
// frame, close -> process ended, resident memory after the dashboard and the
// peak resident size from process start to the dashboard shown (VmHWM), and
// start -> sign-in possible after the program was killed (kill -9) mid-session,
// on a file copied in (no clean-close stamp: the page check runs before
// sign-in), and the first start on a file an older version of the program
// closed cleanly (its kept report and GST figures still to fill). For each,
// the window thread's longest wait between two turns of its event loop before
// sign-in is possible. The page check of a copied file is also timed alone,
// in a process of its own, with that process's peak resident size.
//
// It prepares a working copy of the data set (the administrator gets a known
// password, then the copy is closed cleanly), and starts itself as the
// program for every run: a process that does what the runner does (the same
// window, the same application library from the runner's "data" folder) and
// drives the window as a user does, reporting each moment on the monotonic
// clock that this parent shares. Clean runs start on a cleanly closed file;
// each kill run kills the program after its dashboard and measures the next
// start, which then closes cleanly again.
//
// Every start's peak resident size is held to a budget (--peak-budget, 400
// MiB): the bench exits with 2 when a start to the dashboard went over it.
//
// Usage: bench_first_frame [folder] [--runner PATH] [--runs N] [--kills N] [--copies N] [--upgrades N]
//                          [--work DIR] [--peak-budget MIB]
//   (run generate_dataset first; under Xvfb set DISPLAY, otherwise the
//   program runs on the offscreen platform)
#include "bench_common.h"
#include "bench_data_copy.h"

#include "database/company/company_store.h"
#include "database/database_helper.h"
#include "database/live_file_stamp.h"
#include "database/sqlite/page_check.h"
#include "database/sqlite/transaction.h"
#include "database/users/user_store.h"
#include "models/users/password_hasher.h"
#include "platform/private_files.h"
#include "platform/window_bridge.h"
#include "widgets/host_window.h"
#include "widgets/host_window_bridge.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

using namespace erp;

namespace {

const QString kPassword = QStringLiteral("bench-first-frame-1");

qint64 nowNs()
{
    return QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
}

QString option(int argc, char **argv, const char *name, const QString &fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == name)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return fallback;
}

void say(const char *event, qint64 value)
{
    std::printf("EVENT %s %lld\n", event, static_cast<long long>(value));
    std::fflush(stdout);
}

// Threads of this process now (Linux: /proc/self/task), -1 where unknown.
qint64 threadCount()
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    return tasks.exists() ? qint64(tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()) : -1;
}

// Open descriptors of the live database file itself (one per SQLite
// connection; its log and index files not counted), -1 where unknown.
qint64 openDatabaseFiles()
{
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    if (!descriptors.exists())
        return -1;
    const QString live = QFileInfo(DatabaseHelper::databaseFilePath()).absoluteFilePath();
    qint64 open = 0;
    for (const QString &fd : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        open += QFileInfo(descriptors.filePath(fd)).symLinkTarget() == live ? 1 : 0;
    return open;
}

// -- the program, driven

// Plays the user: waits for the sign-in form, signs in, waits for the first
// frame of the page after it, then closes through the close question (or
// waits to be killed).
class Driver : public QObject {
public:
    Driver(HostWindow &window, QString mode) : m_window(window), m_mode(std::move(mode))
    {
        qApp->installEventFilter(this);
        connect(&m_poll, &QTimer::timeout, this, [this] { step(); });
        m_poll.start(1);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched == &m_window && m_stage == Stage::Done && !m_hidden) {
            m_hidden = true;
            say("window_hidden", nowNs());
        }
        if (event->type() != QEvent::Paint)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget->window() != &m_window)
            return false;
        if (!m_firstFrame) {
            m_firstFrame = true;
            say("first_window", nowNs());
        }
        if (m_page && !m_pageDrawn && (widget == m_page || m_page->isAncestorOf(widget))) {
            m_pageDrawn = true;
            say("page_frame", nowNs());
            // The peak from process start until the dashboard is shown.
            say("peak_kib", qint64(benchStatusMiB("VmHWM") * 1024.0));
            QTimer::singleShot(1000, this, [this] {
                say("rss_kib", qint64(benchResidentMiB() * 1024.0));
                say("threads", threadCount());
                say("db_connections", openDatabaseFiles());
                afterPage();
            });
        }
        return false;
    }

private:
    enum class Stage { SignIn, Page, Closing, Done };

    void step()
    {
        switch (m_stage) {
        case Stage::SignIn: {
            // The poll runs every millisecond while the loop turns: a longer
            // gap is time the window could neither draw nor answer.
            const qint64 now = nowNs();
            if (m_lastTurnNs > 0)
                m_longestWaitNs = std::max(m_longestWaitNs, now - m_lastTurnNs);
            m_lastTurnNs = now;
            auto *button = m_window.findChild<QPushButton *>(QStringLiteral("login-button"));
            if (!button || !button->isVisible() || !button->isEnabled())
                return;
            say("sign_in_possible", nowNs());
            say("longest_wait_ns", m_longestWaitNs);
            QTest::keyClicks(m_window.findChild<QLineEdit *>(QStringLiteral("username-field")),
                             QStringLiteral("admin"));
            QTest::keyClicks(m_window.findChild<QLineEdit *>(QStringLiteral("password-field")), kPassword);
            m_stage = Stage::Page;
            say("sign_in_clicked", nowNs());
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
        case Stage::Page:
            if (!m_page) {
                for (QWidget *widget : m_window.findChildren<QWidget *>()) {
                    const QByteArray name = widget->metaObject()->className();
                    if (name == "erp::DashboardPage" || name == "erp::CompanySetupPage") {
                        m_page = widget;
                        std::printf("PAGE %s\n", name.constData());
                        std::fflush(stdout);
                        break;
                    }
                }
            }
            return;
        case Stage::Closing:
            if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                for (QPushButton *button : dialog->findChildren<QPushButton *>()) {
                    if (button->text() == QLatin1String("Close ERP")) {
                        m_stage = Stage::Done;
                        say("close_confirmed", nowNs());
                        QTest::mouseClick(button, Qt::LeftButton);
                        return;
                    }
                }
            }
            return;
        case Stage::Done:
            return;
        }
    }

    void afterPage()
    {
        if (m_mode == QLatin1String("kill")) {
            say("ready_for_kill", nowNs());
            return;
        }
        m_stage = Stage::Closing;
        // The close button; the question comes up in a nested event loop,
        // where this driver answers it.
        QTimer::singleShot(0, &m_window, [this] { m_window.close(); });
    }

    HostWindow &m_window;
    QString m_mode;
    QTimer m_poll;
    Stage m_stage = Stage::SignIn;
    bool m_firstFrame = false;
    QWidget *m_page = nullptr;
    bool m_pageDrawn = false;
    bool m_hidden = false;
    qint64 m_lastTurnNs = 0;
    qint64 m_longestWaitNs = 0;
};

// What the runner does, with the driver added.
int runDrivenProgram(int argc, char **argv, const QString &mode, const QString &runner)
{
    using StartFunction = int (*)(WindowBridge *, int, char **);
    PrivateFiles::restrictNewFiles();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    QCoreApplication::setApplicationName(QStringLiteral("BRIVANE ZURI ERP"));
    QApplication::setQuitOnLastWindowClosed(false);

    HostWindow window;
    window.setWindowTitle(QStringLiteral("BRIVANE ZURI ERP"));
    window.setGeometry(10, 10, 1280, 720);
    QObject::connect(&window, &HostWindow::windowDestroyed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    Driver driver(window, mode);

    QLibrary library(QFileInfo(runner).absoluteDir().filePath(QStringLiteral("data/app")));
    const auto start = reinterpret_cast<StartFunction>(library.resolve("erp_app_start"));
    if (!start) {
        std::fprintf(stderr, "Unable to load the application: %s\n", qPrintable(library.errorString()));
        return 1;
    }
    HostWindowBridge bridge(window);
    char *arguments[] = {argv[0], nullptr};
    if (start(&bridge, 1, arguments) != 0)
        return 1;
    window.showMaximizedWhenReady();
    return QApplication::exec();
}

// The page check of the file at `path` alone, as a start on a copied file
// runs it: its time and this process's peak resident size after it.
int runPageCheck(int argc, char **argv, const QString &path)
{
    QCoreApplication app(argc, argv);
    QString report;
    const double ms = benchMillis([&] { report = PageCheck::quick(path); });
    say("check_ns", qint64(ms * 1e6));
    say("check_peak_kib", qint64(benchStatusMiB("VmHWM") * 1024.0));
    if (report != QLatin1String("ok")) {
        std::fprintf(stderr, "The page check found: %s\n", qPrintable(report));
        return 1;
    }
    return 0;
}

// -- the parent

struct Run {
    qint64 startNs = 0;
    qint64 endNs = 0;
    QMap<QString, qint64> events;
    QString page;
    int exitCode = -1;

    double since(const char *from, const char *to) const
    {
        const qint64 a =
            QString::fromLatin1(from) == QLatin1String("start") ? startNs : events.value(QString::fromLatin1(from), -1);
        const qint64 b =
            QString::fromLatin1(to) == QLatin1String("end") ? endNs : events.value(QString::fromLatin1(to), -1);
        return a < 0 || b < 0 ? -1.0 : double(b - a) / 1e6;
    }
};

class Parent {
public:
    Parent(QString self, QString runner, QString home)
        : m_self(std::move(self)), m_runner(std::move(runner)), m_home(std::move(home))
    {}

    // Starts the program in `mode` and follows it to its end (or to the
    // moment it is ready to be killed, which then happens).
    std::optional<Run> run(const QString &mode)
    {
        return runChild({QStringLiteral("--drive"), mode, QStringLiteral("--runner"), m_runner});
    }

    // The page check alone on the file at `path`.
    std::optional<Run> check(const QString &path) { return runChild({QStringLiteral("--check"), path}); }

private:
    std::optional<Run> runChild(const QStringList &arguments)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), m_home);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), m_home + QStringLiteral("/share"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home + QStringLiteral("/config"));
        if (!environment.contains(QStringLiteral("DISPLAY")) &&
            !environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

        QProcess program;
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::SeparateChannels);
        program.setReadChannel(QProcess::StandardOutput);
        QObject::connect(&program, &QProcess::readyReadStandardError, [&program] {
            const QByteArray text = program.readAllStandardError();
            std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        });
        Run result;
        result.startNs = nowNs();
        program.start(m_self, arguments);
        if (!program.waitForStarted(10000)) {
            std::fprintf(stderr, "The program did not start: %s\n", qPrintable(program.errorString()));
            return std::nullopt;
        }
        QDeadlineTimer deadline(180000);
        while (program.state() != QProcess::NotRunning && !deadline.hasExpired()) {
            program.waitForReadyRead(5);
            while (program.canReadLine()) {
                const QList<QByteArray> words = program.readLine().trimmed().split(' ');
                if (words.value(0) == "EVENT" && words.size() == 3)
                    result.events.insert(QString::fromLatin1(words.at(1)), words.at(2).toLongLong());
                else if (words.value(0) == "PAGE")
                    result.page = QString::fromLatin1(words.value(1));
            }
            if (result.events.contains(QStringLiteral("ready_for_kill"))) {
                ::kill(pid_t(program.processId()), SIGKILL);
                program.waitForFinished(10000);
                break;
            }
        }
        result.endNs = nowNs();
        if (program.state() != QProcess::NotRunning) {
            std::fprintf(stderr, "The program did not finish in time.\n");
            program.kill();
            program.waitForFinished(5000);
            return std::nullopt;
        }
        result.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
        removeExitBackups();
        return result;
    }

    // A copy of the whole file per run would fill the disk; timing is over by now.
    void removeExitBackups() const
    {
        QDirIterator files(m_home, {QStringLiteral("auto_exit_*")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            QFile::remove(files.next());
    }

    QString m_self;
    QString m_runner;
    QString m_home;
};

bool copyFile(const QString &from, const QString &to)
{
    QFile::remove(to);
    return !QFileInfo::exists(from) || QFile::copy(from, to);
}

// The working copy: the data set with a known administrator password,
// closed cleanly by the program's own helper.
bool prepareCopy(const QString &source, const QString &home)
{
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/share")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    const QString target = DatabaseHelper::databaseFilePath();
    if (!copyFile(source, target) || !copyFile(source + QStringLiteral("-wal"), target + QStringLiteral("-wal"))) {
        std::fprintf(stderr, "Could not copy the data set to %s\n", qPrintable(target));
        return false;
    }
    return prepareSignInCopy(kPassword);
}

// A byte copy of the prepared file beside the working copy, to be copied in
// over it as a user copies a file in; empty when that fails.
QString prepareCopiedSource(const QString &home)
{
    const QString copied = home + QStringLiteral("/copied.db");
    const QString live = DatabaseHelper::databaseFilePath();
    if (!copyFile(live, copied) || !copyFile(live + QStringLiteral("-wal"), copied + QStringLiteral("-wal"))) {
        std::fprintf(stderr, "Could not copy the prepared file.\n");
        return {};
    }
    return copied;
}

// The prepared copy as an older version of the program left it, beside the
// working copy; empty when that fails.
QString prepareOlderCopy(const QString &home)
{
    const QString older = home + QStringLiteral("/older.db");
    try {
        writeOlderVersionCopy(DatabaseHelper::databaseFilePath(), older);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "Could not prepare the older copy: %s\n", error.what());
        return {};
    }
    return older;
}

// Puts the older copy in place of the working file, as its program closed it.
bool placeOlderCopy(const QString &older)
{
    const QString live = DatabaseHelper::databaseFilePath();
    QFile::remove(live + QStringLiteral("-wal"));
    QFile::remove(live + QStringLiteral("-shm"));
    if (!copyFile(older, live))
        return false;
    std::optional<LiveFileStamp> stamp = LiveFileStamp::of(live);
    if (!stamp)
        return false;
    stamp->fullCheckPassedAt = QDateTime::currentDateTimeUtc();
    stamp->write(live);
    return true;
}

// Copies `copied` in over the working file, log and all, as a user copies a
// file in: no clean-close stamp describes it.
bool placeCopiedFile(const QString &copied)
{
    const QString live = DatabaseHelper::databaseFilePath();
    QFile::remove(live + QStringLiteral("-wal"));
    QFile::remove(live + QStringLiteral("-shm"));
    return copyFile(copied, live) && copyFile(copied + QStringLiteral("-wal"), live + QStringLiteral("-wal"));
}

// Puts a file in place with `place`, then starts the program on it and
// follows it to its end; none, after a message, when either fails.
std::optional<Run> startOnPlacedFile(Parent &parent, const std::function<bool()> &place, const char *what, int run)
{
    if (!place()) {
        std::fprintf(stderr, "Could not put the %s in place.\n", what);
        return std::nullopt;
    }
    std::optional<Run> started = parent.run(QStringLiteral("close"));
    if (!started || started->exitCode != 0) {
        std::fprintf(stderr, "Start on the %s %d failed.\n", what, run);
        return std::nullopt;
    }
    return started;
}

void report(const char *name, const std::vector<Run> &runs, const char *from, const char *to)
{
    std::vector<double> values;
    for (const Run &run : runs) {
        const double value = run.since(from, to);
        if (value >= 0)
            values.push_back(value);
    }
    if (values.empty()) {
        std::printf("%-44s (not reached)\n", name);
        return;
    }
    benchReport(name, values);
}

// An event's value in MiB over the runs, given in KiB.
void reportMiB(const char *name, const std::vector<Run> &runs, const char *event)
{
    std::vector<double> values;
    for (const Run &run : runs) {
        if (run.events.contains(QString::fromLatin1(event)))
            values.push_back(double(run.events.value(QString::fromLatin1(event))) / 1024.0);
    }
    if (values.empty()) {
        std::printf("%-44s (not reported)\n", name);
        return;
    }
    std::sort(values.begin(), values.end());
    std::printf("%-44s min %8.1f MiB median %8.1f MiB max %8.1f MiB\n", name, values.front(), values[values.size() / 2],
                values.back());
}

// The starts of `runs` whose peak resident size went over `budgetMiB` (or
// was not reported), each named; how many.
int overBudget(const char *name, const std::vector<Run> &runs, double budgetMiB)
{
    int over = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto peak = runs[i].events.constFind(QStringLiteral("peak_kib"));
        const double mib = peak == runs[i].events.cend() ? -1 : double(*peak) / 1024.0;
        if (mib >= 0 && mib <= budgetMiB)
            continue;
        ++over;
        if (mib < 0)
            std::printf("OVER BUDGET: %s %zu reported no peak resident size\n", name, i + 1);
        else
            std::printf("OVER BUDGET: %s %zu peaked at %.1f MiB (budget %.0f MiB)\n", name, i + 1, mib, budgetMiB);
    }
    return over;
}

void reportLongestWait(const std::vector<Run> &runs)
{
    std::vector<double> values;
    for (const Run &run : runs) {
        if (run.events.contains(QStringLiteral("longest_wait_ns")))
            values.push_back(double(run.events.value(QStringLiteral("longest_wait_ns"))) / 1e6);
    }
    if (!values.empty())
        benchReport("  window thread's longest wait before it", values);
}

} // namespace

int main(int argc, char **argv)
{
    const QString runnerOption = [&] {
        for (int i = 1; i + 1 < argc; ++i)
            if (QByteArray(argv[i]) == "--runner")
                return QString::fromLocal8Bit(argv[i + 1]);
        return QString();
    }();
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--drive")
            return runDrivenProgram(argc, argv, QString::fromLocal8Bit(argv[i + 1]), runnerOption);
        if (QByteArray(argv[i]) == "--check")
            return runPageCheck(argc, argv, QString::fromLocal8Bit(argv[i + 1]));
    }

    QCoreApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 5);
    const int kills = option(argc, argv, "--kills", QString::number(runs)).toInt();
    const int copies = option(argc, argv, "--copies", QString::number(runs)).toInt();
    const int upgrades = option(argc, argv, "--upgrades", QStringLiteral("0")).toInt();
    const double peakBudgetMiB = option(argc, argv, "--peak-budget", QStringLiteral("400")).toDouble();
    const QString runner = runnerOption.isEmpty()
                               ? QCoreApplication::applicationDirPath() + QStringLiteral("/brivane_erp_ostrel_server")
                               : runnerOption;
    useBenchFolder(argc, argv);
    const QString source = DatabaseHelper::databaseFilePath();
    if (!QFileInfo::exists(source)) {
        std::fprintf(stderr, "No data set at %s; run generate_dataset first.\n", qPrintable(source));
        return 1;
    }
    if (!QFileInfo::exists(QFileInfo(runner).absoluteDir().filePath(QStringLiteral("data")))) {
        std::fprintf(stderr, "No program at %s (--runner).\n", qPrintable(runner));
        return 1;
    }
    std::printf("File: %s (%.1f MiB)\n", qPrintable(source), double(QFileInfo(source).size()) / (1024.0 * 1024.0));

    const QString workOption = option(argc, argv, "--work", QString());
    std::unique_ptr<QTemporaryDir> work =
        workOption.isEmpty() ? std::make_unique<QTemporaryDir>() : std::make_unique<QTemporaryDir>(workOption);
    if (!work->isValid() || !prepareCopy(source, work->path()))
        return 1;

    const QString older = upgrades > 0 ? prepareOlderCopy(work->path()) : QString();
    if (upgrades > 0 && older.isEmpty())
        return 1;

    Parent parent(QCoreApplication::applicationFilePath(), runner, work->path());
    std::vector<Run> clean;
    for (int i = 0; i < runs; ++i) {
        const std::optional<Run> run = parent.run(QStringLiteral("close"));
        if (!run || run->exitCode != 0) {
            std::fprintf(stderr, "Run %d failed.\n", i + 1);
            return 1;
        }
        std::printf("run %d: first window %.1f ms, sign-in possible %.1f ms, sign-in -> %s frame %.1f ms, close -> "
                    "ended %.1f ms, resident %.1f MiB, peak %.1f MiB\n",
                    i + 1, run->since("start", "first_window"), run->since("start", "sign_in_possible"),
                    qPrintable(run->page), run->since("sign_in_clicked", "page_frame"),
                    run->since("close_confirmed", "end"), double(run->events.value(QStringLiteral("rss_kib"))) / 1024.0,
                    double(run->events.value(QStringLiteral("peak_kib"))) / 1024.0);
        clean.push_back(*run);
    }

    std::vector<Run> afterKill;
    for (int i = 0; i < kills; ++i) {
        if (!parent.run(QStringLiteral("kill"))) {
            std::fprintf(stderr, "Kill run %d failed.\n", i + 1);
            return 1;
        }
        const std::optional<Run> run = parent.run(QStringLiteral("close"));
        if (!run || run->exitCode != 0) {
            std::fprintf(stderr, "Start after kill %d failed.\n", i + 1);
            return 1;
        }
        std::printf("after kill %d: first window %.1f ms, sign-in possible %.1f ms, peak %.1f MiB\n", i + 1,
                    run->since("start", "first_window"), run->since("start", "sign_in_possible"),
                    double(run->events.value(QStringLiteral("peak_kib"))) / 1024.0);
        afterKill.push_back(*run);
    }

    // A file copied in: the page check runs before sign-in. Each start gets
    // a new copy, since the one before closed its copy cleanly.
    std::vector<Run> copied, checks;
    const QString copiedSource = copies > 0 ? prepareCopiedSource(work->path()) : QString();
    if (copies > 0 && copiedSource.isEmpty())
        return 1;
    for (int i = 0; i < copies; ++i) {
        const std::optional<Run> run = startOnPlacedFile(
            parent, [&] { return placeCopiedFile(copiedSource); }, "copied file", i + 1);
        if (!run)
            return 1;
        const std::optional<Run> check = parent.check(copiedSource);
        if (!check || check->exitCode != 0) {
            std::fprintf(stderr, "The page check %d failed.\n", i + 1);
            return 1;
        }
        std::printf("copied file %d: sign-in possible %.1f ms, sign-in -> %s frame %.1f ms, peak %.1f MiB; page check "
                    "alone %.1f ms, its peak %.1f MiB\n",
                    i + 1, run->since("start", "sign_in_possible"), qPrintable(run->page),
                    run->since("sign_in_clicked", "page_frame"),
                    double(run->events.value(QStringLiteral("peak_kib"))) / 1024.0,
                    double(check->events.value(QStringLiteral("check_ns"))) / 1e6,
                    double(check->events.value(QStringLiteral("check_peak_kib"))) / 1024.0);
        copied.push_back(*run);
        checks.push_back(*check);
    }
    if (!copiedSource.isEmpty()) {
        QFile::remove(copiedSource);
        QFile::remove(copiedSource + QStringLiteral("-wal"));
    }

    std::vector<Run> afterUpgrade;
    for (int i = 0; i < upgrades; ++i) {
        const std::optional<Run> run = startOnPlacedFile(
            parent, [&] { return placeOlderCopy(older); }, "older copy", i + 1);
        if (!run)
            return 1;
        std::printf("after an update %d: first window %.1f ms, sign-in possible %.1f ms, longest wait %.1f ms\n", i + 1,
                    run->since("start", "first_window"), run->since("start", "sign_in_possible"),
                    double(run->events.value(QStringLiteral("longest_wait_ns"))) / 1e6);
        afterUpgrade.push_back(*run);
    }
    if (!older.isEmpty())
        QFile::remove(older);

    // The goal of the sign-in is the password hash's own time and 300 ms:
    // the hash as the program runs it for the administrator's stored form.
    std::vector<double> hashes;
    const QString salt = PasswordHasher::generateSalt();
    const QString stored = PasswordHasher::hash(kPassword, salt);
    for (int i = 0; i < runs; ++i)
        hashes.push_back(benchMillis([&] { PasswordHasher::verify(stored, kPassword, salt); }));

    std::printf("\nClean close, then start (%d runs):\n", runs);
    report("start -> first window", clean, "start", "first_window");
    report("start -> sign-in possible", clean, "start", "sign_in_possible");
    reportLongestWait(clean);
    report("sign-in -> first page frame", clean, "sign_in_clicked", "page_frame");
    benchReport("  the password hash alone", hashes);
    report("close -> window hidden", clean, "close_confirmed", "window_hidden");
    report("close -> process ended", clean, "close_confirmed", "end");
    qint64 mostThreads = 0, mostConnections = 0;
    for (const Run &run : clean) {
        mostThreads = std::max(mostThreads, run.events.value(QStringLiteral("threads")));
        mostConnections = std::max(mostConnections, run.events.value(QStringLiteral("db_connections")));
    }
    std::printf("%-44s max %lld threads, %lld connections to the file\n", "after the first page",
                static_cast<long long>(mostThreads), static_cast<long long>(mostConnections));
    std::vector<double> resident;
    for (const Run &run : clean)
        resident.push_back(double(run.events.value(QStringLiteral("rss_kib"))) / 1024.0);
    std::sort(resident.begin(), resident.end());
    std::printf("%-44s min %8.1f MiB median %8.1f MiB max %8.1f MiB\n", "resident memory after the first page",
                resident.front(), resident[resident.size() / 2], resident.back());
    reportMiB("peak resident, start -> first page (VmHWM)", clean, "peak_kib");
    if (!afterKill.empty()) {
        std::printf("\nStart after kill -9 (%d runs):\n", kills);
        report("start -> first window", afterKill, "start", "first_window");
        report("start -> sign-in possible", afterKill, "start", "sign_in_possible");
        reportLongestWait(afterKill);
        reportMiB("peak resident, start -> first page (VmHWM)", afterKill, "peak_kib");
    }
    if (!copied.empty()) {
        std::printf("\nStart on a copied file, the page check before sign-in (%d runs):\n", copies);
        report("start -> sign-in possible", copied, "start", "sign_in_possible");
        reportLongestWait(copied);
        report("sign-in -> first page frame", copied, "sign_in_clicked", "page_frame");
        reportMiB("peak resident, start -> first page (VmHWM)", copied, "peak_kib");
        std::vector<double> checkMs;
        for (const Run &check : checks)
            checkMs.push_back(double(check.events.value(QStringLiteral("check_ns"))) / 1e6);
        benchReport("  the page check alone", checkMs);
        reportMiB("  its process's peak resident (VmHWM)", checks, "check_peak_kib");
    }
    if (!afterUpgrade.empty()) {
        std::printf("\nFirst start after an update, kept figures to fill (%d runs):\n", upgrades);
        report("start -> first window", afterUpgrade, "start", "first_window");
        report("start -> sign-in possible", afterUpgrade, "start", "sign_in_possible");
        reportLongestWait(afterUpgrade);
    }
    std::printf("\n");
    const int over = overBudget("start", clean, peakBudgetMiB) +
                     overBudget("start after kill", afterKill, peakBudgetMiB) +
                     overBudget("start on a copied file", copied, peakBudgetMiB);
    if (over > 0)
        return 2;
    std::printf("every start peaked within %.0f MiB\n", peakBudgetMiB);
    return 0;
}
