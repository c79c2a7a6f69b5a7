/*
 * Shows a dialog and waits in a nested event loop until it finishes, with the page disabled
 * meanwhile. An application-wide event filter can turn a press outside into a reject.
 */
#include "widgets/page_dialog_runner.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QWidget>
#include <QWindow>

namespace erp {

PageDialogRunner::PageDialogRunner(QDialog *dialog) : m_dialog(dialog) {}

int PageDialogRunner::run(QDialog *dialog, QWidget *page, bool closeOnOutsideClick)
{
    // Other code runs during the nested loop and may delete the page or the dialog.
    const QPointer<QWidget> guardedPage = page;
    const QPointer<QDialog> guardedDialog = dialog;
    PageDialogRunner runner(dialog);
    if (closeOnOutsideClick)
        qApp->installEventFilter(&runner);
    dialog->setWindowModality(Qt::NonModal);
    if (guardedPage)
        guardedPage->setEnabled(false);
    QEventLoop loop;
    connect(dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    // Without this, a dialog deleted before finishing would leave the loop waiting forever.
    connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
    // A dialog that finished while being shown has already sent its signal, and a quit before
    // exec() is lost.
    if (dialog->isVisible())
        loop.exec();
    if (closeOnOutsideClick)
        qApp->removeEventFilter(&runner);
    if (guardedPage)
        guardedPage->setEnabled(true);
    return guardedDialog ? guardedDialog->result() : int(QDialog::Rejected);
}

bool PageDialogRunner::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::MouseButtonPress || !m_dialog || !m_dialog->isVisible())
        return false;
    bool outside = false;
    if (auto *window = qobject_cast<QWindow *>(watched)) {
        // A menu or list that the dialog opened is a popup window of its own.
        outside = window->type() != Qt::Popup && window != m_dialog->windowHandle();
    } else if (auto *widget = qobject_cast<QWidget *>(watched)) {
        QWidget *top = widget->window();
        outside = top->windowType() != Qt::Popup && top != m_dialog;
    }
    if (outside)
        m_dialog->reject();
    // The press still goes on to whatever was clicked.
    return false;
}

} // namespace erp

#include "moc_page_dialog_runner.cpp"
