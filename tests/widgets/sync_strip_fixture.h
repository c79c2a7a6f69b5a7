#pragma once

#include "services/sync/sync_controller_fixture.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace erp::test {

// The sync controller fixture with a window: a page stack whose "/login"
// route builds a stand-in sign-in page, inside the layer under test.
class SyncStripFixture : public SyncControllerFixture {
protected:
    void SetUp() override
    {
        SyncControllerFixture::SetUp();
        session->setSyncController(controller.get());
        stack = new PageStack;
        stack->registerRoute(QStringLiteral("/login"), [] {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("login-page"));
            return page;
        });
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("work-page"));
        stack->push(page);
    }

    void TearDown() override
    {
        window.reset();
        session->setSyncController(nullptr);
        SyncControllerFixture::TearDown();
    }

    // Puts the layer (built around the stack) on screen at 1000 x 700.
    void show(QWidget *layer)
    {
        window.reset(layer);
        window->resize(1000, 700);
        window->show();
        QCoreApplication::processEvents();
    }

    QString snack() const
    {
        const SnackBar *bar = SnackBar::current(stack);
        return bar ? bar->text() : QString();
    }

    // Runs events until the condition holds or the time is up.
    static bool waitUntil(const std::function<bool()> &condition, int milliseconds = 5000)
    {
        QDeadlineTimer deadline(milliseconds);
        while (!condition() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return condition();
    }

    PageStack *stack = nullptr;
    std::unique_ptr<QWidget> window;
};

} // namespace erp::test
