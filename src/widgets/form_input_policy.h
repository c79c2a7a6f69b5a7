#pragma once

#include <QObject>
#include <QString>

class QWidget;
class QWheelEvent;

namespace erp {

// How the program's forms take the mouse wheel and Enter, installed once for
// the whole application by the root application object at start-up:
// - spin boxes, date / time edits and drop-downs change their value by the
//   wheel only while they have the focus; otherwise the wheel scrolls the
//   page around them, and a wheel turn never gives them the focus;
// - buttons inside a dialog are never the dialog's default by themselves:
//   Enter in a field acts only on that field, unless the dialog named a
//   default button; Enter on a focused button, in a dialog or a page,
//   presses that button;
// - a field that takes the focus is scrolled into view inside its page,
//   also when the form moves the focus itself;
// - Ctrl+S presses the save button of the form around the focus (the nearest
//   visible, enabled button whose text begins with "Save");
// - push buttons nobody styled take the kit's filled or outlined look
//   (ButtonRoles);
// - a page left by Escape or its back arrow while it holds what the user
//   typed since it was last saved asks first (mayLeave).
class FormInputPolicy : public QObject {
    Q_OBJECT

public:
    static void install();

    // The spin, date / time or combo box a wheel turn over `widget` would
    // change (the widget itself or the box it is part of); none otherwise.
    static QWidget *wheelValueControl(QWidget *widget);

    // True when `page` shows an enabled save button and a field the user has
    // typed into since the page was shown, last saved or cancelled.
    static bool holdsUnsavedTyping(QWidget *page);
    // Asks before `page` is left holding unsaved typing; true to leave.
    static bool mayLeave(QWidget *page);
    // The STAY / LEAVE question of a page that holds unsaved input (the
    // dialog named `name`); true for LEAVE.
    static bool askToLeave(QWidget *page, const QString &title, const QString &text, const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
    bool wheelOverUnfocused(QWidget *widget, QWheelEvent *event);
};

} // namespace erp
