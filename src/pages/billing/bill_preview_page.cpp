/*
 * Shows one bill as A4 pages on screen and lets the user print it or save it as a PDF. The bill,
 * its items and the branch name are fixed at construction; the preview, the print and the PDF each
 * gather the item serials and company details afresh from them, so all three work from the same
 * inputs. Serials come from the service job card linked to the bill number, when there is one.
 * Errors are caught in the three entry points, paint(), print() and savePdf(), and shown on the
 * page, while the helpers below them let most exceptions through.
 */
#include "pages/billing/bill_preview_page.h"

#include "database/service/service_job_card_store.h"
#include "platform/file_dialogs.h"
#include "services/printing/invoice_layout.h"
#include "services/printing/invoice_print_service.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "widgets/app_bar.h"
#include "widgets/material_icons.h"
#include "widgets/pdf_file_save.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/system_file_dialogs.h"
#include "widgets/system_print_dialog_service.h"
#include "widgets/theme_palette.h"

#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

// Builds an app bar button with its text beside the icon; the same text serves as the tooltip. The
// bar passed as parent owns the button.
QToolButton *action(const QString &icon, const QString &text, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setText(text);
    button->setToolTip(text);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(MaterialIcons::icon(icon, ThemePalette::color(ThemeColor::Primary)));
    return button;
}

} // namespace

// Combines the session's company identity with the payment details read from the database. It
// needs no page instance, and a failure while loading payment details reaches the caller.
InvoiceCompanyDetails BillPreviewPage::companyDetails(const SessionContext &session, Database &database,
                                                      const QString &branch)
{
    const CompanyIdentity &company = session.company();
    InvoiceCompanyDetails details;
    details.businessName = company.businessName();
    details.address = company.companyAddress();
    details.gstin = company.gstin();
    details.phone = company.phone();
    details.email = company.email();
    // A branch name the company does not know leaves the branch fields at their defaults; the
    // company's own fields are filled either way.
    if (company.branchByName(branch)) {
        details.branch.address = company.branchAddress(branch);
        details.branch.phone = company.branchPhone(branch);
        details.branch.gstin = company.branchGstin(branch);
    }
    details.payment = InvoicePrintService::loadPaymentDetails(database);
    details.headOfficeTown = company.headOfficeCity();
    return details;
}

// The two dialog services are held by reference, so they must outlive the page. The bill is
// already stored by the initialiser list when title() reads its number for the app bar.
BillPreviewPage::BillPreviewPage(SessionContext &session, Database &database, QVariantMap bill,
                                 QList<QVariantMap> items, QString branch, PrintDialogService &printDialog,
                                 FileDialogs &fileDialogs, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_bill(std::move(bill)), m_items(std::move(items)),
      m_branch(std::move(branch)), m_printDialog(printDialog), m_fileDialogs(fileDialogs)
{
    setObjectName(QStringLiteral("bill-preview-page"));
    auto *bar = new AppBar(title(), this);
    m_print = action(QStringLiteral("print"), QStringLiteral("Print"), bar);
    m_save = action(QStringLiteral("picture_as_pdf"), QStringLiteral("Save PDF"), bar);
    auto *busy = new QProgressBar(bar);
    // An equal minimum and maximum make the bar show endless activity instead of a percentage.
    busy->setRange(0, 0);
    busy->setFixedWidth(24);
    busy->setTextVisible(false);
    busy->hide();
    m_saveBusy = busy;
    bar->addAction(m_print);
    bar->addAction(m_save);
    bar->addAction(m_saveBusy);
    connect(m_print, &QToolButton::clicked, this, [this] { print(); });
    connect(m_save, &QToolButton::clicked, this, [this] { savePdf(); });

    // Pages only: the preview's own toolbar is never built.
    m_printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    // Full page puts the painter's origin at the corner of the paper rather than inside the
    // printer's margins.
    m_printer->setFullPage(true);
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("bill-preview"));
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    // The preview asks for its pages through this signal, possibly more than once, so paint() must
    // be repeatable.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &BillPreviewPage::paint);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);
}

// Creates the page with the system's dialogs and hands them over to it. The page has no parent
// yet, so the caller must place it or delete it.
BillPreviewPage *BillPreviewPage::withSystemDialogs(SessionContext &session, Database &database, QVariantMap bill,
                                                    QList<QVariantMap> items, QString branch)
{
    auto printDialog = std::make_unique<SystemPrintDialogService>();
    auto fileDialogs = std::make_unique<SystemFileDialogs>();
    auto *page = new BillPreviewPage(session, database, std::move(bill), std::move(items), std::move(branch),
                                     *printDialog, *fileDialogs);
    // Moving the pointers leaves the dialog objects where they are, so the references taken by the
    // constructor stay valid.
    page->m_ownedPrintDialog = std::move(printDialog);
    page->m_ownedFileDialogs = std::move(fileDialogs);
    return page;
}

