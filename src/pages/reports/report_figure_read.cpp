/*
 * Passes the database and parent to BackgroundRead and adds no behaviour.
 */
#include "pages/reports/report_figure_read.h"

namespace erp {

ReportFigureRead::ReportFigureRead(Database &database, QObject *parent) : BackgroundRead(database, parent) {}

} // namespace erp

#include "moc_report_figure_read.cpp"
