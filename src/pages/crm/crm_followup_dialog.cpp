/*
 * Builds one form for two jobs, adding a follow-up or completing a pending one, and writes the
 * result through CrmFollowupStore. The constructor picks the pending record and lays out the parts
 * for the mode; afterwards fillModes() offers the permitted reminder choices and sync() derives
 * what is visible and enabled from the selection, m_mode, m_saving and the error text. Code that
 * changes one of these must call sync() afterwards, and fillModes() before it when the selection
 * changes. save() checks the note, runs saveOnce() and closes the dialog only when that returns
 * without throwing.
 */
#include "pages/crm/crm_followup_dialog.h"

#include "database/crm/crm_followup_store.h"
#include "models/crm/crm_followup_rules.h"
#include "pages/crm/crm_date_field.h"
#include "pages/crm/crm_form_fields.h"
#include "utils/app_date.h"
#include "utils/erp_error.h"
#include "utils/money.h"
#include "utils/timestamp.h"
#include "widgets/filled_button.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace erp {

namespace {

// Caps the minimum height asked for the scroll area, not its real height: the user can still
// stretch the dialog beyond it.
constexpr int kMaxContentHeight = 560;
constexpr int kContentWidth = 560;
constexpr int kNoteMinLines = 3;
constexpr int kNoteMaxLines = 5;

QString textOf(const QVariantMap &row, const char *key)
{
    return Lenient::toText(row.value(QLatin1String(key)));
}

// A wrapped line; in the given colour, else the text's own.
QLabel *line(const QString &text, const char *name, std::optional<ThemeColor> colour = std::nullopt)
{
    auto *label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    if (colour)
        label->setStyleSheet(ThemePalette::textStyle(*colour));
    return label;
}

} // namespace

