/*
 * Builds a dialog that shows a lead's figures, its status and follow-up history, and the actions
 * its present state allows. The constructor first derives the lock, the sale row and the job card
 * row from the conversion rows, because the content and the buttons both depend on them. Most
 * buttons go through choose, which stores the action and accepts the dialog; the sheet does not
 * carry the action out itself. WhatsApp calls its handler and leaves the sheet open, and Close
 * rejects.
 */
#include "pages/crm/crm_lead_details_sheet.h"

#include "models/crm/crm_lead_action_rules.h"
#include "models/crm/crm_lead_lock_rules.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/reports/crm_requirement_details.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

namespace {

constexpr int kContentWidth = 760;
constexpr int kContentHeight = 620;
// The title, the button rows and the window frame around the content.
constexpr int kChromeHeight = 200;
constexpr int kMinContentHeight = 300;
constexpr int kInfoWidth = 150;
constexpr int kIconSize = 20;

QString textOf(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

// Text made only of spaces becomes a dash; other text comes back as it is, with its outer spaces.
QString orDash(const QString &text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("-") : text;
}

// Built without a parent; the layout it is added to adopts it. The fixed width makes the figures
// wrap in even columns.
QWidget *statusInfo(const QString &caption, const QString &value)
{
    auto *box = new QWidget;
    box->setFixedWidth(kInfoWidth);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(ThemePalette::kSpaceHairline);
    auto *label = new QLabel(caption, box);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    auto *shown = new QLabel(value, box);
    // The name follows the caption, for example "info-Priority", so renaming a caption also
    // changes what a lookup by name finds.
    shown->setObjectName(QStringLiteral("info-") + caption);
    shown->setWordWrap(true);
    QFont bold = shown->font();
    bold.setBold(true);
    shown->setFont(bold);
    layout->addWidget(label);
    layout->addWidget(shown);
    return box;
}

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    return label;
}

QLabel *muted(const QString &text, const char *name)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    return label;
}

// An icon beside a title and a smaller subtitle.
QWidget *entry(const QString &icon, const QColor &color, const QString &title, const QString &subtitle,
               const char *name, QWidget *trailing = nullptr)
{
    // The row carries the caller's name, but its labels are called "title" and "subtitle" in every
    // row, so they have to be looked up through their row.
    auto *row = new QFrame;
    row->setObjectName(QLatin1String(name));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(ThemePalette::kSpaceSmall, ThemePalette::kSpaceTight, ThemePalette::kSpaceSmall,
                               ThemePalette::kSpaceTight);
    layout->addWidget(MaterialIcons::label(icon, color, kIconSize, QString(), row), 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(ThemePalette::kSpaceHairline);
    auto *titleLabel = new QLabel(title, row);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setWordWrap(true);
    auto *subtitleLabel = new QLabel(subtitle, row);
    subtitleLabel->setObjectName(QStringLiteral("subtitle"));
    subtitleLabel->setWordWrap(true);
    subtitleLabel->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    texts->addWidget(titleLabel);
    texts->addWidget(subtitleLabel);
    // The texts take the spare width, which pushes a trailing widget to the right edge.
    layout->addLayout(texts, 1);
    if (trailing)
        layout->addWidget(trailing, 0, Qt::AlignTop);
    return row;
}

} // namespace

