/*
 * Runs a modal dialog in which a day can be typed or picked on a calendar, the two kept in step.
 * The calendar's selection is the single answer: a valid typed day is copied into it, and the
 * result is read from it after exec(). fromTyping remembers which side the user touched last, and
 * so whether the text must be checked before the dialog closes.
 */
#include "widgets/date_picker_dialog.h"

#include "utils/app_date.h"
#include "widgets/theme_palette.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// The typed day, when it is a date within the offered days.
std::optional<QDate> typedDay(const QString &text, const QDate &first, const QDate &last)
{
    const std::optional<QDateTime> parsed = AppDate::parse(text.trimmed());
    if (!parsed)
        return std::nullopt;
    const QDate day = parsed->date();
    // Both ends are allowed: with a last day of 31-01-2026, that day passes and 01-02-2026 gives
    // none.
    if (day < first || day > last)
        return std::nullopt;
    return day;
}

} // namespace

std::optional<QDate> DatePickerDialog::pick(QWidget *parent, const QString &title, const QDate &current,
                                            const QDate &first, const QDate &last)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("date-picker-dialog"));
    dialog.setWindowTitle(title);
    // The day can be typed as well as chosen: the field comes first and has
    // the focus, so a keyboard user types "25-12-2026" and presses Enter.
    auto *typed = new QLineEdit(&dialog);
    typed->setObjectName(QStringLiteral("date-picker-typed"));
    typed->setPlaceholderText(QStringLiteral("DD-MM-YYYY"));
    typed->setText(current.toString(AppDate::kDisplayPattern));
    typed->selectAll();
    auto *refusal = new QLabel(&dialog);
    refusal->setObjectName(QStringLiteral("date-picker-refusal"));
    refusal->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    refusal->setWordWrap(true);
    refusal->hide();
    auto *calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("date-picker-calendar"));
    calendar->setMinimumDate(first);
    calendar->setMaximumDate(last);
    calendar->setSelectedDate(current);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(typed);
    layout->addWidget(refusal);
    layout->addWidget(calendar);
    layout->addWidget(buttons);

    // The lambdas below hold this and the other locals by reference, which works because exec()
    // keeps this function running while the dialog is open.
    bool fromTyping = false;
    // textEdited fires for the user's edits but not for setText(), so a day written in from the
    // calendar does not count as typing.
    QObject::connect(typed, &QLineEdit::textEdited, &dialog, [&](const QString &text) {
        fromTyping = true;
        refusal->hide();
        if (const std::optional<QDate> day = typedDay(text, first, last))
            calendar->setSelectedDate(*day);
    });
    // A day chosen on the calendar shows in the field.
    QObject::connect(calendar, &QCalendarWidget::selectionChanged, &dialog, [&] {
        // Typing a valid day moves the calendar, which signals back here; rewriting the text then
        // would disturb the user in the middle of an edit.
        if (!typed->hasFocus()) {
            fromTyping = false;
            typed->setText(calendar->selectedDate().toString(AppDate::kDisplayPattern));
        }
    });
    const auto accept = [&] {
        // A day that came from the calendar needs no check, since the calendar is limited to first
        // and last.
        if (fromTyping) {
            const std::optional<QDate> day = typedDay(typed->text(), first, last);
            if (!day) {
                refusal->setText(
                    QStringLiteral("Type a date from %1 to %2 as DD-MM-YYYY.")
                        .arg(first.toString(AppDate::kDisplayPattern), last.toString(AppDate::kDisplayPattern)));
                refusal->show();
                // The dialog stays open with the text as typed, ready to be corrected.
                typed->setFocus();
                return;
            }
            calendar->setSelectedDate(*day);
        }
        dialog.accept();
    };
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, accept);
    QObject::connect(typed, &QLineEdit::returnPressed, &dialog, accept);
    // Enter or a double click on a day takes that day at once, so any text left in the field is
    // not checked.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, [&] {
        fromTyping = false;
        dialog.accept();
    });
    typed->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return calendar->selectedDate();
}

} // namespace erp
