#pragma once

#include "data/api/v9_catalogue.h"
#include "pages/server/server_module_list_page.h"
#include "pages/server/server_record_value_model.h"
#include "support/event_wait.h"

#include "server_pages_fixture.h"
#include "support/fake_server_v9_modules.h"

#include <QLineEdit>
#include <QListView>
#include <QUrlQuery>

namespace erp::test {

// The fake company server serving the version-9 modules, a page stack with
// a stand-in opener at its bottom, and what the pages opened on it returned.
class ServerModuleFixture : public ServerPagesFixture {
protected:
    void SetUp() override
    {
        ServerPagesFixture::SetUp();
        for (const V9Module &module : V9Catalogue::v9Modules())
            modules.serve(module.path);
        server->serveV9Modules(&modules);
        server->serveMasters(&masters);
        stack->push(new QWidget); // the opener
    }

    void signInAs(const QString &role, const QString &scope, const QStringList &permissions = {})
    {
        session = signIn(9, role, scope, permissions);
    }

    static const V9Module &module(const char *path) { return *V9Catalogue::find(QString::fromLatin1(path)); }

    // Opens a module's list as a menu or a form does and waits for its
    // first load.
    ServerModuleListPage *openList(const char *path, QMap<QString, QString> filters = {}, bool picker = false)
    {
        auto *page =
            new ServerModuleListPage(*config, session, module(path), OstrelApiClient(), std::move(filters), picker);
        stack->push(page, [this](const std::optional<QVariant> &result) { results.append(result); });
        stack->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(stack.get()));
        waitLoaded(page);
        return page;
    }

    static void waitLoaded(ServerModuleListPage *page)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(erp::test::eventually([page] { return !page->isLoading(); })) << "the load never ended";
    }

    // The list requests sent for a module path, oldest first.
    QList<QUrlQuery> listQueries(const char *path) const
    {
        QList<QUrlQuery> queries;
        for (const FakeRequest &request : server->requestsTo(QStringLiteral("api/v1/") + QLatin1String(path))) {
            if (request.method == "GET")
                queries.append(request.queryItems());
        }
        return queries;
    }

    // Replaces the text of the named line edit by typing, as a user does.
    static void retype(QWidget *page, const char *name, const QString &text)
    {
        auto *edit = child<QLineEdit>(page, QString::fromLatin1(name));
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // Clicks the card shown at this position as a user does.
    static void tapRow(ServerModuleListPage *page, int shown)
    {
        auto *list = child<QListView>(page, "v9-list-rows");
        const QModelIndex index = list->model()->index(shown, 0);
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(index).center());
        QCoreApplication::processEvents();
    }

    // What the page's record view shows, row by row: a line's text, a
    // heading's label, a card's lines one under another.
    static QStringList recordRows(QWidget *page)
    {
        const QAbstractItemModel *rows = child<QListView>(page, "v9-record-rows")->model();
        QStringList shown;
        for (int row = 0; row < rows->rowCount(); ++row)
            shown.append(rows->index(row, 0).data().toString());
        return shown;
    }

    // The cards the page's record view shows.
    static int recordCards(QWidget *page)
    {
        const QAbstractItemModel *rows = child<QListView>(page, "v9-record-rows")->model();
        int cards = 0;
        for (int row = 0; row < rows->rowCount(); ++row) {
            const int kind = rows->index(row, 0).data(ServerRecordValueModel::KindRole).toInt();
            cards += kind == static_cast<int>(ServerRecordPiece::Kind::Card) ? 1 : 0;
        }
        return cards;
    }

    FakeServerV9Modules modules;
    FakeServerMasters masters;
    OstrelServerSession session;
    QList<std::optional<QVariant>> results;
};

} // namespace erp::test