// Everything is built once from the lead and lists passed in; later changes in the database do not
// reach an open sheet.
CrmLeadDetailsSheet::CrmLeadDetailsSheet(const QVariantMap &lead, const Lists &lists, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("crm-lead-details-sheet"));
    setWindowTitle(QStringLiteral("Status Details • ") + textOf(lead, "lead_number") + QStringLiteral(" • ") +
                   textOf(lead, "name"));

    // The lock rules take a list of variants, so the rows are copied over before the first
    // question is asked.
    QVariantList conversions;
    for (const Row &row : lists.conversions)
        conversions.append(row);
    m_locked = CrmLeadLockRules::isLocked(conversions);
    // An empty map stands for "no such document"; buildButtons tests for that instead of keeping
    // extra flags.
    m_saleRow = CrmLeadLockRules::lockingRow(conversions, QStringLiteral("Sales Bill")).value_or(QVariantMap());
    m_jobCardRow =
        CrmLeadLockRules::lockingRow(conversions, QStringLiteral("Service Job Card")).value_or(QVariantMap());
    const bool activeQuotation = CrmLeadLockRules::activeQuotationRow(conversions).has_value();

    auto *outer = new QVBoxLayout(this);
    auto *titleRow = new QHBoxLayout;
    titleRow->addWidget(MaterialIcons::label(QStringLiteral("history"), ThemePalette::color(ThemeColor::Primary),
                                             kIconSize, QString(), this));
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("sheet-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    titleRow->addWidget(title, 1);
    outer->addLayout(titleRow);

    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(buildFigures(lead));
    layout->addWidget(new CrmRequirementDetails(textOf(lead, "requirement"), content));
    // A locked lead shows the notice in place of its status history. Follow-ups are added below in
    // both cases.
    if (m_locked)
        addLockNotice(layout);
    else
        addStatusHistory(layout, lists.statusHistory);
    auto *divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    addFollowups(layout, lists.followups);
    layout->addStretch();

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("sheet-content"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The content is complete before it is handed over: a scroll area needs the widget's layout in
    // place by then, and takes ownership of the widget.
    scroll->setWidget(content);
    // A small screen keeps the buttons in view; the content scrolls.
    int height = kContentHeight;
    // With 1000 px available the height stays 620, with 700 it becomes 500, and with 480 the
    // result of 280 is raised to the minimum of 300 below.
    if (const QScreen *shownOn = parent ? parent->screen() : QGuiApplication::primaryScreen())
        height = std::min(height, shownOn->availableGeometry().height() - kChromeHeight);
    scroll->setFixedSize(kContentWidth, std::max(kMinContentHeight, height));
    outer->addWidget(scroll);
    // A status of any other spelling than "Completed" still counts as pending.
    const bool pendingFollowup = std::any_of(lists.followups.cbegin(), lists.followups.cend(), [](const Row &row) {
        return textOf(row, "status") != QLatin1String("Completed");
    });
    outer->addWidget(buildButtons(lead, activeQuotation, pendingFollowup));
}

// Missing texts show a dash, but a missing temperature shows WARM, and the expected value always
// goes through the money format.
QWidget *CrmLeadDetailsSheet::buildFigures(const QVariantMap &lead)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("lead-figures"));
    card->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("lead-figures")));
    auto *wrap = new WrapLayout(card, ThemePalette::kSpaceMedium);
    const QVariant temperature = lead.value(QStringLiteral("temperature"));
    wrap->addWidget(statusInfo(QStringLiteral("Current Status"), orDash(textOf(lead, "status"))));
    wrap->addWidget(statusInfo(QStringLiteral("Priority"), orDash(textOf(lead, "priority"))));
    wrap->addWidget(statusInfo(QStringLiteral("Temperature"),
                               Lenient::isPresent(temperature) ? temperature.toString() : QStringLiteral("WARM")));
    wrap->addWidget(statusInfo(QStringLiteral("Expected Value"),
                               MoneyText::screen(Lenient::toDouble(lead.value(QStringLiteral("expected_value"))))));
    wrap->addWidget(statusInfo(QStringLiteral("Next Follow-up"), orDash(textOf(lead, "next_follow_up"))));
    wrap->addWidget(statusInfo(QStringLiteral("Next Action"), orDash(textOf(lead, "next_action"))));
    return card;
}

// Keeps the order of the rows it is given. User and notes are added only when there are any, the
// notes on a line of their own.
void CrmLeadDetailsSheet::addStatusHistory(QVBoxLayout *layout, const Rows &rows)
{
    layout->addWidget(heading(QStringLiteral("STATUS HISTORY")));
    if (rows.isEmpty()) {
        layout->addWidget(muted(QStringLiteral("No status history recorded."), "no-status-history"));
        return;
    }
    for (const Row &row : rows) {
        QString subtitle = CrmLeadActionRules::displayDateTime(row.value(QStringLiteral("changed_at")));
        const QString by = textOf(row, "changed_by");
        if (!by.isEmpty())
            subtitle += QStringLiteral(" • ") + by;
        const QString notes = textOf(row, "notes");
        if (!notes.isEmpty())
            subtitle += QLatin1Char('\n') + notes;
        // The first status of a lead may have no predecessor: an empty old status and "New" give
        // "- → New".
        const QString title =
            orDash(textOf(row, "old_status")) + QStringLiteral(" → ") + orDash(textOf(row, "new_status"));
        layout->addWidget(entry(QStringLiteral("arrow_forward"), ThemePalette::color(ThemeColor::Primary), title,
                                subtitle, "status-history-row"));
    }
}

