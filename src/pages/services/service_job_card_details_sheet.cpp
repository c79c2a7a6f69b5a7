/*
 * Shows one job card as a scrollable dialog and offers the actions that its status and invoice
 * state allow. The constructor derives state flags from the card map, makes the parts, labour and
 * login editors once, and lets build() lay out the rest; reload() reads the database again and
 * repeats that layout around the same editors. deriveState() has to run before the build steps, as
 * they read its fields. The card's actions are not carried out here: a button emits a signal with
 * the card, mostly after closing the sheet. Closing goes through done(), which flushes edits still
 * pending in the entries.
 */
#include "pages/services/service_job_card_details_sheet.h"

#include "database/service/service_job_card_labour_store.h"
#include "database/service/service_job_card_part_store.h"
#include "database/service/service_job_card_store.h"
#include "models/service/job_card_credential_rules.h"
#include "models/service/service_job_card_action_rules.h"
#include "models/service/service_job_card_display.h"
#include "models/service/service_job_card_notes.h"
#include "models/service/service_job_card_status_rules.h"
#include "pages/services/service_job_card_credential_editor.h"
#include "pages/services/service_labour_inline_entry.h"
#include "pages/services/service_part_inline_entry.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/row_value.h"
#include "widgets/job_card_colors.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

namespace {

// Makes a rounded chip with the colour for its text and a tint of the same colour behind it. Both
// are written into the style text at creation, so a new colour needs a new badge.
QLabel *badge(const QString &text, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("badge"));
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 11px; padding: 3px 10px; "
                                        "font-weight: bold; }")
                             .arg(color.name(), JobCardColors::tint(color, 12).name()));
    return label;
}

QWidget *sectionHeader(const QString &title, const QString &icon, const QColor &color)
{
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("section-header"));
    // The selector names the object because QLabel is itself a QFrame: a plain QFrame rule would
    // also draw the border and background around the icon and the title.
    box->setStyleSheet(QStringLiteral("QFrame#section-header { background: %1; border: 1px solid %2; border-radius: "
                                      "10px; }")
                           .arg(JobCardColors::tint(color, 10).name(), JobCardColors::tint(color, 35).name()));
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(MaterialIcons::label(icon, color, 20, QString(), box));
    auto *label = new QLabel(title, box);
    label->setObjectName(QStringLiteral("section-title"));
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(color.name()));
    ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
    layout->addWidget(label, 1);
    return box;
}

// The name goes on the row, while the two labels inside have the same names in each total row.
// showTotals() finds the row first and then the value label within it, so renaming either one
// stops the update without any error.
QWidget *totalRow(const QString &label, double amount, const QString &name)
{
    auto *row = new QWidget;
    row->setObjectName(name);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(label, row);
    caption->setObjectName(QStringLiteral("total-label"));
    caption->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto *value = new QLabel(ServiceJobCardDisplay::amountText(amount), row);
    value->setObjectName(QStringLiteral("total-value"));
    value->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(caption);
    layout->addStretch();
    layout->addWidget(value);
    return row;
}

// The button comes without a parent; the layout it is added to gives it one. A filled button has
// white text and icon on the colour. An outlined one uses the colour for text, icon and border,
// where the single arg() call fills both %1 places.
QPushButton *fullWidthButton(const QString &text, const QString &icon, const QColor &color, bool filled)
{
    auto *button = new QPushButton(text);
    button->setObjectName(QStringLiteral("sheet-action"));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(38);
    MaterialIcons::setButtonIcon(button, icon, filled ? QColor(Qt::white) : color, QString());
    button->setStyleSheet(filled ? QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; "
                                                  "font-weight: bold; }")
                                       .arg(color.name())
                                 : QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 6px; "
                                                  "font-weight: bold; }")
                                       .arg(color.name()));
    return button;
}

// Label and value lines: the label bold in a column 170 wide, the value
// beside it, wrapping; "-" for an empty value.
QWidget *detailGrid(const QList<QPair<QString, QString>> &rows)
{
    auto *box = new QWidget;
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setColumnMinimumWidth(0, 170);
    grid->setColumnStretch(1, 1);
    int line = 0;
    for (const auto &[label, value] : rows) {
        auto *caption = new QLabel(label, box);
        caption->setStyleSheet(QStringLiteral("font-weight: bold;"));
        auto *shown = new QLabel(value.isEmpty() ? QStringLiteral("-") : value, box);
        // The visible label is part of the object name, as in "detail:Mobile", so rewording a
        // label also changes the name under which its value can be found.
        shown->setObjectName(QStringLiteral("detail:") + label);
        shown->setWordWrap(true);
        shown->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(caption, line, 0, Qt::AlignTop);
        grid->addWidget(shown, line, 1);
        ++line;
    }
    return box;
}

// Adds up one column of the rows as doubles. No rows give 0.0; amounts of 120.5 and 79.5 give
// 200.0.
double sumOf(const Rows &rows, const QString &key)
{
    double total = 0.0;
    for (const Row &row : rows)
        total += Lenient::toDouble(row.value(key));
    return total;
}

} // namespace

