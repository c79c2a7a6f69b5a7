/*
 * Turns lead rows into a 17-column workbook and into the 11-column table that A4LandscapeReport
 * can draw. sheetRows() feeds workbook(), while pdfTable() just assembles its table and leaves the
 * drawing to the caller. Both read leads through the same small helpers, so a missing temperature
 * or amount comes out alike in the two. Leads keep the order they arrive in and none is dropped
 * here: the filter texts go into file names and the subtitle and select nothing.
 */
#include "services/printing/crm_lead_report.h"

#include "utils/money.h"
#include "utils/money_text.h"

namespace erp {

namespace {

QString text(const Row &lead, const char *key)
{
    return Lenient::toText(lead.value(QLatin1String(key)));
}

// A missing temperature reads "WARM"; an empty one stays empty.
QString temperature(const Row &lead)
{
    const QVariant value = lead.value(QStringLiteral("temperature"));
    return Lenient::isPresent(value) ? value.toString() : QStringLiteral("WARM");
}

// Stays a number so that the workbook receives a double, while the PDF table formats the same
// value as money text.
double expected(const Row &lead)
{
    return Lenient::toDouble(lead.value(QStringLiteral("expected_value")));
}

} // namespace

// A filter of "HOT" gives "CRM_HOT_Leads.xlsx"; pdfName() builds the matching PDF name.
QString CrmLeadReport::workbookName(const QString &priorityFilter)
{
    return QStringLiteral("CRM_") + priorityFilter + QStringLiteral("_Leads.xlsx");
}

QString CrmLeadReport::pdfName(const QString &priorityFilter)
{
    return QStringLiteral("CRM_") + priorityFilter + QStringLiteral("_Leads.pdf");
}

QList<XlsxWorkbookWriter::SheetRow> CrmLeadReport::sheetRows(const Rows &leads)
{
    QList<XlsxWorkbookWriter::SheetRow> rows;
    // One more than the leads, for the heading row; with no leads the sheet still has its
    // headings.
    rows.reserve(leads.size() + 1);
    rows.append({QStringLiteral("Lead No"), QStringLiteral("Name"), QStringLiteral("Mobile"),
                 QStringLiteral("WhatsApp"), QStringLiteral("Department"), QStringLiteral("Requirement"),
                 QStringLiteral("Source"), QStringLiteral("Source Detail"), QStringLiteral("Expected Value"),
                 QStringLiteral("Assigned To"), QStringLiteral("Priority"), QStringLiteral("Temperature"),
                 QStringLiteral("Next Follow-up"), QStringLiteral("Next Action"), QStringLiteral("Status"),
                 QStringLiteral("Lost Reason"), QStringLiteral("Notes")});
    for (const Row &lead : leads) {
        // Cells are matched to headings by position alone, so a column added, removed or moved
        // here needs the same change in the heading row above.
        rows.append({text(lead, "lead_number"), text(lead, "name"), text(lead, "mobile"), text(lead, "whatsapp"),
                     text(lead, "department"), text(lead, "requirement"), text(lead, "lead_source"),
                     text(lead, "lead_source_detail"), expected(lead), text(lead, "assigned_to"),
                     text(lead, "priority"), temperature(lead), text(lead, "next_follow_up"), text(lead, "next_action"),
                     text(lead, "status"), text(lead, "lost_reason"), text(lead, "notes")});
    }
    return rows;
}

QByteArray CrmLeadReport::workbook(const Rows &leads)
{
    return XlsxWorkbookWriter::write(QStringLiteral("CRM Leads"), sheetRows(leads));
}

A4LandscapeReport::Table CrmLeadReport::pdfTable(const Rows &leads, const QString &businessName,
                                                 const QString &priorityFilter, const QString &statusFilter)
{
    A4LandscapeReport::Table table;
    table.title = businessName + QStringLiteral(" - CRM LEAD REPORT");
    table.subtitle = QStringLiteral("Priority: ") + priorityFilter + QStringLiteral("    Status: ") + statusFilter;
    table.headers = {QStringLiteral("Lead No"),    QStringLiteral("Name"),     QStringLiteral("Mobile"),
                     QStringLiteral("Department"), QStringLiteral("Source"),   QStringLiteral("Priority"),
                     QStringLiteral("Temp."),      QStringLiteral("Expected"), QStringLiteral("Follow-up"),
                     QStringLiteral("Status"),     QStringLiteral("Assigned")};
    // Relative widths, one per heading and in the same order. They add up to 11.8, so Name with
    // 1.8 takes about 15% of the table; changing one width shifts the share of all the others.
    table.widths = {1.1, 1.8, 1.1, 1.0, 1.0, 0.8, 0.7, 1.1, 1.0, 1.1, 1.1};
    table.rows.reserve(leads.size());
    for (const Row &lead : leads) {
        // The cell order must follow the headers and widths above, which differ from the
        // workbook's: Source comes before Priority, and Assigned is last.
        table.rows.append({text(lead, "lead_number"), text(lead, "name"), text(lead, "mobile"),
                           text(lead, "department"), text(lead, "lead_source"), text(lead, "priority"),
                           temperature(lead), MoneyText::pdf(expected(lead)), text(lead, "next_follow_up"),
                           text(lead, "status"), text(lead, "assigned_to")});
    }
    return table;
}

} // namespace erp
