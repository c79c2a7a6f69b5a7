/*
 * Builds the widgets that loan forms are made of and reads typed numbers back from them. A dialog
 * is put together in a fixed order: window title first, then dialogForm() for the heading and the
 * scrolling column, then the fields, then dialogButtons() below them. saveFromDialog() runs the
 * store call behind the save button and turns an exception into a message on the dialog.
 */
#include "pages/loan/loan_form_parts.h"

#include "pages/accounts/account_form_parts.h"
#include "utils/iso_date.h"
#include "utils/money.h"
#include "utils/money_text.h"
#include "utils/timestamp.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

double LoanFormParts::amountOf(const QLineEdit *field)
{
    bool ok = false;
    const double value = field->text().trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

qint64 LoanFormParts::wholeOf(const QLineEdit *field)
{
    bool ok = false;
    const qint64 value = field->text().trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

QString LoanFormParts::isoDateTime(const QDateTime &moment)
{
    return Timestamp::of(moment);
}

QWidget *LoanFormParts::captioned(const QString &caption, QWidget *field, const QString &help)
{
    // The field needs its object name before this call, because the help line's name is derived
    // from it. The help goes into the layout of the returned box, below what is already there.
    QWidget *box = AccountFormParts::captioned(caption, field);
    if (!help.isEmpty()) {
        auto *line = new QLabel(help, box);
        line->setObjectName(field->objectName() + QStringLiteral("-help"));
        line->setWordWrap(true);
        line->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
        box->layout()->addWidget(line);
    }
    return box;
}

QLineEdit *LoanFormParts::amountField(const QString &objectName, QWidget *parent)
{
    return AccountFormParts::amountField(objectName, parent);
}

QLabel *LoanFormParts::boldLine(const QString &objectName, QWidget *parent)
{
    auto *line = new QLabel(parent);
    line->setObjectName(objectName);
    line->setWordWrap(true);
    QFont font = line->font();
    font.setBold(true);
    line->setFont(font);
    return line;
}

QPlainTextEdit *LoanFormParts::notesField(const QString &objectName, QWidget *parent)
{
    auto *notes = new QPlainTextEdit(parent);
    notes->setObjectName(objectName);
    // Heights follow the widget's font: with a line spacing of 16 the field ranges from 32 to 64
    // pixels, plus kSpaceWide each time.
    const int line = notes->fontMetrics().lineSpacing();
    notes->setMinimumHeight(line * 2 + ThemePalette::kSpaceWide);
    notes->setMaximumHeight(line * 4 + ThemePalette::kSpaceWide);
    return notes;
}

QPushButton *LoanFormParts::dateButton(const QString &objectName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    MaterialIcons::setButtonIcon(button, QStringLiteral("calendar_month"), ThemePalette::color(ThemeColor::Primary),
                                 QString());
    return button;
}

QVBoxLayout *LoanFormParts::dialogForm(QDialog *dialog, int width, int minimumHeight)
{
    dialog->setFixedWidth(width);
    auto *outer = new QVBoxLayout(dialog);
    auto *title = new QLabel(dialog->windowTitle(), dialog);
    title->setObjectName(QStringLiteral("dialog-title"));
    title->setWordWrap(true);
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    outer->addWidget(title);
    auto *scroll = new QScrollArea(dialog);
    // Makes the form follow the width of the viewport, which matters because the horizontal scroll
    // bar is off.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumHeight(minimumHeight);
    auto *form = new QWidget(scroll);
    auto *column = new QVBoxLayout(form);
    column->setSpacing(ThemePalette::kSpaceMedium);
    // The form has its layout by now, as QScrollArea requires, and the scroll area takes ownership
    // of it.
    scroll->setWidget(form);
    outer->addWidget(scroll, 1);
    return column;
}

QPushButton *LoanFormParts::dialogButtons(QDialog *dialog, const QString &namePrefix, const QString &saveText,
                                          const QString &saveIcon)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), dialog);
    cancel->setObjectName(namePrefix + QStringLiteral("-cancel"));
    // Push buttons in a QDialog are auto-default, so Enter in a field could press one; this turns
    // that off here and for the save button.
    cancel->setAutoDefault(false);
    auto *save = new QPushButton(saveText, dialog);
    save->setObjectName(namePrefix + QStringLiteral("-save"));
    save->setAutoDefault(false);
    FilledButton::apply(save, ThemeColor::Primary, saveIcon);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    // Relies on the vertical layout from dialogForm(); with no layout or another kind the cast
    // gives null.
    qobject_cast<QVBoxLayout *>(dialog->layout())->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return save;
}

bool LoanFormParts::saveFromDialog(QDialog *dialog, QPushButton *button, bool &saving,
                                   const std::function<void()> &save, const QString &leadIn)
{
    if (saving)
        return false;
    saving = true;
    button->setEnabled(false);
    try {
        save();
    } catch (const std::exception &error) {
        // The flag belongs to the caller. It is reset before the message appears, so the user can
        // try again; after a successful save it stays set and the button stays disabled, which
        // blocks a second save while the dialog closes.
        saving = false;
        button->setEnabled(true);
        ScreenFailure::show(dialog, leadIn, error);
        return false;
    }
    return true;
}

} // namespace erp