void CrmLeadDetailsSheet::addLockNotice(QVBoxLayout *layout)
{
    auto *notice = new QFrame;
    notice->setObjectName(QStringLiteral("lock-notice"));
    notice->setStyleSheet(
        ThemePalette::cardStyle(QStringLiteral("lock-notice"), ThemeColor::WarningTint, ThemeColor::WarningBorder));
    auto *row = new QHBoxLayout(notice);
    row->addWidget(MaterialIcons::label(QStringLiteral("lock"), ThemePalette::color(ThemeColor::Alert), kIconSize,
                                        QString(), notice));
    auto *text = new QLabel(QStringLiteral("This Won lead is converted. Editing, status changes and new activities "
                                           "are locked. Follow-up history remains read-only."),
                            notice);
    text->setObjectName(QStringLiteral("lock-text"));
    text->setWordWrap(true);
    QFont bold = text->font();
    bold.setBold(true);
    text->setFont(bold);
    row->addWidget(text, 1);
    layout->addWidget(notice);
}

// Shown for locked leads as well, so it holds no controls, only text and a status chip for each
// row.
void CrmLeadDetailsSheet::addFollowups(QVBoxLayout *layout, const Rows &rows)
{
    layout->addWidget(heading(QStringLiteral("FOLLOW-UP HISTORY")));
    if (rows.isEmpty()) {
        layout->addWidget(muted(QStringLiteral("No follow-up records."), "no-followups"));
        return;
    }
    for (const Row &row : rows) {
        // The same exact comparison as in the constructor, so a row marked Pending here is also
        // one that brings up the Complete Follow-up button.
        const bool completed = textOf(row, "status") == QLatin1String("Completed");
        QString title = AppDate::format(row.value(QStringLiteral("follow_up_date")));
        if (!textOf(row, "next_follow_up_date").isEmpty())
            title += QStringLiteral(" → Next: ") + AppDate::format(row.value(QStringLiteral("next_follow_up_date")));
        const QVariant note = row.value(QStringLiteral("note"));
        QString subtitle =
            QStringLiteral("Note: ") + (Lenient::isPresent(note) ? note.toString() : QStringLiteral("-"));
        const QString response = textOf(row, "completion_note");
        // A response is shown only once the follow-up is completed; a completion note on a pending
        // row stays hidden.
        if (completed && !response.trimmed().isEmpty())
            subtitle += QStringLiteral("\nResponse: ") + response;
        // Has no parent yet; entry puts it in the row's layout, which adopts it.
        auto *chip = new QLabel(completed ? QStringLiteral("Completed") : QStringLiteral("Pending"));
        chip->setObjectName(QStringLiteral("followup-chip"));
        chip->setStyleSheet(ThemePalette::textStyle(completed ? ThemeColor::Success : ThemeColor::Alert));
        layout->addWidget(entry(completed ? QStringLiteral("check_circle") : QStringLiteral("pending_actions"),
                                ThemePalette::color(completed ? ThemeColor::Success : ThemeColor::Alert), title,
                                subtitle, "followup-row", chip));
    }
}

