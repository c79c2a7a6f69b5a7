#pragma once

#include "pages/server/crm_activity_row.h"
#include "pages/server/crm_lead_section.h"
#include "pages/server/server_crm_lead_detail_page.h"
#include "pages/server/server_page_factory.h"
#include "server_crm_fixture.h"
#include "support/fake_server_crm_detail.h"
#include "support/find_child.h"
#include "support/modal_dialog_driver.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>

#include <functional>

namespace erp::test {

// The CRM fixture with the fake server's lead detail routes and the lead
// detail page opened as the lead list opens it.
class ServerCrmDetailFixture : public ServerCrmFixture {
protected:
    using json = nlohmann::ordered_json;

    void SetUp() override
    {
        ServerCrmFixture::SetUp();
        details = std::make_unique<FakeServerCrmDetail>(*server);
    }

    void TearDown() override
    {
        stack.reset();
        details.reset();
        ServerCrmFixture::TearDown();
    }

    // A lead's detail answer with these lead fields over a plain open lead.
    static json detailOf(qint64 id, const json &leadFields = json::object(), const json &rest = json::object())
    {
        json lead = {{"id", id},
                     {"lead_number", QStringLiteral("LEAD-%1").arg(id, 5, 10, QLatin1Char('0')).toStdString()},
                     {"name", "Ravi Kumar"},
                     {"mobile", "98765 43210"},
                     {"status", "New"},
                     {"expected_value", 1250.5},
                     {"assigned_to", "Mani"},
                     {"address", "12 Gandhi Road, Madurai"},
                     {"requirement", "4 camera CCTV"}};
        for (const auto &[key, value] : leadFields.items())
            lead[key] = value;
        json detail = {{"lead", lead}, {"locked", false}};
        for (const auto &[key, value] : rest.items())
            detail[key] = value;
        return detail;
    }

    // Opens the lead's page over the list and waits for its first load.
    ServerCrmLeadDetailPage *openDetail(qint64 id)
    {
        auto *page = qobject_cast<ServerCrmLeadDetailPage *>(
            ServerPageFactory::crmLeadDetail(*config, session, id, OstrelApiClient()));
        EXPECT_TRUE(page);
        QSignalSpy loaded(page, &ServerCrmLeadDetailPage::loadFinished);
        show(page);
        EXPECT_TRUE(loaded.count() > 0 || loaded.wait(5000)) << "the lead never loaded";
        return page;
    }

    // Runs a user's step and waits for the load it leads to.
    static void andReload(ServerCrmLeadDetailPage *page, const std::function<void()> &step)
    {
        QSignalSpy loaded(page, &ServerCrmLeadDetailPage::loadFinished);
        step();
        EXPECT_TRUE(loaded.count() > 0 || loaded.wait(5000)) << "no reload came";
    }

    // Runs a user's step and waits for the action's request to end.
    static void andAction(ServerCrmLeadDetailPage *page, const std::function<void()> &step)
    {
        QSignalSpy ended(page, &ServerCrmLeadDetailPage::actionFinished);
        step();
        EXPECT_TRUE(ended.count() > 0 || ended.wait(5000)) << "the request never ended";
    }

    static CrmLeadSection *section(QWidget *page, const char *name) { return child<CrmLeadSection>(page, name); }
    static QList<CrmActivityRow *> rows(QWidget *page, const char *sectionName)
    {
        return section(page, sectionName)->findChildren<CrmActivityRow *>();
    }
    static QPushButton *button(QWidget *page, const char *name) { return child<QPushButton>(page, name); }
    // Scrolls the widget into view, as a user does, and clicks it.
    static void click(QWidget *widget)
    {
        QCoreApplication::processEvents();
        for (QWidget *up = widget->parentWidget(); up; up = up->parentWidget()) {
            if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
                scroll->ensureWidgetVisible(widget);
                break;
            }
        }
        QCoreApplication::processEvents();
        ASSERT_TRUE(widget->isVisible() && widget->isEnabled()) << widget->objectName().toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, QPoint(widget->width() / 2, widget->height() / 2));
    }

    // Answers the next dialog with `act` once it shows; `opened` says
    // whether one came.
    void onDialog(const std::function<void(QDialog *)> &act)
    {
        dialogSeen = false;
        onNextModalDialog<QDialog>(stack.get(), [this, act](QDialog *dialog) {
            dialogSeen = true;
            act(dialog);
        });
    }

    // Clicks the entry of a site visit's menu as a user picks it.
    static void pickVisitMenu(CrmActivityRow *row, const QString &entry)
    {
        auto *menuButton = test::child<QToolButton>(row, "crm-site-visit-menu");
        ASSERT_TRUE(menuButton);
        // The menu runs its own event loop once open: a timer answers it there.
        auto *timer = new QTimer(menuButton);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, entry] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            for (QAction *action : menu->actions()) {
                if (action->text() == entry) {
                    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(action).center());
                    return;
                }
            }
            menu->close();
            ADD_FAILURE() << "no menu entry " << entry.toStdString();
        });
        timer->start();
        click(menuButton);
    }

    int loadsOf(qint64 id) const { return int(requests("GET", FakeServerCrmDetail::leadPath(id)).size()); }

    std::unique_ptr<FakeServerCrmDetail> details;
    bool dialogSeen = false;
};

} // namespace erp::test
