/*
 * Collects a loan's data in one scrolling form and hands it as a row map to the callback given at
 * construction. The constructor builds the form, copies a stored row into it when editing, and
 * connects the change signals after that. From then on a change to total, rate, tenure or interest
 * type goes through autoCalculateEmi(), which updates the EMI field and ends in refresh(), the one
 * place that redraws what depends on other inputs. Saving reads the widgets and the two date
 * members through row() and closes the dialog when the callback returns without throwing.
 */
#include "pages/loan/loan_editor_dialog.h"

#include "models/loans/loan_emi_rules.h"
#include "pages/loan/loan_form_parts.h"
#include "utils/app_date.h"
#include "utils/iso_date.h"
#include "utils/money_text.h"
#include "utils/row_value.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// Both texts serve as item data of the entry type box and as the stored disbursement_type.
// Changing one would stop fill() from recognising rows saved with the old text, and an
// unrecognised type opens as an existing loan.
const QString kExisting = QStringLiteral("EXISTING");
const QString kNewReceived = QStringLiteral("NEW_RECEIVED");
// These bound the two date pickers; a date from a stored row or from setLoanDate() is not checked
// against them.
const QDate kFirstDay(2000, 1, 1);
const QDate kLastDay(2100, 1, 1);

// Caption and stored value are kept apart: the value travels as item data and is read back with
// currentData(). The first item added becomes the current one, so the order of the list sets the
// default, such as Reducing for the interest type.
QComboBox *choices(const QString &objectName, const QList<std::pair<QString, QString>> &items, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(objectName);
    for (const auto &[text, value] : items)
        box->addItem(text, value);
    return box;
}

QLineEdit *textField(const QString &objectName, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(objectName);
    return field;
}

// Selects by stored value, not by caption. A value without an exact match leaves the selection
// alone: an existing loan is stored with an empty disbursement_mode, so on reopening it the box
// keeps the "Bank" preset from buildForm().
void choose(QComboBox *box, const QString &value)
{
    const int index = box->findData(value);
    if (index >= 0)
        box->setCurrentIndex(index);
}

QString twoDecimals(double value)
{
    return MoneyText::fixed2(value);
}

} // namespace

LoanEditorDialog::LoanEditorDialog(const QStringList &branches, const std::optional<QVariantMap> &existing,
                                   const QDateTime &now, Save save, QWidget *parent)
    : QDialog(parent), m_editing(existing.has_value()), m_save(std::move(save)), m_loanDate(now)
{
    setObjectName(QStringLiteral("loan-editor-dialog"));
    // The title has to be set before buildForm(), because dialogForm() copies it into the heading
    // label once.
    setWindowTitle(m_editing ? QStringLiteral("Edit Loan") : QStringLiteral("Add Loan"));
    buildForm(branches);
    // Filling comes before the connects below. With the signals already live, setting the total,
    // rate or tenure could replace a stored EMI that had been adjusted to the lender's figure with
    // the calculated one.
    if (existing)
        fill(branches, *existing);
    // Changes after the dialog's own filling recalculate the plan.
    for (QLineEdit *input : {m_total, m_rate, m_tenure})
        connect(input, &QLineEdit::textChanged, this, &LoanEditorDialog::autoCalculateEmi);
    connect(m_interestType, &QComboBox::currentIndexChanged, this, &LoanEditorDialog::autoCalculateEmi);
    connect(m_entryType, &QComboBox::currentIndexChanged, this, &LoanEditorDialog::entryTypeChosen);
    // Neither buildForm() nor fill() sets the date texts or hides the parts that do not apply, so
    // the first refresh() does it for new and edited loans alike.
    refresh();
    m_name->setFocus();
}