// The order of steps matters: the entries need m_body as their parent and the flags from
// deriveState(), and build() places editors that must exist by then.
ServiceJobCardDetailsSheet::ServiceJobCardDetailsSheet(SessionContext &session, Database &database, QVariantMap jobCard,
                                                       Contents contents, QWidget *parent)
    : QDialog(parent), m_session(session), m_database(database), m_jobCard(std::move(jobCard)),
      m_contents(std::move(contents))
{
    setObjectName(QStringLiteral("job-card-details-sheet"));
    setWindowTitle(RowValue::text(m_jobCard, QStringLiteral("job_card_number")));
    setModal(true);
    const QWidget *window = parent ? parent->window() : nullptr;
    const QSize area = window ? window->size() : QSize(1366, 768);
    // Without a parent the area is 1366 by 768, which gives a sheet 980 wide and 768 * 92 / 100 =
    // 706 high. A window of 800 by 360 gives 760 wide and the floor of 360 high, since 92 percent
    // would be 331. A window 700 wide limits the sheet to 700.
    resize(std::min(area.width(), area.width() >= 1000 ? 980 : 760), std::max(360, area.height() * 92 / 100));

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    // The header stays outside the scroll area, so the card number and the status chip remain in
    // view while the body scrolls.
    auto *header = new QWidget(this);
    m_headerLayout = new QVBoxLayout(header);
    m_headerLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(header);
    auto *scroller = new QScrollArea(this);
    scroller->setWidgetResizable(true);
    scroller->setFrameShape(QFrame::NoFrame);
    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    m_bodyLayout->setSpacing(ThemePalette::kSpaceMedium);
    scroller->setWidget(m_body);
    outer->addWidget(scroller, 1);
    deriveState();
    const QString category = RowValue::text(m_jobCard, QStringLiteral("service_category"));
    // The login editor is made just for categories that support login details, which is why later
    // uses test the pointer. It starts as a child of the sheet, and buildLoginSection() moves it
    // into place.
    if (JobCardCredentialRules::supports(category)) {
        m_credentialEditor = new ServiceJobCardCredentialEditor(m_session, m_database, this);
        m_credentialEditor->setCompact(false);
        m_credentialEditor->setJobCard(jobCardId(), category);
    }
    m_entries = buildEntries();
    build();
}

// Takes the facts that the build methods branch on out of m_jobCard. Call it after m_jobCard is
// replaced and before build(); otherwise the sheet would show the new card's details with the old
// card's lock and buttons.
void ServiceJobCardDetailsSheet::deriveState()
{
    m_status = RowValue::text(m_jobCard, QStringLiteral("job_status"));
    m_invoiceStatus = ServiceJobCardDisplay::invoiceStatus(m_jobCard);
    m_locked = ServiceJobCardDisplay::isLocked(m_jobCard);
    m_installation = ServiceJobCardDisplay::isInstallation(m_jobCard);
}

// Empties the header and body layouts and fills them again from m_jobCard, m_contents and the
// derived flags; on the first call both are still empty. Widgets from an earlier call are deleted
// at once, so a pointer to one, for example from button(), must not be kept across a call.
void ServiceJobCardDetailsSheet::build()
{
    // The entries and the login editor hold what the user is typing: they
    // move into the new layout instead of being built again.
    if (m_credentialEditor)
        m_credentialEditor->setParent(this);
    // The login editor sits inside a section that is deleted here, and Qt deletes children with
    // their parent, so the sheet has to take it back before this loop. The entries block lies
    // directly in the body layout; skipping it is enough, because it remains a child of m_body.
    for (QVBoxLayout *layout : {m_headerLayout, m_bodyLayout}) {
        while (QLayoutItem *item = layout->takeAt(0)) {
            if (QWidget *widget = item->widget(); widget && widget != m_entries)
                delete widget;
            // takeAt() hands over the layout item, which is separate from the widget it holds, so
            // it is freed even for the stretch and for the entries block.
            delete item;
        }
    }
    m_headerLayout->addWidget(buildHeader());
    if (m_locked)
        m_bodyLayout->addWidget(buildLockBanner());
    m_bodyLayout->addWidget(buildInvoiceActions());
    m_bodyLayout->addWidget(buildDetailRows());
    // A null result from this builder and the next two means that the section does not apply to
    // the card, and nothing is added for it.
    if (QWidget *button = buildTechnicianNoteButton())
        m_bodyLayout->addWidget(button);
    if (QWidget *notes = buildTechnicianNotes())
        m_bodyLayout->addWidget(notes);
    if (QWidget *login = buildLoginSection())
        m_bodyLayout->addWidget(login);
    m_bodyLayout->addWidget(buildNotesRows());
    m_bodyLayout->addWidget(buildHistory());
    m_bodyLayout->addWidget(m_entries);
    // The entries outlive a rebuild, so a lock that was set or lifted since the last one has to be
    // passed on to them. The comparison limits the call to a real change.
    const bool editable = !m_locked;
    if (m_partEntry && m_partEntry->isEditable() != editable)
        m_partEntry->setEditable(editable);
    if (m_labourEntry && m_labourEntry->isEditable() != editable)
        m_labourEntry->setEditable(editable);
    // The total labels belong to the kept entries block and were not built again, so the current
    // sums are written into them.
    showTotals();
    m_bodyLayout->addWidget(buildActionButtons());
    m_bodyLayout->addStretch();
}

