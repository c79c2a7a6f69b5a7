/*
 * Shows one after-service lead with its follow-up lines, communication history and CRM
 * conversions, and runs the actions on each line. load() reads the lead and its three lists in one
 * go, and rebuild() then replaces the whole content with new cards. A card button carries its
 * position in m_reminders and queues the matching action. The actions that write take the
 * reminder's id from that position, ask the user where input is needed, write through a
 * short-lived AfterServiceStore and call load() again. Cards and m_reminders must therefore always
 * be renewed together.
 */
#include "pages/crm/after_service_lead_detail_page.h"

#include "database/crm/after_service_store.h"
#include "database/sales/sales_store.h"
#include "database/service/service_job_card_store.h"
#include "models/crm/after_service_rules.h"
#include "models/service/service_whatsapp_link.h"
#include "pages/billing/bill_preview_page.h"
#include "pages/crm/after_service_reminder_dialogs.h"
#include "pages/services/service_job_card_preview_page.h"
#include "platform/desktop_url_launcher.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "widgets/app_bar.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kIconSize = 24;

QString textOf(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

// Shows a dash for a value that is not present, so a header field or title is not left blank. Use
// textOf() where the text is compared or tested for emptiness.
QString orDash(const QVariantMap &row, const char *key)
{
    const QVariant value = row.value(QLatin1String(key));
    return Lenient::isPresent(value) ? value.toString() : QStringLiteral("-");
}

QLabel *heading(const QString &text)
{
    auto *label = new QLabel(text);
    ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
    return label;
}

// The frame has no parent yet; it gets one when the caller adds it to a layout that belongs to a
// widget.
QFrame *card(const char *name)
{
    auto *frame = new QFrame;
    frame->setObjectName(QLatin1String(name));
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

// A plain card of one line, or an icon, a bold title and lines under it.
QFrame *listCard(const char *name, const QString &icon, const QString &title, const QStringList &lines)
{
    QFrame *frame = card(name);
    auto *row = new QHBoxLayout(frame);
    if (!icon.isEmpty())
        row->addWidget(
            MaterialIcons::label(icon, ThemePalette::color(ThemeColor::Primary), kIconSize, QString(), frame), 0,
            Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *titleLabel = new QLabel(title, frame);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setWordWrap(true);
    QFont bold = titleLabel->font();
    // The title is bold only as a heading over lines. A conversion with neither a date nor notes
    // passes no lines, so its title appears in normal weight.
    bold.setBold(!lines.isEmpty());
    titleLabel->setFont(bold);
    texts->addWidget(titleLabel);
    if (!lines.isEmpty()) {
        auto *body = new QLabel(lines.join(QLatin1Char('\n')), frame);
        body->setObjectName(QStringLiteral("lines"));
        body->setWordWrap(true);
        body->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
        texts->addWidget(body);
    }
    row->addLayout(texts, 1);
    return frame;
}

} // namespace

// Shows the row handed over by the caller only as a start: m_leadId is taken from its id and
// load() at the end reads the lead afresh. m_live, m_bar and m_body must exist by then, because
// load() and rebuild() use all three.
AfterServiceLeadDetailPage::AfterServiceLeadDetailPage(SessionContext &session, Database &database,
                                                       const QVariantMap &lead, OfflineSyncController *sync,
                                                       QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database),
      m_leadId(Lenient::toInt(lead.value(QStringLiteral("id")))), m_lead(lead),
      m_clickToChatHost(ServiceWhatsAppLink::kDefaultHost)
{
    setObjectName(QStringLiteral("after-service-lead-detail-page"));
    m_live = new LiveDataRefreshState(this, sync, [this] {
        load();
        return QtFuture::makeReadyFuture();
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bar = new AppBar(QString(), this);
    auto *refresh = new QPushButton(m_bar);
    refresh->setObjectName(QStringLiteral("refresh-button"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    MaterialIcons::setButtonIcon(refresh, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("Refresh"));
    refresh->setText(QString());
    connect(refresh, &QPushButton::clicked, this, [this] {
        // load() follows at once with what the database holds now and does not wait for the sync.
        m_live->requestBackgroundSync();
        load();
    });
    m_bar->addAction(refresh);
    layout->addWidget(m_bar);

    m_body = new LoadState(this);
    m_body->setRetryText(QStringLiteral("Retry"));
    connect(m_body, &LoadState::retryRequested, this, &AfterServiceLeadDetailPage::load);
    layout->addWidget(m_body, 1);
    load();
}

// Defined here, where the launcher's full type is included, because std::unique_ptr needs the
// complete type to delete it.
AfterServiceLeadDetailPage::~AfterServiceLeadDetailPage() = default;

// A launcher set in m_launcher wins. Otherwise the desktop one is created at the first use and
// kept, so the returned reference stays valid as long as the page does.
UrlLauncher &AfterServiceLeadDetailPage::launcher()
{
    if (m_launcher)
        return *m_launcher;
    if (!m_systemLauncher)
        m_systemLauncher = std::make_unique<DesktopUrlLauncher>();
    return *m_systemLauncher;
}

// Reads on the calling thread and keeps the results in locals until all four queries have
// succeeded. If the third one throws, the members still hold the previous lead and lists together,
// never a mix of old and new. Database errors end here as an error text with Retry and do not
// reach the caller.
void AfterServiceLeadDetailPage::load()
{
    const int generation = m_live->beginLiveLoad();
    try {
        // The store gets the session's clock, as it does in each action below, so its dates agree
        // with the ones this page compares against.
        AfterServiceStore store(m_database, [this] { return m_session.now(); });
        const std::optional<Row> fresh = store.getAfterServiceLead(m_leadId);
        Rows reminders = store.getAfterServiceReminders(m_leadId);
        Rows communications = store.getAfterServiceCommunications(m_leadId);
        Rows conversions = store.getAfterServiceConversions(m_leadId);
        // Another load may have begun in the meantime; its results are the ones to keep.
        if (!m_live->isLatestLiveLoad(generation))
            return;
        // A lead gone from the file keeps showing the last row read.
        if (fresh)
            m_lead = *fresh;
        m_reminders = std::move(reminders);
        m_communications = std::move(communications);
        m_conversions = std::move(conversions);
    } catch (const std::exception &error) {
        if (!m_live->isLatestLiveLoad(generation))
            return;
        m_body->showErrorText(ScreenFailure::text(QStringLiteral("Could not load After Service Call: "), error));
        return;
    }
    // Left outside the try block, so only a failed read is reported as a loading error.
    rebuild();
}

// Builds everything from the members into a new scroll area and swaps it in at the end. Nothing is
// updated in place, so a change in any list needs a full pass through here.
void AfterServiceLeadDetailPage::rebuild()
{
    m_bar->setTitle(AfterServiceRules::ascNumber(m_lead, m_leadId) + QStringLiteral(" • After Service Call • ") +
                    textOf(m_lead, "customer_name"));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("detail-content"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceSmall);
    layout->addWidget(buildHeader());
    layout->addWidget(heading(QStringLiteral("After Service Follow-up Lines")));
    // The position is handed over instead of the row because the buttons need it later to find the
    // reminder in m_reminders.
    for (int i = 0; i < m_reminders.size(); ++i)
        layout->addWidget(buildReminderCard(i));
    layout->addWidget(heading(QStringLiteral("Customer Communication History")));
    addCommunications(layout);
    layout->addWidget(heading(QStringLiteral("CRM Conversion")));
    addConversions(layout);
    layout->addStretch();
    scroll->setWidget(inner);
    // The last load's cards go at once, so none of them is found or shown
    // again; the card buttons run their actions after their click returned.
    m_body->setContent(scroll);
    m_body->showContent();
}

QWidget *AfterServiceLeadDetailPage::buildHeader()
{
    QFrame *frame = card("header-card");
    auto *layout = new QVBoxLayout(frame);
    auto *buttons = new QHBoxLayout;
    auto *jobCard = new QPushButton(QStringLiteral("VIEW DELIVERY JOB CARD"), frame);
    jobCard->setObjectName(QStringLiteral("view-job-card"));
    connect(jobCard, &QPushButton::clicked, this, &AfterServiceLeadDetailPage::openOriginalJobCard);
    auto *invoice = new QPushButton(QStringLiteral("VIEW INVOICE"), frame);
    invoice->setObjectName(QStringLiteral("view-invoice"));
    connect(invoice, &QPushButton::clicked, this, &AfterServiceLeadDetailPage::openOriginalInvoice);
    buttons->addWidget(jobCard);
    buttons->addWidget(invoice);
    buttons->addStretch();
    layout->addLayout(buttons);
    auto *grid = new QGridLayout;
    const QVariant rating = m_lead.value(QStringLiteral("satisfaction_rating"));
    const QList<std::pair<QString, QString>> values{
        {QStringLiteral("Customer"), orDash(m_lead, "customer_name")},
        {QStringLiteral("Mobile"), orDash(m_lead, "mobile_number")},
        {QStringLiteral("Delivery"), orDash(m_lead, "delivery_date")},
        {QStringLiteral("Original JC"), orDash(m_lead, "job_card_number")},
        {QStringLiteral("Invoice"), orDash(m_lead, "invoice_number")},
        {QStringLiteral("Category"), orDash(m_lead, "service_category")},
        {QStringLiteral("Satisfaction"),
         Lenient::isPresent(rating) ? AfterServiceRules::ratingText(rating) : QStringLiteral("-")}};
    // Four fields to a line, each with its caption above its value, so a line of fields takes two
    // grid rows. Category is i = 5: its caption goes to row 2, column 1 and its value to row 3,
    // column 1.
    for (int i = 0; i < values.size(); ++i) {
        auto *caption = new QLabel(values[i].first, frame);
        caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
        auto *value = new QLabel(values[i].second, frame);
        value->setObjectName(QStringLiteral("header-") + values[i].first);
        QFont semiBold = value->font();
        semiBold.setWeight(QFont::DemiBold);
        value->setFont(semiBold);
        grid->addWidget(caption, (i / 4) * 2, i % 4);
        grid->addWidget(value, (i / 4) * 2 + 1, i % 4);
    }
    layout->addLayout(grid);
    return frame;
}

// Derives the state of one follow-up from its row and turns it into icon, chip and enabled
// buttons. The rules need the whole list, since a follow-up can depend on the ones before it.
// Except for CORRECTION DONE, which appears only while a correction is pending, the buttons are
// always present and are just disabled when they do not apply.
QWidget *AfterServiceLeadDetailPage::buildReminderCard(int index)
{
    const QVariantMap &reminder = m_reminders.at(index);
    const bool completed = textOf(reminder, "status") == QLatin1String("Completed");
    const bool actionable = AfterServiceRules::isActionable(reminder, m_reminders, m_session.now().date());
    // The date comes from the session's clock at build time, so a card unlocks on its due date
    // only when the page is loaded again.
    const bool locked = !completed && !actionable;
    const bool pending = AfterServiceRules::correctionPending(reminder);
    const bool done = AfterServiceRules::correctionDone(reminder);
    // Once linked, the line can no longer be converted, marked satisfied or corrected; contact and
    // communication depend on actionable alone.
    const bool linked = AfterServiceRules::linkedToCrm(reminder);
    const QString type = textOf(reminder, "reminder_type");
    const bool whatsApp = type == QLatin1String("WhatsApp");

    QFrame *frame = card("reminder-card");
    auto *row = new QHBoxLayout(frame);
    // The contact type gives the icon of an open line. Completed is tested before locked and
    // replaces it, so a finished line shows the check mark whatever its type.
    QString icon = whatsApp ? QStringLiteral("chat") : QStringLiteral("phone");
    ThemeColor colour = ThemeColor::Primary;
    if (completed) {
        icon = QStringLiteral("check_circle");
        colour = ThemeColor::Success;
    } else if (locked) {
        icon = QStringLiteral("lock");
        colour = ThemeColor::TextMuted;
    }
    QLabel *iconLabel = MaterialIcons::label(icon, ThemePalette::color(colour), kIconSize, QString(), frame);
    iconLabel->setObjectName(QStringLiteral("reminder-icon"));
    iconLabel->setProperty("icon", icon);
    row->addWidget(iconLabel, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(orDash(reminder, "label"), frame);
    title->setObjectName(QStringLiteral("reminder-label"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    titleRow->addWidget(title);
    auto *chip = new QLabel(AfterServiceRules::statusChip(reminder, actionable), frame);
    chip->setObjectName(QStringLiteral("reminder-chip"));
    chip->setStyleSheet(ThemePalette::textStyle(completed ? ThemeColor::Success : ThemeColor::Alert));
    titleRow->addStretch();
    titleRow->addWidget(chip);
    texts->addLayout(titleRow);
    auto *due =
        new QLabel(QStringLiteral("Due: ") + AppDate::format(reminder.value(QStringLiteral("due_date"))), frame);
    due->setObjectName(QStringLiteral("reminder-due"));
    texts->addWidget(due);
    // The note stays visible after the correction is done, only its prefix changes: "Correction
    // Pending: " while it is open and "Correction: " afterwards.
    const QString note = textOf(reminder, "correction_note").trimmed();
    if (!note.isEmpty()) {
        auto *noteLabel = new QLabel(
            (pending ? QStringLiteral("Correction Pending: ") : QStringLiteral("Correction: ")) + note, frame);
        noteLabel->setObjectName(QStringLiteral("correction-note"));
        noteLabel->setWordWrap(true);
        texts->addWidget(noteLabel);
    }
    auto *actions = new QHBoxLayout;
    // Keyed by the button names passed to add() below; a renamed button loses its colour without
    // any error.
    static const QHash<QString, ThemeColor> colours{{QStringLiteral("satisfied-action"), ThemeColor::Success},
                                                    {QStringLiteral("correction-action"), ThemeColor::Alert},
                                                    {QStringLiteral("correction-done-action"), ThemeColor::Danger}};
    // Adds one button to the row. It captures by reference, which holds because it is called only
    // within this method; the click handler outlives the method and so copies the action and the
    // position.
    const auto add = [&](const char *name, const QString &text, bool enabled,
                         void (AfterServiceLeadDetailPage::*run)(int)) {
        auto *button = new QPushButton(text, frame);
        button->setObjectName(QLatin1String(name));
        button->setAutoDefault(false);
        button->setEnabled(enabled);
        // A disabled action stays grey; an enabled one shows its colour.
        if (enabled && colours.contains(QLatin1String(name)))
            button->setStyleSheet(ThemePalette::textStyle(colours.value(QLatin1String(name))));
        connect(button, &QPushButton::clicked, this, [this, run, index] {
            // Runs once the click has returned: the action rebuilds the cards.
            QMetaObject::invokeMethod(
                this, [this, run, index] { (this->*run)(index); }, Qt::QueuedConnection);
        });
        actions->addWidget(button);
        return button;
    };
    // A reminder without a type is shown as CALL, in step with launchContact(), which falls back
    // to "Call" as well.
    QPushButton *contact = add("contact-action", type.isEmpty() ? QStringLiteral("CALL") : type.toUpper(), actionable,
                               &AfterServiceLeadDetailPage::launchContact);
    MaterialIcons::setButtonIcon(contact, whatsApp ? QStringLiteral("chat") : QStringLiteral("phone"),
                                 ThemePalette::color(ThemeColor::Primary), contact->text());
    add("communication-action", QStringLiteral("COMMUNICATION"), actionable,
        &AfterServiceLeadDetailPage::logCommunication);
    const QString crmNumber = textOf(reminder, "crm_lead_number").trimmed();
    // Shows the CRM number in place of ADD CRM once the reminder has one.
    add("crm-action", crmNumber.isEmpty() ? QStringLiteral("ADD CRM") : QStringLiteral("CRM ") + crmNumber,
        actionable && !pending && !linked, &AfterServiceLeadDetailPage::convertToCrm);
    // A pending correction blocks this and ADD CRM. After CORRECTION DONE the reload shows the
    // line as no longer pending, and both open again.
    add("satisfied-action", QStringLiteral("SATISFIED"), actionable && !pending && !linked,
        &AfterServiceLeadDetailPage::completeSatisfied);
    // Unlike the two before it, this one also closes when a correction has been done, so a line
    // takes one correction.
    add("correction-action", QStringLiteral("CORRECTION"), actionable && !pending && !done && !linked,
        &AfterServiceLeadDetailPage::recordCorrection);
    if (pending)
        add("correction-done-action", QStringLiteral("CORRECTION DONE"), actionable,
            &AfterServiceLeadDetailPage::markCorrectionDone);
    actions->addStretch();
    texts->addLayout(actions);
    if (locked) {
        auto *lockNote = new QLabel(
            QStringLiteral("This follow-up is waiting for its due date and earlier follow-up completion."), frame);
        lockNote->setObjectName(QStringLiteral("lock-note"));
        lockNote->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
        texts->addWidget(lockNote);
    }
    row->addLayout(texts, 1);
    return frame;
}

void AfterServiceLeadDetailPage::addCommunications(QVBoxLayout *layout)
{
    // With no icon and no lines, listCard() gives a single plain line of text for the empty state.
    if (m_communications.isEmpty()) {
        layout->addWidget(
            listCard("no-communication", QString(), QStringLiteral("No customer communication recorded yet."), {}));
        return;
    }
    for (const Row &row : m_communications) {
        const bool whatsApp = textOf(row, "communication_type") == QLatin1String("WhatsApp");
        layout->addWidget(
            listCard("communication-card", whatsApp ? QStringLiteral("chat") : QStringLiteral("phone_in_talk"),
                     AfterServiceRules::communicationTitle(row), AfterServiceRules::communicationSummary(row)));
    }
}

void AfterServiceLeadDetailPage::addConversions(QVBoxLayout *layout)
{
    if (m_conversions.isEmpty()) {
        layout->addWidget(listCard("no-conversion", QString(),
                                   QStringLiteral("This After Service Call has not been converted to normal CRM."),
                                   {}));
        return;
    }
    for (const Row &row : m_conversions) {
        QStringList lines;
        // Blank values are left out so that no empty line appears; when both are blank, the card
        // has its title alone.
        for (const char *key : {"converted_at", "notes"}) {
            if (!textOf(row, key).trimmed().isEmpty())
                lines << textOf(row, key);
        }
        layout->addWidget(
            listCard("conversion-card", QStringLiteral("link"),
                     orDash(row, "conversion_type") + QStringLiteral(" • ") + orDash(row, "reference_number"), lines));
    }
}

// Stays silent while the page is hidden, for example under another page of the stack. That holds
// for errors too, so a caller cannot count on the user having seen the text.
void AfterServiceLeadDetailPage::message(const QString &text, bool error)
{
    if (!isVisible())
        return;
    if (error)
        SnackBar::showError(this, text);
    else
        SnackBar::showMessage(this, text);
}

QString AfterServiceLeadDetailPage::labelOf(int index, const QString &fallback) const
{
    // QList::value() gives an empty row for a position outside the list, so the fallback also
    // covers a reminder that is gone after a reload.
    const QVariant label = m_reminders.value(index).value(QStringLiteral("label"));
    return Lenient::isPresent(label) ? label.toString() : fallback;
}

// Opens the phone or WhatsApp link for the customer and writes nothing to the database; the
// contact is recorded separately through logCommunication().
void AfterServiceLeadDetailPage::launchContact(int index)
{
    // The click was queued, so a load may have replaced the list in between. Position 3 in a list
    // that now has two reminders simply ends here, and the other actions start with the same test.
    if (index < 0 || index >= m_reminders.size())
        return;
    const QVariant storedType = m_reminders.at(index).value(QStringLiteral("reminder_type"));
    const QString type = Lenient::isPresent(storedType) ? storedType.toString() : QStringLiteral("Call");
    const QString phone = ServiceWhatsAppLink::phoneDigits(textOf(m_lead, "mobile_number"));
    if (phone.isEmpty()) {
        message(QStringLiteral("Customer mobile number is missing."), true);
        return;
    }
    bool opened = false;
    try {
        // Only the exact text "WhatsApp" gives a chat link with a prepared message. Any other type
        // becomes a phone link, so the digits 123 open tel:+123.
        const QUrl link = type == QLatin1String("WhatsApp")
                              ? ServiceWhatsAppLink::link(
                                    m_clickToChatHost, phone,
                                    AfterServiceRules::whatsAppMessage(m_lead, m_session.company().businessName()))
                              : QUrl(QStringLiteral("tel:+") + phone);
        opened = launcher().openUrl(link);
    } catch (const std::exception &) {
        // An exception from building or opening the link counts the same as a refusal by the
        // launcher, so the user gets one message for both.
        opened = false;
    }
    if (!opened)
        message(QStringLiteral("Could not open ") + type + QLatin1Char('.'), true);
}

void AfterServiceLeadDetailPage::logCommunication(int index)
{
    if (index < 0 || index >= m_reminders.size())
        return;
    // A copy, not a reference: a load can replace m_reminders while the dialog is open, and the id
    // and type are still needed after it.
    const QVariantMap reminder = m_reminders.at(index);
    const std::optional<AfterServiceReminderDialogs::Communication> typed =
        AfterServiceReminderDialogs::askCommunication(window(),
                                                      labelOf(index, QStringLiteral("After Service Follow-up")));
    // No value means the dialog was cancelled, so nothing is saved and no message appears.
    if (!typed)
        return;
    const QVariant type = reminder.value(QStringLiteral("reminder_type"));
    try {
        // Uses the same "Call" fallback as launchContact(), so a reminder without a type is
        // recorded the way it was contacted.
        AfterServiceStore(m_database, [this] { return m_session.now(); })
            .saveAfterServiceCommunication(m_leadId, Lenient::toInt(reminder.value(QStringLiteral("id"))),
                                           Lenient::isPresent(type) ? type.toString() : QStringLiteral("Call"),
                                           typed->staffName, typed->customerResponse, typed->notes, typed->nextAction);
    } catch (const std::exception &error) {
        message(ScreenFailure::text(QStringLiteral("Could not save communication: "), error), true);
        return;
    }
    load();
    message(labelOf(index, QStringLiteral("Follow-up")) + QStringLiteral(" communication saved."));
}

void AfterServiceLeadDetailPage::recordCorrection(int index)
{
    if (index < 0 || index >= m_reminders.size())
        return;
    const QVariantMap reminder = m_reminders.at(index);
    // Taken before the dialog and the reload, so the closing message names the line the user
    // picked.
    const QString label = labelOf(index, QStringLiteral("Follow-up"));
    // The note already stored goes into the dialog, so a second entry can start from it.
    const std::optional<QString> note =
        AfterServiceReminderDialogs::askCorrection(window(), label, textOf(reminder, "correction_note"));
    if (!note)
        return;
    try {
        AfterServiceStore(m_database, [this] {
            return m_session.now();
        }).saveAfterServiceReminderCorrection(*note, m_leadId, Lenient::toInt(reminder.value(QStringLiteral("id"))));
        load();
    } catch (const std::exception &error) {
        message(ScreenFailure::text(QStringLiteral("Could not save correction: "), error), true);
        return;
    }
    message(label + QStringLiteral(" correction saved as pending."));
}

void AfterServiceLeadDetailPage::markCorrectionDone(int index)
{
    if (index < 0 || index >= m_reminders.size())
        return;
    // Read before the confirmation, so the write goes to the reminder the user chose even if the
    // list is reloaded while the question is open.
    const qint64 reminderId = Lenient::toInt(m_reminders.at(index).value(QStringLiteral("id")));
    if (!AfterServiceReminderDialogs::confirmCorrectionDone(window(), labelOf(index, QStringLiteral("this follow-up"))))
        return;
    const QString label = labelOf(index, QStringLiteral("Follow-up"));
    try {
        AfterServiceStore(m_database, [this] {
            return m_session.now();
        }).markAfterServiceReminderCorrectionDone(m_leadId, reminderId);
        // load() deals with its own read errors, so the catch below speaks only of the failed
        // write.
        load();
    } catch (const std::exception &error) {
        message(ScreenFailure::text(QStringLiteral("Could not mark correction done: "), error), true);
        return;
    }
    message(label + QStringLiteral(" correction marked done. Now choose Satisfied or Add CRM."));
}

// Closes a follow-up with the rating the user gives. A cancelled dialog leaves it as it was, and a
// rating of 4 ends in the message "3rd Day Call completed as Satisfied • 4 / 5." for that line.
void AfterServiceLeadDetailPage::completeSatisfied(int index)
{
    if (index < 0 || index >= m_reminders.size())
        return;
    const qint64 reminderId = Lenient::toInt(m_reminders.at(index).value(QStringLiteral("id")));
    const QString label = labelOf(index, QStringLiteral("Follow-up"));
    const std::optional<int> rating = AfterServiceReminderDialogs::askSatisfaction(window(), label);
    if (!rating)
        return;
    try {
        AfterServiceStore(m_database, [this] {
            return m_session.now();
        }).completeAfterServiceReminderSatisfied(m_leadId, reminderId, *rating);
        load();
    } catch (const std::exception &error) {
        message(ScreenFailure::text(QStringLiteral("Could not complete follow-up: "), error), true);
        return;
    }
    message(label + QStringLiteral(" completed as Satisfied • ") + QString::number(*rating) + QStringLiteral(" / 5."));
}

// Converts without asking first. The store reports whether it made a new CRM lead or found one
// already linked, so a repeated click ends in a message that names the existing number.
void AfterServiceLeadDetailPage::convertToCrm(int index)
{
    if (index < 0 || index >= m_reminders.size())
        return;
    const qint64 reminderId = Lenient::toInt(m_reminders.at(index).value(QStringLiteral("id")));
    // A missing or unusable id ends the action without a message, before anything is written.
    if (reminderId <= 0)
        return;
    const QString label = labelOf(index, QStringLiteral("Follow-up"));
    try {
        const QVariantMap result = AfterServiceStore(m_database, [this] {
                                       return m_session.now();
                                   }).convertAfterServiceReminderToCrm(m_leadId, reminderId);
        const QString number = textOf(result, "lead_number");
        // A result without created_now reads as false and so gives the "already linked" text.
        message(result.value(QStringLiteral("created_now")).toBool()
                    ? label + QStringLiteral(" converted to CRM ") + number + QLatin1Char('.')
                    : label + QStringLiteral(" is already linked to CRM ") + number + QLatin1Char('.'));
        load();
    } catch (const std::exception &error) {
        message(ScreenFailure::text(QStringLiteral("Could not add CRM: "), error), true);
    }
}

void AfterServiceLeadDetailPage::openOriginalJobCard()
{
    // The stack is taken from the app bar at click time and can be null when the page is not on
    // one; the test below covers that.
    PageStack *stack = m_bar->stack();
    try {
        const std::optional<Row> jobCard =
            ServiceJobCardStore(m_database)
                .getServiceJobCard(Lenient::toInt(m_lead.value(QStringLiteral("job_card_id"))));
        if (jobCard && stack) {
            stack->push(new ServiceJobCardPreviewPage(m_session, *jobCard, stack));
            return;
        }
    } catch (const std::exception &error) {
        message(ScreenFailure::text(error), true);
        return;
    }
    // Reached when the job card has no row and also when there is no stack to show it on; both
    // give the same message.
    message(QStringLiteral("Original Job Card not found."), true);
}

// Looks for the invoice in two steps: by the number stored on the lead, then by the active invoice
// of its job card. The second step serves a lead whose number is blank or matches no bill.
void AfterServiceLeadDetailPage::openOriginalInvoice()
{
    PageStack *stack = m_bar->stack();
    try {
        std::optional<Row> bill;
        const QString number = textOf(m_lead, "invoice_number").trimmed();
        if (!number.isEmpty())
            bill = SalesStore(m_database).getBillByNumber(number);
        const QVariant jobCardId = m_lead.value(QStringLiteral("job_card_id"));
        // Skipped when the number has already found a bill, so the invoice named on the lead comes
        // first.
        if (!bill && Lenient::isPresent(jobCardId))
            bill = ServiceJobCardStore(m_database).getActiveServiceJobCardInvoice(Lenient::toInt(jobCardId));
        if (!bill || !stack) {
            message(QStringLiteral("Linked Service Invoice not found."), true);
            return;
        }
        QList<QVariantMap> items;
        // Copies the rows into the list type the preview takes.
        for (const Row &item : SalesStore(m_database).getBillItems(Lenient::toInt(bill->value(QStringLiteral("id")))))
            items.append(item);
        // The bill's own branch is preferred; the session's default steps in only when the bill
        // has none.
        const QVariant branch = bill->value(QStringLiteral("branch"));
        stack->push(BillPreviewPage::withSystemDialogs(m_session, m_database, *bill, items,
                                                       Lenient::isPresent(branch) ? branch.toString()
                                                                                  : m_session.defaultBranch()));
    } catch (const std::exception &error) {
        message(ScreenFailure::text(error), true);
    }
}

// Passes the event on to m_live, whose reload callback is load(), so changes made on a page above
// can show when this one is uncovered.
void AfterServiceLeadDetailPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

} // namespace erp

#include "moc_after_service_lead_detail_page.cpp"
