#pragma once

#include "pages/server/server_job_card_credential_editor.h"
#include "pages/server/server_job_card_detail_page.h"
#include "pages/server/server_record_list_model.h"
#include "support/event_wait.h"
#include "widgets/snack_bar.h"

#include "server_job_card_fixture.h"

#include <QAbstractItemModelTester>
#include <QListView>
#include <QPlainTextEdit>
#include <QToolButton>

namespace erp::test {

// Texts of a table of cases as the screen shows them.
inline QStringList texts(std::initializer_list<const char *> items)
{
    QStringList list;
    for (const char *item : items)
        list.append(QString::fromUtf8(item));
    return list;
}

// One server job card's detail opened over the job card list, against the
// fake company server over HTTPS with a certificate of the test authority.
class ServerJobCardDetailFixture : public ServerJobCardFixture {
protected:
    FakeCompanyServer::Security security() const override { return FakeCompanyServer::Security::TrustedTls; }

    void SetUp() override
    {
        ServerJobCardFixture::SetUp();
        stack->push(new QWidget); // the list
    }

    // Stores a card: a CCTV job of Ravi with estimate 1000 and advance 500
    // "Waiting", then the given fields over those (a null one removed).
    qint64 addCard(const nlohmann::ordered_json &fields = nlohmann::ordered_json::object())
    {
        nlohmann::ordered_json card = {{"job_card_number", "JC-0042"},
                                       {"customer_name", "Ravi Stores"},
                                       {"mobile_number", "9876543210"},
                                       {"service_category", "CCTV"},
                                       {"product_or_project", "4 camera kit"},
                                       {"estimate_amount", 1000},
                                       {"advance_amount", 500},
                                       {"advance_payment_mode", "UPI"},
                                       {"advance_payment_reference", "UTR-1"},
                                       {"payment_branch", "Card Branch"},
                                       {"technician", "Mani"},
                                       {"notes", "Check cable"},
                                       {"job_status", "Waiting"}};
        for (const auto &[key, value] : fields.items()) {
            if (value.is_null())
                card.erase(key);
            else
                card[key] = value;
        }
        return jobCards.add(card);
    }

    // Opens the detail of a card and waits for its first load (and for the
    // login editor's, when it shows one).
    ServerJobCardDetailPage *open(qint64 id)
    {
        page = new ServerJobCardDetailPage(*config, session, id, OstrelApiClient(), clock());
        show(page);
        waitIdle();
        return page;
    }

    void waitIdle()
    {
        EXPECT_TRUE(erp::test::eventually([this] { return !page->isLoading() && !page->isSaving(); }));
        ServerJobCardCredentialEditor *editor = page->credentialEditor();
        if (editor) {
            EXPECT_TRUE(erp::test::eventually([editor] { return !editor->isLoading() && !editor->isSaving(); }));
        }
    }

    void save()
    {
        click(child<QPushButton>(page, "job-card-save"));
        waitIdle();
    }

    void refresh() { QTest::mouseClick(child<QToolButton>(page, "job-card-refresh"), Qt::LeftButton); }

    QLineEdit *edit(const char *name) const { return child<QLineEdit>(page, name); }

    QString path(qint64 id, const char *rest = "") const
    {
        return QStringLiteral("api/v1/job-cards/%1").arg(id) + QLatin1String(rest);
    }

    QList<FakeRequest> requests(const QByteArray &method, const QString &to) const
    {
        QList<FakeRequest> found;
        for (const FakeRequest &request : server->requestsTo(to)) {
            if (request.method == method)
                found.append(request);
        }
        return found;
    }

    // The snack bar on the page's window: its text, and whether it is green.
    std::pair<QString, bool> snack() const
    {
        SnackBar *bar = SnackBar::current(page);
        return bar ? std::make_pair(bar->text(), bar->isSuccess()) : std::make_pair(QString(), false);
    }

    QStringList statuses() const
    {
        auto *box = child<QComboBox>(page, "job-card-status");
        QStringList shown;
        for (int i = 0; i < box->count(); ++i)
            shown.append(box->itemText(i));
        return shown;
    }

    // Each line of a section as the card draws it, "title | second line |
    // amount" (no amount for a status change), top to bottom.
    QStringList rows(const char *name) const
    {
        const QAbstractItemModel *model = child<QListView>(page, name)->model();
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            const QString amount = index.data(ServerRecordListModel::TrailingRole).toString();
            shown.append(index.data(ServerRecordListModel::TitleRole).toString() + QStringLiteral(" | ") +
                         index.data(ServerRecordListModel::SubtitleRole).toString() +
                         (amount.isEmpty() ? QString() : QStringLiteral(" | ") + amount));
        }
        return shown;
    }

    QString label(const char *name) const { return child<QLabel>(page, name)->text(); }

    ServerJobCardDetailPage *page = nullptr;
};

} // namespace erp::test
