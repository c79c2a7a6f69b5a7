/*
 * Lets the user search the server's customers and closes with the one chosen. The first show
 * starts a search by itself; after that search() and loadMore() both go through load(), which
 * appends each answer to a standard item model and uses its row count as the start of the next
 * page. Items carry display texts for the card delegate and, beside them, the raw values that
 * choose() packs into the result for the PageStack.
 */
#include "pages/server/server_customer_picker.h"

#include "data/api/ostrel_master_calls.h"
#include "pages/server/server_cards.h"
#include "pages/server/server_list_widgets.h"
#include "pages/server/server_paged_load.h"
#include "pages/server/server_record_list_model.h"
#include "widgets/app_bar.h"
#include "widgets/card_list_delegate.h"
#include "widgets/card_painter.h"
#include "widgets/load_state.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace erp {

namespace {

// These roles hold the untouched values for choose(). The subtitle joins id and mobile into one
// text, so it could not serve as their source.
constexpr int kIdRole = Qt::UserRole + 10;
constexpr int kNameRole = Qt::UserRole + 11;
constexpr int kMobileRole = Qt::UserRole + 12;

} // namespace

ServerCustomerPicker::ServerCustomerPicker(OstrelServerConfig config, OstrelServerSession session,
                                           OstrelApiClient client, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_client(std::move(client))
{
    setObjectName(QStringLiteral("v9-customer-picker"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("Select customer"), this));
    auto *body = new QVBoxLayout;
    body->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                             ThemePalette::kSpaceSmall);
    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("v9-customer-search"));
    m_search->setPlaceholderText(QStringLiteral("Search customers"));
    m_search->setAccessibleName(QStringLiteral("Search customers"));
    connect(m_search, &QLineEdit::returnPressed, this, &ServerCustomerPicker::search);
    searchRow->addWidget(m_search, 1);
    m_searchButton = new QPushButton(QStringLiteral("Search"), this);
    m_searchButton->setObjectName(QStringLiteral("v9-customer-search-button"));
    connect(m_searchButton, &QPushButton::clicked, this, &ServerCustomerPicker::search);
    searchRow->addWidget(m_searchButton);
    body->addLayout(searchRow);
    m_progress = LoadState::busyBar(QStringLiteral("v9-customer-progress"), this);
    body->addWidget(m_progress);
    m_errorLabel = LoadState::errorLine(QStringLiteral("v9-customer-error"), this);
    body->addWidget(m_errorLabel);
    outer->addLayout(body);
    m_load = new ServerPagedLoad(QStringLiteral("Server customers could not be loaded."), this);
    // The loader is given both the bar and the error line, which leaves applyState() with the
    // buttons alone.
    m_load->showOn(m_progress, m_errorLabel);
    connect(m_load, &ServerPagedLoad::stateChanged, this, &ServerCustomerPicker::applyState);
    connect(m_load, &ServerPagedLoad::finished, this, &ServerCustomerPicker::loadFinished);

    m_model = new QStandardItemModel(this);
    m_list = ServerListWidgets::cardList(QStringLiteral("v9-customer-list"), this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CardListDelegate(ServerCards::record(), m_list));
    const auto open = [this](const QModelIndex &index) {
        CardPainter::afterClick(this, index, [this](const QModelIndex &at) { choose(at.row()); });
    };
    connect(m_list, &QListView::clicked, this, open);
    connect(m_list, &QListView::activated, this, open);
    auto *rows = new QVBoxLayout;
    const int side = ThemePalette::kPagePadding - CardPainter::kMargin;
    rows->setContentsMargins(side, 0, side, ThemePalette::kSpaceSmall);
    rows->addWidget(m_list, 1);
    m_moreButton = new QPushButton(QStringLiteral("Load more"), this);
    m_moreButton->setObjectName(QStringLiteral("v9-customer-more"));
    m_moreButton->hide();
    connect(m_moreButton, &QPushButton::clicked, this, &ServerCustomerPicker::loadMore);
    rows->addWidget(m_moreButton, 0, Qt::AlignHCenter);
    outer->addLayout(rows, 1);
}

void ServerCustomerPicker::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored, and must not start a search. m_shown limits the automatic search to the first real
    // show, so a page shown again keeps its rows and its search text.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        search();
    }
}

void ServerCustomerPicker::search()
{
    load(true);
}

void ServerCustomerPicker::loadMore()
{
    load(false);
}

void ServerCustomerPicker::load(bool fresh)
{
    // A second request before the first is answered would start at the same row count and append
    // the same customers twice.
    if (isLoading())
        return;
    if (fresh) {
        // The text is fixed for the whole result. "Load more" goes on with it even if the field
        // has been edited since, so pages of two searches do not mix.
        m_searchText = m_search->text();
        m_model->clear();
    }
    m_load->begin(fresh);
    // The model's row count is where the page starts, 0 after a fresh load's clear. A full page is
    // taken to mean that more may follow: with a limit of 50, a count of 50 keeps "Load more" and
    // 37 ends the list. A total of exactly 100 therefore takes a third, empty page to find the
    // end.
    m_load->follow<OstrelServerCustomerPage>(
        OstrelMasterCalls::loadCustomers(m_config, m_model->rowCount(), m_searchText, m_session),
        [this](const OstrelServerCustomerPage &page) {
            for (const OstrelServerCustomer &customer : page.items) {
                auto *item = new QStandardItem;
                item->setData(customer.name, ServerRecordListModel::TitleRole);
                // Customer 12 with mobile 98765 43210 reads "#12 • 98765 43210".
                item->setData(QStringLiteral("#%1 • %2").arg(customer.id).arg(customer.mobile),
                              ServerRecordListModel::SubtitleRole);
                item->setData(customer.id, kIdRole);
                item->setData(customer.name, kNameRole);
                item->setData(customer.mobile, kMobileRole);
                item->setEditable(false);
                // The model owns the item from here on; clear() deletes it with the others.
                m_model->appendRow(item);
            }
            // A server without a page size would offer more for ever.
            return page.limit > 0 && page.count >= page.limit;
        });
}

void ServerCustomerPicker::applyState()
{
    const bool loading = isLoading();
    m_searchButton->setEnabled(!loading);
    m_moreButton->setVisible(m_load->hasMore());
    m_moreButton->setEnabled(!loading);
}

void ServerCustomerPicker::choose(int row)
{
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    // Without a PageStack as parent there is nothing to hand a result to. The range check also
    // covers -1, the row of an index that is no longer valid.
    if (!stack || row < 0 || row >= m_model->rowCount())
        return;
    const QStandardItem *item = m_model->item(row);
    // The nested pairs make a JSON object, and ordered_json keeps its keys in the order written.
    // toStdString() gives UTF-8, the encoding the JSON library expects in its strings.
    const nlohmann::ordered_json chosen = {{"id", item->data(kIdRole).toLongLong()},
                                           {"name", item->data(kNameRole).toString().toStdString()},
                                           {"mobile", item->data(kMobileRole).toString().toStdString()}};
    // The variant holds the nlohmann::ordered_json type itself, so the receiver has to take it out
    // as that type and not as a Qt JSON object. Finishing ends this page's turn on the stack, so
    // it stays the last step.
    stack->finish(this, QVariant::fromValue(chosen));
}

} // namespace erp

#include "moc_server_customer_picker.cpp"
