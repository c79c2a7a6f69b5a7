/*
 * Runs the follow-up and site-visit dialogs of a lead. The editing operations take the id from the
 * lead's map, read the stores and test the lock, then run a modal dialog and, once it is accepted,
 * reload the page before showing a message. The two history dialogs change nothing themselves: a
 * button stores the user's choice in a local variable and closes the dialog, and the matching
 * editing operation then starts with its own reading and lock test. Since the page can vanish
 * while a modal dialog runs its event loop, m_guard is tested after each one before m_page is used
 * again.
 */
#include "pages/crm/crm_lead_activities.h"

#include "database/crm/crm_followup_store.h"
#include "database/crm/crm_lead_store.h"
#include "database/crm/crm_site_visit_store.h"
#include "models/crm/crm_followup_rules.h"
#include "models/crm/crm_lead_action_rules.h"
#include "models/crm/crm_site_visit_rules.h"
#include "pages/crm/crm_followup_dialog.h"
#include "pages/crm/crm_lead_page.h"
#include "pages/crm/crm_site_visit_dialog.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

namespace {

// The history sizes apply to the scrolling area or the empty line, not to the dialog, which grows
// around them by its heading and button bar.
constexpr int kIconSize = 22;
constexpr int kFollowupHistoryWidth = 680;
constexpr int kFollowupHistoryHeight = 500;
constexpr int kVisitHistoryWidth = 700;
constexpr int kVisitHistoryHeight = 480;

// A missing key reaches Lenient::toText as an invalid QVariant. Callers test the result with
// isEmpty() to leave out optional parts.
QString textOf(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

// For card lines that keep their label even when there is no value, as in "Staff: -".
QString orDash(const QVariantMap &row, const char *key)
{
    const QVariant value = row.value(QLatin1String(key));
    return Lenient::isPresent(value) ? value.toString() : QStringLiteral("-");
}

// The frame of a history dialog: its title, a scrolling column of cards (or
// the empty line) and a bar for its buttons.
struct HistoryView {
    // Stays null when the history is empty. The callers add cards only inside a loop over the same
    // rows, so it is not dereferenced then.
    QVBoxLayout *cards = nullptr;
    QHBoxLayout *buttons = nullptr;
};

// Everything built here ends up owned by the dialog, so the returned pointers are valid only as
// long as it lives. The empty flag must match the rows the caller loops over, because it decides
// whether a card column exists.
HistoryView buildHistory(QDialog &dialog, const QString &title, const QSize &size, bool empty, const QString &emptyText)
{
    dialog.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&dialog);
    auto *heading = new QLabel(title, &dialog);
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    layout->addWidget(heading);
    HistoryView view;
    if (empty) {
        auto *line = new QLabel(emptyText, &dialog);
        line->setObjectName(QStringLiteral("empty-history"));
        line->setAlignment(Qt::AlignCenter);
        // The same size as the scrolling area, so the dialog opens equally large with or without
        // records.
        line->setFixedSize(size);
        layout->addWidget(line);
    } else {
        auto *scroll = new QScrollArea(&dialog);
        // Lets the column follow the viewport's width, which makes the word-wrapped card text wrap
        // instead of keeping its own width.
        scroll->setWidgetResizable(true);
        scroll->setFixedSize(size);
        // Needs no parent, as setWidget() takes ownership. The layout has to be in place before
        // that call, or the column would not be visible.
        auto *column = new QWidget;
        view.cards = new QVBoxLayout(column);
        // Keeps a few cards together at the top instead of spreading them over the full height.
        view.cards->setAlignment(Qt::AlignTop);
        scroll->setWidget(column);
        layout->addWidget(scroll);
    }
    view.buttons = new QHBoxLayout;
    // The stretch comes first, so buttons added later gather at the right in the order they are
    // added.
    view.buttons->addStretch();
    layout->addLayout(view.buttons);
    return view;
}

// One card: an icon, a bold title with an optional chip, lines under it and
// an optional trailing control.
QFrame *historyCard(const char *name, const QString &icon, ThemeColor colour, const QString &title,
                    const QStringList &lines, QWidget *chip, QWidget *trailing)
{
    // Created without a parent: the card gets one when the caller adds it to the column. The chip
    // and trailing widget are likewise taken over by the card through its layouts, so callers can
    // create them without a parent and must not delete them.
    auto *card = new QFrame;
    card->setObjectName(QLatin1String(name));
    card->setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(card);
    row->addWidget(MaterialIcons::label(icon, ThemePalette::color(colour), kIconSize, QString(), card), 0,
                   Qt::AlignTop);
    auto *text = new QVBoxLayout;
    auto *titleRow = new QHBoxLayout;
    auto *titleLabel = new QLabel(title, card);
    titleLabel->setObjectName(QStringLiteral("title"));
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    titleRow->addWidget(titleLabel);
    if (chip)
        titleRow->addWidget(chip);
    titleRow->addStretch();
    text->addLayout(titleRow);
    // One label holds all lines, so an empty entry in the list still takes up a blank line.
    auto *body = new QLabel(lines.join(QLatin1Char('\n')), card);
    body->setObjectName(QStringLiteral("lines"));
    body->setWordWrap(true);
    body->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    text->addWidget(body);
    row->addLayout(text, 1);
    if (trailing)
        row->addWidget(trailing, 0, Qt::AlignTop);
    return card;
}

QPushButton *dialogButton(QDialog &dialog, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, &dialog);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default otherwise, and Enter could press one of them.
    button->setAutoDefault(false);
    return button;
}

} // namespace