CrmFollowupDialog::CrmFollowupDialog(Database &database, Clock clock, const QVariantMap &lead, const Rows &followups,
                                     bool completing, std::optional<qint64> followupId, QWidget *parent)
    : QDialog(parent), m_database(database), m_clock(std::move(clock)), m_lead(lead), m_followups(followups),
      m_completing(completing), m_mode(CrmFollowupStore::kKeep)
{
    setObjectName(QStringLiteral("crm-followup-dialog"));
    const QString title = completing ? QStringLiteral("Complete Follow-up") : QStringLiteral("Add Follow-up");
    setWindowTitle(title);
    // Rows whose status is anything but exactly "Completed" count as pending, a blank status
    // included. m_pending keeps the order of m_followups, and the combo box is filled in that same
    // order.
    for (const QVariantMap &row : m_followups) {
        if (textOf(row, "status") != QLatin1String("Completed"))
            m_pending.append(row);
    }
    // A requested id is used only if it is among the pending rows; otherwise the first pending row
    // is taken. With pending ids 4 and 7, a request for 7 selects 7 and a request for 9 selects 4.
    // With no pending rows m_selectedId stays empty and saveOnce() refuses to complete.
    if (completing) {
        for (const QVariantMap &row : std::as_const(m_pending)) {
            if (followupId && Lenient::toInt(row.value(QStringLiteral("id"))) == *followupId)
                m_selectedId = followupId;
        }
        if (!m_selectedId && !m_pending.isEmpty())
            m_selectedId = Lenient::toInt(m_pending.first().value(QStringLiteral("id")));
    }
    // Asks the clock on each call, so a dialog left open past midnight works with the new day.
    const auto today = [this] { return m_clock().date(); };

    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setFixedWidth(kContentWidth);
    auto *layout = new QVBoxLayout(content);
    auto *heading = new QLabel(title, content);
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    layout->addWidget(heading);
    layout->addWidget(line(textOf(lead, "lead_number") + QStringLiteral(" • ") + textOf(lead, "name"), "lead-line",
                           ThemeColor::TextSecondary));

    // Both date fields exist in both modes, because sync() and saveOnce() use them without a null
    // test. They start without a parent and get one from the layout they are put in.
    m_followupDate = new CrmDateField(QStringLiteral("followup-date"), QStringLiteral("Follow-up Date"), today, true);
    m_followupDate->setText(AppDate::display(today()));
    m_nextDate = new CrmDateField(QStringLiteral("next-date"), QStringLiteral("Next Follow-up Date"), today, true);
    if (completing) {
        // Completion keeps the record's own date: the entry is never shown.
        m_followupDate->setParent(content);
        m_followupDate->hide();
        layout->addWidget(buildCompleteTop());
    } else {
        layout->addWidget(CrmFormFields::field(QStringLiteral("Follow-up Date *"), m_followupDate));
        // The reminder exactly as stored, so an unchanged save rewrites it.
        m_nextDate->setText(leadDate());
    }

    m_note = new QPlainTextEdit(content);
    m_note->setObjectName(QStringLiteral("followup-note"));
    m_note->setTabChangesFocus(true);
    // The height follows the font: with a line spacing of 16 pixels the note takes between 48 and
    // 80 pixels, plus the small space twice.
    const int lineHeight = m_note->fontMetrics().lineSpacing();
    m_note->setMinimumHeight(lineHeight * kNoteMinLines + 2 * ThemePalette::kSpaceSmall);
    m_note->setMaximumHeight(lineHeight * kNoteMaxLines + 2 * ThemePalette::kSpaceSmall);
    layout->addWidget(CrmFormFields::field(
        completing ? QStringLiteral("Response / Completion Note *") : QStringLiteral("Follow-up Note *"), m_note));

    if (completing) {
        layout->addWidget(buildCompleteBottom());
    } else {
        layout->addWidget(CrmFormFields::field(QStringLiteral("Next Reminder Date (optional)"), m_nextDate));
        layout->addWidget(line(QStringLiteral("A blank next date saves this record without a scheduled lead reminder."),
                               "blank-next-hint", ThemeColor::TextMuted));
    }
    m_error = line(QString(), "followup-error", ThemeColor::Error);
    layout->addWidget(m_error);
    layout->addStretch();
    scroll->setWidget(content);
    // Wide enough for the content and a vertical scroll bar, never a
    // horizontal one.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(kContentWidth + scroll->verticalScrollBar()->sizeHint().width() +
                            2 * ThemePalette::kSpaceSmall);
    // Content 400 high asks for 400; content 700 high asks for 560 and scrolls.
    scroll->setMinimumHeight(std::min(content->sizeHint().height(), kMaxContentHeight));
    outer->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancel-followup"));
    // Push buttons in a QDialog are auto-default, so Enter pressed in another field could trigger
    // one of them. Both buttons turn this off.
    m_cancel->setAutoDefault(false);
    m_save = new QPushButton(this);
    m_save->setObjectName(QStringLiteral("save-followup"));
    m_save->setAutoDefault(false);
    FilledButton::apply(m_save, ThemeColor::Primary, completing ? QStringLiteral("check") : QStringLiteral("save"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    outer->addLayout(buttons);
    // Cancel runs the overridden reject(), so it obeys the same block during a save as Escape
    // does.
    connect(m_cancel, &QPushButton::clicked, this, &CrmFollowupDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &CrmFollowupDialog::save);
    // The reminder choices must be in place before the first sync(), which also gives the save
    // button its text.
    fillModes();
    sync();
}

QWidget *CrmFollowupDialog::buildCompleteTop()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pendingChoice = new QComboBox(box);
    m_pendingChoice->setObjectName(QStringLiteral("pending-followup"));
    // Stays -1, meaning no entry is shown as chosen, when no pending row matches m_selectedId.
    int current = -1;
    for (const QVariantMap &row : std::as_const(m_pending)) {
        const qint64 id = Lenient::toInt(row.value(QStringLiteral("id")));
        m_pendingChoice->addItem(AppDate::format(row.value(QStringLiteral("follow_up_date"))) +
                                     QStringLiteral(" • Record #") + QString::number(id),
                                 id);
        if (m_selectedId && id == *m_selectedId)
            current = m_pendingChoice->count() - 1;
    }
    m_pendingChoice->setCurrentIndex(current);
    // activated fires only when the user chooses an entry. Filling the box or setting its index in
    // code therefore does not run selectPending(), which would reset the mode and the next date.
    connect(m_pendingChoice, &QComboBox::activated, this, &CrmFollowupDialog::selectPending);
    layout->addWidget(CrmFormFields::field(QStringLiteral("Pending follow-up to complete"), m_pendingChoice));
    m_originalNote = line(QString(), "original-note", ThemeColor::TextSecondary);
    layout->addWidget(m_originalNote);
    // Three cases: a blank reminder shows "None", a readable date is formatted, and text that does
    // not parse is shown as stored so the user still sees what the lead holds.
    const QString reminder = leadDate();
    QString shown = QStringLiteral("None");
    if (!reminder.isEmpty())
        shown = CrmFollowupRules::parseDate(reminder) ? AppDate::format(reminder) : reminder;
    layout->addWidget(line(QStringLiteral("Current lead reminder: ") + shown, "current-reminder"));
    return box;
}

