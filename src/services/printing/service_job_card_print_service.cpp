/*
 * Turns one job card row into a laid-out page and delivers that page as PDF bytes, as a new file
 * on disk or through the print dialog. The entry points that take a session first reload the
 * company configuration, then pick the letterhead for the card's branch, build the layout and
 * render it through A4PdfWriter. Saving continues by choosing a folder, deriving a base name from
 * the card number and creating a file under a name not yet taken. No state is kept here between
 * calls: what a page shows comes from the row and the letterhead passed along.
 */
#include "services/printing/service_job_card_print_service.h"

#include "database/database_helper.h"
#include "models/company/company_identity.h"
#include "models/company/head_office_place.h"
#include "models/service/service_job_card_notes.h"
#include "services/printing/a4_pdf_writer.h"
#include "services/printing/pdf_fonts.h"
#include "services/printing/print_dialog_service.h"
#include "services/printing/service_job_card_layout.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/row_value.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace erp {

namespace {

QString value(const QVariantMap &jobCard, const char *key)
{
    return RowValue::text(jobCard, QLatin1String(key));
}

// A box prints "-" for an empty value.
QString shown(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

QString shown(const QVariantMap &jobCard, const char *key)
{
    return shown(value(jobCard, key));
}

// Adds either the notes box or the completion section, never both. The completion section needs a
// closed status and a completion that can be read back from the notes.
void addNotes(ServiceJobCardLayout &layout, const QVariantMap &jobCard)
{
    const QString notes = value(jobCard, "notes").trimmed();
    const QString status = value(jobCard, "job_status").trimmed();
    // The match is exact and case-sensitive after trimming, so a status spelt "completed" counts
    // as still open.
    const bool closed = status == QLatin1String("Completed") || status == QLatin1String("Invoiced") ||
                        status == QLatin1String("Delivered");
    const std::optional<ServiceJobCardNotes::Completion> completion = ServiceJobCardNotes::lastCompletion(notes);
    // An open card prints its notes even when they hold an earlier completion, and a closed card
    // without a readable completion falls back to them too. The code below dereferences the
    // completion, so it depends on this return.
    if (!closed || !completion) {
        layout.addLargeBox(QStringLiteral("Service Notes"), shown(notes));
        return;
    }
    layout.addSectionTitle(QStringLiteral("SERVICE COMPLETION"));
    layout.addLargeBox(QStringLiteral("Service Completion Checklist"), completion->checklistText());
    // Unlike the other boxes, this one is left out when empty instead of printing "-".
    if (!completion->technicianNote.isEmpty())
        layout.addLargeBox(QStringLiteral("Technician Completion Note"), completion->technicianNote);
}

} // namespace

ServiceJobCardPrintService::Letterhead
ServiceJobCardPrintService::Letterhead::forJobCard(const CompanyIdentity &identity, const QVariantMap &jobCard)
{
    // Trimming makes a branch of spaces only count as missing.
    QString branch = value(jobCard, "branch").trimmed();
    // value(0) gives an empty string when there is no active branch, where indexing the list would
    // be out of range. The lookups below then run with an empty branch name.
    if (branch.isEmpty())
        branch = identity.activeBranchNames().value(0);
    // The values fill the struct by position, and all six are strings, so a swapped pair would
    // still compile; keep them in the order of Letterhead's fields. The branch lookups use the
    // stored branch name, not the printed one.
    return {identity.businessName(),
            HeadOfficePlace::printedName(branch, identity.headOfficeCity()),
            identity.branchAddress(branch),
            identity.branchPhone(branch),
            identity.email(),
            identity.branchGstin(branch)};
}

// Only collects the content; nothing is drawn until render() is called on the result. That lets
// one layout be rendered more than once.
ServiceJobCardLayout ServiceJobCardPrintService::layout(const QVariantMap &jobCard, const Letterhead &letterhead)
{
    ServiceJobCardLayout page;
    page.addCentredLine(letterhead.businessName, PdfFonts::font(24, true));
    // Each optional letterhead line is added only when it has a value, so no bare label such as
    // "GSTIN: " is printed. The business name is added regardless.
    if (!letterhead.branchName.isEmpty())
        page.addCentredLine(letterhead.branchName, PdfFonts::font(11, true), 3);
    if (!letterhead.address.trimmed().isEmpty())
        page.addCentredLine(letterhead.address, PdfFonts::font(8), 2);
    if (!letterhead.phone.trimmed().isEmpty())
        page.addCentredLine(QStringLiteral("Mobile: ") + letterhead.phone, PdfFonts::font(8));
    if (!letterhead.email.trimmed().isEmpty())
        page.addCentredLine(QStringLiteral("Email: ") + letterhead.email, PdfFonts::font(8));
    if (!letterhead.gstin.trimmed().isEmpty())
        page.addCentredLine(QStringLiteral("GSTIN: ") + letterhead.gstin, PdfFonts::font(8, true));
    page.addTitleBox(QStringLiteral("SERVICE JOB CARD"), 8, 8);
    page.addRule(6);

    const QString number = value(jobCard, "job_card_number");
    const QString status = value(jobCard, "job_status");
    page.addSectionTitle(QStringLiteral("JOB CARD DETAILS"));
    // A card without a number shows the document's title here instead of the usual "-".
    page.addTwoColumnBox(QStringLiteral("Job Card No."), number.isEmpty() ? QStringLiteral("SERVICE JOB CARD") : number,
                         QStringLiteral("Date"), AppDate::format(jobCard.value(QStringLiteral("created_at"))));
    // Only the exact status "Delivered" gets a wording of its own; other statuses print as stored.
    page.addTwoColumnBox(QStringLiteral("Service Category"), shown(jobCard, "service_category"),
                         QStringLiteral("Job Status"),
                         status == QLatin1String("Delivered") ? QStringLiteral("Delivery / Done") : shown(status));

    page.addSectionTitle(QStringLiteral("CUSTOMER DETAILS"));
    page.addSingleBox(QStringLiteral("Customer Name"), shown(jobCard, "customer_name"));
    page.addTwoColumnBox(QStringLiteral("Mobile Number"), shown(jobCard, "mobile_number"),
                         QStringLiteral("Service Location"), shown(jobCard, "service_location"));

    page.addSectionTitle(QStringLiteral("PRODUCT / DEVICE DETAILS"));
    page.addSingleBox(QStringLiteral("Product / Device / Project"), shown(jobCard, "product_or_project"));
    page.addTwoColumnBox(QStringLiteral("Serial Number"), shown(jobCard, "serial_number"), QStringLiteral("Technician"),
                         shown(jobCard, "technician"));
    page.addSingleBox(QStringLiteral("Accessories"), shown(jobCard, "accessories"));

    page.addSectionTitle(QStringLiteral("SERVICE DETAILS"));
    page.addLargeBox(QStringLiteral("Service Complaint Checklist"), shown(jobCard, "complaint"));
    addNotes(page, jobCard);

    page.addSectionTitle(QStringLiteral("ESTIMATE & DELIVERY"));
    page.addTwoColumnBox(
        QStringLiteral("Estimated Amount"), MoneyText::pdfAsStored(jobCard.value(QStringLiteral("estimate_amount"))),
        QStringLiteral("Expected Delivery"), AppDate::format(jobCard.value(QStringLiteral("delivery_date"))));
    page.addSingleBox(QStringLiteral("Expected Delivery Time"), shown(jobCard, "delivery_time"));

    page.addSectionTitle(QStringLiteral("WARRANTY"));
    page.addTwoColumnBox(QStringLiteral("Warranty Status"), shown(jobCard, "warranty_status"),
                         QStringLiteral("Warranty Details"), shown(QString()));

    page.addSignatureRow(QStringLiteral("Customer Signature"),
                         QStringLiteral("Authorized Signature\nFor ") + letterhead.businessName, 12);
    page.setFooter(QStringLiteral("Thank you for your business - ") + letterhead.businessName);
    return page;
}

// The font families are requested before layout() runs, because layout() already asks for fonts
// for the letterhead lines. printJobCard keeps the same order.
QByteArray ServiceJobCardPrintService::buildJobCardPdf(const QVariantMap &jobCard, const Letterhead &letterhead)
{
    PdfFonts::families();
    const ServiceJobCardLayout page = layout(jobCard, letterhead);
    return A4PdfWriter::write(kPrintJobName, [&page](QPagedPaintDevice &device) { page.render(device); });
}

QByteArray ServiceJobCardPrintService::buildJobCardPdf(const QVariantMap &jobCard, SessionContext &session,
                                                       DatabaseHelper &helper)
{
    // The reload has to come before session.company() is read, or the letterhead could carry
    // details from before the last change.
    session.reloadCompanyConfiguration(helper);
    return buildJobCardPdf(jobCard, Letterhead::forJobCard(session.company(), jobCard));
}

bool ServiceJobCardPrintService::printJobCard(const QVariantMap &jobCard, SessionContext &session,
                                              DatabaseHelper &helper, PrintDialogService &printDialog)
{
    session.reloadCompanyConfiguration(helper);
    PdfFonts::families();
    // The layout is kept here instead of calling buildJobCardPdf, because the dialog needs both
    // the finished bytes and a way to render the same page on another device.
    const ServiceJobCardLayout page = layout(jobCard, Letterhead::forJobCard(session.company(), jobCard));
    const QByteArray pdf =
        A4PdfWriter::write(kPrintJobName, [&page](QPagedPaintDevice &device) { page.render(device); });
    // This callback holds its own copy of the page, so it does not depend on the local variable's
    // lifetime. The one above can borrow the page by reference, as it serves a call that returns
    // the finished bytes.
    return printDialog.printDocument(kPrintJobName, pdf, [page](QPagedPaintDevice &device) { page.render(device); });
}

QString ServiceJobCardPrintService::fileBaseName(const QVariantMap &jobCard)
{
    QString base = value(jobCard, "job_card_number");
    if (base.isEmpty())
        return QStringLiteral("service_job_card");
    // Characters are replaced in place, one for one: "JC/24 7" becomes "JC_24_7". The ranges are
    // spelt out so that letters outside ASCII are replaced too. Different numbers can give the
    // same name, as "A/1" and "A 1" do; writeNewFile then keeps the files apart.
    for (QChar &c : base) {
        const bool kept =
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_') || c == QLatin1Char('-');
        if (!kept)
            c = QLatin1Char('_');
    }
    return base;
}

QString ServiceJobCardPrintService::saveFolder()
{
    for (const auto location : {QStandardPaths::DownloadLocation, QStandardPaths::DocumentsLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        // mkpath also succeeds for a folder that exists, and creates a missing one. A location
        // that is unknown or cannot be created passes the turn to the next.
        if (!folder.isEmpty() && QDir().mkpath(folder))
            return folder;
    }
    throw StateError(QStringLiteral("No Downloads or Documents folder is available."));
}

QString ServiceJobCardPrintService::writeNewFile(const QString &folder, const QString &baseName,
                                                 const QByteArray &bytes)
{
    const QDir dir(folder);
    // The loop has no upper bound; it ends by returning or throwing. For the base "JC-15" it tries
    // JC-15.pdf, then JC-15_1.pdf, then JC-15_2.pdf.
    for (int attempt = 0;; ++attempt) {
        const QString name =
            attempt == 0 ? baseName + QStringLiteral(".pdf") : QStringLiteral("%1_%2.pdf").arg(baseName).arg(attempt);
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // A failed open means either that the name is taken, which the next number solves, or
            // something like a missing permission, which would fail for every number. Only the
            // first may continue, or the loop would never end.
            if (QFileInfo::exists(path))
                continue;
            throw GeneralError(QStringLiteral("Could not create %1: %2").arg(path, file.errorString()));
        }
        // The flush pushes buffered bytes out, so that a full disk shows up here; close() returns
        // no result to check.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            // The reason is read first because closing the file clears its error. Removing the
            // file then keeps a cut-off PDF from staying behind under that name.
            const QString reason = file.errorString();
            file.close();
            file.remove();
            throw GeneralError(QStringLiteral("Could not write %1: %2").arg(path, reason));
        }
        file.close();
        return path;
    }
}

QString ServiceJobCardPrintService::saveJobCardPdf(const QVariantMap &jobCard, SessionContext &session,
                                                   DatabaseHelper &helper)
{
    // The PDF is complete before a folder is chosen, so a failure while building it leaves no
    // file.
    const QByteArray bytes = buildJobCardPdf(jobCard, session, helper);
    return writeNewFile(saveFolder(), fileBaseName(jobCard), bytes);
}

} // namespace erp