// The page is kept twice: the reference for calling it, and the QPointer, which turns null when
// the page is destroyed, to tell whether the reference may still be used.
CrmLeadActivities::CrmLeadActivities(CrmLeadPage &page, SessionContext &session, Database &database)
    : m_page(page), m_guard(&page), m_session(session), m_database(database)
{}

// Asks the database on every call and caches nothing, so a lock set in the meantime is seen. The
// callers keep it inside their try blocks, where a failed read becomes a message.
bool CrmLeadActivities::locked(qint64 leadId) const
{
    return CrmLeadStore::activeLeadLock(m_database, leadId).has_value();
}

void CrmLeadActivities::addFollowup(const QVariantMap &lead)
{
    openFollowupDialog(lead, false, std::nullopt);
}

void CrmLeadActivities::completeFollowup(const QVariantMap &lead, std::optional<qint64> followupId)
{
    openFollowupDialog(lead, true, followupId);
}

// Shared by adding and completing. Each refusal returns before the dialog is built, and a lead
// without an id is ignored without a message.
void CrmLeadActivities::openFollowupDialog(const QVariantMap &lead, bool completing, std::optional<qint64> followupId)
{
    const std::optional<qint64> id = CrmLeadActionRules::idOf(lead);
    if (!id)
        return;
    QString message;
    try {
        // The map passed in comes from the caller and may be out of date, so the open test and the
        // dialog use the stored row.
        const Row fresh = CrmLeadStore(m_database).getCrmLead(*id);
        Rows followups;
        if (completing)
            followups = CrmFollowupStore(m_database).getCrmLeadFollowups(*id);
        // Tested before the lead's status, so a converted lead gets the message about its document
        // and not the Won/Lost one.
        if (locked(*id)) {
            m_page.showMessage(completing ? QStringLiteral("This lead is linked to an active document. Follow-up "
                                                           "history is read-only.")
                                          : QStringLiteral("This lead is linked to an active document. Only "
                                                           "follow-up history is available."),
                               true);
            return;
        }
        // Only adding needs an open lead; a pending follow-up of a closed lead can still be
        // completed.
        if (!completing && !CrmFollowupRules::isOpenLead(fresh)) {
            m_page.showMessage(QStringLiteral("This lead is Won/Lost. Reopen it before adding a follow-up."), true);
            return;
        }
        // Any status other than exactly "Completed" counts as pending. With "Completed" and
        // "Pending" one row matches, none_of is false and the dialog opens; with no rows at all
        // none_of is true and the message appears.
        if (completing && std::none_of(followups.cbegin(), followups.cend(), [](const Row &row) {
                return textOf(row, "status") != QLatin1String("Completed");
            })) {
            m_page.showMessage(QStringLiteral("No pending follow-up found."), true);
            return;
        }
        // The clock is passed as a function, so the dialog can ask for the time when it needs it
        // rather than receive the time of opening.
        CrmFollowupDialog dialog(
            m_database, [this] { return m_session.now(); }, fresh, followups, completing, followupId, m_page.window());
        // A cancelled dialog ends here without a reload.
        if (dialog.exec() != QDialog::Accepted || !m_guard)
            return;
        // Copied out because the dialog is destroyed at the end of the try block, while the
        // message is shown after the reload.
        message = dialog.message();
    } catch (const std::exception &error) {
        // The exception may have come after the dialog's event loop ran, so the page has to be
        // tested here too.
        if (m_guard)
            m_page.showMessage(ScreenFailure::text(QStringLiteral("Could not open follow-up: "), error), true);
        return;
    }
    // The message follows the reload, and the page is tested once more in between.
    m_page.loadLeads();
    if (m_guard)
        m_page.showMessage(message);
}

