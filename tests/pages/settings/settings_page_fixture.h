#pragma once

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

    // Runs `act` on the next shown top-level dialog of type T (and name, when
    // given), as a user answers it.
    template <typename T> void onDialog(std::function<void(T *)> act, const QString &name = {})
    {
        auto *timer = new QTimer(qApp);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, act, name] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                auto *dialog = qobject_cast<T *>(widget);
                if (!dialog || !dialog->isVisible() || (!name.isEmpty() && dialog->objectName() != name))
                    continue;
                timer->stop();
                timer->deleteLater();
                act(dialog);
                return;
            }
        });
        timer->start();
    }

    // The visible dialog of type T, if any.
    template <typename T> static T *shownDialog(const QString &name = {})
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<T *>(widget);
            if (dialog && dialog->isVisible() && (name.isEmpty() || dialog->objectName() == name))
                return dialog;
        }
        return nullptr;
    }

    // Clicks the button of `root` that shows `text`.
    static void press(QWidget *root, const QString &text)
    {
        for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
            if (button->text() == text && button->isVisible()) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "No visible button " << text.toStdString();
    }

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