// Members are destroyed before QWidget deletes its children, so without this the printer would be
// freed while the preview still pointed to it.
BillPreviewPage::~BillPreviewPage()
{
    // The preview draws on the printer: it goes first.
    delete m_preview;
}

QString BillPreviewPage::title() const
{
    return QStringLiteral("Bill Preview - ") + m_bill.value(QStringLiteral("bill_number")).toString();
}

QString BillPreviewPage::suggestedFileName() const
{
    const QString number = m_bill.value(QStringLiteral("bill_number")).toString().trimmed();
    // A bare ".pdf" would be a hidden file.
    return (number.isEmpty() ? QStringLiteral("BILL") : number) + QStringLiteral(".pdf");
}

// Returns copies of the items with the job card's serials added, matched by product id. The stored
// items never change, so each call starts from the same data.
QList<QVariantMap> BillPreviewPage::itemsForPdf() const
{
    QList<QVariantMap> copies = m_items;
    const QString number = m_bill.value(QStringLiteral("bill_number")).toString().trimmed();
    // Without a number there is nothing to look up, and without items nothing to fill, so the
    // database is left alone.
    if (number.isEmpty() || copies.isEmpty())
        return copies;
    try {
        ServiceJobCardStore store(m_database);
        const std::optional<qint64> jobCard = store.getServiceJobCardIdByInvoiceNumber(number);
        if (!jobCard || *jobCard <= 0)
            return copies;
        QHash<qint64, QStringList> serials;
        for (const Row &part : store.getServiceJobCardParts(*jobCard)) {
            const qint64 productId = Lenient::toInt(part.value(QStringLiteral("product_id")));
            const QString text = Lenient::toText(part.value(QStringLiteral("serial_number"))).trimmed();
            if (productId < 1 || text.isEmpty())
                continue;
            // Parts of the same product share one list. Texts "A1, A2" and "A2,,A3" give A1, A2,
            // A3: blanks and repeats are dropped and the first-seen order is kept.
            QStringList &list = serials[productId];
            for (const QString &piece : text.split(QLatin1Char(','))) {
                const QString serial = piece.trimmed();
                if (!serial.isEmpty() && !list.contains(serial))
                    list.append(serial);
            }
        }
        for (QVariantMap &copy : copies) {
            const qint64 productId = Lenient::toInt(copy.value(QStringLiteral("product_id")));
            // A line with no serials found keeps whatever it already had. Two lines of the same
            // product both receive the full list.
            if (productId >= 1 && !serials.value(productId).isEmpty())
                copy.insert(QStringLiteral("serial_numbers"), serials.value(productId));
        }
    } catch (const std::exception &) {
        // Printing never fails for want of the job card's serials.
        return m_items;
    }
    return copies;
}

// Exceptions pass through to savePdf(), which reports them.
QByteArray BillPreviewPage::buildPdf() const
{
    return InvoicePrintService::buildPdf(m_bill, m_branch, itemsForPdf(),
                                         companyDetails(m_session, m_database, m_branch));
}

void BillPreviewPage::paint(QPrinter *printer)
{
    try {
        const InvoiceDocument document = InvoicePrintService::document(m_bill, m_branch, itemsForPdf(),
                                                                       companyDetails(m_session, m_database, m_branch));
        InvoiceLayout(document).render(*printer);
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not print bill: "), error);
    }
}

void BillPreviewPage::print()
{
    // The page may be destroyed while printing is under way, so the error is shown only if it
    // still exists.
    QPointer<BillPreviewPage> self(this);
    try {
        InvoicePrintService::printBill(m_bill, m_branch, itemsForPdf(), companyDetails(m_session, m_database, m_branch),
                                       m_printDialog);
    } catch (const std::exception &error) {
        if (self)
            ScreenFailure::show(this, QStringLiteral("Could not print bill: "), error);
    }
}

// Keeps the flag, the button and the activity bar in step; savePdf() relies on the flag to refuse
// a second run.
void BillPreviewPage::setSavingPdf(bool saving)
{
    m_savingPdf = saving;
    m_save->setEnabled(!saving);
    m_saveBusy->setVisible(saving);
}

void BillPreviewPage::savePdf()
{
    if (m_savingPdf)
        return;
    setSavingPdf(true);
    QPointer<BillPreviewPage> self(this);
    try {
        // The PDF builder is passed as a function, and the second one lets the save find out
        // whether the page still exists. The success message needs a true result.
        if (PdfFileSave::save(
                m_fileDialogs, suggestedFileName(), [this] { return buildPdf(); }, [self] { return !self.isNull(); }))
            SnackBar::showSuccess(this, QStringLiteral("PDF saved successfully."), QString(), {});
    } catch (const std::exception &error) {
        if (self)
            ScreenFailure::show(this, QStringLiteral("Could not save PDF: "), error);
    }
    // Reached after a save, a false result or a caught error alike, so the button comes back in
    // each case unless the page is gone.
    if (self)
        setSavingPdf(false);
}

} // namespace erp

#include "moc_bill_preview_page.cpp"
