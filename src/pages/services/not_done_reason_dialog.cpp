/*
 * Asks for a mandatory reason in a modal dialog with one multi-line field, which starts with the
 * current reason. The save button goes through save, which accepts the dialog only when the
 * trimmed text is not empty, so ask returns either real text or none.
 */
#include "pages/services/not_done_reason_dialog.h"

#include "widgets/button_roles.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace erp {

NotDoneReasonDialog::NotDoneReasonDialog(const QString &currentReason, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("reason-dialog"));
    setWindowTitle(QStringLiteral("Reason - Not Done"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Reason - Not Done"), this);
    title->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    layout->addWidget(new QLabel(QStringLiteral("Reason *"), this));
    m_field = new QPlainTextEdit(currentReason, this);
    m_field->setObjectName(QStringLiteral("reason-field"));
    m_field->setPlaceholderText(QStringLiteral("Enter why this work was not completed"));
    // Room for four lines plus 16 pixels for frame and margins: a line spacing of 18 gives 88.
    m_field->setFixedHeight(m_field->fontMetrics().lineSpacing() * 4 + 16);
    layout->addWidget(m_field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    auto *save = new QPushButton(QStringLiteral("SAVE REASON"), this);
    ButtonRoles::set(save, ButtonRole::Primary);
    // Push buttons in a QDialog are auto-default unless told otherwise; with this off, Enter does
    // not press one of them.
    cancel->setAutoDefault(false);
    save->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &NotDoneReasonDialog::save);
    m_field->setFocus();
}

QString NotDoneReasonDialog::reason() const
{
    // Trimming here serves both the check in save and the result of ask, so a field of blanks
    // counts as empty.
    return m_field->toPlainText().trimmed();
}

void NotDoneReasonDialog::save()
{
    if (reason().isEmpty()) {
        SnackBar::showMessage(this, QStringLiteral("Reason is required."));
        return;
    }
    accept();
}

std::optional<QString> NotDoneReasonDialog::ask(QWidget *parent, const QString &currentReason)
{
    NotDoneReasonDialog dialog(currentReason, parent);
    // Escape and the window's close button reject the dialog, just as CANCEL does.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.reason();
}

} // namespace erp

#include "moc_not_done_reason_dialog.cpp"
