/*
 * Asks the user for the details of one reminder step through four modal dialogs. They share
 * frame(), which builds the heading and the button row and hands back an empty layout for the
 * fields in between. A dialog lives on the stack for one call: the method fills the layout, runs
 * exec() and reads the widgets before the dialog is destroyed. Nothing is stored here; the answers
 * go back to the caller, which has to act on them.
 */
#include "pages/crm/after_service_reminder_dialogs.h"

#include "pages/crm/crm_form_fields.h"
#include "widgets/filled_button.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// A titled dialog with "Cancel" and the main button at its foot; answers the
// layout to fill and the main button.
QPushButton *frame(QDialog &dialog, const char *name, const QString &title, const QString &mainText,
                   const char *mainName, QVBoxLayout *&body)
{
    dialog.setObjectName(QLatin1String(name));
    dialog.setWindowTitle(title);
    dialog.setMinimumWidth(ThemePalette::kNarrowDialogWidth);
    auto *layout = new QVBoxLayout(&dialog);
    auto *heading = new QLabel(title, &dialog);
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    layout->addWidget(heading);
    // The empty body takes its place above the button row now, so whatever the caller adds later
    // still appears between heading and buttons.
    body = new QVBoxLayout;
    layout->addLayout(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("cancel-dialog"));
    // Push buttons in a QDialog are auto-default, so Enter in a line edit could press one. Turning
    // that off for both buttons keeps Enter in "Staff Name" from closing a half-filled form.
    cancel->setAutoDefault(false);
    auto *main = new QPushButton(mainText, &dialog);
    main->setObjectName(QLatin1String(mainName));
    main->setAutoDefault(false);
    FilledButton::apply(main, ThemeColor::Primary);
    buttons->addWidget(cancel);
    buttons->addWidget(main);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(main, &QPushButton::clicked, &dialog, &QDialog::accept);
    // Handed back for callers that must enable or disable it; the others ignore the result.
    return main;
}

QPlainTextEdit *lines(const char *name, int count, const QString &text = {})
{
    auto *edit = new QPlainTextEdit(text);
    edit->setObjectName(QLatin1String(name));
    // Tab moves on to the next field instead of typing a tab character.
    edit->setTabChangesFocus(true);
    // Room for `count` text lines plus a margin above and below: with a line spacing of 16 and a
    // small space of 8, two lines give 2 * 16 + 2 * 8 = 48 pixels. Longer text scrolls.
    edit->setFixedHeight(edit->fontMetrics().lineSpacing() * count + 2 * ThemePalette::kSpaceSmall);
    return edit;
}

} // namespace

std::optional<AfterServiceReminderDialogs::Communication>
AfterServiceReminderDialogs::askCommunication(QWidget *parent, const QString &title)
{
    QDialog dialog(parent);
    QVBoxLayout *body = nullptr;
    frame(dialog, "communication-dialog", title + QStringLiteral(" • Customer Communication"),
          QStringLiteral("SAVE COMMUNICATION"), "save-communication", body);
    auto *staff = new QLineEdit;
    staff->setObjectName(QStringLiteral("staff-name"));
    QPlainTextEdit *response = lines("customer-response", 2);
    QPlainTextEdit *notes = lines("communication-notes", 2);
    auto *next = new QLineEdit;
    next->setObjectName(QStringLiteral("next-action"));
    body->addWidget(CrmFormFields::field(QStringLiteral("Staff Name"), staff));
    body->addWidget(CrmFormFields::field(QStringLiteral("Customer Response / Feedback"), response));
    body->addWidget(CrmFormFields::field(QStringLiteral("Communication Notes"), notes));
    body->addWidget(CrmFormFields::field(QStringLiteral("Next Action"), next));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The texts go back as typed, neither trimmed nor checked, so saving an untouched form answers
    // a Communication of four empty strings, not none.
    return Communication{staff->text(), response->toPlainText(), notes->toPlainText(), next->text()};
}

std::optional<QString> AfterServiceReminderDialogs::askCorrection(QWidget *parent, const QString &label,
                                                                  const QString &note)
{
    QDialog dialog(parent);
    QVBoxLayout *body = nullptr;
    QPushButton *save = frame(dialog, "correction-dialog", label + QStringLiteral(" • CORRECTION"),
                              QStringLiteral("SAVE CORRECTION"), "save-correction", body);
    QPlainTextEdit *details = lines("correction-details", 4, note);
    details->setPlaceholderText(QStringLiteral("Type the correction required for this customer..."));
    body->addWidget(CrmFormFields::field(QStringLiteral("Correction details"), details));
    // Blanks alone count as empty: "  " trims to nothing and keeps the button disabled, while "
    // oil leak " enables it.
    const auto sync = [save, details] { save->setEnabled(!details->toPlainText().trimmed().isEmpty()); };
    QObject::connect(details, &QPlainTextEdit::textChanged, &dialog, sync);
    // The note was set in the constructor, before the connection existed, so textChanged has not
    // reported it. This call sets the button's first state.
    sync();
    details->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Trimming served the check alone; leading and trailing blanks are still in the answer.
    return details->toPlainText();
}

bool AfterServiceReminderDialogs::confirmCorrectionDone(QWidget *parent, const QString &label)
{
    QDialog dialog(parent);
    QVBoxLayout *body = nullptr;
    frame(dialog, "correction-done-dialog", QStringLiteral("Correction Done?"), QStringLiteral("CORRECTION DONE"),
          "confirm-correction-done", body);
    auto *question = new QLabel(QStringLiteral("Mark the correction for ") + label + QStringLiteral(" as completed?"));
    question->setWordWrap(true);
    body->addWidget(question);
    // Escape and closing the window reject the dialog too, so they count as "not done" just like
    // Cancel.
    return dialog.exec() == QDialog::Accepted;
}

std::optional<int> AfterServiceReminderDialogs::askSatisfaction(QWidget *parent, const QString &label)
{
    QDialog dialog(parent);
    QVBoxLayout *body = nullptr;
    frame(dialog, "satisfied-dialog", label + QStringLiteral(" • SATISFIED"), QStringLiteral("SAVE SATISFIED"),
          "save-satisfied", body);
    auto *rating = new QComboBox;
    rating->setObjectName(QStringLiteral("satisfaction-rating"));
    // The number travels as item data next to its text: "4 / 5" carries 4, so the answer needs no
    // parsing.
    for (int value = 1; value <= 5; ++value)
        rating->addItem(QString::number(value) + QStringLiteral(" / 5"), value);
    // Index 4 is the fifth item, the rating 5. It must follow if the range of the loop changes.
    rating->setCurrentIndex(4);
    body->addWidget(CrmFormFields::field(QStringLiteral("Customer Satisfaction (out of 5)"), rating));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return rating->currentData().toInt();
}

} // namespace erp
