/*
 * Builds an entry dialog from the add calls a caller makes, then runs the caller's save action
 * from inside the dialog. Each add call puts one box at the foot of the column and remembers it in
 * order, which is what lets pairLast move the newest boxes into a shared row. Chosen days live in
 * a map keyed by field name, with the buttons only displaying them. setSaveAction belongs after
 * the fields, since it appends the closing stretch, and the dialog is accepted only once the save
 * action has succeeded.
 */
#include "pages/staff/staff_entry_dialog.h"

#include "pages/loan/loan_form_parts.h"
#include "utils/app_date.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/filled_button.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace erp {

StaffEntryDialog::StaffEntryDialog(const QString &title, int width, const QString &leadIn, QWidget *parent)
    : QDialog(parent), m_leadIn(leadIn)
{
    setObjectName(QStringLiteral("staff-entry-dialog"));
    setWindowTitle(title);
    m_column = LoanFormParts::dialogForm(this, width, 200);
}

void StaffEntryDialog::add(QWidget *box)
{
    m_column->addWidget(box);
    m_boxes.append(box);
}

QLabel *StaffEntryDialog::addLine(const QString &name, const QString &text, bool bold)
{
    QLabel *line = LoanFormParts::boldLine(name, m_column->parentWidget());
    if (!bold)
        line->setFont(font());
    // The label arrives bold, so a plain line was given the dialog's own font just above.
    line->setText(text);
    add(line);
    return line;
}

QLineEdit *StaffEntryDialog::addText(const QString &name, const QString &caption, const QString &initial,
                                     const QString &hint)
{
    auto *field = new QLineEdit(initial, m_column->parentWidget());
    field->setObjectName(name);
    field->setPlaceholderText(hint);
    add(LoanFormParts::captioned(caption, field));
    return field;
}

QLineEdit *StaffEntryDialog::addAmount(const QString &name, const QString &caption, const QString &initial,
                                       const QString &hint)
{
    QLineEdit *field = LoanFormParts::amountField(name, m_column->parentWidget());
    field->setText(initial);
    field->setPlaceholderText(hint);
    add(LoanFormParts::captioned(caption, field));
    return field;
}

QComboBox *StaffEntryDialog::addChoice(const QString &name, const QString &caption, const QStringList &choices,
                                       const QString &initial)
{
    auto *box = new QComboBox(m_column->parentWidget());
    box->setObjectName(name);
    box->addItems(choices);
    // indexOf gives -1 for a value that is not among the choices; the lower bound of 0 then
    // selects the first entry instead of leaving the box blank.
    box->setCurrentIndex(std::max<qsizetype>(0, choices.indexOf(initial)));
    add(LoanFormParts::captioned(caption, box));
    return box;
}

QPlainTextEdit *StaffEntryDialog::addNotes(const QString &name, const QString &caption, const QString &initial)
{
    QPlainTextEdit *notes = LoanFormParts::notesField(name, m_column->parentWidget());
    notes->setPlainText(initial);
    notes->setTabChangesFocus(true);
    add(LoanFormParts::captioned(caption, notes));
    return notes;
}

void StaffEntryDialog::addDate(const QString &name, const QString &caption, const QDate &initial)
{
    QPushButton *button = LoanFormParts::dateButton(name, m_column->parentWidget());
    button->setAutoDefault(false);
    m_dateButtons.insert(name, button);
    setDate(name, initial);
    connect(button, &QPushButton::clicked, this, [this, name, caption] {
        // The picker runs while this dialog waits, and the dialog may be destroyed meanwhile; the
        // guard is tested before the day is stored. A cancelled pick leaves the old day in place.
        const QPointer<StaffEntryDialog> self(this);
        const std::optional<QDate> picked =
            DatePickerDialog::pick(this, caption, date(name), QDate(2020, 1, 1), QDate(2100, 1, 1));
        if (self && picked)
            setDate(name, *picked);
    });
    add(LoanFormParts::captioned(caption, button));
}

void StaffEntryDialog::setDate(const QString &name, const QDate &date)
{
    // The map is written even when no button carries this name, so date() answers with the new day
    // either way.
    m_dates.insert(name, date);
    if (QPushButton *button = m_dateButtons.value(name))
        button->setText(AppDate::display(date));
}

void StaffEntryDialog::pairLast(int count)
{
    // With fewer boxes than asked for, the layout stays as it is.
    if (m_boxes.size() < count)
        return;
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    // After name, mobile, role and branch, a count of 2 starts at index 2 and moves role and
    // branch. The boxes stay in m_boxes, so a later call still counts from the true end.
    for (qsizetype i = m_boxes.size() - count; i < m_boxes.size(); ++i) {
        m_column->removeWidget(m_boxes.at(i));
        row->addWidget(m_boxes.at(i), 1);
    }
    m_column->addLayout(row);
}

void StaffEntryDialog::setSaveAction(const QString &label, const QString &icon, Save save)
{
    m_column->addStretch(1);
    m_save = std::move(save);
    m_saveButton = LoanFormParts::dialogButtons(this, QStringLiteral("staff-dialog"), label, icon);
    // The lookup works only after dialogButtons has created the button; a null result is tolerated
    // in save().
    m_cancelButton = findChild<QPushButton *>(QStringLiteral("staff-dialog-cancel"));
    connect(m_saveButton, &QPushButton::clicked, this, &StaffEntryDialog::save);
}

void StaffEntryDialog::save()
{
    if (m_cancelButton)
        m_cancelButton->setEnabled(false);
    const bool saved = LoanFormParts::saveFromDialog(this, m_saveButton, m_saving, m_save, m_leadIn);
    if (m_cancelButton)
        m_cancelButton->setEnabled(true);
    if (saved)
        accept();
}

// Text such as "12.5 " gives 12.5. Empty text and "1,000" fail to parse, while "nan" and "inf" do
// parse and are caught by the finite check; all four give -1.
double StaffEntryDialog::amountOrRefused(const QLineEdit *field)
{
    bool ok = false;
    const double value = field->text().trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : -1.0;
}

} // namespace erp

#include "moc_staff_entry_dialog.cpp"