void CrmLeadActivities::showFollowupHistory(const QVariantMap &lead)
{
    const std::optional<qint64> id = CrmLeadActionRules::idOf(lead);
    if (!id)
        return;
    Rows rows;
    bool isLocked = false;
    // Covers only the reading. No dialog has run yet, so the page is used without testing the
    // guard.
    try {
        rows = CrmFollowupStore(m_database).getCrmLeadFollowups(*id);
        isLocked = locked(*id);
    } catch (const std::exception &error) {
        m_page.showMessage(ScreenFailure::text(QStringLiteral("Could not load follow-ups: "), error), true);
        return;
    }
    QDialog dialog(m_page.window());
    dialog.setObjectName(QStringLiteral("crm-followup-history"));
    const HistoryView view = buildHistory(dialog, QStringLiteral("Follow-up History • ") + textOf(lead, "lead_number"),
                                          {kFollowupHistoryWidth, kFollowupHistoryHeight}, rows.isEmpty(),
                                          QStringLiteral("No follow-up records"));
    // Set by a card's button and read after exec() returns; it stays empty when the dialog is
    // simply closed.
    std::optional<qint64> chosen;
    for (const Row &row : rows) {
        const bool completed = textOf(row, "status") == QLatin1String("Completed");
        QString title = AppDate::format(row.value(QStringLiteral("follow_up_date")));
        if (!textOf(row, "next_follow_up_date").isEmpty())
            title += QStringLiteral(" → Next: ") + AppDate::format(row.value(QStringLiteral("next_follow_up_date")));
        QStringList lines{textOf(row, "note")};
        // Trimmed first, so a completion note of blanks adds no "Response:" line.
        const QString response = textOf(row, "completion_note").trimmed();
        if (!response.isEmpty())
            lines << QStringLiteral("Response: ") + response;
        if (!textOf(row, "created_by").isEmpty())
            lines << QStringLiteral("By: ") + textOf(row, "created_by");
        auto *chip = new QLabel(completed ? QStringLiteral("Completed") : QStringLiteral("Pending"));
        chip->setObjectName(QStringLiteral("chip"));
        chip->setStyleSheet(ThemePalette::textStyle(completed ? ThemeColor::Success : ThemeColor::Alert));
        QToolButton *complete = nullptr;
        // Only pending rows of an unlocked lead get the button; for the others the null pointer
        // tells historyCard to leave the trailing place empty.
        if (!completed && !isLocked) {
            complete = new QToolButton;
            complete->setObjectName(QStringLiteral("complete-this"));
            complete->setToolTip(QStringLiteral("Complete this follow-up"));
            MaterialIcons::setButtonIcon(complete, QStringLiteral("task_alt"), ThemePalette::color(ThemeColor::Primary),
                                         complete->toolTip());
            const qint64 rowId = Lenient::toInt(row.value(QStringLiteral("id")));
            // The row id is copied because the loop variable is gone by the time of the click,
            // while chosen and the dialog outlive exec() and can be captured by reference.
            QObject::connect(complete, &QToolButton::clicked, &dialog, [&dialog, &chosen, rowId] {
                chosen = rowId;
                dialog.accept();
            });
        }
        view.cards->addWidget(historyCard(
            "followup-history-row", completed ? QStringLiteral("check_circle") : QStringLiteral("pending_actions"),
            completed ? ThemeColor::Success : ThemeColor::Alert, title, lines, chip, complete));
    }
    QPushButton *close = dialogButton(dialog, "close-history", QStringLiteral("Close"));
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    view.buttons->addWidget(close);
    dialog.exec();
    // Started only after the history has closed, so the two dialogs do not stack. The lock is read
    // again there, as isLocked dates from before the history opened.
    if (chosen && m_guard)
        completeFollowup(lead, chosen);
}

void CrmLeadActivities::manageSiteVisit(const QVariantMap &lead)
{
    const std::optional<qint64> id = CrmLeadActionRules::idOf(lead);
    if (!id)
        return;
    try {
        if (locked(*id)) {
            m_page.showMessage(QStringLiteral("Site visits and other activities are locked for this converted lead."),
                               true);
            return;
        }
        // The rules choose the visit from all those stored for the lead; an empty result is passed
        // on to the dialog as it is.
        const std::optional<QVariantMap> visit =
            CrmSiteVisitRules::visitToEdit(CrmSiteVisitStore(m_database).getCrmLeadSiteVisits(*id));
        CrmSiteVisitDialog dialog(
            m_database, [this] { return m_session.now(); }, lead, visit, m_page.window());
        if (dialog.exec() != QDialog::Accepted || !m_guard)
            return;
    } catch (const std::exception &error) {
        if (m_guard)
            m_page.showMessage(ScreenFailure::text(QStringLiteral("Could not open site visit: "), error), true);
        return;
    }
    m_page.loadLeads();
    if (m_guard)
        m_page.showMessage(QStringLiteral("Site visit saved successfully."));
}

