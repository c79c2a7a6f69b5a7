/*
 * Shows a searchable, paged list of server invoices and leads on to the details and entry pages.
 * The page owns the search text and the server access, while ServerPagedList does the paging and
 * holds the cards, the loading state and the error. A refresh fixes the query in m_query and
 * restarts the list, which then calls the read function set in the constructor for each page.
 * State changes come back through signals to applyState(). Opening another page works only while
 * this one sits directly in a PageStack.
 */
#include "pages/server/server_sales_page.h"

#include "data/api/ostrel_sales_document_calls.h"
#include "models/server/ostrel_json.h"
#include "models/server/server_value_rules.h"
#include "pages/server/server_list_widgets.h"
#include "pages/server/server_page_factory.h"
#include "pages/server/server_paged_list.h"
#include "pages/server/server_sale_details_page.h"
#include "utils/money_text.h"
#include "widgets/app_bar.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// Used both as the field's maximum length and as the right-hand figure of the counter, so the two
// cannot disagree.
constexpr int kSearchLimit = 250;

QString bullet()
{
    return QStringLiteral("  •  ");
}

} // namespace

ServerSalesPage::ServerSalesPage(OstrelServerConfig config, OstrelServerSession session, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session))
{
    setObjectName(QStringLiteral("server-sales-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Server Sales"), this);
    m_refresh = ServerListWidgets::iconButton(QStringLiteral("sales-refresh"), QStringLiteral("refresh"),
                                              QStringLiteral("Refresh"), bar);
    connect(m_refresh, &QToolButton::clicked, this, &ServerSalesPage::refresh);
    bar->addAction(m_refresh);
    m_newSale = new QPushButton(QStringLiteral("New Sale"), bar);
    m_newSale->setObjectName(QStringLiteral("sales-new"));
    m_newSale->setFlat(true);
    m_newSale->setAutoDefault(false);
    m_newSale->setIcon(MaterialIcons::icon(QStringLiteral("add"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_newSale, &QPushButton::clicked, this, &ServerSalesPage::newSale);
    bar->addAction(m_newSale);
    outer->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                             ThemePalette::kSpaceSmall);
    body->setSpacing(ThemePalette::kSpaceSmall);
    auto *label = new QLabel(QStringLiteral("Search invoice / customer / mobile"), this);
    label->setObjectName(QStringLiteral("sales-search-label"));
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    body->addWidget(label);
    auto *row = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("sales-search"));
    // Qt cuts longer text to this length, pasted text included, so the counter never passes
    // 250/250.
    m_search->setMaxLength(kSearchLimit);
    m_search->setAccessibleName(label->text());
    connect(m_search, &QLineEdit::returnPressed, this, &ServerSalesPage::refresh);
    row->addWidget(m_search, 1);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("sales-search-clear"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    MaterialIcons::setButtonIcon(m_clear, QStringLiteral("clear"), ThemePalette::color(ThemeColor::TextSecondary),
                                 QStringLiteral("Clear"));
    // Clearing the field emits textChanged, which sets the counter to 0/250, but typing or
    // clearing alone never starts a search. That is why refresh() is called here as well.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_search->clear();
        refresh();
    });
    row->addWidget(m_clear);
    body->addLayout(row);
    m_counter = new QLabel(this);
    m_counter->setObjectName(QStringLiteral("sales-search-counter"));
    m_counter->setAlignment(Qt::AlignRight);
    m_counter->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    // Connected for later edits and also called once by hand, since an untouched empty field emits
    // no signal and the label would start blank.
    const auto count = [this] {
        m_counter->setText(QString::number(m_search->text().size()) + QLatin1Char('/') + QString::number(kSearchLimit));
    };
    connect(m_search, &QLineEdit::textChanged, this, count);
    count();
    body->addWidget(m_counter);
    m_list = new ServerPagedList(QStringLiteral("sales-list"), QStringLiteral("sales-progress"),
                                 QStringLiteral("sales-error"), QString(),
                                 QStringLiteral("Server data could not be loaded."), this);
    // The read uses m_query and not the field, so further pages belong to the same search even if
    // the user has typed something else since. With "ravi" loaded and "raviraj" now in the field,
    // loading more still asks for "ravi".
    m_list->setRead([this](int offset) {
        return OstrelSalesDocumentCalls(m_client)
            .loadSalesPage(m_config, offset, m_query, m_session)
            .then([](const OstrelServerDocumentPage &page) {
                ServerCardPage cards{{}, page.hasMore};
                cards.cards.reserve(page.items.size());
                for (const nlohmann::ordered_json &record : page.items)
                    cards.cards.append({titleFor(record), subtitleFor(record), ServerValueRules::_idOf(record)});
                return cards;
            });
    });
    connect(m_list, &ServerPagedList::stateChanged, this, &ServerSalesPage::applyState);
    connect(m_list, &ServerPagedList::loadFinished, this, &ServerSalesPage::loadFinished);
    connect(m_list, &ServerPagedList::cardChosen, this, &ServerSalesPage::openRow);
    // The progress and error widgets come from the list but are placed here, under the search
    // field, so they stay put while the cards scroll.
    body->addWidget(m_list->busy());
    body->addWidget(m_list->error());
    outer->addLayout(body);

    auto *rows = new QVBoxLayout;
    const int side = ThemePalette::kPagePadding - ThemePalette::kSpaceTight - 2;
    rows->setContentsMargins(side, 0, side, 0);
    rows->addWidget(m_list);
    outer->addLayout(rows, 1);

    // Needs m_list, because isLoading() asks it without a null test.
    applyState();
    // The first load waits for the event loop, so whoever creates the page can connect to
    // loadFinished() before it starts. With the page as the timer's context, nothing runs if it is
    // destroyed first.
    QTimer::singleShot(0, this, &ServerSalesPage::refresh);
}

