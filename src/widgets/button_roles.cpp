/*
 * Picks a push button's style sheet from an explicit role or from its place in a dialog, and steps
 * back when someone else has styled it. dress() asks roleOf(), which reads the role that set()
 * stored or else tries roleInDialog(), and then lets styledElsewhere() veto the result. The state
 * lives on the button itself as two dynamic properties, so dress() can be repeated at any time.
 */
#include "widgets/button_roles.h"

#include "widgets/filled_button.h"
#include "widgets/theme_palette.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVariant>

namespace erp {

namespace {

// The role set by set(), and the sheet dress() last gave: a sheet that
// differs from it was set by someone else, whose look wins.
constexpr const char *kRoleProperty = "buttonRole";
constexpr const char *kDressedProperty = "buttonLookSheet";

QString sheetFor(ButtonRole role)
{
    switch (role) {
    case ButtonRole::Primary:
        return FilledButton::styleSheet(ThemeColor::Primary);
    case ButtonRole::Destructive:
        return FilledButton::styleSheet(ThemeColor::Error);
    case ButtonRole::Secondary:
        break;
    }
    return ThemePalette::outlinedButtonRule(QStringLiteral("QPushButton"));
}

bool styledElsewhere(const QPushButton *button)
{
    const QString own = button->styleSheet();
    // A sheet equal to the recorded one came from dress() and may be replaced, as when a role
    // changes from primary to secondary. Any other non-empty sheet is left in place.
    if (!own.isEmpty() && own != button->property(kDressedProperty).toString())
        return true;
    for (const QWidget *above = button->parentWidget(); above; above = above->parentWidget()) {
        // This is a plain text search: an enclosing sheet that names QPushButton anywhere counts,
        // even for one particular button.
        if (above->styleSheet().contains(QLatin1String("QPushButton")))
            return true;
        // Tested after the sheet, so the window's own sheet is still looked at but nothing beyond
        // it.
        if (above->isWindow())
            break;
    }
    return false;
}

bool roleInDialog(const QPushButton *button, ButtonRole *role)
{
    if (!qobject_cast<const QDialog *>(button->window()))
        return false;
    if (auto *box = qobject_cast<const QDialogButtonBox *>(button->parentWidget())) {
        switch (box->buttonRole(const_cast<QPushButton *>(button))) {
        case QDialogButtonBox::AcceptRole:
        case QDialogButtonBox::YesRole:
        case QDialogButtonBox::ApplyRole:
            *role = ButtonRole::Primary;
            return true;
        case QDialogButtonBox::DestructiveRole:
            *role = ButtonRole::Destructive;
            return true;
        // The button is a child of the box without being one of its buttons, so the default-button
        // rule below decides.
        case QDialogButtonBox::InvalidRole:
            break;
        default:
            // A safe answer made the default (CANCEL before DELETE) still
            // reads as the secondary one.
            *role = ButtonRole::Secondary;
            return true;
        }
    }
    *role = button->isDefault() ? ButtonRole::Primary : ButtonRole::Secondary;
    return true;
}

} // namespace

void ButtonRoles::set(QPushButton *button, ButtonRole role)
{
    // Stored first, because dress() reads the role back from the property.
    button->setProperty(kRoleProperty, static_cast<int>(role));
    dress(button);
}

bool ButtonRoles::roleOf(const QPushButton *button, ButtonRole *role)
{
    if (button->isFlat() || button->isCheckable())
        return false;
    // The cheap tests first: most of a page's buttons have no role.
    const QVariant set = button->property(kRoleProperty);
    if (set.isValid())
        *role = static_cast<ButtonRole>(set.toInt());
    else if (!roleInDialog(button, role))
        return false;
    return !styledElsewhere(button);
}

void ButtonRoles::dress(QPushButton *button)
{
    ButtonRole role = ButtonRole::Secondary;
    if (!roleOf(button, &role))
        return;
    const QString sheet = sheetFor(role);
    // Recorded before the sheet is applied, so a dress() set off by the style change already finds
    // the two equal.
    button->setProperty(kDressedProperty, sheet);
    // Setting an equal sheet again would make Qt restyle the button for nothing.
    if (button->styleSheet() != sheet)
        button->setStyleSheet(sheet);
}

} // namespace erp
