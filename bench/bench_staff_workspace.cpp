// Times the Staff Management workspace on a copy of the five-year data set
// with its 25 staff members, daily attendance, advances, payrolls and 2,000
// site funds with 10,000 entries (added when the set predates them): the
// page's load with the month's payroll previews, a payroll and an attendance
// month step (each a full load, with the events it leaves for the loop), and
// a salary payment with the confirmed net.
//
// Usage: bench_staff_workspace [folder] [--runs N]   (run generate_dataset
// first; the data set in the folder is copied, never changed)
#include "bench_common.h"
#include "bench_data_copy.h"
#include "bench_preamble.h"
#include "bench_staff_data.h"

#include "database/database_helper.h"
#include "database/staff/staff_payroll_store.h"
#include "pages/staff/staff_management_page.h"
#include "services/session/memory_secure_store.h"
#include "services/session/session_context.h"
#include "utils/row_value.h"

#include <QApplication>

#include <cstdio>
#include <vector>

using namespace erp;

int main(int argc, char **argv)
{
    BenchPreamble<QApplication> bench(argc, argv, 20, QStringLiteral("bench-staff"));
    if (!bench.ready())
        return 1;
    const int runs = bench.runs;
    Database &db = DatabaseHelper::instance().database();
    if (!bench::hasStaffData(db))
        bench::addStaffData(db);
    std::printf("staff %lld, attendance %lld, site funds %lld, fund entries %lld\n",
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM staff_members")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM staff_attendance")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM staff_site_funds")).toLongLong(),
                db.scalar(QStringLiteral("SELECT COUNT(*) FROM staff_site_fund_expenses")).toLongLong());

    SessionContext session(std::make_shared<MemorySecureStore>());
    if (!signInBenchAdmin(DatabaseHelper::instance(), session))
        return 1;
    StaffManagementPage page(session, db, nullptr);
    page.resize(1280, 720);
    page.show();
    QCoreApplication::processEvents();

    // A step is timed with what the event loop then does for it (layout,
    // paint, the replaced rows' widgets deleted), as between a user's clicks;
    // without it the replaced widgets would pile up over the runs.
    const auto settle = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    };
    const auto step = [&](const auto &body) {
        return benchMillis([&] {
            body();
            settle();
        });
    };
    std::vector<double> load, payrollStep, attendanceStep, pay;
    for (int run = 0; run < runs; ++run) {
        load.push_back(step([&] { page.load(); }));
        payrollStep.push_back(step([&] { page.stepPayrollMonth(-1); }));
        page.stepPayrollMonth(1); // untimed: back to the unpaid month
        settle();
        attendanceStep.push_back(step([&] { page.stepAttendanceMonth(-1); }));
        page.stepAttendanceMonth(1);
        settle();

        // The first unpaid preview of the month, paid as the pay dialog pays
        // it and cancelled again untimed.
        const Rows &previews = page.payrollPreviews();
        if (previews.isEmpty())
            break;
        const QVariantMap &preview = previews.at(run % previews.size());
        const QDate month = page.payrollMonth();
        StaffPayrollStore store(db);
        qint64 payrollId = 0;
        try {
            pay.push_back(benchMillis([&] {
                payrollId = store.payStaffSalary(RowValue::integer(preview, QStringLiteral("staff_id")), month.year(),
                                                 month.month(), month.toString(Qt::ISODate), QStringLiteral("Cash"), {},
                                                 RowValue::real(preview, QStringLiteral("net_salary")));
            }));
        } catch (const std::exception &error) {
            // Already paid in the data set: a refusal, reported apart.
            std::printf("payment refused: %s\n", error.what());
            pay.pop_back();
            continue;
        }
        store.cancelStaffPayroll(payrollId);
    }
    benchReport("page load with the month's previews", load);
    benchReport("payroll month step (a load)", payrollStep);
    benchReport("attendance month step (a load)", attendanceStep);
    benchReport("salary payment", pay);
    std::printf("payroll previews %lld\n", static_cast<long long>(page.payrollPreviews().size()));
    return 0;
}