QWidget *ServiceJobCardDetailsSheet::buildHeader()
{
    auto *header = new QWidget;
    auto *layout = new QVBoxLayout(header);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *number = new QLabel(RowValue::text(m_jobCard, QStringLiteral("job_card_number")), header);
    number->setObjectName(QStringLiteral("job-card-number"));
    // Starting from the label's own font keeps the family and changes just the size and weight.
    QFont font = number->font();
    font.setPixelSize(25);
    font.setBold(true);
    number->setFont(font);
    layout->addWidget(number);

    auto *badges = new QHBoxLayout;
    const QString category = RowValue::text(m_jobCard, QStringLiteral("service_category"));
    badges->addWidget(badge(ServiceJobCardDisplay::jobType(m_jobCard), JobCardColors::jobType(), header));
    badges->addWidget(badge(category, JobCardColors::category(category), header));
    auto *chip = new QPushButton(QStringLiteral("Status: ") + ServiceJobCardStatusRules::label(m_status), header);
    chip->setObjectName(QStringLiteral("status-chip"));
    MaterialIcons::setButtonIcon(chip, QStringLiteral("swap_horiz"), JobCardColors::status(m_status), QString());
    // On a cancelled card the chip still displays the status, but disabled it can no longer ask
    // for the status menu.
    chip->setEnabled(m_status != QLatin1String("Cancelled"));
    connect(chip, &QPushButton::clicked, this, [this] { closeThen(&ServiceJobCardDetailsSheet::statusMenuRequested); });
    badges->addWidget(chip);
    badges->addStretch();
    layout->addLayout(badges);
    auto *divider = new QFrame(header);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    return header;
}

