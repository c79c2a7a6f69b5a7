/*
 * Lays out the money movements of an AccountsReport as one page: a wrapping row of cards, then a
 * table of movements. The cards take their totals straight from the report, while the table's
 * model keeps its own copy and asks it for rows in slices. Nothing here follows later changes to
 * the report, so new figures need a new build.
 */
#include "pages/reports/accounts_report_tab.h"

#include "models/reports/report_row_rules.h"
#include "utils/app_date.h"
#include "widgets/reports/report_cells.h"

#include <QVBoxLayout>

namespace erp {

QWidget *AccountsReportTab::build(const AccountsReport &report, QWidget *parent)
{
    QVBoxLayout *layout = nullptr;
    QWidget *content = ReportCells::page(parent, &layout);
    const auto metric = [content](const QString &title, double value) {
        return ReportCells::metric(title, value, {}, content);
    };
    layout->addWidget(ReportCells::wrapMetrics({metric(QStringLiteral("Cash In"), report.cashIn),
                                                metric(QStringLiteral("Cash Out"), report.cashOut),
                                                metric(QStringLiteral("Digital In"), report.digitalIn),
                                                metric(QStringLiteral("Digital Out"), report.digitalOut)},
                                               content));
    const QList<ReportRowsModel::Column> columns = {
        {QStringLiteral("Date"),
         [](const QVariantMap &row) { return AppDate::format(row.value(QStringLiteral("date"))); }},
        ReportCells::textColumn(QStringLiteral("Type"), QStringLiteral("type")),
        ReportCells::textColumn(QStringLiteral("Direction"), QStringLiteral("direction")),
        ReportCells::textColumn(QStringLiteral("Description"), QStringLiteral("description")),
        ReportCells::textColumn(QStringLiteral("Mode"), QStringLiteral("mode")),
        ReportCells::moneyColumn(QStringLiteral("Amount"), QStringLiteral("amount")),
    };
    // The row count is fixed here from movements, and the lambda holds the report by value because
    // the view may ask for rows after build has returned and the caller's report is gone.
    auto *model = new ReportRowsModel(columns, static_cast<int>(report.movements.size()),
                                      [report](int offset, int limit) { return report.rows(offset, limit); });
    // Money in is green; out and both transfer directions are red.
    model->setCellStyle(2, [](const QVariantMap &row) {
        // The 2 passed above is the Direction column counted from 0, so a column put before it
        // means changing that number. Only the exact text IN is green.
        return row.value(QStringLiteral("direction")).toString() == QLatin1String("IN") ? ThemeColor::Success
                                                                                        : ThemeColor::Danger;
    });
    layout->addWidget(ReportCells::namedTable(model, QStringLiteral("accounts-table"), content));
    layout->addStretch();
    return content;
}

} // namespace erp