// Decides which actions are offered. A new, unlocked lead without a quotation can get a quotation,
// bill, job card, follow-up or status change. A Lost one that is not locked keeps the follow-up
// and status buttons but no way to create documents. A locked one keeps its document buttons,
// Conversion History and Close, besides WhatsApp and Quotation Preview where they apply.
QWidget *CrmLeadDetailsSheet::buildButtons(const QVariantMap &lead, bool activeQuotation, bool pendingFollowup)
{
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("sheet-buttons"));
    // Kept to the content's width, so a long set of buttons wraps into more rows instead of
    // widening the dialog.
    bar->setMaximumWidth(kContentWidth);
    auto *wrap = new WrapLayout(bar, ThemePalette::kSpaceSmall);
    // Without an action the button is left unconnected, and the caller connects it. The outer
    // lambda may capture by reference because it is used only within this function; the click
    // handler lives on, so it copies the action.
    auto add = [&](const char *name, const QString &text, const QString &icon, std::optional<Action> action) {
        auto *button = new QPushButton(text, bar);
        button->setObjectName(QLatin1String(name));
        // Push buttons in a dialog are auto-default, so without this the Enter key could trigger
        // one of these actions.
        button->setAutoDefault(false);
        if (!icon.isEmpty())
            MaterialIcons::setButtonIcon(button, icon, ThemePalette::color(ThemeColor::Primary), text);
        wrap->addWidget(button);
        if (action)
            connect(button, &QPushButton::clicked, this, [this, action] { choose(*action); });
        return button;
    };

    const QString status = textOf(lead, "status");
    // Separate from m_locked: a Won lead without a locking document is closed but not locked. It
    // may still get a quotation, a follow-up or a new status, but no bill or job card.
    const bool closed = status == QLatin1String("Won") || status == QLatin1String("Lost");
    if (!CrmLeadActionRules::phoneForWhatsApp(lead).isEmpty()) {
        QPushButton *whatsApp = add("whats-app", QStringLiteral("WhatsApp"), QStringLiteral("chat"), std::nullopt);
        connect(whatsApp, &QPushButton::clicked, this, [this] {
            // Tested at the click, not while building, so the handler can be set after the
            // constructor has run.
            if (m_whatsApp)
                m_whatsApp();
        });
    }
    // An existing quotation can be previewed even on a locked lead, and it takes the place of the
    // create button, so the two do not appear together.
    if (activeQuotation)
        add("quotation-preview", QStringLiteral("Quotation Preview"), QStringLiteral("preview"),
            Action::QuotationPreview);
    else if (!m_locked && status != QLatin1String("Lost"))
        add("create-quotation", QStringLiteral("Create Quotation"), QStringLiteral("request_quote"),
            Action::CreateQuotation);
    // Depends on the row, not on m_locked, since the label needs the row's reference number.
    if (!m_saleRow.isEmpty()) {
        add("invoice-preview", QStringLiteral("Invoice Preview ") + textOf(m_saleRow, "reference_number"),
            QStringLiteral("receipt"), Action::InvoicePreview);
        QPushButton *cancel =
            add("cancel-sale", QStringLiteral("Cancel Sale"), QStringLiteral("cancel"), Action::CancelSale);
        // add has already set the icon in the primary colour; this second call replaces it with
        // the error colour to set cancelling apart.
        MaterialIcons::setButtonIcon(cancel, QStringLiteral("cancel"), ThemePalette::color(ThemeColor::Error),
                                     cancel->text());
    }
    if (!m_jobCardRow.isEmpty()) {
        add("view-linked-invoice", QStringLiteral("View Linked Invoice"), QStringLiteral("receipt"),
            Action::ViewLinkedInvoice);
        add("view-job-card", QStringLiteral("View Service Job Card ") + textOf(m_jobCardRow, "reference_number"),
            QStringLiteral("build"), Action::ViewJobCard);
        QPushButton *cancel =
            add("cancel-service", QStringLiteral("Cancel Service"), QStringLiteral("cancel"), Action::CancelService);
        MaterialIcons::setButtonIcon(cancel, QStringLiteral("cancel"), ThemePalette::color(ThemeColor::Error),
                                     cancel->text());
    }
    // Both follow-up actions go with the lock, even when a pending follow-up remains.
    if (!m_locked) {
        add("add-followup", QStringLiteral("Add Follow-up"), QStringLiteral("event"), Action::AddFollowup);
        if (pendingFollowup)
            add("complete-followup", QStringLiteral("Complete Follow-up"), QStringLiteral("check"),
                Action::CompleteFollowup);
    }
    if (!m_locked && !closed) {
        add("create-sales-bill", QStringLiteral("Create Sales Bill"), QStringLiteral("receipt_long"),
            Action::CreateSalesBill);
        add("create-job-card", QStringLiteral("Create Service Job Card"), QStringLiteral("build"),
            Action::CreateJobCard);
    }
    // Offered in every state, locked or closed, because it only shows records.
    add("conversion-history", QStringLiteral("Conversion History"), QStringLiteral("history"),
        Action::ConversionHistory);
    if (!m_locked) {
        QPushButton *change =
            add("change-status", QStringLiteral("Change Status"), QStringLiteral("update"), Action::ChangeStatus);
        // Restyles the button add has made, so that Change Status stands out as the main action.
        FilledButton::apply(change, ThemeColor::Primary, QStringLiteral("update"));
    }
    QPushButton *close = add("close-sheet", QStringLiteral("Close"), QString(), std::nullopt);
    // Rejecting skips choose, so closing the sheet does not set an action.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    return bar;
}

void CrmLeadDetailsSheet::choose(Action action)
{
    // Stored before accept, because accept ends the dialog and whoever waits for it may read the
    // choice at once.
    m_chosen = action;
    accept();
}

} // namespace erp

#include "moc_crm_lead_details_sheet.cpp"