// Explains why a card is locked; build() calls it for locked cards only. The status Invoiced gives
// the text with the invoice number, and any other lock is put down to a cancelled card, so a
// further reason for locking would need its own text here.
QWidget *ServiceJobCardDetailsSheet::buildLockBanner()
{
    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("lock-banner"));
    banner->setStyleSheet(
        QStringLiteral("QFrame#lock-banner { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(JobCardColors::lockBackground().name(), JobCardColors::lockBorder().name()));
    auto *layout = new QHBoxLayout(banner);
    layout->addWidget(MaterialIcons::label(QStringLiteral("lock"), JobCardColors::lockBorder(), 20, QString(), banner));
    const QString text =
        m_invoiceStatus.trimmed() == QLatin1String("Invoiced")
            ? QStringLiteral("Service Invoice %1 is active. Parts/Materials and Labour are locked. Cancel the invoice "
                             "to reopen this Job Card.")
                  .arg(RowValue::text(m_jobCard, QStringLiteral("invoice_number")))
            : QStringLiteral("Cancelled Job Cards are locked.");
    auto *label = new QLabel(text, banner);
    label->setObjectName(QStringLiteral("lock-text"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    layout->addWidget(label, 1);
    return banner;
}

// Picks the buttons by two separate states: m_status belongs to the job and m_invoiceStatus to its
// invoice, and "Cancelled" means something different in each. With a cancelled invoice, the note
// at the end appears, and the invoice button, if the rules allow one, reads CREATE NEW INVOICE.
QWidget *ServiceJobCardDetailsSheet::buildInvoiceActions()
{
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("invoice-actions"));
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    if (m_status != QLatin1String("Cancelled")) {
        const bool linked = m_contents.linkedQuotation.has_value();
        QPushButton *quotation = fullWidthButton(
            linked ? QStringLiteral("QUOTATION PREVIEW") : QStringLiteral("CREATE QUOTATION"),
            linked ? QStringLiteral("visibility") : QStringLiteral("format_quote"), JobCardColors::jobType(), false);
        // This signal carries two maps, so closeThen() does not fit, but the order is the same:
        // copy, close, emit. An empty second map tells the receiver that no quotation is linked
        // yet.
        connect(quotation, &QPushButton::clicked, this, [this] {
            const QVariantMap card = m_jobCard;
            const QVariantMap linkedQuotation = m_contents.linkedQuotation.value_or(Row());
            close();
            Q_EMIT quotationRequested(card, linkedQuotation);
        });
        layout->addWidget(quotation);
    }
    if (ServiceJobCardActionRules::canInvoice(m_status, m_invoiceStatus)) {
        QPushButton *invoice =
            fullWidthButton(m_invoiceStatus == QLatin1String("Cancelled") ? QStringLiteral("CREATE NEW INVOICE")
                                                                          : QStringLiteral("CONVERT TO INVOICE"),
                            QStringLiteral("receipt"), ThemePalette::color(ThemeColor::Success), true);
        connect(invoice, &QPushButton::clicked, this,
                [this] { closeThen(&ServiceJobCardDetailsSheet::serviceInvoiceRequested); });
        layout->addWidget(invoice);
    }
    if (ServiceJobCardActionRules::canEditInvoice(m_invoiceStatus)) {
        QPushButton *edit =
            fullWidthButton(QStringLiteral("EDIT INVOICE"), QStringLiteral("edit"), JobCardColors::jobType(), true);
        connect(edit, &QPushButton::clicked, this,
                [this] { closeThen(&ServiceJobCardDetailsSheet::editInvoiceRequested); });
        layout->addWidget(edit);
    }
    // Cancelling depends directly on the Invoiced status, while creating and editing an invoice
    // are decided by ServiceJobCardActionRules.
    if (m_invoiceStatus == QLatin1String("Invoiced")) {
        QPushButton *cancel = fullWidthButton(QStringLiteral("CANCEL INVOICE"), QStringLiteral("cancel"),
                                              ThemePalette::color(ThemeColor::Error), false);
        connect(cancel, &QPushButton::clicked, this,
                [this] { closeThen(&ServiceJobCardDetailsSheet::cancelInvoiceRequested); });
        layout->addWidget(cancel);
    }
    if (m_invoiceStatus == QLatin1String("Cancelled")) {
        auto *note = new QLabel(QStringLiteral("The cancelled invoice remains in history. You can create a new Service "
                                               "Invoice for this Job Card; it will receive a new invoice number."),
                                area);
        note->setObjectName(QStringLiteral("cancelled-invoice-note"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: %1;").arg(JobCardColors::deepOrange().name()));
        layout->addWidget(note);
    }
    return area;
}

// Some labels change with m_installation while the key stays the same: product_or_project is
// headed Project for an installation and Product otherwise. Empty values are passed on as they
// are, and detailGrid() turns them into a dash.
QWidget *ServiceJobCardDetailsSheet::buildDetailRows()
{
    auto text = [this](const char *key) { return RowValue::text(m_jobCard, QString::fromUtf8(key)); };
    const QList<QPair<QString, QString>> rows{
        {QStringLiteral("Job Type"), ServiceJobCardDisplay::jobType(m_jobCard)},
        {QStringLiteral("Customer"), text("customer_name")},
        {QStringLiteral("Mobile"), text("mobile_number")},
        {m_installation ? QStringLiteral("Project") : QStringLiteral("Product"), text("product_or_project")},
        {QStringLiteral("Serial Number"), text("serial_number")},
        {m_installation ? QStringLiteral("Installation Checklist") : QStringLiteral("Service Complaint Checklist"),
         text("complaint")},
        {QStringLiteral("Estimate Amount"),
         ServiceJobCardDisplay::estimateText(m_jobCard.value(QStringLiteral("estimate_amount")))},
        {QStringLiteral("Expected Delivery"), AppDate::displayStored(m_jobCard.value(QStringLiteral("delivery_date")))},
        {QStringLiteral("Delivery Time"), text("delivery_time")},
        {QStringLiteral("Warranty"), text("warranty_status")},
        {QStringLiteral("Service Location"), text("service_location")},
        {m_installation ? QStringLiteral("Technician / Installation Team") : QStringLiteral("Technician"),
         text("technician")},
    };
    return detailGrid(rows);
}

// Returns null unless the card is in work and also unlocked. Both tests count: a card in process
// gets no button once it is locked.
QWidget *ServiceJobCardDetailsSheet::buildTechnicianNoteButton()
{
    if (!ServiceJobCardDisplay::isWorkInProcessStatus(m_status) || m_locked)
        return nullptr;
    QPushButton *button =
        fullWidthButton(QStringLiteral("ADD TECHNICIAN NOTE"), QStringLiteral("comment"), JobCardColors::teal(), false);
    connect(button, &QPushButton::clicked, this,
            [this] { closeThen(&ServiceJobCardDetailsSheet::technicianNoteRequested); });
    return button;
}

// Technician notes are kept as rows of the status history, so they are filtered out of it here;
// null when there are none. The same rows also appear in the service history further down, with
// their note text as stored.
QWidget *ServiceJobCardDetailsSheet::buildTechnicianNotes()
{
    QList<Row> notes;
    for (const Row &row : m_contents.history) {
        // Prepending reverses the order of the history: matching rows A, B, C are shown as C, B,
        // A.
        if (ServiceJobCardNotes::isTechnicianWorkNote(RowValue::text(row, QStringLiteral("notes"))))
            notes.prepend(row);
    }
    if (notes.isEmpty())
        return nullptr;
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        sectionHeader(QStringLiteral("TECHNICIAN WORK NOTES"), QStringLiteral("engineering"), JobCardColors::teal()));
    for (const Row &row : notes) {
        auto *card = new QFrame(section);
        card->setObjectName(QStringLiteral("technician-note"));
        card->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("technician-note")));
        auto *column = new QVBoxLayout(card);
        const QString by = RowValue::trimmedText(row, QStringLiteral("changed_by"));
        auto *who = new QLabel(by.isEmpty() ? QStringLiteral("Technician") : by, card);
        who->setObjectName(QStringLiteral("note-by"));
        who->setStyleSheet(QStringLiteral("font-weight: bold;"));
        column->addWidget(who);
        const QString when = ServiceJobCardNotes::technicianNoteTime(row.value(QStringLiteral("changed_at")));
        // An empty time adds no label, so the card does not get a blank line between the name and
        // the note.
        if (!when.isEmpty()) {
            auto *time = new QLabel(when, card);
            time->setObjectName(QStringLiteral("note-time"));
            time->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
            column->addWidget(time);
        }
        // Shows what technicianNoteBody() makes of the field, whereas the filter above tests the
        // field as stored.
        auto *body =
            new QLabel(ServiceJobCardNotes::technicianNoteBody(RowValue::text(row, QStringLiteral("notes"))), card);
        body->setObjectName(QStringLiteral("note-body"));
        body->setWordWrap(true);
        column->addWidget(body);
        layout->addWidget(card);
    }
    return section;
}

// Wraps the one login editor in a new section on each build. Returns null for a category without
// login details, the same test by which the constructor decides whether to make the editor.
QWidget *ServiceJobCardDetailsSheet::buildLoginSection()
{
    if (!JobCardCredentialRules::supports(RowValue::text(m_jobCard, QStringLiteral("service_category"))))
        return nullptr;
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("login-section"));
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        sectionHeader(ServiceJobCardCredentialEditor::kHeading, QStringLiteral("lock"), JobCardColors::jobType()));
    auto *editorSlot = new QWidget(section);
    editorSlot->setObjectName(QStringLiteral("login-details"));
    auto *slotLayout = new QVBoxLayout(editorSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    if (m_credentialEditor) {
        // The slot becomes the editor's parent in place of the sheet. Qt hides a widget when
        // setParent() gives it another parent, as build() does to rescue it, so it has to be shown
        // again.
        slotLayout->addWidget(m_credentialEditor);
        m_credentialEditor->show();
    }
    layout->addWidget(editorSlot);
    return section;
}

