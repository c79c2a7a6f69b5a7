/*
 * Shows one saved quotation as an A4 preview and offers printing, PDF export, editing and
 * conversion to an invoice or job card. m_quotation and m_items are the shared state: the title,
 * the buttons, the drawn page and the PDF all derive from them. Editing and converting open other
 * pages through the stack or the opener, and their callbacks lead to reloadQuotation, which reads
 * the row again, rebuilds the buttons and repaints. Those callbacks hold a QPointer, since the
 * preview may be gone when they run.
 */
#include "pages/quotation/quotation_preview_page.h"

#include "database/sales/quotation_edit_store.h"
#include "database/sales/sales_store.h"
#include "models/company/company_identity.h"
#include "models/sales/quotation_conversion_rules.h"
#include "pages/quotation/quotation_document_opener.h"
#include "pages/quotation/quotation_page.h"
#include "platform/file_dialogs.h"
#include "services/printing/quotation_print_service.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "widgets/app_bar.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/pdf_file_save.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/system_file_dialogs.h"
#include "widgets/system_print_dialog_service.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace erp {

namespace {

using Rules = QuotationConversionRules;

// takeAt hands the item over to the caller, so it is deleted here, but a layout item does not own
// its widget. The widget goes through deleteLater because a rebuild may start from the click of
// one of these very buttons. Stretch items have no widget and are just deleted.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        delete item;
    }
}

} // namespace

// The two dialog services are kept as references, so they must outlive the page unless it owns
// them, as withSystemDialogs arranges. Both the opener and the editor factory are set up here, so
// every page opened from the preview shares its session, database and stack.
QuotationPreviewPage::QuotationPreviewPage(SessionContext &session, Database &database, PageStack *stack,
                                           QVariantMap quotation, QList<QVariantMap> items, bool fromCrm,
                                           PrintDialogService &printDialog, FileDialogs &fileDialogs, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_quotation(std::move(quotation)),
      m_items(std::move(items)), m_fromCrm(fromCrm), m_printDialog(printDialog), m_fileDialogs(fileDialogs)
{
    setObjectName(QStringLiteral("quotation-preview-page"));
    m_opener = new QuotationDocumentOpener(session, database, stack, this);
    m_editorFactory = [this](const QuotationPageInputs &inputs) {
        return new QuotationPage(m_session, m_database, m_stack, inputs);
    };

    auto *bar = new AppBar(QString(), this);
    bar->setFilled(ThemePalette::color(ThemeColor::Primary));
    m_title = bar->titleLabel();
    m_barActions = new QWidget(bar);
    // Given an empty layout now, because rebuildControls clears and refills it. The same goes for
    // m_buttons below.
    new QHBoxLayout(m_barActions);
    m_barActions->layout()->setContentsMargins(0, 0, 0, 0);
    bar->addAction(m_barActions);

    m_crmNote = new QLabel(kCrmNote, this);
    m_crmNote->setWordWrap(true);
    m_crmNote->setStyleSheet(QStringLiteral("QLabel { background: %1; padding: 8px; border-radius: 6px; }")
                                 .arg(ThemePalette::css(ThemeColor::PrimaryLight)));
    m_crmNote->setVisible(m_fromCrm);

    // Created before the preview widget, which draws on this printer without owning it. Full page
    // mode puts the origin at the corner of the paper instead of the printable area, so margins
    // are left to the drawing code.
    m_printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setFullPage(true);
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("quotation-preview"));
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &QuotationPreviewPage::paint);

    m_buttons = new QWidget(this);
    new QHBoxLayout(m_buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_crmNote);
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_buttons);
    // Has to come last: it uses the title label and both button containers.
    rebuildControls();
}

// Builds the services first, because the constructor needs references to them, and then hands
// their ownership to the page. Moving a unique_ptr leaves the object where it is, so the
// references the page already holds stay valid.
QuotationPreviewPage *QuotationPreviewPage::withSystemDialogs(SessionContext &session, Database &database,
                                                              PageStack *stack, QVariantMap quotation,
                                                              QList<QVariantMap> items, bool fromCrm)
{
    auto printDialog = std::make_unique<SystemPrintDialogService>();
    auto fileDialogs = std::make_unique<SystemFileDialogs>();
    auto *page = new QuotationPreviewPage(session, database, stack, std::move(quotation), std::move(items), fromCrm,
                                          *printDialog, *fileDialogs);
    page->m_ownedPrintDialog = std::move(printDialog);
    page->m_ownedFileDialogs = std::move(fileDialogs);
    return page;
}

