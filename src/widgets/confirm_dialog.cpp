#include "widgets/confirm_dialog.h"

#include "widgets/theme_palette.h"

#include <QGridLayout>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

#include <algorithm>

namespace erp {

ConfirmDialog::ConfirmDialog(QWidget *parent, const QString &title, const QString &text, const QString &cancelLabel,
                             const QString &confirmLabel)
    : QMessageBox(parent)
{
    setWindowTitle(title);
    setText(title);
    setInformativeText(text);
    m_cancel = addButton(cancelLabel, QMessageBox::RejectRole);
    m_confirm = addButton(confirmLabel, QMessageBox::DestructiveRole);
    m_confirm->setObjectName(QStringLiteral("question-confirm"));
    setDefaultButton(m_cancel);
    setEscapeButton(m_cancel);
    // A message box sizes itself to its text, and a window manager's title
    // bar cuts the title of a narrow one ("Enable Co... ver Sync?"): a
    // spacer across the box's grid keeps it wide enough for the title whole.
    if (auto *grid = qobject_cast<QGridLayout *>(layout())) {
        const int width =
            std::max(ThemePalette::kNarrowDialogWidth, fontMetrics().horizontalAdvance(title) + kTitleBarChrome);
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    }
}

bool ConfirmDialog::confirmed() const
{
    return clickedButton() == m_confirm;
}

bool ConfirmDialog::ask(QWidget *parent, const QString &title, const QString &text, const QString &cancelLabel,
                        const QString &confirmLabel)
{
    QPointer<ConfirmDialog> dialog = new ConfirmDialog(parent, title, text, cancelLabel, confirmLabel);
    dialog->exec();
    if (!dialog)
        return false;
    const bool answer = dialog->confirmed();
    delete dialog;
    return answer;
}

} // namespace erp

#include "moc_confirm_dialog.cpp"