void LoanEditorDialog::buildForm(const QStringList &branches)
{
    QVBoxLayout *column = LoanFormParts::dialogForm(this, 600, 540);
    QWidget *form = column->parentWidget();

    m_name = textField(QStringLiteral("loan-name"), form);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Loan Name *"), m_name));
    m_lender = textField(QStringLiteral("loan-lender"), form);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Lender / Bank Name *"), m_lender));
    m_account = textField(QStringLiteral("loan-account-number"), form);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Loan Account Number"), m_account));
    m_branch = new QComboBox(form);
    m_branch->setObjectName(QStringLiteral("loan-branch"));
    m_branch->addItems(branches);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Branch *"), m_branch));

    m_loanDateButton = LoanFormParts::dateButton(QStringLiteral("loan-date"), form);
    connect(m_loanDateButton, &QPushButton::clicked, this, &LoanEditorDialog::pickLoanDate);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Loan Date"), m_loanDateButton));

    m_total = LoanFormParts::amountField(QStringLiteral("loan-total"), form);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Total Loan Amount *"), m_total));

    m_entryType = choices(QStringLiteral("loan-entry-type"),
                          {{QStringLiteral("Existing / Already Taken Loan"), kExisting},
                           {QStringLiteral("New Loan Received Now"), kNewReceived}},
                          form);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Loan Entry Type"), m_entryType));
    m_existingNote =
        new QLabel(QStringLiteral("Existing loan: tracking only. No Cash / Bank IN will be created."), form);
    m_existingNote->setObjectName(QStringLiteral("loan-existing-note"));
    m_existingNote->setWordWrap(true);
    m_existingNote->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(m_existingNote);
    // One wrapper holds the received amount and its destination, so refresh() can show or hide
    // both with their captions in a single call.
    m_received = new QWidget(form);
    auto *received = new QVBoxLayout(m_received);
    received->setContentsMargins(0, 0, 0, 0);
    received->setSpacing(ThemePalette::kSpaceMedium);
    m_receivedAmount = LoanFormParts::amountField(QStringLiteral("loan-received-amount"), m_received);
    received->addWidget(LoanFormParts::captioned(QStringLiteral("Received Amount"), m_receivedAmount,
                                                 QStringLiteral("Leave blank to use Total Loan Amount.")));
    m_receivedTo = choices(QStringLiteral("loan-received-to"),
                           {{QStringLiteral("Cash"), QStringLiteral("Cash")},
                            {QStringLiteral("Bank"), QStringLiteral("Bank")},
                            {QStringLiteral("UPI"), QStringLiteral("UPI")},
                            {QStringLiteral("Digital / Other"), QStringLiteral("Digital")}},
                           m_received);
    choose(m_receivedTo, QStringLiteral("Bank"));
    received->addWidget(LoanFormParts::captioned(QStringLiteral("Received To"), m_receivedTo));
    column->addWidget(m_received);

    m_openingPaid = LoanFormParts::amountField(QStringLiteral("loan-opening-paid"), form);
    m_openingPaid->setText(QStringLiteral("0"));
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Already Paid Principal"), m_openingPaid,
                                               QStringLiteral("Principal paid before this loan was entered in ERP")));

    auto *rate = new QWidget(form);
    // captioned() names the help line after the widget it is given, here the box and not the input
    // inside it. The help label therefore becomes "loan-interest-rate-box-help"; without this name
    // it would be just "-help".
    rate->setObjectName(QStringLiteral("loan-interest-rate-box"));
    auto *rateRow = new QHBoxLayout(rate);
    rateRow->setContentsMargins(0, 0, 0, 0);
    m_rate = textField(QStringLiteral("loan-interest-rate"), rate);
    rateRow->addWidget(m_rate, 1);
    rateRow->addWidget(new QLabel(QStringLiteral("%"), rate));
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Annual Interest %"), rate,
                                               QStringLiteral("Enter bank/lender annual interest percentage")));
    m_interestType = choices(QStringLiteral("loan-interest-type"),
                             {{QStringLiteral("Reducing Balance"), QStringLiteral("Reducing")},
                              {QStringLiteral("Flat Interest"), QStringLiteral("Flat")}},
                             form);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Interest Type"), m_interestType));
    m_tenure = textField(QStringLiteral("loan-tenure"), form);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Total EMI Tenure / Months"), m_tenure,
                                               QStringLiteral("Example: 24, 36, 60 months")));
    m_openingEmis = textField(QStringLiteral("loan-opening-emis"), form);
    m_openingEmis->setText(QStringLiteral("0"));
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Already Paid EMI Count"), m_openingEmis,
                                               QStringLiteral("EMIs paid before starting this loan in ERP")));
    m_emi = LoanFormParts::amountField(QStringLiteral("loan-emi"), form);
    QAction *calculate =
        m_emi->addAction(MaterialIcons::icon(QStringLiteral("calculate"), ThemePalette::color(ThemeColor::Primary)),
                         QLineEdit::TrailingPosition);
    calculate->setObjectName(QStringLiteral("loan-emi-calculate"));
    calculate->setToolTip(QStringLiteral("Auto Calculate EMI"));
    // The icon runs the same slot as a changed input, so it brings the calculated EMI back after a
    // manual edit.
    connect(calculate, &QAction::triggered, this, &LoanEditorDialog::autoCalculateEmi);
    column->addWidget(LoanFormParts::captioned(
        QStringLiteral("EMI Amount"), m_emi, QStringLiteral("Auto calculated. You can edit it to match lender EMI.")));

    m_estimate = new QFrame(form);
    m_estimate->setObjectName(QStringLiteral("loan-estimate"));
    m_estimate->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("loan-estimate")));
    auto *estimate = new QVBoxLayout(m_estimate);
    m_estimateEmi = LoanFormParts::boldLine(QStringLiteral("loan-estimate-emi"), m_estimate);
    m_estimateInterest = new QLabel(m_estimate);
    m_estimateInterest->setObjectName(QStringLiteral("loan-estimate-interest"));
    m_estimatePayable = new QLabel(m_estimate);
    m_estimatePayable->setObjectName(QStringLiteral("loan-estimate-payable"));
    auto *rounding =
        new QLabel(QStringLiteral("Bank EMI can differ slightly because of rounding, fees, insurance or lender rules."),
                   m_estimate);
    rounding->setWordWrap(true);
    rounding->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    for (QLabel *line : {m_estimateEmi, m_estimateInterest, m_estimatePayable, rounding})
        estimate->addWidget(line);
    column->addWidget(m_estimate);

    auto *next = new QWidget(form);
    auto *nextRow = new QHBoxLayout(next);
    nextRow->setContentsMargins(0, 0, 0, 0);
    m_nextEmiText = new QLabel(next);
    m_nextEmiText->setObjectName(QStringLiteral("loan-next-emi-date"));
    nextRow->addWidget(m_nextEmiText, 1);
    m_nextEmiClear = new QToolButton(next);
    m_nextEmiClear->setObjectName(QStringLiteral("loan-next-emi-clear"));
    m_nextEmiClear->setToolTip(QStringLiteral("Clear"));
    MaterialIcons::setButtonIcon(m_nextEmiClear, QStringLiteral("clear"),
                                 ThemePalette::color(ThemeColor::TextSecondary), QStringLiteral("Clear"));
    // Clearing goes through the setter so that refresh() also changes the text to "Not set" and
    // hides this button.
    connect(m_nextEmiClear, &QToolButton::clicked, this, [this] { setNextEmiDate(std::nullopt); });
    nextRow->addWidget(m_nextEmiClear);
    auto *pickNext = new QPushButton(QStringLiteral("Select Date"), next);
    pickNext->setObjectName(QStringLiteral("loan-next-emi-pick"));
    MaterialIcons::setButtonIcon(pickNext, QStringLiteral("calendar_month"), ThemePalette::color(ThemeColor::Primary),
                                 QString());
    connect(pickNext, &QPushButton::clicked, this, &LoanEditorDialog::pickNextEmiDate);
    nextRow->addWidget(pickNext);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Next EMI Date"), next));

    m_notes = LoanFormParts::notesField(QStringLiteral("loan-notes"), form);
    column->addWidget(LoanFormParts::captioned(QStringLiteral("Notes"), m_notes));
    column->addStretch(1);

    // The buttons are appended to the layout that dialogForm() put on the dialog, so this call has
    // to follow it.
    m_saveButton = LoanFormParts::dialogButtons(this, QStringLiteral("loan-editor"),
                                                m_editing ? QStringLiteral("UPDATE LOAN") : QStringLiteral("SAVE LOAN"),
                                                QStringLiteral("save"));
    connect(m_saveButton, &QPushButton::clicked, this, &LoanEditorDialog::save);
}

