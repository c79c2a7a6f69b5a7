#pragma once

#include "server_pages_fixture.h"
#include "support/event_wait.h"
#include "support/fake_server_crm_leads.h"
#include "support/qstring_printer.h"
#include "widgets/snack_bar.h"

#include <QAbstractItemView>
#include <QComboBox>

#include <memory>
#include <ostream>

namespace erp::test {

// The pages fixture with the fake server's CRM lead routes, signed in to a
// server of API level 8 (the first with CRM).
class ServerCrmFixture : public ServerPagesFixture {
protected:
    void SetUp() override
    {
        ServerPagesFixture::SetUp();
        leads = std::make_unique<FakeServerCrmLeads>(*server);
        session = signIn(8, QStringLiteral("MD"), QStringLiteral("Main"));
        stack->push(new QWidget); // the business hub
    }

    void TearDown() override
    {
        stack.reset();
        leads.reset();
        ServerPagesFixture::TearDown();
    }

    QList<FakeRequest> requests(const QByteArray &method, const QString &path = FakeServerCrmLeads::path()) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : server->requestsTo(path)) {
            if (request.method == method)
                found.append(request);
        }
        return found;
    }

    static QString snackText(QWidget *page)
    {
        SnackBar *bar = SnackBar::current(page);
        return bar ? bar->text() : QString();
    }

    // Opens the drop-down and chooses the entry as a user does with the keys
    // of its list.
    static void pick(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->showPopup();
        QAbstractItemView *view = box->view();
        ASSERT_TRUE(erp::test::eventually([view] { return view->isVisible(); }));
        view->setCurrentIndex(view->model()->index(index, 0));
        QTest::keyClick(view, Qt::Key_Return);
        EXPECT_EQ(box->currentText(), text);
    }

    std::unique_ptr<FakeServerCrmLeads> leads;
    OstrelServerSession session;
};

} // namespace erp::test