// These lines come below the technician and login sections, so they need a grid of their own,
// apart from the one of buildDetailRows().
QWidget *ServiceJobCardDetailsSheet::buildNotesRows()
{
    const QList<QPair<QString, QString>> rows{
        {m_installation ? QStringLiteral("Accessories / Existing Items") : QStringLiteral("Accessories"),
         RowValue::text(m_jobCard, QStringLiteral("accessories"))},
        {QStringLiteral("Notes"), RowValue::text(m_jobCard, QStringLiteral("notes"))}};
    return detailGrid(rows);
}

// Draws a timeline in the order of m_contents.history, with a rail of dots on the left and the
// texts of each change on the right. An empty history gets one muted line and a plain border
// instead.
QWidget *ServiceJobCardDetailsSheet::buildHistory()
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(
        sectionHeader(QStringLiteral("SERVICE HISTORY"), QStringLiteral("timeline"), JobCardColors::jobType()));
    auto *box = new QFrame(section);
    box->setObjectName(QStringLiteral("history-box"));
    const bool empty = m_contents.history.isEmpty();
    box->setStyleSheet(QStringLiteral("QFrame#history-box { border: 1px solid %1; border-radius: 10px; }")
                           .arg(empty ? ThemePalette::css(ThemeColor::Border)
                                      : JobCardColors::tint(JobCardColors::workInProcess(), 40).name()));
    auto *column = new QVBoxLayout(box);
    if (empty) {
        auto *none = new QLabel(QStringLiteral("No status history recorded yet."), box);
        none->setObjectName(QStringLiteral("empty-history"));
        none->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
        column->addWidget(none);
    }
    for (qsizetype i = 0; i < m_contents.history.size(); ++i) {
        const Row &row = m_contents.history.at(i);
        const bool last = i + 1 == m_contents.history.size();
        auto *entry = new QWidget(box);
        entry->setObjectName(QStringLiteral("history-entry"));
        auto *line = new QHBoxLayout(entry);
        line->setContentsMargins(0, 0, 0, 0);
        auto *rail = new QVBoxLayout;
        // The new status decides the colour of the dot as well as the title; when it is blank the
        // title is a dash.
        const QString next = RowValue::trimmedText(row, QStringLiteral("new_status"));
        auto *dot = new QLabel(entry);
        dot->setFixedSize(16, 16);
        // A radius of 8 is half of the fixed 16 pixels, which turns the square label into a
        // circle.
        dot->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 8px;").arg(JobCardColors::status(next).name()));
        rail->addWidget(dot, 0, Qt::AlignHCenter);
        // The connector leads to the next dot, so the last entry has none: three rows give three
        // dots and two connectors.
        if (!last) {
            auto *connector = new QFrame(entry);
            connector->setFixedSize(2, 52);
            connector->setStyleSheet(QStringLiteral("background: %1;").arg(ThemePalette::css(ThemeColor::Border)));
            rail->addWidget(connector, 0, Qt::AlignHCenter);
        }
        rail->addStretch();
        line->addLayout(rail);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(ThemePalette::kSpaceHairline);
        auto *title = new QLabel(next.isEmpty() ? QStringLiteral("-") : ServiceJobCardStatusRules::label(next), entry);
        title->setObjectName(QStringLiteral("history-status"));
        title->setStyleSheet(QStringLiteral("font-weight: bold;"));
        texts->addWidget(title);
        // Captures the entry and the text layout of this pass by reference, so it must not be kept
        // or called after the pass ends.
        auto addLine = [&](const QString &text, const QString &name) {
            auto *label = new QLabel(text, entry);
            label->setObjectName(name);
            label->setWordWrap(true);
            label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
            texts->addWidget(label);
        };
        // The arrow line needs an old status that differs from the new one. A row with the same
        // status on both sides, such as one that merely adds a note, shows the title without it,
        // and so does a row with no old status.
        const QString old = RowValue::trimmedText(row, QStringLiteral("old_status"));
        if (!old.isEmpty() && old != next)
            addLine(ServiceJobCardStatusRules::label(old) + QStringLiteral("  \u2192  ") +
                        ServiceJobCardStatusRules::label(next),
                    QStringLiteral("history-transition"));
        const QString when = ServiceJobCardDisplay::historyTime(row.value(QStringLiteral("changed_at")));
        if (!when.isEmpty())
            addLine(when, QStringLiteral("history-time"));
        if (const QString by = RowValue::trimmedText(row, QStringLiteral("changed_by")); !by.isEmpty())
            addLine(QStringLiteral("Changed by: ") + by, QStringLiteral("history-changed-by"));
        if (const QString note = RowValue::trimmedText(row, QStringLiteral("notes")); !note.isEmpty())
            addLine(QStringLiteral("Note: ") + note, QStringLiteral("history-note"));
        texts->addStretch();
        line->addLayout(texts, 1);
        column->addWidget(entry);
    }
    layout->addWidget(box);
    return section;
}

