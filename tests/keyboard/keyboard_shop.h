#pragma once

#include "scenario/shop_day.h"

#include <QString>

namespace erp::test {

// The shop driven from the keyboard alone: Tab and Shift+Tab move the focus,
// arrows move in lists and suggestions, Enter acts and Escape leaves. No step
// here clicks; a step that cannot reach a control by keys fails.
class KeyboardShop : public ShopDay {
protected:
    // Starts on an empty file and sets the password and the company up by keys.
    void firstStartByKeys();

public:
    static QWidget *focused();
    static QWidget *focusedWidget() { return focused(); }
    // The focused widget's object name, or its class when it has none.
    static QString focusName();
    // The key on whatever has the focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Types into whatever has the focus, one key a character.
    static void typeKeys(const QString &text);
    // Every key pressed or typed through the two above (and so by the walks
    // below: Tab, Enter, arrows), for walks that count what a task costs.
    static inline int keysPressed = 0;
    // Tab (Shift+Tab when `backwards`) until a widget of this object name, or
    // a child of one, has the focus; fails after a whole round of the window.
    static void tabTo(const QString &name, bool backwards = false);
    // Waits until a widget of this object name, or a child of one, has the
    // focus (a window the platform activates a moment later).
    static void waitForFocus(const QString &name);
    // Tabs to the sidebar entry of this workspace and presses Enter.
    void openByKeys(const QString &key);
    // Tabs to the visible button with this text and presses Enter.
    static void pressButton(QWidget *root, const QString &text);
    // Waits until the workspace shows the page of this object name.
    void waitFor(const QString &pageName);
};

} // namespace erp::test
