#pragma once

#include "pages/settings/access_card_model.h"
#include "pages/settings/connection_page_fixture.h"
#include "support/drawn_card.h"
#include "support/event_wait.h"

#include "dialog_answers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QListView>
#include <QRegularExpression>
#include <QTimer>

#include <functional>

namespace erp::test {

// The signed-in administrator's sync engine connected to the fake company
// server (HTTPS from the test authority unless a test asks for plain HTTP)
// as server user 7, and the ways a user drives the access pages: answering
// their dialogs, pressing card buttons and reading the cards.
class AccessPageFixture : public ConnectionPageFixture {
protected:
    static inline const char *const kOtherCompany = "7c9e6679-7425-40de-944b-e07fc1f90ae7";

    // Swaps the HTTPS server for a plain-HTTP one answering the sync cycle.
    void usePlainServer()
    {
        server = std::make_unique<FakeCompanyServer>(FakeCompanyServer::Security::Plain);
        server->answer("GET", QStringLiteral("api/v1/offline-sync/capabilities"),
                       FakeAnswer::json(200, {{"entities", {"customer", "product"}}}));
        server->answer("GET", QStringLiteral("api/v1/device-session/lease"),
                       FakeAnswer::json(200, {{"device_controlled", false}}));
        server->answer("GET", QStringLiteral("api/v1/backend-capabilities"),
                       FakeAnswer::json(200, {{"package_version", 9}, {"base_api_version", 9}}));
    }

    // Signs in a new local user of the role with exactly these permission keys.
    void signInNew(const QString &username, const QString &role, const QSet<QString> &keys)
    {
        const qint64 id = createUser(username, role, QStringLiteral("pass1"), QStringLiteral("All Branches"), keys);
        db->transaction([&](Transaction &txn) {
            txn.execute(QStringLiteral("UPDATE app_user_permissions SET allowed = 0 WHERE user_id = ?"), {id});
            for (const QString &key : keys)
                txn.execute(
                    QStringLiteral("UPDATE app_user_permissions SET allowed = 1 WHERE user_id = ? AND module_key = ?"),
                    {id, key});
        });
        ASSERT_TRUE(session->login(helper(), username, QStringLiteral("pass1")));
    }

    template <typename Page> Page *openPage()
    {
        auto *page = new Page(*session);
        stack->push(page);
        QCoreApplication::processEvents();
        return page;
    }

    static void type(QWidget *root, const char *name, const QString &text)
    {
        auto *edit = child<QLineEdit>(root, name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    // The labels of the buttons the card of `row` shows.
    static QStringList cardButtons(QListView *list, int row)
    {
        return list->model()->index(row, 0).data(AccessCardModel::ButtonsRole).toStringList();
    }
    static bool cardButtonsEnabled(QListView *list, int row)
    {
        return list->model()->index(row, 0).data(AccessCardModel::ButtonsEnabledRole).toBool();
    }
    static QString cardText(QListView *list, int row)
    {
        const QModelIndex index = list->model()->index(row, 0);
        return index.data().toString() + QLatin1Char('\n') + index.data(AccessCardModel::SubtitleRole).toString();
    }

    // Clicks the labelled button on the card of `row` where it is drawn.
    static void clickCard(QListView *list, int row, const QString &label)
    {
        const QModelIndex index = list->model()->index(row, 0);
        list->scrollTo(index);
        QCoreApplication::processEvents();
        const DrawnCard card(list, row);
        const QRect button = card.buttonRect(label);
        ASSERT_FALSE(button.isNull()) << "no button " << label.toStdString() << " on card " << row;
        ASSERT_TRUE(card.cell().contains(button)) << label.toStdString() << " stands off its card";
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, button.center());
    }

    static bool isRequestId(const QString &text)
    {
        static const QRegularExpression uuid4(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        return uuid4.match(text).hasMatch();
    }
};

} // namespace erp::test
