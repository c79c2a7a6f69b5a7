/*
 * Appends a heading line and a cancel/save row to a layout the caller passes in, so a dialog adds
 * the heading first, then its fields, then the actions. The widgets get the dialog as parent and
 * are deleted with it.
 */
#include "pages/inventory/inventory_dialog_parts.h"

#include "widgets/button_roles.h"
#include "widgets/filled_button.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QBoxLayout>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace erp {

void InventoryDialogParts::addHeading(QDialog *dialog, QBoxLayout *layout, const QString &iconName,
                                      const QString &title)
{
    dialog->setWindowTitle(title);
    auto *heading = new QHBoxLayout;
    heading->addWidget(MaterialIcons::label(iconName, ThemePalette::color(ThemeColor::Primary), 24, QString(), dialog));
    auto *label = new QLabel(title, dialog);
    // Lets a long title break into lines instead of forcing the dialog wider; the stretch of 1
    // gives it all the width beside the icon.
    label->setWordWrap(true);
    ThemePalette::applyFont(label, ThemeFont::DialogTitle, true);
    heading->addWidget(label, 1);
    layout->addLayout(heading);
}

InventoryDialogParts::Actions InventoryDialogParts::addActions(QDialog *dialog, QBoxLayout *layout,
                                                               const QString &cancelText, const char *cancelName,
                                                               const QString &saveText, const char *saveName,
                                                               const QString &saveIcon)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    Actions actions{new QPushButton(cancelText, dialog), new QPushButton(saveText, dialog)};
    actions.cancel->setObjectName(QLatin1String(cancelName));
    actions.save->setObjectName(QLatin1String(saveName));
    ButtonRoles::set(actions.save, ButtonRole::Primary);
    if (!saveIcon.isEmpty())
        FilledButton::setIcon(actions.save, saveIcon);
    // Qt makes push buttons inside a QDialog auto-default unless told otherwise, so the flag has
    // to be cleared on both.
    for (QPushButton *button : {actions.cancel, actions.save}) {
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    layout->addLayout(row);
    // Save is returned unconnected: the caller decides what it does and when the dialog is
    // accepted.
    QObject::connect(actions.cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return actions;
}

} // namespace erp
