// The job card workspace on the five-year data set: the first page with its
// stage figures, a search by a fragment of a mobile number, a category with
// the "Month" window, the next page of the list and opening a job card's
// details sheet, each with the longest UI-thread step; the store's listing
// whole and in the slices the page reads; broad searches typed into the
// page. With "--screenshots DIR" it also saves the list and two sheets (an
// invoiced card, one in progress) as PNG files.

#include "bench_keystrokes.h"
#include "bench_ui_steps.h"

#include "pages/services/service_job_card_details_sheet.h"
#include "pages/services/service_job_card_list_model.h"
#include "pages/services/service_job_card_management_page.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <functional>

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
    StepTimedApplication app(argc, argv);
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
    std::vector<double> cleared;
    std::vector<double> steps;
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
        // Each change until its figures are in; the longest step of it apart.
        const auto change = [&](std::vector<double> &into, const std::function<void()> &action) {
            benchRunUntil([&] { return !page.isCounting(); });
            StepTimedApplication::instance().takeSteps();
            into.push_back(benchMillis([&] {
                action();
                benchRunUntil([&] { return !page.isCounting(); });
            }));
            steps.push_back(benchLongest(StepTimedApplication::instance().takeSteps()));
        };
        change(search, [&] { page.setSearchText(QStringLiteral("600003")); });
        change(cleared, [&] { page.setSearchText(QString()); });
        change(category, [&] { page.setCategory(QStringLiteral("CCTV")); });
        change(categoryMonth, [&] { page.setDateFilter(QStringLiteral("Month")); });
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
    // hold, where the index narrows little. The screen reads them in slices
    // of ids sized as it sizes them; each slice is one step of the window.
    for (const char *broad : {"1178", "ser", "customer 1"}) {
        const ServiceJobCardListQuery query{QString::fromLatin1(broad), QStringLiteral("All"),
                                            QStringLiteral("Pending"), QStringLiteral("All"), now};
        const std::string name = std::string("store: search \"") + broad + "\"";
        benchReport((name + ", whole listing at once").c_str(), storeTime(query));
        std::vector<double> slices, whole;
        for (int run = 0; run < runs; ++run) {
            qint64 to = store.maxJobCardId();
            qint64 size = 2000;
            whole.push_back(benchMillis([&] {
                while (to >= 1) {
                    const qint64 from = std::max<qint64>(1, to - size + 1);
                    const double took = benchMillis([&] { store.getServiceJobCardListing(query, from, to); });
                    slices.push_back(took);
                    to = from - 1;
                    const qint64 fitted = qint64(double(size) * 20.0 / std::max(1.0, took));
                    size = std::clamp<qint64>(std::min(fitted, size * 2), 500, 200000);
                }
            }));
        }
        benchReport((name + ", one slice").c_str(), slices);
        benchReport((name + ", all slices (not blocking)").c_str(), whole);
    }
    benchReport("store: CCTV + \"Month\"", storeTime({QString(), QStringLiteral("CCTV"), QStringLiteral("Pending"),
                                                      QStringLiteral("Month"), now}));
    // The broad searches typed into the page: every step the window takes
    // from the first key to the figures.
    for (const char *broad : {"ser", "customer 1"}) {
        std::vector<double> listed, counted, longest, keys;
        for (int run = 0; run < runs; ++run) {
            ServiceJobCardManagementPage page(session, db, nullptr);
            page.resize(1366, 768);
            page.show();
            waitForLoad(page);
            benchRunUntil([&] { return !page.isCounting(); });
            QLineEdit *field = page.findChild<QLineEdit *>(QStringLiteral("search-field"));
            StepTimedApplication::instance().takeSteps();
            QElapsedTimer typed;
            typed.start();
            field->setFocus();
            for (const QChar c : QString::fromLatin1(broad))
                keys.push_back(benchMillis([&] { benchPress(field, c); }));
            listed.push_back(double(typed.nsecsElapsed()) / 1e6);
            benchRunUntil([&] { return !page.isCounting(); });
            counted.push_back(double(typed.nsecsElapsed()) / 1e6);
            longest.push_back(benchLongest(StepTimedApplication::instance().takeSteps()));
        }
        const std::string name = std::string("page: type \"") + broad + "\"";
        benchReport((name + ", one keystroke").c_str(), keys);
        benchReport((name + ", keys handled").c_str(), listed);
        benchReport((name + ", to the figures").c_str(), counted);
        benchReport((name + ", longest UI-thread step").c_str(), longest);
    }
    benchReport("first page with stage figures (load)", first);
    benchReport("next page (200 rows)", nextPage);
    benchReport("mobile fragment search \"600003\"", search);
    benchReport("search cleared", cleared);
    benchReport("category CCTV", category);
    benchReport("then \"Month\" (CCTV this month)", categoryMonth);
    benchReport("longest UI-thread step of those changes", steps);
    benchReport("open a details sheet", sheet);
    return 0;
}