// Members are destroyed before the QWidget base deletes its children. Left to that order,
// m_printer would be gone while the preview still pointed at it.
QuotationPreviewPage::~QuotationPreviewPage()
{
    // The preview draws on the printer: it goes first.
    delete m_preview;
}

QString QuotationPreviewPage::title() const
{
    return QStringLiteral("Quotation ") + Lenient::toText(m_quotation.value(QStringLiteral("quotation_number")));
}

QString QuotationPreviewPage::suggestedFileName() const
{
    return QuotationPrintService::suggestedFileName(m_quotation);
}

// Company details are loaded from the database on each call, so every repaint picks up the current
// ones and may throw if loading fails.
QuotationLayout::Document QuotationPreviewPage::document() const
{
    return QuotationPrintService::document(m_quotation, m_items, QuotationPrintService::loadCompany(m_database));
}

QByteArray QuotationPreviewPage::buildPdf() const
{
    return QuotationPrintService::buildPdf(m_quotation, m_items, m_database);
}

// Finds a button by its text or its tooltip, because the icon buttons in the bar have a tooltip
// but no text. The match is case-sensitive, which keeps the two sets apart: "Save PDF" is the bar
// icon and "SAVE PDF" the lower button. Gives null when the button is not currently offered.
QWidget *QuotationPreviewPage::control(const QString &text) const
{
    for (QWidget *widget : m_controls) {
        const auto *button = qobject_cast<QAbstractButton *>(widget);
        if (button && (button->text() == text || button->toolTip() == text))
            return widget;
    }
    return nullptr;
}

// Throws away all buttons and builds them again from m_quotation, so it has to run after each
// change to that map. m_controls is emptied with them, or control() would return widgets that are
// waiting to be deleted.
void QuotationPreviewPage::rebuildControls()
{
    m_title->setText(title());
    clearLayout(m_barActions->layout());
    clearLayout(m_buttons->layout());
    m_controls.clear();
    const bool invoiced = Rules::isConvertedToInvoice(m_quotation);
    const bool serviced = Rules::isConvertedToService(m_quotation);
    // Conversion is offered once at most: a quotation already turned into an invoice or a job card
    // shows a button that opens that document instead. A quotation opened from the CRM gets no
    // conversion buttons, but still shows the finished ones.
    const bool offerConversion = !m_fromCrm && !invoiced && !serviced;

    const auto barIcon = [this](const QString &icon, const QString &tooltip, auto action) {
        auto *button = new QToolButton(m_barActions);
        button->setToolTip(tooltip);
        button->setIcon(MaterialIcons::icon(icon, ThemePalette::color(ThemeColor::OnPrimary)));
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, action);
        m_barActions->layout()->addWidget(button);
        m_controls.append(button);
        return button;
    };
    const auto barText = [this](const QString &text, auto action) {
        auto *button = new QToolButton(m_barActions);
        button->setText(text);
        button->setAutoRaise(true);
        connect(button, &QToolButton::clicked, this, action);
        m_barActions->layout()->addWidget(button);
        m_controls.append(button);
    };
    if (offerConversion) {
        barIcon(QStringLiteral("receipt_long"), QStringLiteral("Convert to Invoice"),
                [this] { convertToSalesInvoice(); });
        barIcon(QStringLiteral("build"), QStringLiteral("Create Service Job Card"),
                [this] { convertToServiceJobCard(); });
    }
    if (invoiced)
        barText(QStringLiteral("Invoice Done"), [this] { openConvertedInvoice(); });
    if (serviced)
        barText(QStringLiteral("Job Card Created"), [this] { openConvertedService(); });
    barIcon(QStringLiteral("print"), QStringLiteral("Print"), [this] { print(); });
    // A rebuild can happen while a PDF is being saved, so the new button takes its state from
    // m_saving instead of starting enabled.
    barIcon(QStringLiteral("picture_as_pdf"), QStringLiteral("Save PDF"), [this] { savePdf(); })->setEnabled(!m_saving);

    // The cast holds because the constructor gives m_buttons a QHBoxLayout. The leading stretch
    // takes up the spare width and pushes the buttons to the right.
    auto *row = static_cast<QHBoxLayout *>(m_buttons->layout());
    row->addStretch(1);
    const auto button = [this, row](const QString &text, const QString &style, auto action) {
        auto *made = new QPushButton(text, m_buttons);
        if (!style.isEmpty())
            made->setStyleSheet(style);
        connect(made, &QPushButton::clicked, this, action);
        row->addWidget(made);
        m_controls.append(made);
        return made;
    };
    const QString filled = QStringLiteral("QPushButton { background: %1; color: %2; padding: 6px 14px; border: none; "
                                          "border-radius: 4px; }");
    const QString onPrimary = ThemePalette::css(ThemeColor::OnPrimary);
    button(QStringLiteral("EDIT QUOTATION"), filled.arg(ThemePalette::css(ThemeColor::Primary), onPrimary),
           [this] { editQuotation(); });
    if (offerConversion) {
        button(QStringLiteral("SALES INVOICE"), {}, [this] { convertToSalesInvoice(); });
        button(QStringLiteral("SERVICE JOB CARD"), {}, [this] { convertToServiceJobCard(); });
    }
    if (invoiced)
        button(QStringLiteral("INVOICE DONE"), filled.arg(ThemePalette::css(ThemeColor::Success), onPrimary),
               [this] { openConvertedInvoice(); });
    if (serviced)
        button(QStringLiteral("JOB CARD CREATED"), filled.arg(ThemePalette::css(ThemeColor::Primary), onPrimary),
               [this] { openConvertedService(); });
    button(QStringLiteral("PRINT"), {}, [this] { print(); });
    button(QStringLiteral("SAVE PDF"), {}, [this] { savePdf(); })->setEnabled(!m_saving);
}