void CrmLeadActivities::showSiteVisitHistory(const QVariantMap &lead)
{
    const std::optional<qint64> id = CrmLeadActionRules::idOf(lead);
    if (!id)
        return;
    QList<QVariantMap> visits;
    bool isLocked = false;
    try {
        visits = CrmSiteVisitRules::ordered(CrmSiteVisitStore(m_database).getCrmLeadSiteVisits(*id));
        isLocked = locked(*id);
    } catch (const std::exception &error) {
        m_page.showMessage(ScreenFailure::text(QStringLiteral("Could not load site visits: "), error), true);
        return;
    }
    QDialog dialog(m_page.window());
    dialog.setObjectName(QStringLiteral("crm-site-visit-history"));
    const HistoryView view = buildHistory(dialog, QStringLiteral("Site Visits • ") + textOf(lead, "lead_number"),
                                          {kVisitHistoryWidth, kVisitHistoryHeight}, visits.isEmpty(),
                                          QStringLiteral("No site visit records found."));
    // One flag serves the cards' edit buttons and the button in the bar. It carries no visit id,
    // since manageSiteVisit chooses the visit itself.
    bool manage = false;
    // as_const keeps the range loop from detaching the implicitly shared list.
    for (const QVariantMap &visit : std::as_const(visits)) {
        const QVariant status = visit.value(QStringLiteral("status"));
        // A visit without a status reads as "Scheduled", for example a date followed by "10:30 •
        // Scheduled".
        const QString title = AppDate::format(visit.value(QStringLiteral("visit_date"))) + QLatin1Char(' ') +
                              textOf(visit, "visit_time") + QStringLiteral(" • ") +
                              (Lenient::isPresent(status) ? status.toString() : QStringLiteral("Scheduled"));
        const QString next = textOf(visit, "next_follow_up_date");
        const QStringList lines{QStringLiteral("Staff: ") + orDash(visit, "assigned_to"),
                                QStringLiteral("Address: ") + orDash(visit, "site_address"),
                                QStringLiteral("Result: ") + orDash(visit, "visit_result"),
                                QStringLiteral("Next Follow-up: ") +
                                    (next.isEmpty() ? QStringLiteral("-") : AppDate::format(next))};
        QWidget *trailing = nullptr;
        // A locked lead shows a lock icon where the edit button would be, and the bar below then
        // offers only Close.
        if (isLocked) {
            trailing = MaterialIcons::label(QStringLiteral("lock"), ThemePalette::color(ThemeColor::Alert), kIconSize,
                                            QString(), nullptr);
            trailing->setObjectName(QStringLiteral("visit-locked"));
        } else {
            auto *edit = new QToolButton;
            edit->setObjectName(QStringLiteral("edit-visit"));
            edit->setToolTip(QStringLiteral("Edit"));
            MaterialIcons::setButtonIcon(edit, QStringLiteral("edit"), ThemePalette::color(ThemeColor::Primary),
                                         edit->toolTip());
            QObject::connect(edit, &QToolButton::clicked, &dialog, [&dialog, &manage] {
                manage = true;
                dialog.accept();
            });
            trailing = edit;
        }
        view.cards->addWidget(historyCard("site-visit-row", QStringLiteral("location_on"), ThemeColor::Primary, title,
                                          lines, nullptr, trailing));
    }
    QPushButton *close = dialogButton(dialog, "close-history", QStringLiteral("Close"));
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    view.buttons->addWidget(close);
    if (!isLocked) {
        QPushButton *update = dialogButton(dialog, "new-or-update-visit", QStringLiteral("New / Update Visit"));
        MaterialIcons::setButtonIcon(update, QStringLiteral("add_location"), ThemePalette::color(ThemeColor::Primary),
                                     update->text());
        QObject::connect(update, &QPushButton::clicked, &dialog, [&dialog, &manage] {
            manage = true;
            dialog.accept();
        });
        view.buttons->addWidget(update);
    }
    dialog.exec();
    if (manage && m_guard)
        manageSiteVisit(lead);
}

} // namespace erp