// Reads back the keys that row() writes; a key renamed in one has to be renamed in the other. Runs
// before the change signals are connected, so nothing is recalculated here.
void LoanEditorDialog::fill(const QStringList &branches, const QVariantMap &existing)
{
    const auto text = [&existing](const char *key) { return RowValue::text(existing, QString::fromLatin1(key)); };
    const auto real = [&existing](const char *key) { return RowValue::real(existing, QString::fromLatin1(key)); };
    const auto whole = [&existing](const char *key) { return RowValue::integer(existing, QString::fromLatin1(key)); };
    m_name->setText(text("loan_name"));
    m_lender->setText(text("lender_name"));
    m_account->setText(text("account_number"));
    // A branch that is not in the list cannot be selected, and the box then stays on its first
    // entry.
    const QString branch = text("branch");
    if (!branch.trimmed().isEmpty() && branches.contains(branch))
        m_branch->setCurrentText(branch);
    // When the stored date does not parse, the `now` given to the constructor stays. A parsed one
    // replaces it whole, time of day included.
    if (const std::optional<QDateTime> date = IsoDate::parseDateTime(text("loan_date").trimmed()))
        m_loanDate = *date;
    m_total->setText(twoDecimals(real("total_principal")));
    const bool received = text("disbursement_type").trimmed().toUpper() == kNewReceived;
    choose(m_entryType, received ? kNewReceived : kExisting);
    if (received && real("disbursement_amount") > 0)
        m_receivedAmount->setText(twoDecimals(real("disbursement_amount")));
    choose(m_receivedTo, text("disbursement_mode").trimmed());
    m_openingPaid->setText(twoDecimals(real("opening_principal_paid")));
    // A rate of 0 leaves the field blank, and rateValue() reads a blank as 0 again. The tenure and
    // the EMI below follow the same pattern.
    if (real("interest_rate") > 0)
        m_rate->setText(MoneyText::shortestReal(real("interest_rate")));
    const QString type = text("interest_type").trimmed();
    if (!type.isEmpty())
        choose(m_interestType, type);
    if (whole("tenure_months") > 0)
        m_tenure->setText(QString::number(whole("tenure_months")));
    m_openingEmis->setText(QString::number(whole("opening_paid_emi_count")));
    if (real("emi_amount") > 0)
        m_emi->setText(twoDecimals(real("emi_amount")));
    m_nextEmi = IsoDate::parseDate(text("next_emi_date").trimmed());
    m_notes->setPlainText(text("notes"));
}