// Makes the block with parts, labour and grand total, once, from the constructor. Later builds
// move it as a whole, which keeps what the user has typed. It reads m_locked and m_installation,
// so deriveState() must have run.
QWidget *ServiceJobCardDetailsSheet::buildEntries()
{
    auto *entries = new QWidget(m_body);
    entries->setObjectName(QStringLiteral("entries"));
    auto *column = new QVBoxLayout(entries);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceMedium);
    const qint64 id = jobCardId();
    // Both entries receive this as their callback. It reaches the total labels through m_entries,
    // which is set after this method returns, so it relies on not being called earlier.
    const auto refresh = [this] { refreshTotals(); };

    auto *parts = new QWidget(entries);
    parts->setObjectName(QStringLiteral("parts-section"));
    auto *partsLayout = new QVBoxLayout(parts);
    partsLayout->setContentsMargins(0, 0, 0, 0);
    partsLayout->addWidget(
        sectionHeader(m_installation ? QStringLiteral("INSTALLATION MATERIALS") : QStringLiteral("SPARE PARTS"),
                      m_installation ? QStringLiteral("inventory") : QStringLiteral("build"), JobCardColors::teal()));
    // The fourth argument says whether the entry can be edited at the start; from then on build()
    // keeps that in step with the lock.
    m_partEntry = new ServicePartInlineEntry(m_session, m_database, id, !m_locked, refresh, parts);
    partsLayout->addWidget(m_partEntry);
    // The first sum comes from the contents given to the constructor. Afterwards showTotals()
    // finds this row by its name and overwrites the value.
    partsLayout->addWidget(
        totalRow(m_installation ? QStringLiteral("Materials Total") : QStringLiteral("Spare Parts Total"), partsTotal(),
                 QStringLiteral("parts-total")));
    column->addWidget(parts);

    auto *labour = new QWidget(entries);
    labour->setObjectName(QStringLiteral("labour-section"));
    auto *labourLayout = new QVBoxLayout(labour);
    labourLayout->setContentsMargins(0, 0, 0, 0);
    labourLayout->addWidget(
        sectionHeader(QStringLiteral("LABOUR"), QStringLiteral("engineering"), JobCardColors::deepOrange()));
    m_labourEntry = new ServiceLabourInlineEntry(m_session, m_database, id, !m_locked, refresh, labour);
    labourLayout->addWidget(m_labourEntry);
    labourLayout->addWidget(totalRow(QStringLiteral("Labour Total"), labourTotal(), QStringLiteral("labour-total")));
    column->addWidget(labour);

    column->addWidget(buildGrandTotal());
    return entries;
}

// The grand total is the parts sum plus the labour sum. Its label has the name grand-total-value
// because showTotals() looks for it from the top of the entries block, where the name total-value
// would match a parts or labour row.
QWidget *ServiceJobCardDetailsSheet::buildGrandTotal()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("grand-total"));
    card->setStyleSheet(
        ThemePalette::cardStyle(QStringLiteral("grand-total"), ThemeColor::SuccessTint, ThemeColor::SuccessBorder));
    auto *layout = new QHBoxLayout(card);
    auto *caption =
        new QLabel(m_installation ? QStringLiteral("INSTALLATION TOTAL") : QStringLiteral("SERVICE TOTAL"), card);
    caption->setObjectName(QStringLiteral("grand-total-label"));
    QFont captionFont = caption->font();
    captionFont.setPixelSize(19);
    captionFont.setBold(true);
    caption->setFont(captionFont);
    auto *value = new QLabel(ServiceJobCardDisplay::amountText(partsTotal() + labourTotal()), card);
    value->setObjectName(QStringLiteral("grand-total-value"));
    QFont valueFont = value->font();
    valueFont.setPixelSize(21);
    valueFont.setBold(true);
    value->setFont(valueFont);
    layout->addWidget(caption);
    layout->addStretch();
    layout->addWidget(value);
    return card;
}