QWidget *CrmFollowupDialog::buildCompleteBottom()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_modeChoice = new QComboBox(box);
    m_modeChoice->setObjectName(QStringLiteral("reminder-mode"));
    // As activated ignores changes made by code, the clear and refill in fillModes() cannot
    // overwrite m_mode through this handler.
    connect(m_modeChoice, &QComboBox::activated, this, [this] {
        m_mode = m_modeChoice->currentData().toString();
        sync();
    });
    layout->addWidget(CrmFormFields::field(QStringLiteral("Lead reminder after completion"), m_modeChoice));
    m_keepLine = line(QStringLiteral("Completing this record will keep the current reminder date."), "keep-line");
    m_olderLine = line(QStringLiteral("This is an older record, the reminder was changed separately, or the lead is "
                                      "Won/Lost. Its current reminder will be kept. Use Edit Lead to change the "
                                      "current plan."),
                       "older-record-line", ThemeColor::TextMuted);
    // The invalid first day makes the calendar start at today, so a next date before today cannot
    // be picked here.
    m_nextDate->setRange(QDate(), QDate(2100, 12, 31));
    m_nextBox = CrmFormFields::field(QStringLiteral("Next Follow-up Date *"), m_nextDate);
    layout->addWidget(m_keepLine);
    layout->addWidget(m_olderLine);
    layout->addWidget(m_nextBox);
    return box;
}

// The reminder as the text that was read, not normalised. saveOnce() hands this same text to the
// store as the value the dialog saw.
QString CrmFollowupDialog::leadDate() const
{
    return textOf(m_lead, "next_follow_up");
}

// Looks the id up in m_pending on each call and returns a copy of the row, or nothing when no id
// is set or no row carries it.
std::optional<QVariantMap> CrmFollowupDialog::selected() const
{
    if (!m_selectedId)
        return std::nullopt;
    for (const QVariantMap &row : m_pending) {
        if (Lenient::toInt(row.value(QStringLiteral("id"))) == *m_selectedId)
            return row;
    }
    return std::nullopt;
}

// False without a selected row. The rule is given the whole follow-up list, completed rows
// included, not just the pending ones.
bool CrmFollowupDialog::canChangeReminder() const
{
    const std::optional<QVariantMap> row = selected();
    return row && CrmFollowupRules::canChangeReminder(m_lead, *row, m_followups);
}

void CrmFollowupDialog::selectPending(int index)
{
    // The index is used directly on m_pending, which works because buildCompleteTop() adds one
    // entry per pending row in the same order.
    if (index < 0 || index >= m_pending.size())
        return;
    m_selectedId = Lenient::toInt(m_pending.at(index).value(QStringLiteral("id")));
    // The reminder choice and next date belonged to the previous record, and the new one may not
    // permit a change, so both start again. The completion note is left as typed.
    m_mode = CrmFollowupStore::kKeep;
    m_nextDate->setText(QString());
    m_error->clear();
    fillModes();
    sync();
}

// Rebuilds the reminder choices for the selected record. Add mode has no such box and returns at
// once.
void CrmFollowupDialog::fillModes()
{
    if (!m_modeChoice)
        return;
    m_modeChoice->clear();
    m_modeChoice->addItem(QStringLiteral("Keep current reminder"), CrmFollowupStore::kKeep);
    if (canChangeReminder()) {
        m_modeChoice->addItem(QStringLiteral("Set next date"), CrmFollowupStore::kSet);
        m_modeChoice->addItem(QStringLiteral("No further follow-up"), CrmFollowupStore::kClear);
    }
    // findData() gives -1 when the current mode is not on offer, and max() turns that into 0, the
    // "Keep current reminder" entry. m_mode itself is not changed here, so callers have to set it
    // to a mode that is offered.
    m_modeChoice->setCurrentIndex(std::max(0, m_modeChoice->findData(m_mode)));
}

