// Measures the staged import on a private copy of the five-year data set
// against a company server of its own (a small in-memory master server in a
// child process, so the figures are the client's alone): the preview, the
// missing-masters stage from an empty server (records per second and peak
// resident memory), the Review Cleanup load on the server it filled, then
// Stage 2 (job cards and sales) and Stage 3 (loans) against it. Stage 2 runs
// over the newest --documents bills and as many job cards of the copy (one
// request each; the whole five-year set would take many minutes), which
// keeps the figures per record while the stage still pages the tables.
// Then the screens: the import page runs Stage 1 from a second empty server
// while a 2 ms heartbeat on the window's thread records its longest stall
// (the preview reload and every progress redraw fall in it), and the Review
// Cleanup list shows 5,000 cards (first, then again as a reload does)
// and scrolls a screen.
//
// Usage: bench_staged_import [folder] [--runs N] [--work DIR] [--documents N] [--only list|page]
// (without --work, a new temporary folder that goes with the run)
#include "bench_child_server.h"
#include "bench_common.h"

#include "config/ostrel_server_config.h"
#include "data/api/import/local_server_sync_service.h"
#include "database/sqlite/database.h"
#include "database/sqlite/transaction.h"
#include "pages/settings/server_sync_page.h"
#include "pages/settings/server_sync_review_cards.h"
#include "pages/settings/server_sync_review_list.h"
#include "pages/settings/server_sync_task.h"
#include "widgets/confirm_dialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

#include <cstdio>

using namespace erp;
using json = nlohmann::ordered_json;

namespace {

QString option(int argc, char **argv, const char *name, const QString &fallback)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == name)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return fallback;
}

QString dataFolder(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--")))
            ++i;
        else
            return arg;
    }
    return QStringLiteral("bench-data");
}

// The master routes of the company server, kept in memory: paged lists with
// "limit" and "offset", and creates that store the body with a new id.
class MasterRoutes {
public:
    BenchJsonReply operator()(const BenchHttpRequest &request)
    {
        const QUrl url(QString::fromLatin1(request.target));
        std::vector<json> &rows = url.path().endsWith(QLatin1String("customers")) ? m_customers : m_products;
        if (url.path().contains(QLatin1String("/sync-import/"))) {
            // Imported documents: a new id each, nothing kept.
            return {201, json{{"id", m_nextId++}, {"created", true}}};
        }
        if (request.method == "POST") {
            json row = json::parse(request.body.constBegin(), request.body.constEnd());
            json stored = json{{"id", m_nextId++}};
            for (auto &[key, value] : row.items())
                stored[key] = value;
            rows.push_back(stored);
            return {201, stored};
        }
        return {200, json{{"items", benchPage(rows, QUrlQuery(url))}}};
    }

private:
    std::vector<json> m_customers;
    std::vector<json> m_products;
    qint64 m_nextId = 1;
};

// An empty master server in a child process.
std::unique_ptr<BenchChildServer> startServer(int argc, char **argv, const char *what)
{
    return startBenchJsonServer(argc, argv, what, [](int, char **) -> BenchRoute {
        auto routes = std::make_shared<MasterRoutes>();
        return [routes](const BenchHttpRequest &request) { return (*routes)(request); };
    });
}

// Waits in a running event loop, as the program does: objects the network
// layer hands to deleteLater are only freed by a running loop.
template <typename T> T await(QFuture<T> future)
{
    QEventLoop loop;
    future.then(&loop, [&loop](QFuture<T>) { loop.quit(); });
    if (!future.isFinished())
        loop.exec();
    return future.result();
}

// A line of /proc/self/status in MB ("VmHWM", "RssAnon").
double statusMb(const char *name)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// Starts a new peak: copying the data set maps the whole file, which is not
// the stage's memory.
void resetPeakResident()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void reportMemory(const char *when)
{
    std::printf("  %s: peak resident %.1f MB (of which the database file mapped by SQLite counts too), "
                "anonymous now %.1f MB\n",
                when, statusMb("VmHWM"), statusMb("RssAnon"));
}