// Lists the actions in a fixed order and leaves out those that the state rules out. A locked card,
// for instance, has no ADD CUSTOMER NOTE and no CANCEL SERVICE, but keeps printing, the PDF and
// both histories.
QWidget *ServiceJobCardDetailsSheet::buildActionButtons()
{
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("action-buttons"));
    auto *layout = new QVBoxLayout(area);
    layout->setContentsMargins(0, 0, 0, 0);
    using Signal = void (ServiceJobCardDetailsSheet::*)(const QVariantMap &);
    // Print and PDF keep the sheet open; every other action runs over the
    // workspace.
    const auto add = [this, layout](const QString &text, const QString &icon, const QColor &color, bool filled,
                                    Signal signal, bool closesFirst = true) {
        QPushButton *button = fullWidthButton(text, icon, color, filled);
        // The signal and the flag are captured by value, because the parameters of add are gone by
        // the time the button is clicked.
        connect(button, &QPushButton::clicked, this, [this, signal, closesFirst] {
            if (closesFirst)
                closeThen(signal);
            else
                Q_EMIT(this->*signal)(m_jobCard);
        });
        layout->addWidget(button);
    };
    const QColor primary = ThemePalette::color(ThemeColor::Primary);
    const QColor green = ThemePalette::color(ThemeColor::Success);
    add(QStringLiteral("CUSTOMER COMMUNICATION HISTORY"), QStringLiteral("forum"), primary, true,
        &ServiceJobCardDetailsSheet::communicationHistoryRequested);
    if (!m_locked)
        add(QStringLiteral("ADD CUSTOMER NOTE"), QStringLiteral("note_add"), primary, false,
            &ServiceJobCardDetailsSheet::customerNoteRequested);
    add(QStringLiteral("PRINT JOB CARD"), QStringLiteral("print"), primary, true,
        &ServiceJobCardDetailsSheet::printRequested, false);
    add(QStringLiteral("SAVE JOB CARD PDF"), QStringLiteral("picture_as_pdf"), primary, false,
        &ServiceJobCardDetailsSheet::savePdfRequested, false);
    const bool invoiced = m_invoiceStatus == QLatin1String("Invoiced");
    // The completed message is offered for Completed and Delivered cards, and for an invoiced card
    // whatever its job status. The invoice message below also needs an invoice number, so an
    // invoiced card with a blank number gets the first button and not the second.
    if (m_status == QLatin1String("Completed") || invoiced || m_status == QLatin1String("Delivered"))
        add(QStringLiteral("SEND COMPLETED JOB CARD WHATSAPP"), QStringLiteral("chat"), green, true,
            &ServiceJobCardDetailsSheet::completedWhatsAppRequested);
    if (invoiced && !RowValue::trimmedText(m_jobCard, QStringLiteral("invoice_number")).isEmpty())
        add(QStringLiteral("SEND INVOICE WHATSAPP"), QStringLiteral("receipt"), green, true,
            &ServiceJobCardDetailsSheet::invoiceWhatsAppRequested);
    add(QStringLiteral("CUSTOMER SERVICE HISTORY"), QStringLiteral("history"), primary, false,
        &ServiceJobCardDetailsSheet::serviceHistoryRequested);
    if (!m_locked) {
        QPushButton *cancel = fullWidthButton(QStringLiteral("CANCEL SERVICE"), QStringLiteral("cancel"),
                                              ThemePalette::color(ThemeColor::Error), false);
        connect(cancel, &QPushButton::clicked, this,
                [this] { closeThen(&ServiceJobCardDetailsSheet::cancelServiceRequested); });
        layout->addWidget(cancel);
    }
    return area;
}

// Writes the sums of m_contents into the labels that already exist, so a changed amount needs no
// rebuild that could disturb typing. It does not read the database, so m_contents must be current.
// A label that is not found is passed over.
void ServiceJobCardDetailsSheet::showTotals()
{
    const auto show = [this](const QString &name, double amount) {
        if (auto *row = m_entries->findChild<QWidget *>(name)) {
            if (auto *value = row->findChild<QLabel *>(QStringLiteral("total-value")))
                value->setText(ServiceJobCardDisplay::amountText(amount));
        }
    };
    show(QStringLiteral("parts-total"), partsTotal());
    show(QStringLiteral("labour-total"), labourTotal());
    if (auto *grand = m_entries->findChild<QLabel *>(QStringLiteral("grand-total-value")))
        grand->setText(ServiceJobCardDisplay::amountText(partsTotal() + labourTotal()));
}

// Read from the card map at each call, so the result follows m_jobCard.
qint64 ServiceJobCardDetailsSheet::jobCardId() const
{
    return Lenient::toInt(m_jobCard.value(QStringLiteral("id")));
}