double LoanEditorDialog::principalValue() const
{
    return LoanFormParts::amountOf(m_total);
}

double LoanEditorDialog::rateValue() const
{
    return LoanFormParts::amountOf(m_rate);
}

qint64 LoanEditorDialog::tenureValue() const
{
    return LoanFormParts::wholeOf(m_tenure);
}

// Rate goes before principal. Both are doubles, so swapping them would compile without a warning
// and give a wrong instalment.
double LoanEditorDialog::calculatedEmi() const
{
    return LoanEmiRules::calculateEmi(m_interestType->currentData().toString(), static_cast<double>(tenureValue()),
                                      rateValue(), principalValue());
}

// Works from the loan's terms, not from the EMI field, so an EMI typed by hand does not change the
// estimate.
double LoanEditorDialog::estimatedInterest() const
{
    return LoanEmiRules::estimatedLoanInterest(m_interestType->currentData().toString(),
                                               static_cast<double>(tenureValue()), rateValue(), principalValue());
}

// Replaces whatever the EMI field holds, including a typed figure, as soon as one of the plan's
// inputs changes. A result that is not above 0 leaves the field as it was. Writing the field does
// not call back into this slot, since its textChanged is not connected.
void LoanEditorDialog::autoCalculateEmi()
{
    const double emi = calculatedEmi();
    if (emi > 0)
        m_emi->setText(twoDecimals(emi));
    refresh();
}

// Copies the total as typed: with "250000" there and no received amount, choosing the new-loan
// entry puts "250000" in both fields. Switching back hides the copy without clearing it, which is
// harmless because row() ignores it for an existing loan.
void LoanEditorDialog::entryTypeChosen()
{
    // A typed received amount is never overwritten.
    if (m_entryType->currentData().toString() == kNewReceived && m_receivedAmount->text().isEmpty() &&
        !m_total->text().trimmed().isEmpty())
        m_receivedAmount->setText(m_total->text().trimmed());
    refresh();
}

// Redraws from the current widgets and date members and changes no input field, so it can be
// called after any change without setting off another. Code that assigns m_loanDate or m_nextEmi
// has to call it, as the setters do.
void LoanEditorDialog::refresh()
{
    m_loanDateButton->setText(AppDate::display(m_loanDate.date()));
    const bool received = m_entryType->currentData().toString() == kNewReceived;
    m_existingNote->setVisible(!received);
    m_received->setVisible(received);
    // A rate of 0 still counts as a plan. A total of 120000 over 24 months shows the card, while a
    // tenure of "12.5" reads as 0 and hides it.
    const bool planned = principalValue() > 0 && tenureValue() > 0;
    m_estimate->setVisible(planned);
    if (planned) {
        m_estimateEmi->setText(QStringLiteral("Estimated EMI: ") + MoneyText::screen(calculatedEmi()));
        m_estimateInterest->setText(QStringLiteral("Estimated Total Interest: ") +
                                    MoneyText::screen(estimatedInterest()));
        m_estimatePayable->setText(QStringLiteral("Estimated Total Payable: ") +
                                   MoneyText::screen(principalValue() + estimatedInterest()));
    }
    m_nextEmiText->setText(m_nextEmi ? AppDate::display(*m_nextEmi) : QStringLiteral("Not set"));
    m_nextEmiClear->setVisible(m_nextEmi.has_value());
}

