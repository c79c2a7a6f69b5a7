// The job card workspace on the five-year data set: the UI-thread time of the
// first page with its stage figures, a search by a fragment of a mobile
// number, a category with the "Month" window, the next page of the list and
// opening a job card's details sheet. With "--screenshots DIR" it also saves
// the list and two sheets (an invoiced card, one in progress) as PNG files.

#include "bench_common.h"

#include "pages/services/service_job_card_details_sheet.h"
#include "pages/services/service_job_card_list_model.h"
#include "pages/services/service_job_card_management_page.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"

#include <QApplication>
#include <QEventLoop>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

using namespace erp;

namespace {

// Runs the event loop until the page has shown a load.
void waitForLoad(ServiceJobCardManagementPage &page)
{
    QEventLoop loop;
    QObject::connect(&page, &ServiceJobCardManagementPage::jobCardsLoaded, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
}

QString optionValue(int argc, char **argv, const char *name)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == name)
            return QString::fromLocal8Bit(argv[i + 1]);
    }
    return {};
}

void saveSheet(ServiceJobCardManagementPage &page, Database &db, const QString &where, const QString &file)
{
    const Rows rows =
        db.rawQuery(QStringLiteral("SELECT * FROM service_job_cards WHERE %1 ORDER BY id DESC LIMIT 1").arg(where));
    if (rows.isEmpty())
        return;
    page.showJobCardDetails(rows.first());
    QCoreApplication::processEvents();
    if (ServiceJobCardDetailsSheet *sheet = page.openSheet()) {
        sheet->grab().save(file + QStringLiteral(".png"));
        // And scrolled to its end: parts, labour, totals and the actions.
        if (auto *scroller = sheet->findChild<QScrollArea *>()) {
            scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
            sheet->grab().save(file + QStringLiteral("_end.png"));
        }
        sheet->close();
    }
    QCoreApplication::processEvents();
}

void saveScreenshots(Database &db, SessionContext &session, const QString &folder)
{
    ServiceJobCardManagementPage page(session, db, nullptr);
    page.resize(1366, 768);
    page.show();
    waitForLoad(page);
    QCoreApplication::processEvents();
    page.grab().save(folder + QStringLiteral("/job_card_list.png"));
    saveSheet(page, db,
              QStringLiteral("invoice_status = 'Invoiced' AND id IN (SELECT job_card_id FROM "
                             "service_job_card_parts)"),
              folder + QStringLiteral("/job_card_sheet_invoiced"));
    saveSheet(page, db,
              QStringLiteral("job_status = 'Work in Process' AND id IN (SELECT job_card_id FROM "
                             "service_job_card_parts)"),
              folder + QStringLiteral("/job_card_sheet_in_progress"));
}

} // namespace

int main(int argc, char **argv)
{
    // Offscreen unless a display was chosen (screenshots under Xvfb).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = benchRuns(argc, argv, 7);
    const std::unique_ptr<Database> file = openBenchDataSetReadOnly(argc, argv);
    if (!file)
        return 1;
    Database &db = *file;
    // The data set's last day, so "Today" and "Month" hold cards.
    const QDateTime now(QDate(2026, 12, 16), QTime(12, 0), Qt::LocalTime);
    SessionContext session(std::make_shared<MemorySecureStore>(), [now] { return now; });
    if (const QString folder = optionValue(argc, argv, "--screenshots"); !folder.isEmpty()) {
        saveScreenshots(db, session, folder);
        return 0;
    }
    std::printf("%lld job cards\n", db.scalar(QStringLiteral("SELECT COUNT(*) FROM service_job_cards")).toLongLong());

    std::vector<double> first;
    std::vector<double> search;
    std::vector<double> category;
    std::vector<double> categoryMonth;
    std::vector<double> nextPage;
    std::vector<double> sheet;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer opened;
        opened.start();
        ServiceJobCardManagementPage page(session, db, nullptr);
        page.resize(1366, 768);
        page.show();
        waitForLoad(page);
        first.push_back(double(opened.nsecsElapsed()) / 1e6);
        ServiceJobCardListModel *model = page.listModel();

        nextPage.push_back(benchMillis([&] { model->fetchMore({}); }));
        search.push_back(benchMillis([&] {
            page.setSearchText(QStringLiteral("600003"));
            QCoreApplication::processEvents();
        }));
        page.setSearchText(QString());
        category.push_back(benchMillis([&] {
            page.setCategory(QStringLiteral("CCTV"));
            QCoreApplication::processEvents();
        }));
        categoryMonth.push_back(benchMillis([&] {
            page.setDateFilter(QStringLiteral("Month"));
            QCoreApplication::processEvents();
        }));
        if (run == 0)
            std::printf("listed: first page %d rows; CCTV this month %d cards (%d listed)\n", model->pageSize(),
                        page.stageCounts().workInProcess + page.stageCounts().waiting + page.stageCounts().ready +
                            page.stageCounts().delivery,
                        page.stageCounts().listed);
        const QVariantMap row = model->rowCount() > 0 ? model->rowAt(0) : QVariantMap();
        sheet.push_back(benchMillis([&] {
            page.showJobCardDetails(row);
            QCoreApplication::processEvents();
        }));
        if (ServiceJobCardDetailsSheet *open = page.openSheet())
            open->close();
        QCoreApplication::processEvents();
    }
    // The store's part of each: the one scan for figures and ids.
    ServiceJobCardListStore store(db);
    auto storeTime = [&](const ServiceJobCardListQuery &query) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run)
            times.push_back(benchMillis([&] { store.getServiceJobCardListing(query); }));
        return times;
    };
    benchReport("store: default listing",
                storeTime({QString(), QStringLiteral("All"), QStringLiteral("Pending"), QStringLiteral("All"), now}));
    benchReport("store: search \"600003\"", storeTime({QStringLiteral("600003"), QStringLiteral("All"),
                                                       QStringLiteral("Pending"), QStringLiteral("All"), now}));
    // A name fragment a few cards hold, then texts every card or many cards
    // hold, where the index narrows little.
    for (const char *broad : {"1178", "ser", "customer 1"})
        benchReport((QStringLiteral("store: search \"") + QLatin1String(broad) + QLatin1Char('"')).toUtf8().constData(),
                    storeTime({QString::fromLatin1(broad), QStringLiteral("All"), QStringLiteral("Pending"),
                               QStringLiteral("All"), now}));
    benchReport("store: CCTV + \"Month\"", storeTime({QString(), QStringLiteral("CCTV"), QStringLiteral("Pending"),
                                                      QStringLiteral("Month"), now}));
    benchReport("first page with stage figures (load)", first);
    benchReport("next page (200 rows)", nextPage);
    benchReport("mobile fragment search \"600003\"", search);
    benchReport("category CCTV", category);
    benchReport("then \"Month\" (CCTV this month)", categoryMonth);
    benchReport("open a details sheet", sheet);
    return 0;
}
