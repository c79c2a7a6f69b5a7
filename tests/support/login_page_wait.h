#pragma once

#include "pages/login/login_page.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace erp::test {

// Lets every sign-in page on screen finish its start: the data file check
// runs on a worker thread, and the page opens the data after its first frame;
// a typed password is checked on a worker thread too.
inline void waitForLoginPages(int timeoutMs = 30000)
{
    const auto opening = [] {
        for (QWidget *widget : QApplication::allWidgets()) {
            const auto *page = qobject_cast<LoginPage *>(widget);
            if (page && (page->isOpeningData() || page->isCheckingPassword()))
                return true;
        }
        return false;
    };
    QElapsedTimer clock;
    clock.start();
    while (opening() && clock.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

} // namespace erp::test