// Called by the preview widget whenever it needs its pages. Errors are caught here because an
// exception must not travel through Qt's signal delivery.
void QuotationPreviewPage::paint(QPrinter *printer)
{
    try {
        QuotationLayout(document()).render(*printer);
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Print failed: "), error));
    }
}

void QuotationPreviewPage::showMessage(const QString &text)
{
    SnackBar::showMessage(this, text);
}

// Checks for an id and for a reason against editing before the editor is built, so a blocked
// quotation never opens it. The editor receives the current map and items and therefore works on
// what the preview shows.
void QuotationPreviewPage::editQuotation()
{
    QPointer<QuotationPreviewPage> self(this);
    try {
        const QVariant idValue = m_quotation.value(QStringLiteral("id"));
        if (!Lenient::isPresent(idValue)) {
            showMessage(QStringLiteral("Quotation record is missing."));
            return;
        }
        if (const auto reason = QuotationEditStore(m_database).quotationEditBlockReason(Lenient::toInt(idValue))) {
            showMessage(*reason);
            return;
        }
        QuotationPageInputs inputs;
        inputs.existingQuotation = m_quotation;
        inputs.initialItems = m_items;
        QWidget *editor = m_editorFactory(inputs);
        // The editor already exists at this point and no stack has taken it, so it is deleted
        // here.
        if (!m_stack || !editor) {
            delete editor;
            return;
        }
        // QuotationPage finishes with true after a successful edit. No result, or a false one,
        // means nothing was saved, and the preview stays as it is.
        m_stack->push(editor, [self](const std::optional<QVariant> &result) {
            if (!self || !result || !result->toBool())
                return;
            self->reloadQuotation();
            self->showMessage(QStringLiteral("Quotation updated successfully."));
        });
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Could not open quotation: "), error));
    }
}

// Without an id, or when the row no longer exists, the page keeps showing the copy it has.
void QuotationPreviewPage::reloadQuotation()
{
    const QVariant idValue = m_quotation.value(QStringLiteral("id"));
    if (!Lenient::isPresent(idValue))
        return;
    try {
        SalesStore store(m_database);
        const qint64 id = Lenient::toInt(idValue);
        const std::optional<Row> row = store.getQuotation(id);
        if (!row)
            return;
        m_quotation = *row;
        m_items = store.getQuotationItems(id);
        // Both calls need the new data in place: the buttons depend on the conversion state, and
        // updatePreview makes the widget ask paint for the pages again.
        rebuildControls();
        m_preview->updatePreview();
    } catch (const std::exception &error) {
        showMessage(ScreenFailure::text(QStringLiteral("Could not open quotation: "), error));
    }
}

