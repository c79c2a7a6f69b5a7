#pragma once

#include "database/users/user_store.h"
#include "pages/services/service_job_card_details_sheet.h"
#include "pages/services/service_job_card_list_model.h"
#include "pages/services/service_job_card_management_page.h"
#include "pages/services/service_job_card_workflow_actions.h"
#include "support/job_card_fixture.h"
#include "support/live_refresh_wait.h"
#include "support/scripted_sync_controller.h"
#include "support/test_session.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace erp::test {

// The job card workspace on the live database in a window of its own, with
// the administrator signed in and the session clock on a Wednesday
// afternoon.
class JobCardPageTest : public JobCardTest {
protected:
    static inline const QDateTime kNow{QDate(2026, 5, 6), QTime(15, 30), Qt::LocalTime};

    void SetUp() override
    {
        JobCardTest::SetUp();
        qputenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS", "1000");
        session = makeSession(nullptr, [] { return kNow; });
        UserStore users(*db);
        const qint64 admin =
            db->scalar(QStringLiteral("SELECT id FROM app_users WHERE username = 'admin'")).toLongLong();
        if (db->scalar(QStringLiteral("SELECT password_hash FROM app_users WHERE id = ?"), {admin})
                .toString()
                .isEmpty())
            users.setInitialAppUserPassword(admin, QStringLiteral("admin-pass"));
        ASSERT_TRUE(session->login(DatabaseHelper::instance(), QStringLiteral("admin"), QStringLiteral("admin-pass")));
        window = std::make_unique<QWidget>();
        window->resize(1366, 768);
        stack = new PageStack(window.get());
        stack->resize(1366, 768);
        // The dashboard's place under the workspace, so the workspace can be closed.
        stack->push(new QWidget);
        window->show();
    }

    void TearDown() override
    {
        // A watcher whose dialog never came must not act in a later test.
        dialogWatchers.reset();
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QDialog *>(widget); dialog && dialog->isVisible())
                dialog->reject();
        }
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        session.reset();
        qunsetenv("BRIVANE_PASSWORD_PBKDF2_ITERATIONS");
        JobCardTest::TearDown();
    }

    // A job card row as the list shows it.
    qint64 jobCard(const QString &number, const QString &status,
                   const QString &createdAt = QStringLiteral("2026-05-06T09:00:00.000"), const QVariantMap &more = {})
    {
        const qint64 id = addCard(number, status);
        QVariantMap values = more;
        values.insert(QStringLiteral("created_at"), createdAt);
        update(*db, QStringLiteral("service_job_cards"), values, QStringLiteral("id = ?"), {id});
        return id;
    }

    ServiceJobCardManagementPage *open(const QString &initialSearch = {},
                                       OfflineSyncController *syncController = nullptr)
    {
        page = new ServiceJobCardManagementPage(*session, *db, stack, initialSearch, syncController);
        stack->push(page);
        // The reload that the page's first showing brings is over before a
        // test counts loads.
        EXPECT_TRUE(liveRefreshSettled(page));
        settle();
        return page;
    }
    static void settle() { EXPECT_TRUE(drainEvents()); }
    // The latest read of the list (a search is read off the window's
    // thread) has been answered and shown.
    void waitForList() const
    {
        ASSERT_TRUE(eventually([this] { return !page->isCounting(); })) << "the list was never read";
        settle();
    }

    QStringList listedNumbers() const
    {
        QStringList numbers;
        ServiceJobCardListModel *model = page->listModel();
        while (model->canFetchMore({}))
            model->fetchMore({});
        for (int i = 0; i < model->rowCount(); ++i)
            numbers.append(model->rowAt(i).value(QStringLiteral("job_card_number")).toString());
        return numbers;
    }

    QString snack(QWidget *anchor = nullptr) const
    {
        SnackBar *bar = SnackBar::current(anchor ? anchor : page.data());
        return bar ? bar->text() : QString();
    }
    bool snackIsError(QWidget *anchor = nullptr) const
    {
        SnackBar *bar = SnackBar::current(anchor ? anchor : page.data());
        return bar && bar->isError();
    }

    // Runs `act` on the next visible modal dialog of type T once it is shown;
    // a dialog the act leaves open is closed so that a failing test never hangs.
    template <typename T = QDialog> void onDialog(std::function<void(T *)> act)
    {
        auto *timer = new QTimer(dialogWatchers.get());
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [timer, act] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            act(dialog);
        });
        timer->start();
    }

    static QPushButton *buttonIn(QWidget *parent, const QString &text)
    {
        for (QPushButton *candidate : parent->findChildren<QPushButton *>()) {
            if (candidate->text() == text && candidate->isVisibleTo(parent))
                return candidate;
        }
        return nullptr;
    }
    static void press(QWidget *parent, const QString &text)
    {
        QPushButton *button = buttonIn(parent, text);
        ASSERT_NE(button, nullptr) << text.toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QStringList labelTexts(QWidget *parent, const QString &objectName)
    {
        QStringList texts;
        for (QLabel *label : parent->findChildren<QLabel *>(objectName))
            texts.append(label->text());
        return texts;
    }

    // Opens the sheet of a card as a tap on its row does.
    ServiceJobCardDetailsSheet *openSheet(qint64 id)
    {
        page->showJobCardDetails(cardRow(id));
        settle();
        return page->openSheet();
    }

    // Outlives the window, so pages stop listening before it goes.
    ScriptedSyncController sync;
    std::unique_ptr<SessionContext> session;
    std::unique_ptr<QObject> dialogWatchers = std::make_unique<QObject>();
    std::unique_ptr<QWidget> window;
    PageStack *stack = nullptr;
    QPointer<ServiceJobCardManagementPage> page;
};

} // namespace erp::test
