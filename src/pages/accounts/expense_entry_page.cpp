/*
 * Shows a form for one expense and hands its values to ExpenseStore, either as a new record or,
 * when a stored row was passed in, under that row's id. The constructor builds the fields, fills
 * them from the row or with defaults, and only then links the category to the monthly requirement
 * hint. The date is chosen through a picker rather than typed. Saving runs the field checks, then
 * the date conversion, then the store. A failure leaves the form open with its input, and a
 * success closes the page on its stack with true. One flag, m_saving, blocks a second save in
 * between.
 */
#include "pages/accounts/expense_entry_page.h"

#include "database/accounts/expense_store.h"
#include "models/accounts/expense_history_rules.h"
#include "models/accounts/monthly_requirement_expense_rules.h"
#include "pages/accounts/account_form_parts.h"
#include "services/session/session_context.h"
#include "utils/app_date.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/date_field_keys.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/scrolling_form.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kCardWidth = 760;

// Selects `value` in `box`; a stored value the fixed list lacks is added as
// an extra entry so that saving keeps it.
void selectKeeping(QComboBox *box, const QString &value)
{
    // An empty stored value keeps whatever the box already shows, so a row without a category
    // stays on the preset made in the constructor.
    if (value.isEmpty())
        return;
    // Example: "Cheque" is not among the five payment modes, so findText gives -1, the entry is
    // appended, count becomes 6 and index 5 is selected.
    int index = box->findText(value, Qt::MatchExactly);
    if (index < 0) {
        box->addItem(value);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

// Shared by the constructor and setSaving, so the button returns to the same wording after a
// failed save.
QString saveLabel(bool editing)
{
    return editing ? QStringLiteral("UPDATE EXPENSE") : QStringLiteral("SAVE EXPENSE");
}

} // namespace

const QStringList &ExpenseEntryPage::expenseCategories()
{
    // Taken from the expense history rules, so both places work from one list of categories.
    return ExpenseHistoryRules::expenseCategories();
}

const QStringList &ExpenseEntryPage::paymentModes()
{
    // Static because the method returns a reference, which must outlive the call.
    static const QStringList list = {QStringLiteral("Cash"), QStringLiteral("UPI"), QStringLiteral("Bank"),
                                     QStringLiteral("Card"), QStringLiteral("Mixed")};
    return list;
}

// The presence of `expense` decides the mode for the page's whole life: title, button text,
// prefilled values and the id given to the store all follow from it.
ExpenseEntryPage::ExpenseEntryPage(SessionContext &session, Database &database, std::optional<QVariantMap> expense,
                                   QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_expense(std::move(expense))
{
    setObjectName(QStringLiteral("expense-entry-page"));
    QWidget *form = nullptr;
    QVBoxLayout *column =
        ScrollingForm::build(this, isEditing() ? QStringLiteral("Edit Expense") : QStringLiteral("New Expense"), &form);
    QVBoxLayout *card = AccountFormParts::centredCard(column, kCardWidth);
    QWidget *cardWidget = card->parentWidget();

    m_date = new QLineEdit(cardWidget);
    m_date->setObjectName(QStringLiteral("expense-date"));
    // Read-only, so the text comes only from the prefill or the picker, both of which write the
    // display format that save() converts back.
    m_date->setReadOnly(true);
    QAction *calendar = m_date->addAction(
        MaterialIcons::icon(QStringLiteral("calendar_today"), ThemePalette::color(ThemeColor::TextSecondary)),
        QLineEdit::TrailingPosition);
    calendar->setObjectName(QStringLiteral("expense-date-pick"));
    connect(calendar, &QAction::triggered, this, &ExpenseEntryPage::pickDate);
    // The icon, a click on the field and the keys handled by DateFieldKeys all end in pickDate().
    // The filter covers the click, for which QLineEdit has no signal.
    m_date->installEventFilter(this);
    DateFieldKeys::opensPicker(m_date, [this] { pickDate(); });

    m_branch = new QComboBox(cardWidget);
    m_branch->setObjectName(QStringLiteral("expense-branch"));
    m_branch->addItems(m_session.allowedBranches(false));

    m_category = new QComboBox(cardWidget);
    m_category->setObjectName(QStringLiteral("expense-category"));
    m_category->addItems(expenseCategories());
    m_category->setCurrentText(QStringLiteral("Other"));

    m_hint = new QLabel(cardWidget);
    m_hint->setObjectName(QStringLiteral("expense-hint"));
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(ThemePalette::textStyle(ThemeColor::Primary));

    m_description = new QLineEdit(cardWidget);
    m_description->setObjectName(QStringLiteral("expense-description"));
    m_descriptionError = AccountFormParts::errorLine(QStringLiteral("expense-description-error"), cardWidget);
    m_amount = AccountFormParts::amountField(QStringLiteral("expense-amount"), cardWidget);
    m_amountError = AccountFormParts::errorLine(QStringLiteral("expense-amount-error"), cardWidget);
    m_mode = new QComboBox(cardWidget);
    m_mode->setObjectName(QStringLiteral("expense-mode"));
    m_mode->addItems(paymentModes());
    m_reference = new QLineEdit(cardWidget);
    m_reference->setObjectName(QStringLiteral("expense-reference"));
    m_notes = new QPlainTextEdit(cardWidget);
    m_notes->setObjectName(QStringLiteral("expense-notes"));
    // Room for three lines of text in the current font plus a margin, so the height follows the
    // font size.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + ThemePalette::kSpaceWide);
    // Tab moves on to the next control instead of entering a tab character in the notes.
    m_notes->setTabChangesFocus(true);

    m_saveButton = new QPushButton(saveLabel(isEditing()), cardWidget);
    m_saveButton->setObjectName(QStringLiteral("expense-save"));
    FilledButton::apply(m_saveButton, ThemeColor::Primary, QStringLiteral("save"));
    connect(m_saveButton, &QPushButton::clicked, this, &ExpenseEntryPage::save);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(ThemePalette::kSpaceMedium);
    grid->setVerticalSpacing(ThemePalette::kSpaceMedium);
    grid->addWidget(AccountFormParts::captioned(QStringLiteral("Date (DD-MM-YYYY)"), m_date), 0, 0);
    grid->addWidget(AccountFormParts::captioned(QStringLiteral("Branch"), m_branch), 0, 1);
    grid->addWidget(AccountFormParts::captioned(QStringLiteral("Expense Category"), m_category), 1, 0, 1, 2);
    grid->addWidget(m_hint, 2, 0, 1, 2);
    grid->addWidget(AccountFormParts::captioned(QStringLiteral("Description"), m_description, m_descriptionError), 3, 0,
                    1, 2);
    grid->addWidget(AccountFormParts::captioned(QStringLiteral("Amount"), m_amount, m_amountError), 4, 0);
    grid->addWidget(AccountFormParts::captioned(QStringLiteral("Payment Mode"), m_mode), 4, 1);
    grid->addWidget(AccountFormParts::captioned(QStringLiteral("Reference Number / UPI / Bank Ref"), m_reference), 5, 0,
                    1, 2);
    grid->addWidget(AccountFormParts::captioned(QStringLiteral("Notes"), m_notes), 6, 0, 1, 2);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    card->addLayout(grid);
    card->addWidget(m_saveButton);

    QString branch = m_session.defaultBranch();
    if (!m_expense) {
        m_date->setText(m_session.now().date().toString(AppDate::kDisplayPattern));
    } else {
        const QVariantMap &row = *m_expense;
        // A stored date that cannot be formatted leaves the field empty; save() then refuses until
        // a date is picked.
        m_date->setText(AppDate::format(row.value(QStringLiteral("expense_date")), QString()));
        m_description->setText(RowValue::text(row, QStringLiteral("description")));
        m_reference->setText(RowValue::text(row, QStringLiteral("reference_number")));
        m_notes->setPlainText(RowValue::text(row, QStringLiteral("notes")));
        m_amount->setText(MoneyText::fixed2(RowValue::real(row, QStringLiteral("amount"))));
        // The stored branch is used only if this session may use it; otherwise the session's
        // default branch stays selected.
        const QString stored = RowValue::text(row, QStringLiteral("branch"));
        if (m_session.allowedBranches(false).contains(stored))
            branch = stored;
        selectKeeping(m_category, RowValue::text(row, QStringLiteral("category")));
        selectKeeping(m_mode, RowValue::text(row, QStringLiteral("payment_mode")));
    }
    // The box is not editable, so a name missing from its list changes nothing and the current
    // entry remains.
    m_branch->setCurrentText(m_session.normalizeBranch(branch, false));

    // Connected after the prefill, and followed by a direct call because the signal fires only on
    // later changes and the first category needs its hint too.
    connect(m_category, &QComboBox::currentTextChanged, this, &ExpenseEntryPage::showHint);
    showHint();
}

// Opens the picker on a release anywhere in the date field and consumes that event. Other events
// go on to QWidget.
bool ExpenseEntryPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_date && event->type() == QEvent::MouseButtonRelease && m_date->isEnabled()) {
        // After the click has finished: the calendar runs its own loop.
        QTimer::singleShot(0, this, &ExpenseEntryPage::pickDate);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Asks isHidden() rather than isVisible(), which would be false for a tracked category until the
// page itself is on screen. The label keeps a text even for untracked categories, so the text
// alone proves nothing.
QString ExpenseEntryPage::monthlyRequirementHint() const
{
    return m_hint->isHidden() ? QString() : m_hint->text();
}

void ExpenseEntryPage::showHint()
{
    const QString category = m_category->currentText();
    const bool tracked = MonthlyRequirementExpenseRules::isTrackedCategory(category);
    // A category without its own requirement label is named as it stands.
    const QString label = MonthlyRequirementExpenseRules::requirementLabelForCategory(category).value_or(category);
    m_hint->setText(QStringLiteral("This payment automatically updates Monthly Requirement > Already Paid > ") + label +
                    QStringLiteral(" for this payment month."));
    m_hint->setVisible(tracked);
}

void ExpenseEntryPage::pickDate()
{
    // Starts from the date in the field, or from the session's current day when the text is empty
    // or unreadable.
    const QDate current = AppDate::parse(m_date->text()).value_or(m_session.now()).date();
    // The dialog runs its own event loop, during which the page may be destroyed; the guarded
    // pointer turns null then, and m_date is not touched. A cancelled dialog gives no date and
    // leaves the text alone.
    const QPointer<ExpenseEntryPage> self(this);
    const std::optional<QDate> picked = DatePickerDialog::pick(this, QStringLiteral("Date (DD-MM-YYYY)"), current,
                                                               QDate(2020, 1, 1), QDate(2100, 1, 1));
    if (self && picked)
        m_date->setText(picked->toString(AppDate::kDisplayPattern));
}

// Runs both checks before returning, so the user sees every error at once; a field that passes
// gets an empty message.
bool ExpenseEntryPage::checkFields()
{
    const bool describedOk = !m_description->text().trimmed().isEmpty();
    AccountFormParts::showError(m_descriptionError,
                                describedOk ? QString() : QStringLiteral("Enter expense description"));
    bool number = false;
    const double amount = m_amount->text().trimmed().toDouble(&number);
    const bool amountOk = number && amount > 0;
    AccountFormParts::showError(m_amountError, amountOk ? QString() : QStringLiteral("Enter valid amount"));
    return describedOk && amountOk;
}

void ExpenseEntryPage::setSaving(bool saving)
{
    m_saving = saving;
    // The casts give the braced list one element type, which the loop cannot deduce from mixed
    // pointer classes.
    for (QWidget *control : {static_cast<QWidget *>(m_branch), static_cast<QWidget *>(m_category),
                             static_cast<QWidget *>(m_mode), static_cast<QWidget *>(m_saveButton)})
        control->setEnabled(!saving);
    m_saveButton->setText(saving ? QStringLiteral("SAVING...") : saveLabel(isEditing()));
}

// Everything that can be refused is checked before setSaving(true), so the early returns leave the
// controls enabled.
void ExpenseEntryPage::save()
{
    if (m_saving || !checkFields())
        return;
    const QString date = AppDate::storageFromText(m_date->text(), QString());
    if (date.isEmpty()) {
        SnackBar::showError(this, QStringLiteral("Enter a valid date in DD-MM-YYYY format."));
        return;
    }
    setSaving(true);
    const QVariantMap values = {{QStringLiteral("expense_date"), date},
                                {QStringLiteral("branch"), m_branch->currentText()},
                                {QStringLiteral("category"), m_category->currentText()},
                                {QStringLiteral("description"), m_description->text().trimmed()},
                                {QStringLiteral("amount"), m_amount->text().trimmed().toDouble()},
                                {QStringLiteral("payment_mode"), m_mode->currentText()},
                                {QStringLiteral("reference_number"), m_reference->text().trimmed()},
                                {QStringLiteral("notes"), m_notes->toPlainText().trimmed()}};
    // Stays empty for a new expense; a value tells the store which record to change.
    std::optional<qint64> id;
    if (m_expense)
        id = RowValue::integer(*m_expense, QStringLiteral("id"));
    try {
        ExpenseStore(m_database).saveExpense(values, id);
    } catch (const std::exception &error) {
        // Enables the form again before reporting, so the user can correct the input and retry.
        setSaving(false);
        ScreenFailure::show(this, QStringLiteral("Could not save expense: "), error);
        return;
    }
    setSaving(false);
    // Set aside before finishing: the stack deletes the page.
    m_saving = true;
    // The result true tells whoever opened the page that data changed. Nothing may use the page
    // after finish(), so it stays the last call. Under a parent that is not a PageStack the cast
    // gives null and the page is not closed here.
    if (auto *stack = qobject_cast<PageStack *>(parentWidget()))
        stack->finish(this, true);
}

} // namespace erp

#include "moc_expense_entry_page.cpp"
