/*
 * Runs the save cycle for dialogs that add one job card line. _save() asks the subclass for a
 * refusal, closes the controls, sends, and then either accepts with the stored line or ends in
 * fail(). The controls' state follows from m_saving, m_locked and m_error, so applyState() must
 * run after a change to them while the dialog stays open.
 */
#include "pages/server/job_card_line_dialog.h"

#include "pages/server/server_entry_parts.h"
#include "widgets/load_state.h"
#include "widgets/theme_palette.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

JobCardLineDialog::JobCardLineDialog(const QString &title, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(title);
    setWindowModality(Qt::WindowModal);
    // The dialog deletes itself after closing, so it must be created with new, and savedLine() has
    // to be read while its closing signals are handled.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kPagePadding, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceMedium);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("line-dialog-title"));
    ThemePalette::applyFont(heading, ThemeFont::DialogTitle, true);
    column->addWidget(heading);
    m_fields = new QFormLayout;
    m_fields->setRowWrapPolicy(QFormLayout::WrapAllRows);
    column->addLayout(m_fields);
    m_errorLabel = LoadState::errorLine(QStringLiteral("line-dialog-error"), this);
    column->addWidget(m_errorLabel);
    auto *buttons = new QDialogButtonBox(this);
    m_cancelButton = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    m_cancelButton->setObjectName(QStringLiteral("line-dialog-cancel"));
    m_saveButton = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    m_saveButton->setObjectName(QStringLiteral("line-dialog-save"));
    connect(m_cancelButton, &QPushButton::clicked, this, &JobCardLineDialog::reject);
    connect(m_saveButton, &QPushButton::clicked, this, &JobCardLineDialog::_save);
    column->addWidget(buttons);
    setFixedWidth(ThemePalette::kNarrowDialogWidth + 2 * ThemePalette::kPagePadding);
    applyState();
}

QLineEdit *JobCardLineDialog::addField(const char *name, const QString &caption, const QString &text,
                                       Qt::InputMethodHints hints)
{
    auto *edit = new QLineEdit(text, this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(caption);
    edit->setInputMethodHints(hints);
    m_fields->addRow(caption, edit);
    m_edits.append(edit);
    // Brings the new field in line with the current state, as the constructor's own call ran
    // before there were fields.
    applyState();
    return edit;
}

// Escape and the window's close button end up here as well, since QDialog routes them through
// reject().
void JobCardLineDialog::reject()
{
    // Closing mid-request would leave its outcome unseen.
    if (!m_saving)
        QDialog::reject();
}

void JobCardLineDialog::_save()
{
    if (m_saving || m_locked)
        return;
    // Nothing was sent yet, so a refusal is a certain failure and the fields stay open for
    // correction.
    if (const std::optional<QString> message = refusal()) {
        fail(*message, false);
        return;
    }
    // Set before send(), so a second click returns at the check above.
    m_saving = true;
    m_error.clear();
    applyState();
    QPointer<JobCardLineDialog> self(this);
    // With this as context the continuation runs in the dialog's thread, where widgets may be
    // touched. It takes the future and not its value, so it also runs after a failure; result()
    // then rethrows inside the try.
    send().then(this, [self](QFuture<nlohmann::ordered_json> done) {
        if (!self)
            return;
        try {
            // Both members are set before accept(), because handlers of its signals may read them.
            self->m_saved = done.result();
            self->m_saving = false;
            self->accept();
        } catch (...) {
            // Not knowing what happened, the line must not be offered again.
            const ServerEntryParts::Failure failure = ServerEntryParts::failureOf(std::current_exception());
            self->fail(failure.message, failure.uncertain);
        }
    });
}

void JobCardLineDialog::fail(const QString &message, bool uncertain)
{
    m_saving = false;
    // The lock is never lifted: an uncertain failure gives false || true = true, and a later
    // certain one leaves it true.
    m_locked = m_locked || uncertain;
    m_error = message;
    applyState();
    // Emitted last, so listeners see the finished state.
    Q_EMIT saveFailed();
}

void JobCardLineDialog::applyState()
{
    const bool open = !m_saving && !m_locked;
    for (QLineEdit *edit : std::as_const(m_edits))
        edit->setEnabled(open);
    m_saveButton->setEnabled(open);
    m_saveButton->setText(m_saving ? QStringLiteral("Saving…") : QStringLiteral("Save"));
    m_cancelButton->setEnabled(!m_saving);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
}

} // namespace erp

#include "moc_job_card_line_dialog.cpp"
