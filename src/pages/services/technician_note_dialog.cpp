/*
 * A modal form that collects a technician's name and a work note and passes them to a callback
 * given by the caller. SAVE NOTE runs save(), which checks the note, calls the callback and closes
 * the dialog only if it returns normally. The dialog knows nothing of how the note is stored; a
 * refusal reaches it as an exception, which it shows while keeping the typed text for another try.
 */
#include "pages/services/technician_note_dialog.h"

#include "widgets/button_roles.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

TechnicianNoteDialog::TechnicianNoteDialog(QWidget *parent, const QString &jobCardNumber, const QString &technician,
                                           Save save)
    : QDialog(parent), m_save(std::move(save))
{
    setObjectName(QStringLiteral("technician-note-dialog"));
    const QString titleText = QStringLiteral("ADD TECHNICIAN NOTE \u2014 ") + jobCardNumber;
    setWindowTitle(titleText);
    setModal(true);
    setFixedWidth(560);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(titleText, this);
    title->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Technician"), this));
    m_technician = new QLineEdit(technician, this);
    m_technician->setObjectName(QStringLiteral("technician-field"));
    layout->addWidget(m_technician);
    layout->addWidget(new QLabel(QStringLiteral("Work Update / Technician Note"), this));
    m_note = new QPlainTextEdit(this);
    m_note->setObjectName(QStringLiteral("note-field"));
    m_note->setPlaceholderText(
        QStringLiteral("Example: SMPS checked. Motherboard power section issue. Waiting for customer approval."));
    // Sizes the note field by its font rather than by fixed pixels: about three lines at least and
    // six at most, with 16 pixels over for the frame and margins. At a line spacing of 17 that is
    // 67 to 118 pixels.
    const int line = m_note->fontMetrics().lineSpacing();
    m_note->setMinimumHeight(line * 3 + 16);
    m_note->setMaximumHeight(line * 6 + 16);
    layout->addWidget(m_note);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    auto *saveButton = new QPushButton(QStringLiteral("SAVE NOTE"), this);
    ButtonRoles::set(saveButton, ButtonRole::Primary);
    // Push buttons in a QDialog are auto-default unless told otherwise, so Return in the
    // technician field would press one of them. With both off, Return there neither saves nor
    // cancels.
    cancel->setAutoDefault(false);
    saveButton->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, &TechnicianNoteDialog::save);
    // The technician field is filled by the caller, so typing starts in the note.
    m_note->setFocus();
}

void TechnicianNoteDialog::save()
{
    // Trimming comes before the check, so a note of only spaces or line breaks counts as empty and
    // the callback is not called. The technician is trimmed too but not checked, so an empty name
    // reaches the callback.
    const QString note = m_note->toPlainText().trimmed();
    if (note.isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Enter Technician Note."));
        return;
    }
    // The callback reports refusal by throwing, and this runs as a slot, where an exception must
    // not escape into Qt's event handling. The return in the handler skips accept(), so the dialog
    // stays open.
    try {
        m_save(note, m_technician->text().trimmed());
    } catch (const std::exception &error) {
        ScreenFailure::show(this, QStringLiteral("Could not save Technician Note: "), error);
        return;
    }
    accept();
}

} // namespace erp

#include "moc_technician_note_dialog.cpp"
