#pragma once

#include "pages/server/server_job_card_rules.h"
#include "support/event_wait.h"

#include "server_pages_fixture.h"
#include "support/fake_server_job_cards.h"
#include "support/fake_server_masters.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace erp::test {

// The job card pages against the fake company server: its customer and
// product masters and its job cards, a server user of API level 7 and a
// clock fixed at 30-03-2026 22:15:30.123.
class ServerJobCardFixture : public ServerPagesFixture {
protected:
    void SetUp() override
    {
        ServerPagesFixture::SetUp();
        server->serveMasters(&masters);
        server->serveJobCards(&jobCards);
        session = signIn(7, QStringLiteral("MANAGER"), QStringLiteral("Head Office"));
    }

    static QDateTime fixedNow() { return QDateTime(QDate(2026, 3, 30), QTime(22, 15, 30, 123)); }
    static ServerJobCardClock clock()
    {
        return [] { return fixedNow(); };
    }

    // Picks an entry of a drop-down from its open list, as a mouse does.
    static void choose(QComboBox *box, const QString &text)
    {
        const int index = box->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        box->showPopup();
        QAbstractItemView *view = box->view();
        ASSERT_TRUE(erp::test::eventually([view] { return view->isVisible(); })) << "the list did not open";
        const QModelIndex item = view->model()->index(index, box->modelColumn(), view->rootIndex());
        view->scrollTo(item);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, view->visualRect(item).center());
        EXPECT_TRUE(erp::test::eventually([view] { return !view->isVisible(); })) << "the list did not close";
        EXPECT_EQ(box->currentText(), text);
    }

    // Replaces a line edit's text as a user does: select all, type.
    static void type(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        edit->selectAll();
        if (text.isEmpty())
            QTest::keyClick(edit, Qt::Key_Backspace);
        else
            QTest::keyClicks(edit, text);
    }

    static void click(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Adds a server customer; answers its id.
    qint64 customer(const char *name, const char *mobile = "9876543210")
    {
        return masters.add(FakeServerMasters::Kind::customers,
                           nlohmann::ordered_json{{"name", name}, {"mobile", mobile}});
    }

    QList<FakeRequest> posts(const QString &path) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : server->requestsTo(path)) {
            if (request.method == "POST")
                found.append(request);
        }
        return found;
    }

    FakeServerMasters masters;
    FakeServerJobCards jobCards{&masters};
    OstrelServerSession session;
};

} // namespace erp::test