void CrmFollowupDialog::sync()
{
    const bool idle = !m_saving;
    // The widgets in this block are created only when completing; in add mode their pointers are
    // null.
    if (m_completing) {
        const std::optional<QVariantMap> row = selected();
        m_originalNote->setVisible(row.has_value());
        if (row)
            m_originalNote->setText(QStringLiteral("Original note: ") + textOf(*row, "note"));
        const bool canChange = canChangeReminder();
        // The keep line appears only where another choice was possible. Without that choice the
        // longer explanation in m_olderLine takes its place.
        m_keepLine->setVisible(canChange && m_mode == CrmFollowupStore::kKeep);
        m_olderLine->setVisible(!canChange);
        m_nextBox->setVisible(m_mode == CrmFollowupStore::kSet);
        m_pendingChoice->setEnabled(idle);
        m_modeChoice->setEnabled(idle);
    }
    m_followupDate->setEditable(idle);
    m_nextDate->setEditable(idle);
    m_note->setEnabled(idle);
    m_cancel->setEnabled(idle);
    m_save->setEnabled(idle);
    m_save->setText(m_saving
                        ? QStringLiteral("Saving...")
                        : (m_completing ? QStringLiteral("Complete Follow-up") : QStringLiteral("Save Follow-up")));
    // An empty error label is hidden, so it takes no space in the layout.
    m_error->setVisible(!m_error->text().isEmpty());
}

// QDialog sends Escape and the window's close button through here too, so the dialog stays open
// until a running save has ended.
void CrmFollowupDialog::reject()
{
    if (!m_saving)
        QDialog::reject();
}

void CrmFollowupDialog::save()
{
    if (m_saving)
        return;
    // Only the test uses the trimmed note: a note of blanks is refused, while an accepted one goes
    // to the store with its spacing as typed.
    if (m_note->toPlainText().trimmed().isEmpty()) {
        m_error->setText(m_completing ? QStringLiteral("Please enter a completion note.")
                                      : QStringLiteral("Please enter a follow-up note."));
        sync();
        return;
    }
    // Set before saveOnce() so that a second save() or a reject() arriving meanwhile does nothing.
    // Both ways out below must reset it, or the dialog could no longer be closed.
    m_saving = true;
    m_error->clear();
    sync();
    QString message;
    try {
        message = saveOnce();
    } catch (const std::exception &error) {
        m_saving = false;
        // The dialog stays open with everything the user entered, so the save can be tried again.
        m_error->setText(ScreenFailure::sentence(error));
        sync();
        return;
    }
    m_saving = false;
    m_message = message;
    accept();
}

// Does one write and returns the sentence to show. Failures leave as exceptions, which save()
// turns into the error line.
QString CrmFollowupDialog::saveOnce()
{
    CrmFollowupStore store(m_database, m_clock);
    const QString updatedAt = textOf(m_lead, "updated_at");
    if (m_completing) {
        const std::optional<QVariantMap> row = selected();
        if (!row)
            throw StateError(QStringLiteral("Select a pending follow-up."));
        const bool changed =
            store.completeCrmLeadFollowup(Lenient::toInt(row->value(QStringLiteral("id"))), m_note->toPlainText(),
                                          leadDate(), updatedAt, m_nextDate->text(), m_mode);
        // Tested before the result, since a kept reminder needs no word on whether it changed. For
        // the other two modes, a false result means the reminder was left alone although the
        // follow-up was completed.
        if (m_mode == CrmFollowupStore::kKeep)
            return QStringLiteral("Follow-up completed. Current lead reminder kept.");
        if (!changed)
            return QStringLiteral("Follow-up completed. A newer or changed lead reminder was kept. Refresh CRM to "
                                  "review it.");
        return m_mode == CrmFollowupStore::kClear ? QStringLiteral("Follow-up completed. Lead reminder cleared.")
                                                  : QStringLiteral("Follow-up completed. Next reminder saved.");
    }
    // The author recorded is the lead's assigned person, not the signed-in user, and the creation
    // time comes from the injected clock. Both dates go in as the text of their fields, so a blank
    // next date stays blank.
    const QVariantMap row{{QStringLiteral("lead_id"), m_lead.value(QStringLiteral("id"))},
                          {QStringLiteral("lead_number"), textOf(m_lead, "lead_number")},
                          {QStringLiteral("follow_up_date"), m_followupDate->text()},
                          {QStringLiteral("next_follow_up_date"), m_nextDate->text()},
                          {QStringLiteral("note"), m_note->toPlainText()},
                          {QStringLiteral("created_by"), textOf(m_lead, "assigned_to")},
                          {QStringLiteral("created_at"), Timestamp::of(m_clock())}};
    store.insertCrmLeadFollowup(row, leadDate(), updatedAt);
    return QStringLiteral("Follow-up saved.");
}

} // namespace erp

#include "moc_crm_followup_dialog.cpp"