// Looks the two PDF buttons up by name each time instead of keeping pointers, because
// rebuildControls may have replaced them since the last call.
void QuotationPreviewPage::setSaving(bool saving)
{
    m_saving = saving;
    for (const QString &text : {QStringLiteral("Save PDF"), QStringLiteral("SAVE PDF")}) {
        if (QWidget *widget = control(text))
            widget->setEnabled(!saving);
    }
}

// The flag is set before the file dialog opens, so a second click cannot start another save. The
// PDF is built through a callback, and the other callback tells the helper whether the page still
// exists. A false result shows no message.
void QuotationPreviewPage::savePdf()
{
    if (m_saving)
        return;
    setSaving(true);
    QPointer<QuotationPreviewPage> self(this);
    try {
        if (PdfFileSave::save(
                m_fileDialogs, suggestedFileName(), [this] { return buildPdf(); }, [self] { return !self.isNull(); }))
            showMessage(QStringLiteral("Quotation PDF saved successfully."));
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Could not save PDF: "), error));
    }
    // Reached after success, a false result and an exception alike, so the buttons come back in
    // each case as long as the page exists.
    if (self)
        setSaving(false);
}

// Goes through the print service and the dialog service with the quotation data itself, not
// through the preview widget or its printer.
void QuotationPreviewPage::print()
{
    QPointer<QuotationPreviewPage> self(this);
    try {
        QuotationPrintService::print(m_quotation, m_items, m_database, m_printDialog);
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Print failed: "), error));
    }
}

// The result of the invoice page is ignored. The reload reads the stored row, and if that now
// counts as invoiced, the conversion buttons give way to "INVOICE DONE".
void QuotationPreviewPage::convertToSalesInvoice()
{
    QPointer<QuotationPreviewPage> self(this);
    try {
        m_opener->convertToSale(m_quotation, m_items, [self](const std::optional<QVariant> &) {
            if (self)
                self->reloadQuotation();
        });
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(QStringLiteral("Could not open invoice: "), error));
    }
}

// The stored row is read again before the message is decided, so a job card that was created is
// reported even if the page came back without a result. A true result is enough as well. If
// neither holds, the user sees no message.
void QuotationPreviewPage::convertToServiceJobCard()
{
    QPointer<QuotationPreviewPage> self(this);
    try {
        m_opener->convertToService(m_quotation, m_items, [self](const std::optional<QVariant> &result) {
            if (!self)
                return;
            self->reloadQuotation();
            if (self && (Rules::isConvertedToService(self->m_quotation) || (result && result->toBool())))
                self->showMessage(QStringLiteral("Service Job Card created successfully."));
        });
    } catch (const std::exception &error) {
        if (self)
            showMessage(ScreenFailure::text(error));
    }
}

// The same conversion_reference field names the invoice here and the job card in
// openConvertedService. It can be blank on a converted quotation, and then a message replaces the
// link. An invoice is opened by reference and branch together.
void QuotationPreviewPage::openConvertedInvoice()
{
    const QString reference = Lenient::toText(m_quotation.value(QStringLiteral("conversion_reference"))).trimmed();
    if (reference.isEmpty()) {
        showMessage(
            QStringLiteral("Invoice is completed, but its document link is not available for this older quotation."));
        return;
    }
    m_opener->openInvoice(reference, Lenient::toText(m_quotation.value(QStringLiteral("branch"))));
}

// A reference of nothing but spaces counts as missing, because it is trimmed first. Unlike an
// invoice, a job card is opened by its reference alone.
void QuotationPreviewPage::openConvertedService()
{
    const QString reference = Lenient::toText(m_quotation.value(QStringLiteral("conversion_reference"))).trimmed();
    if (reference.isEmpty()) {
        showMessage(
            QStringLiteral("Job Card is created, but its document link is not available for this older quotation."));
        return;
    }
    m_opener->openService(reference);
}

} // namespace erp

#include "moc_quotation_preview_page.cpp"