// Runs the event loop until `done` holds (checked every 5 ms).
void waitFor(const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    if (!done())
        loop.exec();
}

// The longest time the window's thread went without turning its event loop,
// measured by a timer that should fire every 2 ms.
class Heartbeat {
public:
    Heartbeat()
    {
        m_clock.start();
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestMs = std::max(m_longestMs, double(now - m_last) / 1e6 - 2.0);
            m_last = now;
        });
        m_last = m_clock.nsecsElapsed();
        m_timer.start(2);
    }
    double longestMs() const { return m_longestMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    double m_longestMs = 0;
};

void pageFigures(const OstrelServerConfig &config, const OstrelServerSession &session)
{
    auto *page = new ServerSyncPage(config, session);
    page->resize(1280, 720);
    page->show();
    QElapsedTimer opened;
    opened.start();
    waitFor([page] { return !page->isLoading(); });
    std::printf("%-44s %10.0f ms   (on its own thread)\n", "import page: first preview", double(opened.elapsed()));
    {
        Heartbeat heartbeat;
        page->_loadPreview();
        waitFor([page] { return !page->isLoading(); });
        std::printf("%-44s %10.1f ms   longest window-thread stall\n", "import page: preview reload",
                    heartbeat.longestMs());
    }

    // The confirmation answers itself, as a user clicking at once.
    QTimer confirm;
    QObject::connect(&confirm, &QTimer::timeout, [&confirm] {
        if (auto *dialog = qobject_cast<ConfirmDialog *>(QApplication::activeModalWidget())) {
            confirm.stop();
            dialog->confirmButton()->click();
        }
    });
    confirm.start(5);
    QElapsedTimer stage;
    std::unique_ptr<Heartbeat> heartbeat;
    QTimer::singleShot(0, [&] {
        heartbeat = std::make_unique<Heartbeat>();
        stage.start();
    });
    page->_runSync();
    waitFor([page] { return !page->isSyncing(); });
    std::printf("%-44s %10.0f ms   longest window-thread stall %.1f ms (progress redraws and the preview "
                "reload after it)\n",
                "import page: stage 1 on its own thread", double(stage.elapsed()), heartbeat->longestMs());
    if (page->errorText())
        std::printf("  failed: %s\n", qPrintable(*page->errorText()));
    delete page;
    waitFor([] { return ServerSyncTask::running() == 0; });
}

void listFigures()
{
    // The Review Cleanup list with 5,000 cards, each with five candidates.
    QList<LocalServerReviewItem> items;
    for (int i = 0; i < 5000; ++i) {
        LocalServerReviewItem item;
        item.kind = i % 2 ? LocalServerReviewKind::product : LocalServerReviewKind::customer;
        item.localId = i + 1;
        item.title = QStringLiteral("Record %1").arg(i + 1);
        item.detail = QStringLiteral("98765%1").arg(i, 5, 10, QLatin1Char('0'));
        item.reason = QStringLiteral("Multiple server Customers use this mobile. Select the correct one.");
        for (int c = 0; c < 7; ++c)
            item.candidates.append({qint64(c + 1), QStringLiteral("Server %1").arg(c), QStringLiteral("City")});
        items.append(item);
    }
    QWidget window;
    window.resize(1280, 720);
    ServerSyncReviewCards::Actions actions;
    actions.context = &window;
    actions.setMobile = actions.assignSku = [](const LocalServerReviewItem &) {};
    actions.link = [](const LocalServerReviewItem &, const LocalServerReviewCandidate &) {};
    auto *list = new ServerSyncReviewList(
        [&](int row, int width) { return ServerSyncReviewCards::itemHeight(items.at(row), window.font(), width); },
        [&](int row, int width) {
            return ServerSyncReviewCards::inCell(
                ServerSyncReviewCards::item(items.at(row), window.font(), width, actions));
        },
        &window);
    list->resize(1280, 720);
    window.show();
    QCoreApplication::processEvents();
    const double shown = benchMillis([&] {
        list->setRowCount(int(items.size()));
        QCoreApplication::processEvents();
    });
    std::vector<double> again;
    for (int i = 0; i < 5; ++i) {
        list->setRowCount(0);
        QCoreApplication::processEvents();
        again.push_back(benchMillis([&] {
            list->setRowCount(int(items.size()));
            QCoreApplication::processEvents();
        }));
    }
    benchReport("review list: 5,000 cards shown again", again);
    std::vector<double> scrolls;
    for (int i = 0; i < 10; ++i) {
        scrolls.push_back(benchMillis([&] {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + list->viewport()->height());
            QCoreApplication::processEvents();
        }));
    }
    std::printf("%-44s %10.1f ms\n", "review list: 5,000 cards shown", shown);
    benchReport("review list: scroll one screen", scrolls);
}

} // namespace

