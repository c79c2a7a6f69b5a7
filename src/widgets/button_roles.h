#pragma once

class QPushButton;

namespace erp {

// What a button does in its row, which decides how it is drawn.
enum class ButtonRole {
    Primary,     // the row's main action (SAVE, CONFIRM): filled
    Secondary,   // CANCEL, CLOSE, BACK and other actions beside it: outlined
    Destructive, // a main action that deletes or resets: filled in the error colour
};

// The kit's look for push buttons that nobody styled: the filled and outlined
// buttons of FilledButton and OutlinedButton, never the platform's grey one.
// A button with a role set here gets its look wherever it is; an unstyled
// button of a dialog gets one from its place: a button box's accept, yes and
// apply buttons and the dialog's default button are primary, a button box's
// destructive one destructive, its other buttons secondary even when
// default, and every other dialog button secondary.
// FormInputPolicy hands it every button as it is polished and every dialog
// as it is shown.
class ButtonRoles {
public:
    // Marks `button` and draws it so now.
    static void set(QPushButton *button, ButtonRole role);

    // The role `button` is drawn in: the one set, else the one its place in
    // a dialog gives; none when it keeps a look of its own (its own or an
    // enclosing style sheet for push buttons, flat, checkable) or lies
    // outside a dialog without a role.
    static bool roleOf(const QPushButton *button, ButtonRole *role);

    // Gives `button` the look of roleOf(); leaves it as it is without one.
    static void dress(QPushButton *button);
};

} // namespace erp
