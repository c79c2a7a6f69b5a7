#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QString>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace erp::test {

// The visible top-level dialog of type T (and name, when given), if any.
template <typename T> T *shownDialog(const QString &name = {})
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<T *>(widget);
        if (dialog && dialog->isVisible() && (name.isEmpty() || dialog->objectName() == name))
            return dialog;
    }
    return nullptr;
}

// Runs `act` on the next shown top-level dialog of type T (and name, when
// given), modal or not, as a user answers it.
template <typename T> void onDialog(std::function<void(T *)> act, const QString &name = {})
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act, name] {
        if (T *dialog = shownDialog<T>(name)) {
            timer->stop();
            timer->deleteLater();
            act(dialog);
        }
    });
    timer->start();
}

// Clicks the visible button of `root` that shows `text`.
inline void press(QWidget *root, const QString &text)
{
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (button->text() == text && button->isVisible()) {
            QTest::mouseClick(button, Qt::LeftButton);
            return;
        }
    }
    ADD_FAILURE() << "No visible button " << text.toStdString();
}

} // namespace erp::test
