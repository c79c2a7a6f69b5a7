#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

namespace erp::test {

// Runs `act` on the next modal dialog of type T once it is shown, as the
// user answers it; `owner` keeps the watch alive (and ends it when it goes).
template <typename T> void onNextModalDialog(QObject *owner, std::function<void(T *)> act, int pollMs = 10)
{
    auto *timer = new QTimer(owner);
    timer->setInterval(pollMs);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        act(dialog);
    });
    timer->start();
}

// Answers LEAVE to the question a form asks when it is left holding unsaved
// typing; `asked` turns true once it came.
inline void leaveWhenAsked(QObject *owner, bool *asked)
{
    onNextModalDialog<QMessageBox>(owner, [asked](QMessageBox *question) {
        *asked = question->objectName() == QLatin1String("leave-form-question");
        if (auto *leave = question->findChild<QAbstractButton *>(QStringLiteral("question-confirm")))
            leave->click();
    });
}

} // namespace erp::test
