#pragma once

#include "pages/server/server_record_list_model.h"
#include "pages/server/server_record_picker_page.h"
#include "server_pages_fixture.h"
#include "support/event_wait.h"
#include "support/fake_server_documents.h"
#include "support/fake_server_masters.h"

#include <QSignalSpy>

#include <QLineEdit>
#include <QListView>

#include <algorithm>

namespace erp::test {

// The sale, quotation and purchase forms against the fake company server:
// its customer and product masters for the picker, its create routes, and
// the results the forms close with.
class ServerEntryFixture : public ServerPagesFixture {
protected:
    using json = nlohmann::ordered_json;
    using Kind = FakeServerMasters::Kind;

    void SetUp() override
    {
        ServerPagesFixture::SetUp();
        server->serveMasters(&masters);
        documents.serve(*server);
        stack->push(new QWidget); // the opener
    }

    // Opens the form over the opener and remembers what it closes with.
    template <typename Page> Page *open(Page *page)
    {
        stack->push(page, [this](const std::optional<QVariant> &result) { results.append(result); });
        stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        return page;
    }

    // In the picker that is on top, waits for its search and taps the row
    // titled `name`, as a user does.
    void pickRow(const QString &name)
    {
        ASSERT_TRUE(erp::test::eventually([this] { return qobject_cast<ServerRecordPickerPage *>(stack->top()); }))
            << "no picker opened";
        auto *picker = qobject_cast<ServerRecordPickerPage *>(stack->top());
        QCoreApplication::processEvents(); // its first search starts on the event loop
        ASSERT_TRUE(erp::test::eventually([picker] { return !picker->isLoading(); })) << "the search never ended";
        auto *list = child<QListView>(picker, "picker-list");
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data(ServerRecordListModel::TitleRole).toString() != name)
                continue;
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
            ASSERT_TRUE(erp::test::eventually([this, picker] { return stack->top() != picker; }))
                << "the picker stayed open";
            return;
        }
        FAIL() << "no row titled " << name.toStdString();
    }

    // Replaces the field's text by typing, as a user does.
    static void typeInto(QLineEdit *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }

    // The line cards of a form, top to bottom, once laid out.
    template <typename Card> static QList<Card *> cardsOf(const QWidget *page)
    {
        QCoreApplication::processEvents();
        QList<Card *> cards = page->findChildren<Card *>();
        std::sort(cards.begin(), cards.end(), [](const QWidget *a, const QWidget *b) {
            return a->mapTo(a->window(), QPoint()).y() < b->mapTo(b->window(), QPoint()).y();
        });
        return cards;
    }

    QList<FakeRequest> posts(const char *path) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : server->requestsTo(QString::fromLatin1(path))) {
            if (request.method == "POST")
                found.append(request);
        }
        return found;
    }

    FakeServerMasters masters;
    FakeServerDocuments documents;
    QList<std::optional<QVariant>> results;
};

} // namespace erp::test
