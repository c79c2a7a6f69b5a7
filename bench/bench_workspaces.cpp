// Opens every workspace of the sidebar in turn in the program's own window
// (offscreen) on a private copy of the five-year data set, signed in as the
// administrator, and reports after each: resident memory, the threads of
// the process (the program's own apart from the toolkit's), and the SQLite
// connections open to the live file, as the most seen while the workspace
// loaded and settled.
//
// Every statement the window's thread runs is watched as well: the walk
// fails (exit status 2) when one of them took longer than 50 ms, and names
// the workspace it ran in and the statement.
//
// With --detail, each workspace also shows where its memory is: the heap in
// use and the freed memory the C library still holds, anonymous against
// file-backed pages, and the item models of the open workspace with the
// most rows.
//
// --only opens just the named workspaces (sidebar keys, comma-separated);
// --under runs the walk under a tool (a memory profiler) named by its path.
//
// Usage: bench_workspaces [folder] [--settle MS] [--only KEYS] [--under TOOL] [--detail]
//        (run generate_dataset first)
#include "bench_data_copy.h"
#include "bench_window_reads.h"

#include "database/company/company_store.h"
#include "database/sqlite/transaction.h"
#include "main/application_setup.h"
#include "main/brivane_zuri_app.h"
#include "pages/dashboard/dashboard_page.h"
#include "pages/login/login_page.h"
#include "widgets/host_window.h"
#include "widgets/host_window_bridge.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <functional>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

using namespace erp;

namespace {

const QString kPassword = QStringLiteral("bench-workspaces-1");
// The longest a read may hold the window.
constexpr double kWindowReadLimitMs = 50.0;

// Threads the toolkit and the desktop libraries start for themselves; every
// other thread of the process is the program's.
bool isToolkitThread(const QString &name)
{
    static const QStringList names{QStringLiteral("QDBusConnection"), QStringLiteral("gmain"),
                                   QStringLiteral("gdbus"),           QStringLiteral("dconf worker"),
                                   QStringLiteral("QXcbEventQueue"),  QStringLiteral("pool-spawner"),
                                   QStringLiteral("QQmlThread"),      QStringLiteral("Qt bearer threa")};
    return names.contains(name);
}

struct Sample {
    double residentMiB = 0;
    // The heap the program uses (not what the C library holds freed).
    double heapMiB = 0;
    int threads = 0;
    int ownThreads = 0;
    int connections = 0;
    QStringList ownNames;
};

Sample sample()
{
    Sample now;
    now.residentMiB = benchResidentMiB();
#if defined(__GLIBC__)
    const struct mallinfo2 heap = mallinfo2();
    now.heapMiB = double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
#endif
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        const QString name =
            comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QStringLiteral("?");
        ++now.threads;
        if (!isToolkitThread(name)) {
            ++now.ownThreads;
            now.ownNames << name;
        }
    }
    const QDir descriptors(QStringLiteral("/proc/self/fd"));
    const QString live = QFileInfo(DatabaseHelper::databaseFilePath()).absoluteFilePath();
    for (const QString &fd : descriptors.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot))
        now.connections += QFileInfo(descriptors.filePath(fd)).symLinkTarget() == live ? 1 : 0;
    return now;
}

// The most of each figure seen over a stretch.
struct Peak {
    Sample most;
    void take(const Sample &now)
    {
        most.residentMiB = std::max(most.residentMiB, now.residentMiB);
        most.heapMiB = std::max(most.heapMiB, now.heapMiB);
        most.connections = std::max(most.connections, now.connections);
        most.threads = std::max(most.threads, now.threads);
        if (now.ownThreads > most.ownThreads) {
            most.ownThreads = now.ownThreads;
            most.ownNames = now.ownNames;
        }
    }
};

// One turn of the event loop as the program's own loop takes it. The walk
// runs outside exec(), where processEvents alone never deletes what a
// screen handed to deleteLater (a closed workspace): the program's loop does
// as soon as control returns to it, so the walk does too.
void turn()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs the event loop for `ms`, sampling every few milliseconds; a question
// that comes up is answered with its default (closed) so the walk goes on.
void settle(int ms, Peak &peak)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        turn();
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            std::printf("  (closed a dialog: %s)\n", qPrintable(dialog->windowTitle()));
            dialog->reject();
        }
        peak.take(sample());
    }
}

bool waitFor(const std::function<bool()> &ready, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!ready() && !deadline.hasExpired())
        turn();
    return ready();
}

