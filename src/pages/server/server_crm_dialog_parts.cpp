/*
 * Builds an activity dialog from top to bottom. column() names the dialog, installs its layout and
 * adds the heading, so it has to run first; the other helpers append to that layout in the order
 * they are called, and the buttons normally come last. The caller keeps the returned edits to read
 * the input, the error labels to hand to showError(), and the confirm button, which it has to
 * connect itself.
 */
#include "pages/server/server_crm_dialog_parts.h"

#include "pages/crm/crm_form_fields.h"
#include "widgets/filled_button.h"
#include "widgets/outlined_button.h"
#include "widgets/theme_palette.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kDialogWidth = 480;

} // namespace

QVBoxLayout *ServerCrmDialogParts::column(QDialog *dialog, const char *name, const QString &title)
{
    dialog->setObjectName(QString::fromLatin1(name));
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(kDialogWidth);
    auto *column = new QVBoxLayout(dialog);
    column->setSpacing(ThemePalette::kSpaceSmall);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    column->addWidget(heading);
    return column;
}

QLineEdit *ServerCrmDialogParts::line(QVBoxLayout *column, const char *name, const QString &caption,
                                      const QString &text)
{
    auto *edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(caption);
    column->addWidget(CrmFormFields::field(caption, edit));
    return edit;
}

QPlainTextEdit *ServerCrmDialogParts::lines(QVBoxLayout *column, const char *name, const QString &caption,
                                            const QString &text, int shownLines)
{
    auto *edit = new QPlainTextEdit(text);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(caption);
    // Tab moves on to the next field instead of putting a tab character into the text.
    edit->setTabChangesFocus(true);
    // Frame and document margin count twice, above and below the text: a frame of 1 and a margin
    // of 4 give 2 * (1 + 4) = 10 pixels, which with three lines of 16 pixels makes 58 plus the
    // tight space.
    const int margins = 2 * (edit->frameWidth() + static_cast<int>(edit->document()->documentMargin()));
    edit->setFixedHeight(shownLines * edit->fontMetrics().lineSpacing() + margins + ThemePalette::kSpaceTight);
    column->addWidget(CrmFormFields::field(caption, edit));
    return edit;
}

QLabel *ServerCrmDialogParts::error(QVBoxLayout *column, const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    // Plain text keeps a message that contains markup from being rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    // Hidden explicitly, so showing the dialog does not show the empty label with it.
    label->hide();
    column->addWidget(label);
    return label;
}

// One call both sets and clears the error: an empty message hides the label, and the layout then
// gives it no room.
void ServerCrmDialogParts::showError(QLabel *label, const QString &message)
{
    label->setText(message);
    label->setVisible(!message.isEmpty());
}

QPushButton *ServerCrmDialogParts::buttons(QDialog *dialog, QVBoxLayout *column, const QString &confirmLabel)
{
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("dialog-cancel"));
    OutlinedButton::apply(cancel);
    // Only Cancel closes the dialog from here. The confirm button is left unconnected so that the
    // caller can check the input first and keep the dialog open with an error line.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *confirm = new QPushButton(confirmLabel, dialog);
    confirm->setObjectName(QStringLiteral("dialog-confirm"));
    FilledButton::apply(confirm, ThemeColor::Primary);
    row->addWidget(cancel);
    row->addWidget(confirm);
    column->addLayout(row);
    return confirm;
}

} // namespace erp
