#pragma once

#include "dialog_answers.h"
#include "support/event_wait.h"
#include "support/session_fixture.h"
#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace erp::test {

// The session fixture plus what the user and backup page tests share: a
// window that owns the page, answers to dialogs (modal or not) as they
// appear, and the snack bar of a window.
class SettingsPageFixture : public SessionFixture {
protected:
    void TearDown() override
    {
        QList<QPointer<QWidget>> windows;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (!widget->parentWidget())
                windows.append(widget);
        for (const QPointer<QWidget> &window : windows)
            delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        SessionFixture::TearDown();
    }

    template <typename T> void onDialog(std::function<void(T *)> act, const QString &name = {})
    {
        test::onDialog<T>(std::move(act), name);
    }
    template <typename T> static T *shownDialog(const QString &name = {}) { return test::shownDialog<T>(name); }
    static void press(QWidget *root, const QString &text) { test::press(root, text); }

    static QString snack(QWidget *anchor)
    {
        SnackBar *bar = SnackBar::current(anchor);
        return bar ? bar->text() : QString();
    }
    static bool snackIsError(QWidget *anchor)
    {
        SnackBar *bar = SnackBar::current(anchor);
        return bar && bar->isError();
    }
    static void clearSnack(QWidget *anchor) { delete SnackBar::current(anchor); }
};

} // namespace erp::test
