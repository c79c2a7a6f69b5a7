/*
 * Shows the form for one cash or bank journal entry and writes it to the store. The constructor
 * builds the fields inside a centred card, and the entry date lives in m_entryDate, with the date
 * button merely showing it. save runs checkFields, locks the form through setSaving, adds the
 * entry inside one transaction and then closes the page with true, which tells the opener to
 * reload. A failure unlocks the form with its contents kept, so the user can try again.
 */
#include "pages/accounts/account_journal_page.h"

#include "database/accounts/account_journal_store.h"
#include "database/sqlite/database.h"
#include "pages/accounts/account_form_parts.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/scrolling_form.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace erp {

namespace {

constexpr int kCardWidth = 600;

} // namespace

AccountJournalPage::AccountJournalPage(SessionContext &session, Database &database, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_entryDate(session.now())
{
    setObjectName(QStringLiteral("account-journal-page"));
    QWidget *form = nullptr;
    QVBoxLayout *column = ScrollingForm::build(this, QStringLiteral("Cash / Bank Transfer or Adjustment"), &form);
    QVBoxLayout *card = AccountFormParts::centredCard(column, kCardWidth);
    // The layout was created on the card, so its parent widget is the card itself; the fields
    // below become its children.
    QWidget *cardWidget = card->parentWidget();

    m_branch = new QComboBox(cardWidget);
    m_branch->setObjectName(QStringLiteral("journal-branch"));
    m_branch->addItems(m_session.allowedBranches(false));
    // In a box that is not editable, a text missing from the list changes nothing, so the first
    // branch would stay selected.
    m_branch->setCurrentText(m_session.defaultBranch());

    m_kind = new QComboBox(cardWidget);
    m_kind->setObjectName(QStringLiteral("journal-kind"));
    m_kind->addItems(AccountJournalStore::kinds());

    m_date = new QToolButton(cardWidget);
    m_date->setObjectName(QStringLiteral("journal-date"));
    m_date->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_date->setIcon(
        MaterialIcons::icon(QStringLiteral("calendar_today"), ThemePalette::color(ThemeColor::TextSecondary)));
    m_date->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_date, &QToolButton::clicked, this, &AccountJournalPage::pickDate);

    m_amount = AccountFormParts::amountField(QStringLiteral("journal-amount"), cardWidget);
    m_amountError = AccountFormParts::errorLine(QStringLiteral("journal-amount-error"), cardWidget);
    m_reason = new QPlainTextEdit(cardWidget);
    m_reason->setObjectName(QStringLiteral("journal-reason"));
    // Tab moves on to the next field instead of entering a tab character in the reason.
    m_reason->setTabChangesFocus(true);
    // The box is sized from the font, between two and four text lines plus padding, so it follows
    // a larger font.
    const int line = m_reason->fontMetrics().lineSpacing();
    m_reason->setMinimumHeight(line * 2 + ThemePalette::kSpaceWide);
    m_reason->setMaximumHeight(line * 4 + ThemePalette::kSpaceWide);
    m_reasonError = AccountFormParts::errorLine(QStringLiteral("journal-reason-error"), cardWidget);

    auto *note = new QLabel(
        QStringLiteral("Transfers move money between Cash and Bank. Adjustments increase or decrease the selected "
                       "balance. Both appear in account reports, without changing sales or operating profit. To "
                       "correct an entry, enter the opposite movement with a reason."),
        cardWidget);
    note->setObjectName(QStringLiteral("journal-note"));
    note->setWordWrap(true);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));

    m_saveButton = new QPushButton(QStringLiteral("SAVE ENTRY"), cardWidget);
    m_saveButton->setObjectName(QStringLiteral("journal-save"));
    FilledButton::apply(m_saveButton, ThemeColor::Primary, QStringLiteral("save"));
    connect(m_saveButton, &QPushButton::clicked, this, &AccountJournalPage::save);

    card->addWidget(AccountFormParts::captioned(QStringLiteral("Branch"), m_branch));
    card->addWidget(AccountFormParts::captioned(QStringLiteral("Entry type"), m_kind));
    card->addWidget(AccountFormParts::captioned(QStringLiteral("Entry date"), m_date));
    card->addWidget(AccountFormParts::captioned(QStringLiteral("Amount"), m_amount, m_amountError));
    card->addWidget(AccountFormParts::captioned(QStringLiteral("Reason (required)"), m_reason, m_reasonError));
    card->addWidget(note);
    card->addWidget(m_saveButton);
    // Gives the date button its first text, so it must come after m_date is created.
    setEntryDate(m_entryDate);
}