void LoanEditorDialog::setLoanDate(const QDateTime &date)
{
    m_loanDate = date;
    refresh();
}

void LoanEditorDialog::setNextEmiDate(const std::optional<QDate> &date)
{
    m_nextEmi = date;
    refresh();
}

void LoanEditorDialog::pickLoanDate()
{
    // The dialog could be destroyed while the picker is open. The pointer then turns null, and
    // testing it first keeps setLoanDate() from running on a deleted object. No picked day leaves
    // the old date in place.
    const QPointer<LoanEditorDialog> self(this);
    const std::optional<QDate> picked =
        DatePickerDialog::pick(this, QStringLiteral("Loan Date"), m_loanDate.date(), kFirstDay, kLastDay);
    // A picked day is its midnight.
    if (self && picked)
        setLoanDate(QDateTime(*picked, QTime(0, 0)));
}

void LoanEditorDialog::pickNextEmiDate()
{
    // Guarded like pickLoanDate(). Without a date set, the picker opens on today.
    const QPointer<LoanEditorDialog> self(this);
    const std::optional<QDate> picked = DatePickerDialog::pick(
        this, QStringLiteral("Next EMI Date"), m_nextEmi.value_or(QDate::currentDate()), kFirstDay, kLastDay);
    if (self && picked)
        setNextEmiDate(*picked);
}

// Builds the row from what the form holds now, with item data rather than captions for the boxes
// ("Flat", not "Flat Interest"). It carries no id, even when editing, so the save callback has to
// know by itself which loan it updates.
QVariantMap LoanEditorDialog::row() const
{
    const QString type = m_entryType->currentData().toString();
    const bool received = type == kNewReceived;
    double receivedAmount = 0.0;
    if (received) {
        bool ok = false;
        // amountOf() would not do here, since it turns a blank into 0 and the two mean different
        // things. With a total of 50000, a blank stores 50000, "45000" stores 45000 and a typed
        // "0" stores 0. An existing loan skips this and stores 0.
        receivedAmount = m_receivedAmount->text().trimmed().toDouble(&ok);
        // Blank (or not a number): the whole loan arrived.
        if (!ok)
            receivedAmount = principalValue();
    }
    return {
        {QStringLiteral("loan_name"), m_name->text()},
        {QStringLiteral("lender_name"), m_lender->text()},
        {QStringLiteral("account_number"), m_account->text()},
        {QStringLiteral("branch"), m_branch->currentText()},
        {QStringLiteral("loan_date"), LoanFormParts::isoDateTime(m_loanDate)},
        {QStringLiteral("total_principal"), principalValue()},
        {QStringLiteral("opening_principal_paid"), LoanFormParts::amountOf(m_openingPaid)},
        {QStringLiteral("opening_paid_emi_count"), LoanFormParts::wholeOf(m_openingEmis)},
        {QStringLiteral("disbursement_type"), type},
        {QStringLiteral("disbursement_amount"), receivedAmount},
        {QStringLiteral("disbursement_mode"), received ? m_receivedTo->currentData().toString() : QString()},
        {QStringLiteral("interest_rate"), rateValue()},
        {QStringLiteral("interest_type"), m_interestType->currentData().toString()},
        {QStringLiteral("tenure_months"), tenureValue()},
        {QStringLiteral("emi_amount"), LoanFormParts::amountOf(m_emi)},
        {QStringLiteral("next_emi_date"),
         m_nextEmi ? LoanFormParts::isoDateTime(QDateTime(*m_nextEmi, QTime(0, 0))) : QString()},
        {QStringLiteral("notes"), m_notes->toPlainText()},
    };
}

// Tests just that the three texts are not blank. Other refusals come from the callback as
// exceptions.
void LoanEditorDialog::save()
{
    if (m_name->text().trimmed().isEmpty() || m_lender->text().trimmed().isEmpty() ||
        m_total->text().trimmed().isEmpty()) {
        SnackBar::showError(this, QStringLiteral("Enter Loan Name, Lender and Total Loan Amount."));
        return;
    }
    // row() is built inside the lambda, so it reads the form at the moment of saving. After a
    // refusal the result is false, and the dialog stays open with its input.
    if (LoanFormParts::saveFromDialog(this, m_saveButton, m_saving, [this] { m_save(row()); }))
        accept();
}

} // namespace erp

#include "moc_loan_editor_dialog.cpp"
