#pragma once

#include "data/api/import/import_fixture.h"
#include "pages/settings/server_sync_task.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "support/modal_dialog_driver.h"
#include "widgets/confirm_dialog.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace erp::test {

// The import pages on a window's page stack at 1280x720, over the test's own
// live database and the fake company server.
class ServerSyncPages : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        // No test here waits out a time-out: on a loaded machine a slow
        // answer must not turn into one.
        OstrelHttpTransport::setRequestTimeoutForTesting(std::chrono::milliseconds(0));
        stack = std::make_unique<PageStack>();
        stack->resize(1280, 720);
        stack->push(new QLabel(QStringLiteral("Server data")));
        stack->show();
    }

    void TearDown() override
    {
        stack.reset();
        // A run the page left behind still goes on; let it end before the
        // file closes.
        EXPECT_TRUE(erp::test::eventually([] { return ServerSyncTask::running() == 0; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ImportTest::TearDown();
    }

    template <typename Page> Page *open()
    {
        auto *page = new Page(*config, session);
        stack->push(page);
        EXPECT_TRUE(erp::test::eventually([page] { return !page->isLoading(); }));
        return page;
    }

    // Answers the next confirmation with its confirm or its cancel button.
    void answerNextConfirmation(bool confirm, QString *text = nullptr, QString *title = nullptr)
    {
        onNextModalDialog<ConfirmDialog>(stack.get(), [confirm, text, title](ConfirmDialog *dialog) {
            if (text)
                *text = dialog->informativeText();
            if (title)
                *title = dialog->windowTitle();
            (confirm ? dialog->confirmButton() : dialog->cancelButton())->click();
        });
    }

    static void click(QWidget *parent, const char *name)
    {
        QTest::mouseClick(child<QPushButton>(parent, name), Qt::LeftButton);
    }

    static QString labelText(const QWidget *parent, const char *name) { return child<QLabel>(parent, name)->text(); }

    // The figure of a metric or count card.
    static QString figure(const QWidget *parent, const char *card)
    {
        return child<QLabel>(child<QWidget>(parent, card), "metric-value")->text();
    }

    static QStringList texts(const QWidget *parent, const QString &name)
    {
        QStringList found;
        for (const QLabel *label : parent->findChildren<QLabel *>(name))
            found.append(label->text());
        return found;
    }

    QString snackText() const
    {
        const SnackBar *bar = SnackBar::current(stack.get());
        return bar ? bar->text() : QString();
    }

    std::unique_ptr<PageStack> stack;
};

} // namespace erp::test