// Parts rows hold their line sum under "amount" and labour rows under "total", so the two keys
// cannot be swapped between this method and labourTotal().
double ServiceJobCardDetailsSheet::partsTotal() const
{
    return sumOf(m_contents.parts, QStringLiteral("amount"));
}

double ServiceJobCardDetailsSheet::labourTotal() const
{
    return sumOf(m_contents.labour, QStringLiteral("total"));
}

// Reads the parts and labour rows again and updates the totals, leaving the entries and the rest
// of the sheet alone.
void ServiceJobCardDetailsSheet::refreshTotals()
{
    const qint64 id = jobCardId();
    // Both reads finish before either result is stored. If the second one throws, m_contents still
    // holds the two old lists, which belong together.
    Rows parts = ServiceJobCardPartStore(m_database).getServiceJobCardParts(id);
    Rows labour = ServiceJobCardLabourStore(m_database).getServiceJobCardLabour(id);
    m_contents.parts = std::move(parts);
    m_contents.labour = std::move(labour);
    showTotals();
}

// Suits rows that were changed outside the entries: the totals and both entries are brought up to
// date, while the card, its history and the layout stay as they are. reload() renews those too.
void ServiceJobCardDetailsSheet::refreshEntries()
{
    refreshTotals();
    if (m_partEntry)
        m_partEntry->reload();
    if (m_labourEntry)
        m_labourEntry->reload();
}

// Reads the card, parts, labour and history again and rebuilds the sheet around the kept editors.
// The reads come before the first assignment, so an exception from one of them leaves the old
// state whole. The linked quotation is not read again but carried over from the old contents.
void ServiceJobCardDetailsSheet::reload()
{
    const qint64 id = jobCardId();
    ServiceJobCardStore cards(m_database);
    std::optional<Row> card = cards.getServiceJobCard(id);
    Contents contents{ServiceJobCardPartStore(m_database).getServiceJobCardParts(id),
                      ServiceJobCardLabourStore(m_database).getServiceJobCardLabour(id),
                      cards.getServiceJobCardStatusHistory(id), m_contents.linkedQuotation};
    // If the card is not found, the old map stays, so the sheet still has a number, a status and
    // an id to work with.
    if (card)
        m_jobCard = std::move(*card);
    m_contents = std::move(contents);
    deriveState();
    build();
    // The entries reload after build(), which has by then passed them the new lock.
    if (m_partEntry)
        m_partEntry->reload();
    if (m_labourEntry)
        m_labourEntry->reload();
    // The category may have changed along with the card, so the login editor is given it again
    // together with the id.
    if (m_credentialEditor)
        m_credentialEditor->setJobCard(id, RowValue::text(m_jobCard, QStringLiteral("service_category")));
}

// Accepting, rejecting and closing the visible dialog all come through here, which makes this the
// place to flush input that the entries have not stored yet. Their failure texts are collected
// rather than stopping the close.
void ServiceJobCardDetailsSheet::done(int result)
{
    QStringList failures;
    if (m_partEntry)
        failures += m_partEntry->flushPendingEdits();
    if (m_labourEntry)
        failures += m_labourEntry->flushPendingEdits();
    // The sheet object can live on after it is closed, so the login editor is cleared now instead
    // of waiting for its destructor.
    if (m_credentialEditor)
        m_credentialEditor->clear();
    QDialog::done(result);
    // Emitted once the dialog is closed, so a message shown by a listener does not compete with
    // the modal sheet. When closeThen() started the close, this comes before the signal of the
    // action, because done() runs inside close().
    if (!failures.isEmpty())
        Q_EMIT pendingEditsFailed(failures);
}

// isVisibleTo() tells whether a button would show if the sheet did, so this also works before the
// sheet is opened. The search covers all levels, including buttons inside the entries and the
// login editor; those hidden on their own are left out.
QStringList ServiceJobCardDetailsSheet::buttonTexts() const
{
    QStringList texts;
    for (QPushButton *candidate : findChildren<QPushButton *>()) {
        if (candidate->isVisibleTo(this))
            texts.append(candidate->text());
    }
    return texts;
}

// Returns the first button whose text matches exactly, including upper and lower case, or null.
// Unlike buttonTexts() it also finds hidden buttons.
QPushButton *ServiceJobCardDetailsSheet::button(const QString &text) const
{
    for (QPushButton *candidate : findChildren<QPushButton *>()) {
        if (candidate->text() == text)
            return candidate;
    }
    return nullptr;
}

// Closing first means that done() has flushed pending edits before the receiver starts, and that
// anything the receiver opens does not stack on this modal sheet. The card is copied beforehand,
// so the argument stays the same even if a slot changes m_jobCard through reload().
void ServiceJobCardDetailsSheet::closeThen(void (ServiceJobCardDetailsSheet::*signal)(const QVariantMap &))
{
    const QVariantMap card = m_jobCard;
    close();
    Q_EMIT(this->*signal)(card);
}

} // namespace erp

#include "moc_service_job_card_details_sheet.cpp"