QDate AccountJournalPage::lastSelectableDate() const
{
    // Read from the session clock at each call, so a page left open past midnight also offers the
    // new day.
    return m_session.now().date();
}

void AccountJournalPage::setEntryDate(const QDateTime &date)
{
    m_entryDate = date;
    m_date->setText(date.date().toString(AppDate::kDisplayPattern));
}

void AccountJournalPage::pickDate()
{
    // The page may be destroyed while the calendar is open, so it is checked before any member is
    // used again. An empty result leaves the date as it was.
    const QPointer<AccountJournalPage> self(this);
    const std::optional<QDate> picked = DatePickerDialog::pick(this, QStringLiteral("Entry date"), m_entryDate.date(),
                                                               firstSelectableDate(), lastSelectableDate());
    if (self && picked)
        setEntryDate(QDateTime(*picked, m_session.now().time()));
}

// Both fields are checked before answering, so both messages can appear at once, and a corrected
// field loses its message. " 250.50 " passes as 250.5; "0" and "abc" are refused.
bool AccountJournalPage::checkFields()
{
    bool number = false;
    const double amount = m_amount->text().trimmed().toDouble(&number);
    const bool amountOk = number && std::isfinite(amount) && amount > 0;
    AccountFormParts::showError(m_amountError, amountOk ? QString() : QStringLiteral("Enter a positive amount"));
    const bool reasonOk = !m_reason->toPlainText().trimmed().isEmpty();
    AccountFormParts::showError(m_reasonError, reasonOk ? QString() : QStringLiteral("Enter the reason"));
    return amountOk && reasonOk;
}

// m_saving also feeds canGoBack, so the page refuses to be left while an entry is being written.
void AccountJournalPage::setSaving(bool saving)
{
    m_saving = saving;
    // The casts give the list a single element type, which the loop needs to deduce it.
    for (QWidget *control :
         {static_cast<QWidget *>(m_branch), static_cast<QWidget *>(m_kind), static_cast<QWidget *>(m_date),
          static_cast<QWidget *>(m_amount), static_cast<QWidget *>(m_reason), static_cast<QWidget *>(m_saveButton)})
        control->setEnabled(!saving);
    m_saveButton->setText(saving ? QStringLiteral("SAVING…") : QStringLiteral("SAVE ENTRY"));
}

void AccountJournalPage::save()
{
    if (m_saving || !checkFields())
        return;
    setSaving(true);
    // Parses the same expression that checkFields has just accepted, so the conversion needs no
    // second check.
    const double amount = m_amount->text().trimmed().toDouble();
    try {
        const Actor actor = m_session.actor();
        m_database.transaction([&](Transaction &txn) {
            AccountJournalStore(txn).add(actor, m_branch->currentText(), m_entryDate, m_kind->currentText(),
                                         m_reason->toPlainText(), amount);
        });
    } catch (const std::exception &error) {
        // Unlocks before reporting, so the form is usable again once the message is dealt with.
        setSaving(false);
        ScreenFailure::show(this, error);
        return;
    }
    // With a stack, the form stays locked while the page closes, so another click cannot add the
    // entry twice. Without one, the page remains open and must be unlocked.
    if (auto *stack = qobject_cast<PageStack *>(parentWidget()))
        stack->finish(this, true);
    else
        setSaving(false);
}

} // namespace erp

#include "moc_account_journal_page.cpp"