int main(int argc, char **argv)
{
    std::unique_ptr<BenchChildServer> server = startServer(argc, argv, "the master routes");
    const std::unique_ptr<BenchChildServer> pageServer = startServer(argc, argv, "the import page's master routes");
    if (!server->ok() || !pageServer->ok())
        return 1;
    QApplication app(argc, argv);
    if (option(argc, argv, "--only", QString()) == QLatin1String("list")) {
        listFigures();
        return 0;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("Brivane"));
    QCoreApplication::setApplicationName(QStringLiteral("BRIVANE ZURI ERP"));
    // A folder of this run's own unless one is given: runs side by side must
    // not remove each other's copy under an open connection.
    QTemporaryDir ownWork(QDir::tempPath() + QStringLiteral("/bench_staged_import-XXXXXX"));
    const QString work = option(argc, argv, "--work", ownWork.path());
    QDir().mkpath(work);
    // The manual links file of the run lives in the work folder.
    qputenv("XDG_DATA_HOME", (work + QStringLiteral("/share")).toUtf8());
    const int runs = benchRuns(argc, argv, 5);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    const QString source = QDir(dataFolder(argc, argv))
                               .filePath(QStringLiteral("share/Brivane/BRIVANE ZURI ERP/client_company/"
                                                        "brivane_erp_ostrel_server.db"));
    if (!QFile::exists(source)) {
        std::fprintf(stderr, "no data set at %s; run generate_dataset first\n", qPrintable(source));
        return 1;
    }
    // Where the program's own connection looks, so the pages open it too.
    const QString copy = DatabaseHelper::databaseFilePath();
    QDir().mkpath(QFileInfo(copy).absolutePath());
    QFile::remove(copy);
    Database::open(source, Database::OpenMode::ReadOnly)->backupTo(copy);
    auto db = Database::open(copy);
    LocalServerSyncService service(*db);
    OstrelServerSession session;
    session.accessToken = QStringLiteral("bench");
    session.user.role = QStringLiteral("Manager");
    if (option(argc, argv, "--only", QString()) == QLatin1String("page")) {
        pageFigures(pageServer->config(), session);
        DatabaseHelper::instance().closeDatabase();
        db.reset();
        QFile::remove(copy);
        return 0;
    }

    std::vector<double> preview;
    LocalServerSyncPreview counts;
    for (int i = 0; i < runs; ++i)
        preview.push_back(benchMillis([&]() { counts = service.preview(); }));
    benchReport("preview", preview);
    std::printf("  customers ready %lld / review %lld, products ready %lld / review %lld\n",
                qlonglong(counts.customersReady), qlonglong(counts.customersNeedReview),
                qlonglong(counts.productsReady), qlonglong(counts.productsNeedReview));

    const OstrelServerConfig config = server->config();

    resetPeakResident();
    std::printf("  before stage 1: resident %.1f MB, anonymous %.1f MB\n", statusMb("VmRSS"), statusMb("RssAnon"));
    LocalServerSyncResult result;
    const double stageMs = benchMillis([&]() { result = await(service.syncMissingMasters(config, session, {})); });
    const qint64 records = result.customersCreated + result.customersExisting + result.customersReview +
                           result.productsCreated + result.productsExisting + result.productsReview;
    std::printf("%-44s %10.0f ms   %lld records, %.0f records/s\n", "stage 1 from an empty server", stageMs,
                qlonglong(records), double(records) * 1000.0 / stageMs);
    std::printf("  created %lld customers, %lld products; review %lld customers, %lld products\n",
                qlonglong(result.customersCreated), qlonglong(result.productsCreated),
                qlonglong(result.customersReview), qlonglong(result.productsReview));
    reportMemory("stage 1");

    std::vector<double> review;
    LocalServerReviewSummary summary;
    for (int i = 0; i < std::min(runs, 3); ++i)
        review.push_back(benchMillis([&]() { summary = await(service.loadReviewItems(config, session)); }));
    benchReport("loadReviewItems (server filled by stage 1)", review);
    std::printf("  %lld customer items, %lld product items\n", qlonglong(summary.customerReview()),
                qlonglong(summary.productReview()));
    reportMemory("after Review Cleanup");

    // Stage 2 over the newest documents of the copy.
    const int documents = option(argc, argv, "--documents", QStringLiteral("20000")).toInt();
    db->transaction([documents](Transaction &txn) {
        txn.execute(QStringLiteral("DELETE FROM bill_items WHERE bill_id NOT IN "
                                   "(SELECT id FROM bills ORDER BY id DESC LIMIT ?)"),
                    {documents});
        txn.execute(QStringLiteral("DELETE FROM bills WHERE id NOT IN (SELECT id FROM bills ORDER BY id DESC LIMIT ?)"),
                    {documents});
        txn.execute(QStringLiteral("DELETE FROM service_job_cards WHERE id NOT IN "
                                   "(SELECT id FROM service_job_cards ORDER BY id DESC LIMIT ?)"),
                    {documents});
        // Historical data: the automatic outbox does not own it.
        txn.execute(QStringLiteral("UPDATE offline_sync_queue SET baseline = 1"));
    });
    session.capabilities.baseApiVersion = 9;
    std::printf("  before stage 2: resident %.1f MB, anonymous %.1f MB\n", statusMb("VmRSS"), statusMb("RssAnon"));
    resetPeakResident();
    LocalServerTransactionSyncResult stage2;
    const double stage2Ms = benchMillis([&]() { stage2 = await(service.syncSalesAndService(config, session, {})); });
    const qint64 stage2Records = stage2.jobCardsCreated + stage2.jobCardsExisting + stage2.jobCardsReview +
                                 stage2.salesCreated + stage2.salesExisting + stage2.salesReview;
    std::printf("%-44s %10.0f ms   %lld records, %.0f records/s\n", "stage 2 (job cards + sales)", stage2Ms,
                qlonglong(stage2Records), double(stage2Records) * 1000.0 / stage2Ms);
    std::printf("  job cards %lld created / %lld review; sales %lld created / %lld review\n",
                qlonglong(stage2.jobCardsCreated), qlonglong(stage2.jobCardsReview), qlonglong(stage2.salesCreated),
                qlonglong(stage2.salesReview));
    reportMemory("stage 2");

    resetPeakResident();
    LocalServerLoanSyncResult stage3;
    const double stage3Ms = benchMillis([&]() { stage3 = await(service.syncLoans(config, session, {})); });
    const qint64 loans = stage3.loansCreated + stage3.loansExisting + stage3.loansReview;
    std::printf("%-44s %10.0f ms   %lld loans (%lld payment rows), %.0f loans/s\n", "stage 3 (loans)", stage3Ms,
                qlonglong(loans), qlonglong(stage3.paymentRows), loans > 0 ? double(loans) * 1000.0 / stage3Ms : 0.0);
    reportMemory("stage 3");

    server.reset();

    pageFigures(pageServer->config(), session);
    listFigures();
    DatabaseHelper::instance().closeDatabase();
    db.reset();
    QFile::remove(copy);
    return 0;
}