void ServerSalesPage::refresh()
{
    // Leaving before m_query is touched matters: the running load keeps its query, and a later
    // loadMore() continues with the same one. The request is dropped, not queued.
    if (isLoading())
        return;
    // Outer spaces are dropped, so "  ravi " searches for "ravi". An empty field also reloads,
    // with an empty query.
    m_query = m_search->text().trimmed();
    m_list->reload();
}

void ServerSalesPage::loadMore()
{
    m_list->loadMore();
}

bool ServerSalesPage::isLoading() const
{
    return m_list->isLoading();
}

bool ServerSalesPage::hasMore() const
{
    return m_list->hasMore();
}

int ServerSalesPage::rowCount() const
{
    return m_list->cardCount();
}

QString ServerSalesPage::errorText() const
{
    return m_list->errorText();
}

// The bullet is added whatever the fields hold, so an empty customer name leaves the number
// followed by a bullet.
QString ServerSalesPage::titleFor(const nlohmann::ordered_json &record)
{
    return OstrelJson::field(record, "bill_number") + bullet() + OstrelJson::field(record, "customer_name");
}

QString ServerSalesPage::subtitleFor(const nlohmann::ordered_json &record)
{
    // The total is converted to a number first so that MoneyText can format it, while the date and
    // the type are shown as the server sent them.
    return OstrelJson::field(record, "bill_date") + bullet() + OstrelJson::field(record, "bill_type") + bullet() +
           MoneyText::screen(ServerValueRules::_doubleOf(OstrelJson::at(record, "grand_total")));
}

void ServerSalesPage::newSale()
{
    if (isLoading())
        return;
    // The parent itself must be the stack. Under any other parent, or none, the button does
    // nothing.
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    // The entry page may close after this page has been destroyed. The guarded pointer is then
    // null and the callback does nothing.
    QPointer<ServerSalesPage> self(this);
    // Saved or not, the list is read again from the start.
    stack->push(ServerPageFactory::saleEntry(m_config, m_session, m_client), [self](const std::optional<QVariant> &) {
        if (self)
            self->refresh();
    });
}

void ServerSalesPage::openRow(int row)
{
    // The range is tested before cardAt() is called: with three cards, only rows 0 to 2 open
    // anything.
    if (row < 0 || row >= rowCount())
        return;
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    // No callback is passed, so coming back from the details leaves the loaded cards as they were.
    // The details page takes its own copies of the settings, session and client.
    stack->push(new ServerSaleDetailsPage(m_config, m_session, m_list->cardAt(row).id, m_client));
}

void ServerSalesPage::applyState()
{
    const bool loading = isLoading();
    // The search field stays enabled so the user can go on typing during a load; pressing Enter
    // then has no effect because refresh() returns early.
    m_refresh->setEnabled(!loading);
    m_newSale->setEnabled(!loading);
    m_clear->setEnabled(!loading);
}

} // namespace erp

#include "moc_server_sales_page.cpp"