template <typename T> T *find(QWidget &window, const QString &name = QString())
{
    for (T *widget : window.findChildren<T *>(name))
        if (widget->isVisible())
            return widget;
    return nullptr;
}

bool prepareCopy()
{
    return prepareSignInCopy(kPassword);
}

// Where the resident memory is: the heap the program uses, what the C
// library holds freed, and the models of the workspace with the most rows.
void printDetail(QWidget *workspace, double peakHeapMiB)
{
    double inUse = -1;
    double heldFree = -1;
#if defined(__GLIBC__)
    const struct mallinfo2 heap = mallinfo2();
    inUse = double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    heldFree = double(heap.fordblks) / (1024.0 * 1024.0);
#endif
    std::printf("    heap in use %.1f MiB (peak %.1f), held free %.1f MiB; anonymous %.1f MiB, file %.1f MiB\n", inUse,
                peakHeapMiB, heldFree, benchStatusMiB("RssAnon"), benchStatusMiB("RssFile"));
    if (!workspace)
        return;
    QList<QPair<int, QString>> models;
    for (QAbstractItemModel *model : workspace->findChildren<QAbstractItemModel *>()) {
        if (model->rowCount() >= 100)
            models.append({model->rowCount(), QString::fromUtf8(model->metaObject()->className())});
    }
    std::sort(models.begin(), models.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (int i = 0; i < std::min<qsizetype>(models.size(), 4); ++i)
        std::printf("    model %s: %d rows\n", qPrintable(models.at(i).second), models.at(i).first);
    std::printf("    widgets %lld\n", static_cast<long long>(workspace->findChildren<QWidget *>().size()));
    // Pages still alive outside the open workspace: a closed one that
    // lingers keeps its rows.
    QStringList lingering;
    for (QWidget *widget : QApplication::allWidgets()) {
        const QString name = QString::fromUtf8(widget->metaObject()->className());
        if (name.endsWith(QLatin1String("Page")) && widget != workspace && !workspace->isAncestorOf(widget) &&
            name != QLatin1String("erp::DashboardPage"))
            lingering << name;
    }
    if (!lingering.isEmpty())
        std::printf("    pages outside it: %s\n", qPrintable(lingering.join(QStringLiteral(", "))));
}

void print(const char *what, const Sample &s)
{
    std::printf("%-28s resident %7.1f MiB   threads %2d (own %2d)   connections %d\n", what, s.residentMiB, s.threads,
                s.ownThreads, s.connections);
}

// The walk itself, in a process of its own on the prepared copy: the copy
// and its preparation leave memory behind that is not the program's.
int walk(int argc, char **argv, int settleMs, bool detail, const QStringList &only)
{
    if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qtApp(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    QCoreApplication::setApplicationName(QStringLiteral("BRIVANE ZURI ERP"));
    QApplication::setQuitOnLastWindowClosed(false);

    // Before the program opens its file, so each of its connections is watched.
    WindowThreadReads windowReads(kWindowReadLimitMs);
    windowReads.setLabel(QStringLiteral("sign-in"));
    HostWindow window;
    // Wide enough for the sidebar to be shown beside the page.
    window.setGeometry(0, 0, 1600, 1000);
    HostWindowBridge bridge(window);
    bridge.setPreventClose(true);
    auto app = std::make_unique<BrivaneZuriApp>(bridge, ApplicationSetup::automaticSync(), LoginPage::StaffReconnect(),
                                                DatabaseHelper::instance());
    ApplicationSetup::installPages(*app);
    app->start();
    window.show();

    const auto loginReady = [&] {
        auto *button = find<QPushButton>(window, QStringLiteral("login-button"));
        return button && button->isEnabled();
    };
    if (!waitFor(loginReady, 60000)) {
        std::fprintf(stderr, "The sign-in form did not become ready.\n");
        return 1;
    }
    print("sign-in form", sample());
    QTest::keyClicks(find<QLineEdit>(window, QStringLiteral("username-field")), QStringLiteral("admin"));
    QTest::keyClicks(find<QLineEdit>(window, QStringLiteral("password-field")), kPassword);
    QTest::keyClick(find<QLineEdit>(window, QStringLiteral("password-field")), Qt::Key_Return);
    if (!waitFor([&] { return find<DashboardPage>(window) != nullptr; }, 60000)) {
        std::fprintf(stderr, "The dashboard did not open.\n");
        return 1;
    }
    windowReads.setLabel(QStringLiteral("dashboard"));
    Peak overall;
    Peak first;
    settle(settleMs, first);
    overall.take(first.most);
    print("dashboard", first.most);
    if (detail)
        printDetail(nullptr, first.most.heapMiB);

    DashboardPage *dashboard = find<DashboardPage>(window);
    QStringList keys;
    for (QAbstractButton *button : dashboard->findChildren<QAbstractButton *>()) {
        const QString name = button->objectName();
        if (name.startsWith(QLatin1String("sidebar-")) && !keys.contains(name) &&
            (only.isEmpty() || only.contains(name.mid(8))))
            keys << name;
    }
    for (const QString &key : keys) {
        // The sidebar is built again on some changes: the entry as it is now.
        auto *button = dashboard->findChild<QAbstractButton *>(key);
        if (!button || !button->isEnabled()) {
            std::printf("%-28s (not offered)\n", qPrintable(key.mid(8)));
            continue;
        }
        windowReads.setLabel(key.mid(8));
        if (button->isVisible())
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        else
            button->click();
        Peak peak;
        settle(settleMs, peak);
        overall.take(peak.most);
        const Sample after = sample();
        std::printf("%-28s resident %7.1f MiB (peak %7.1f)   threads %2d (own %2d)   connections %d\n",
                    qPrintable(key.mid(8)), after.residentMiB, peak.most.residentMiB, peak.most.threads,
                    peak.most.ownThreads, peak.most.connections);
        if (detail) {
            QWidget *workspace = nullptr;
            for (QWidget *child : dashboard->findChildren<QWidget *>())
                if (child->objectName().startsWith(QLatin1String("workspace-")) && child->isVisible())
                    workspace = child;
            printDetail(workspace, peak.most.heapMiB);
        }
        std::fflush(stdout);
    }
    std::printf("\n");
    print("most over the walk", overall.most);
    std::printf("own threads at the most: %s\n", qPrintable(overall.most.ownNames.join(QStringLiteral(", "))));
    const Sample end = sample();
    print("after every workspace", end);
    if (overall.most.ownThreads > 6 || overall.most.connections > 4 || end.residentMiB > 200.0)
        std::printf("GOAL MISSED (resident <= 200 MiB after the walk, own threads <= 6, connections <= 4)\n");
    windowReads.setLabel(QStringLiteral("closing"));
    app.reset();
    DatabaseHelper::instance().closeDatabase();
    std::printf("longest statement on the window's thread: %.1f ms\n", windowReads.longestMs());
    if (!windowReads.report()) {
        std::printf("GOAL MISSED (no read on the window's thread over %.0f ms)\n", kWindowReadLimitMs);
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    int settleMs = 3000;
    bool walking = false;
    bool detail = false;
    QStringList only;
    QString under;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--walk")
            walking = true;
        if (QByteArray(argv[i]) == "--detail")
            detail = true;
        if (QByteArray(argv[i]) == "--only" && i + 1 < argc)
            only = QString::fromLocal8Bit(argv[i + 1]).split(QLatin1Char(','));
        if (QByteArray(argv[i]) == "--under" && i + 1 < argc)
            under = QString::fromLocal8Bit(argv[i + 1]);
        if (QByteArray(argv[i]) == "--settle" && i + 1 < argc)
            settleMs = QByteArray(argv[i + 1]).toInt();
    }
    if (walking)
        return walk(argc, argv, settleMs, detail, only);

    QCoreApplication qtApp(argc, argv);
    const std::unique_ptr<QTemporaryDir> copy = copyBenchDataSet(argc, argv, QStringLiteral("bench_workspaces"));
    if (!copy || !prepareCopy())
        return 1;
    std::printf("File: %s (%.1f MiB)\n", qPrintable(DatabaseHelper::databaseFilePath()),
                double(QFileInfo(DatabaseHelper::databaseFilePath()).size()) / (1024.0 * 1024.0));
    std::fflush(stdout);
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    // The copy's folders, which copyBenchDataSet put in this environment.
    program.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    QStringList walkArguments{QStringLiteral("--walk"), QStringLiteral("--settle"), QString::number(settleMs)};
    if (detail)
        walkArguments << QStringLiteral("--detail");
    if (!only.isEmpty())
        walkArguments << QStringLiteral("--only") << only.join(QLatin1Char(','));
    if (under.isEmpty()) {
        program.start(QCoreApplication::applicationFilePath(), walkArguments);
    } else {
        walkArguments.prepend(QCoreApplication::applicationFilePath());
        program.start(under, walkArguments);
    }
    if (!program.waitForFinished(30 * 60 * 1000)) {
        std::fprintf(stderr, "The walk did not finish.\n");
        program.kill();
        program.waitForFinished(5000);
        return 1;
    }
    return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : 1;
}
