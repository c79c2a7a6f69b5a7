#include "pages/server/server_master_page.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_master_calls.h"
#include "models/server/ostrel_json.h"
#include "pages/server/server_card_list.h"
#include "pages/server/server_master_details_page.h"
#include "pages/server/server_master_edit_page.h"
#include "pages/server/server_master_texts.h"
#include "pages/server/server_page_parts.h"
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

constexpr int kPageSize = 100;
constexpr int kSearchLimit = 250;

} // namespace

ServerMasterPage::ServerMasterPage(OstrelServerConfig config, OstrelServerSession session,
                                   OstrelServerMaster::Kind kind, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_kind(kind),
      m_allowed(OstrelServerMaster::allows(kind, m_session.user.role, m_session.user.permissions))
{
    const bool customers = kind == OstrelServerMaster::customers;
    setObjectName(QStringLiteral("server-master-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Server ") + ServerMasterTexts::kinds(kind), this);
    m_refresh = ServerPageParts::refreshButton(QStringLiteral("master-refresh"), QStringLiteral("Refresh"), bar);
    connect(m_refresh, &QToolButton::clicked, this, &ServerMasterPage::refresh);
    bar->addAction(m_refresh);
    m_add = new QPushButton(QStringLiteral("Add ") + ServerMasterTexts::kind(kind), bar);
    m_add->setObjectName(QStringLiteral("master-add"));
    m_add->setFlat(true);
    m_add->setAutoDefault(false);
    m_add->setIcon(MaterialIcons::icon(QStringLiteral("add"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_add, &QPushButton::clicked, this, &ServerMasterPage::addRecord);
    bar->addAction(m_add);
    outer->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                             ThemePalette::kSpaceSmall);
    body->setSpacing(ThemePalette::kSpaceSmall);
    auto *info =
        new QLabel(m_allowed ? QStringLiteral("Company server data only. Local ERP records stay separate.")
                             : QStringLiteral("Your server account has no ") + ServerMasterTexts::kind(kind).toLower() +
                                   QStringLiteral(" access. Sign in with an authorized account."),
                   this);
    info->setObjectName(QStringLiteral("master-info"));
    info->setWordWrap(true);
    info->setStyleSheet(ThemePalette::textStyle(m_allowed ? ThemeColor::TextSecondary : ThemeColor::Error));
    body->addWidget(info);

    auto *label = new QLabel(QStringLiteral("Search server ") + OstrelServerMaster::name(kind), this);
    label->setObjectName(QStringLiteral("master-search-label"));
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    body->addWidget(label);
    auto *row = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("master-search"));
    m_search->setMaxLength(kSearchLimit);
    m_search->setPlaceholderText(customers ? QStringLiteral("Name, mobile, WhatsApp, city or GST")
                                           : QStringLiteral("Name, SKU, barcode, category or HSN"));
    m_search->setAccessibleName(label->text());
    connect(m_search, &QLineEdit::returnPressed, this, &ServerMasterPage::refresh);
    row->addWidget(m_search, 1);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("master-search-clear"));
    m_clear->setToolTip(QStringLiteral("Clear search"));
    MaterialIcons::setButtonIcon(m_clear, QStringLiteral("clear"), ThemePalette::color(ThemeColor::TextSecondary),
                                 QStringLiteral("Clear search"));
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_search->clear();
        refresh();
    });
    row->addWidget(m_clear);
    m_searchButton = new QPushButton(QStringLiteral("Search"), this);
    m_searchButton->setObjectName(QStringLiteral("master-search-button"));
    m_searchButton->setAutoDefault(false);
    m_searchButton->setIcon(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_searchButton, &QPushButton::clicked, this, &ServerMasterPage::refresh);
    row->addWidget(m_searchButton);
    body->addLayout(row);

    m_progress = ServerPageParts::progressBar(QStringLiteral("master-progress"), this);
    body->addWidget(m_progress);
    auto *errorRow = new QHBoxLayout;
    m_errorLabel = ServerPageParts::errorLine(QStringLiteral("master-error"), this);
    errorRow->addWidget(m_errorLabel, 1);
    m_retry = new QPushButton(QStringLiteral("Retry"), this);
    m_retry->setObjectName(QStringLiteral("master-retry"));
    m_retry->setAutoDefault(false);
    // Retry goes on where the list stopped; with no rows it starts afresh.
    connect(m_retry, &QPushButton::clicked, this, [this] { load(rowCount() == 0); });
    errorRow->addWidget(m_retry);
    body->addLayout(errorRow);
    outer->addLayout(body);

    m_list = new ServerCardListView(this);
    m_list->setObjectName(QStringLiteral("master-list"));
    connect(m_list, &ServerCardListView::loadMoreRequested, this, &ServerMasterPage::loadMore);
    connect(m_list, &ServerCardListView::cardChosen, this, &ServerMasterPage::openRow);
    auto *rows = new QVBoxLayout;
    const int side = ThemePalette::kPagePadding - ThemePalette::kSpaceTight - 2;
    rows->setContentsMargins(side, 0, side, 0);
    rows->addWidget(m_list);
    m_empty =
        new QLabel(QStringLiteral("No server ") + OstrelServerMaster::name(kind) + QStringLiteral(" found."), this);
    m_empty->setObjectName(QStringLiteral("master-empty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    rows->addWidget(m_empty);
    outer->addLayout(rows, 1);

    applyState();
    // The page lists the first page for the empty search when it opens.
    QTimer::singleShot(0, this, &ServerMasterPage::refresh);
}

void ServerMasterPage::refresh()
{
    load(true);
}

void ServerMasterPage::loadMore()
{
    load(false);
}

bool ServerMasterPage::hasMore() const
{
    return m_list->cards()->hasMore();
}

int ServerMasterPage::rowCount() const
{
    return m_list->cards()->cardCount();
}

QString ServerMasterPage::subtitleFor(OstrelServerMaster::Kind kind, const nlohmann::ordered_json &record)
{
    static const char *const customerKeys[] = {"mobile", "city", "gst"};
    static const char *const productKeys[] = {"sku", "barcode", "category"};
    QStringList parts;
    for (const char *key : kind == OstrelServerMaster::customers ? customerKeys : productKeys) {
        const QString value = OstrelJson::field(record, key);
        if (!value.isEmpty())
            parts.append(value);
    }
    if (parts.isEmpty())
        return QStringLiteral("Server ID ") + OstrelJson::field(record, "id");
    return parts.join(QStringLiteral("  •  "));
}

void ServerMasterPage::load(bool fresh)
{
    if (m_loading)
        return;
    m_loading = true;
    m_error.clear();
    if (fresh) {
        m_query = m_search->text();
        m_list->clearCards();
    }
    applyState();
    QPointer<ServerMasterPage> self(this);
    const OstrelServerMaster::Kind kind = m_kind;
    OstrelMasterCalls::loadMasterPage(m_config, m_kind, m_session, kPageSize, rowCount(), m_query)
        .then(this, [self, kind](const QFuture<OstrelServerMasterPage> &done) {
            if (!self)
                return;
            try {
                const OstrelServerMasterPage page = done.result();
                QList<ServerCard> cards;
                cards.reserve(page.items.size());
                for (const nlohmann::ordered_json &record : page.items)
                    cards.append({OstrelJson::field(record, "name"), subtitleFor(kind, record),
                                  OstrelJson::asInt(OstrelJson::at(record, "id"))});
                self->m_list->cards()->append(std::move(cards));
                self->m_list->setHasMore(page.hasMore);
            } catch (const OstrelApiException &error) {
                self->m_error = error.message();
            } catch (...) {
                self->m_error = QStringLiteral("Server data could not be loaded.");
            }
            self->m_loading = false;
            self->applyState();
            Q_EMIT self->loadFinished();
        });
}

void ServerMasterPage::addRecord()
{
    if (m_loading || !m_allowed)
        return;
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    QPointer<ServerMasterPage> self(this);
    stack->push(new ServerMasterEditPage(m_config, m_session, m_kind, m_client, std::nullopt),
                [self](const std::optional<QVariant> &) {
                    if (self)
                        self->refresh();
                });
}

void ServerMasterPage::openRow(int row)
{
    if (m_loading || row < 0 || row >= rowCount())
        return;
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    QPointer<ServerMasterPage> self(this);
    stack->push(new ServerMasterDetailsPage(m_config, m_session, m_kind, m_list->cards()->cardAt(row).id, m_client),
                [self](const std::optional<QVariant> &) {
                    if (self)
                        self->refresh();
                });
}

void ServerMasterPage::applyState()
{
    m_refresh->setEnabled(!m_loading);
    m_add->setEnabled(!m_loading && m_allowed);
    m_search->setEnabled(!m_loading);
    m_clear->setEnabled(!m_loading);
    m_searchButton->setEnabled(!m_loading);
    m_progress->setVisible(m_loading);
    m_errorLabel->setText(m_error);
    m_errorLabel->setVisible(!m_error.isEmpty());
    m_retry->setVisible(!m_error.isEmpty());
    m_retry->setEnabled(!m_loading);
    m_list->setBusy(m_loading);
    const bool showRows = rowCount() > 0 || m_loading || !m_error.isEmpty();
    m_list->setVisible(showRows);
    m_empty->setVisible(!showRows);
}

} // namespace erp

#include "moc_server_master_page.cpp"
