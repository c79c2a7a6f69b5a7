#include "pages/server/server_sales_page.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_sales_document_calls.h"
#include "models/server/ostrel_json.h"
#include "models/server/server_value_rules.h"
#include "pages/server/server_card_list.h"
#include "pages/server/server_page_factory.h"
#include "pages/server/server_page_parts.h"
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
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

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
    m_refresh = ServerPageParts::refreshButton(QStringLiteral("sales-refresh"), QStringLiteral("Refresh"), bar);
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
    m_search->setMaxLength(kSearchLimit);
    m_search->setAccessibleName(label->text());
    connect(m_search, &QLineEdit::returnPressed, this, &ServerSalesPage::refresh);
    row->addWidget(m_search, 1);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("sales-search-clear"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    MaterialIcons::setButtonIcon(m_clear, QStringLiteral("clear"), ThemePalette::color(ThemeColor::TextSecondary),
                                 QStringLiteral("Clear"));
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
    const auto count = [this] {
        m_counter->setText(QString::number(m_search->text().size()) + QLatin1Char('/') + QString::number(kSearchLimit));
    };
    connect(m_search, &QLineEdit::textChanged, this, count);
    count();
    body->addWidget(m_counter);
    m_progress = ServerPageParts::progressBar(QStringLiteral("sales-progress"), this);
    body->addWidget(m_progress);
    m_errorLabel = ServerPageParts::errorLine(QStringLiteral("sales-error"), this);
    body->addWidget(m_errorLabel);
    outer->addLayout(body);

    m_list = new ServerCardListView(this);
    m_list->setObjectName(QStringLiteral("sales-list"));
    connect(m_list, &ServerCardListView::loadMoreRequested, this, &ServerSalesPage::loadMore);
    connect(m_list, &ServerCardListView::cardChosen, this, &ServerSalesPage::openRow);
    auto *rows = new QVBoxLayout;
    const int side = ThemePalette::kPagePadding - ThemePalette::kSpaceTight - 2;
    rows->setContentsMargins(side, 0, side, 0);
    rows->addWidget(m_list);
    outer->addLayout(rows, 1);

    applyState();
    QTimer::singleShot(0, this, &ServerSalesPage::refresh);
}

void ServerSalesPage::refresh()
{
    load(true);
}

void ServerSalesPage::loadMore()
{
    load(false);
}

bool ServerSalesPage::hasMore() const
{
    return m_list->cards()->hasMore();
}

int ServerSalesPage::rowCount() const
{
    return m_list->cards()->cardCount();
}

QString ServerSalesPage::titleFor(const nlohmann::ordered_json &record)
{
    return OstrelJson::field(record, "bill_number") + bullet() + OstrelJson::field(record, "customer_name");
}

QString ServerSalesPage::subtitleFor(const nlohmann::ordered_json &record)
{
    return OstrelJson::field(record, "bill_date") + bullet() + OstrelJson::field(record, "bill_type") + bullet() +
           MoneyText::screen(ServerValueRules::_doubleOf(OstrelJson::at(record, "grand_total")));
}

void ServerSalesPage::load(bool fresh)
{
    if (m_loading)
        return;
    m_loading = true;
    m_error.clear();
    if (fresh) {
        m_query = m_search->text().trimmed();
        m_list->clearCards();
    }
    applyState();
    QPointer<ServerSalesPage> self(this);
    OstrelSalesDocumentCalls(m_client)
        .loadSalesPage(m_config, rowCount(), m_query, m_session)
        .then(this, [self](const QFuture<OstrelServerDocumentPage> &done) {
            if (!self)
                return;
            try {
                const OstrelServerDocumentPage page = done.result();
                QList<ServerCard> cards;
                cards.reserve(page.items.size());
                for (const nlohmann::ordered_json &record : page.items)
                    cards.append({titleFor(record), subtitleFor(record), ServerValueRules::_idOf(record)});
                self->m_list->cards()->append(std::move(cards));
                self->m_list->setHasMore(page.hasMore);
            } catch (const OstrelApiException &error) {
                self->m_error = error.message();
            } catch (const std::exception &error) {
                // Said rather than swallowed: the list would look complete.
                self->m_error = QString::fromUtf8(error.what());
            } catch (...) {
                self->m_error = QStringLiteral("Server data could not be loaded.");
            }
            self->m_loading = false;
            self->applyState();
            Q_EMIT self->loadFinished();
        });
}

void ServerSalesPage::newSale()
{
    if (m_loading)
        return;
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    QPointer<ServerSalesPage> self(this);
    // Saved or not, the list is read again from the start.
    stack->push(ServerPageFactory::saleEntry(m_config, m_session, m_client), [self](const std::optional<QVariant> &) {
        if (self)
            self->refresh();
    });
}

void ServerSalesPage::openRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    stack->push(new ServerSaleDetailsPage(m_config, m_session, m_list->cards()->cardAt(row).id, m_client));
}

void ServerSalesPage::applyState()
{
    m_refresh->setEnabled(!m_loading);
    m_newSale->setEnabled(!m_loading);
    m_clear->setEnabled(!m_loading);
    m_progress->setVisible(m_loading);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_list->setBusy(m_loading);
}

} // namespace erp

#include "moc_server_sales_page.cpp"
