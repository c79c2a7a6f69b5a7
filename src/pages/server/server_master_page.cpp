/*
 * Lists one kind of server record, customers or products, with a search field and pages fetched on
 * demand. A refresh copies the search text into m_query, and the reader handed to the list uses
 * that copy for later pages too, so typing without searching can't mix two queries in one list.
 * The list widget holds the rows, the loading state and the error; its signals drive applyState,
 * which enables the controls, and openRow, which opens the details. The add form and the details
 * page go onto the parent PageStack, and the list reloads when either one closes.
 */
#include "pages/server/server_master_page.h"

#include "data/api/ostrel_master_calls.h"
#include "models/server/ostrel_json.h"
#include "pages/server/server_list_widgets.h"
#include "pages/server/server_master_details_page.h"
#include "pages/server/server_master_edit_page.h"
#include "pages/server/server_master_texts.h"
#include "pages/server/server_paged_list.h"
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

constexpr int kPageSize = 100;
// Set as the field's maximum length, so a longer paste is cut to 250 characters before it can
// become a query.
constexpr int kSearchLimit = 250;

} // namespace

// m_allowed is worked out from m_session because the session parameter has already been moved
// from. This relies on m_session being declared before m_allowed in the class: members are
// initialised in declaration order.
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
    m_refresh = ServerListWidgets::iconButton(QStringLiteral("master-refresh"), QStringLiteral("refresh"),
                                              QStringLiteral("Refresh"), bar);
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
    // An account without access still gets the page, with this line in the error colour. m_allowed
    // also gates adding a record, in addRecord and applyState.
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
    // Clearing the field alone would leave m_query and the rows on the old search, so the list is
    // reloaded at once.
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

    m_list = new ServerPagedList(
        QStringLiteral("master-list"), QStringLiteral("master-progress"), QStringLiteral("master-error"),
        QStringLiteral("No server ") + OstrelServerMaster::name(kind) + QStringLiteral(" found."),
        QStringLiteral("Server data could not be loaded."), this);
    m_list->setRead([this](int offset) {
        // The answer may arrive after this page is gone. The continuation therefore works on its
        // own copy of the kind and calls the static subtitleFor, and never touches `this`.
        const OstrelServerMaster::Kind shown = m_kind;
        return OstrelMasterCalls::loadMasterPage(m_config, m_kind, m_session, kPageSize, offset, m_query)
            .then([shown](const OstrelServerMasterPage &page) {
                ServerCardPage cards{{}, page.hasMore};
                cards.cards.reserve(page.items.size());
                // Cards keep the order of the server's records. The id stored in each one is what
                // openRow later passes to the details page.
                for (const nlohmann::ordered_json &record : page.items)
                    cards.cards.append({OstrelJson::field(record, "name"), subtitleFor(shown, record),
                                        OstrelJson::asInt(OstrelJson::at(record, "id"))});
                return cards;
            });
    });
    connect(m_list, &ServerPagedList::stateChanged, this, &ServerMasterPage::applyState);
    connect(m_list, &ServerPagedList::loadFinished, this, &ServerMasterPage::loadFinished);
    connect(m_list, &ServerPagedList::cardChosen, this, &ServerMasterPage::openRow);
    // The progress bar and the error line come from the list but are placed here, above the rows,
    // so that Retry can sit beside the error.
    body->addWidget(m_list->busy());
    auto *errorRow = new QHBoxLayout;
    errorRow->addWidget(m_list->error(), 1);
    m_retry = new QPushButton(QStringLiteral("Retry"), this);
    m_retry->setObjectName(QStringLiteral("master-retry"));
    m_retry->setAutoDefault(false);
    // Retry goes on where the list stopped; with no rows it starts afresh.
    connect(m_retry, &QPushButton::clicked, m_list, &ServerPagedList::retry);
    errorRow->addWidget(m_retry);
    body->addLayout(errorRow);
    outer->addLayout(body);

    auto *rows = new QVBoxLayout;
    const int side = ThemePalette::kPagePadding - ThemePalette::kSpaceTight - 2;
    rows->setContentsMargins(side, 0, side, 0);
    rows->addWidget(m_list);
    outer->addLayout(rows, 1);

    // Sets the controls before the first load. The zero timer below fires only once control is
    // back in the event loop, so whoever creates the page can connect to loadFinished before that
    // load starts.
    applyState();
    // The page lists the first page for the empty search when it opens.
    QTimer::singleShot(0, this, &ServerMasterPage::refresh);
}

// A call during a load is dropped, not queued, so m_query can't change while a page for the old
// query is on its way.
void ServerMasterPage::refresh()
{
    if (isLoading())
        return;
    m_query = m_search->text();
    m_list->reload();
}

// Leaves m_query alone: text typed since the last refresh has no effect on the pages that follow.
void ServerMasterPage::loadMore()
{
    m_list->loadMore();
}

bool ServerMasterPage::isLoading() const
{
    return m_list->isLoading();
}

bool ServerMasterPage::hasMore() const
{
    return m_list->hasMore();
}

int ServerMasterPage::rowCount() const
{
    return m_list->cardCount();
}

QString ServerMasterPage::errorText() const
{
    return m_list->errorText();
}

// A customer with mobile 12345, an empty city and GST G1 gives "12345  •  G1"; with all three
// empty and id 7 the result is "Server ID 7".
QString ServerMasterPage::subtitleFor(OstrelServerMaster::Kind kind, const nlohmann::ordered_json &record)
{
    static const char *const customerKeys[] = {"mobile", "city", "gst"};
    static const char *const productKeys[] = {"sku", "barcode", "category"};
    QStringList parts;
    // Both arrays must keep the same length. With different lengths the conditional would yield a
    // plain pointer, which a range-based for can't walk, and this would not compile.
    for (const char *key : kind == OstrelServerMaster::customers ? customerKeys : productKeys) {
        const QString value = OstrelJson::field(record, key);
        if (!value.isEmpty())
            parts.append(value);
    }
    if (parts.isEmpty())
        return QStringLiteral("Server ID ") + OstrelJson::field(record, "id");
    return parts.join(QStringLiteral("  •  "));
}

// Repeats the checks behind the button's enabled state, since the method is public and can be
// called without the button. Nothing happens unless the direct parent is a PageStack.
void ServerMasterPage::addRecord()
{
    if (isLoading() || !m_allowed)
        return;
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    // Turns null if this page is destroyed while the form is open, and the callback then does
    // nothing. The callback ignores its argument, so the list reloads whatever the form ended
    // with.
    QPointer<ServerMasterPage> self(this);
    stack->push(new ServerMasterEditPage(m_config, m_session, m_kind, m_client, std::nullopt),
                [self](const std::optional<QVariant> &) {
                    if (self)
                        self->refresh();
                });
}

// A row outside the loaded cards is refused before cardAt is asked: with 3 cards, 0 to 2 pass and
// 3 does not.
void ServerMasterPage::openRow(int row)
{
    if (isLoading() || row < 0 || row >= rowCount())
        return;
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    QPointer<ServerMasterPage> self(this);
    // The details page gets the record's id, not the card's texts. On return the list starts again
    // from the first page, so pages loaded further down have to be fetched again.
    stack->push(new ServerMasterDetailsPage(m_config, m_session, m_kind, m_list->cardAt(row).id, m_client),
                [self](const std::optional<QVariant> &) {
                    if (self)
                        self->refresh();
                });
}

// Runs once while the page is built and then on each stateChanged of the list. Retry is visible as
// long as there is an error text, but can't be pressed during a load.
void ServerMasterPage::applyState()
{
    const bool loading = isLoading();
    m_refresh->setEnabled(!loading);
    m_add->setEnabled(!loading && m_allowed);
    m_search->setEnabled(!loading);
    m_clear->setEnabled(!loading);
    m_searchButton->setEnabled(!loading);
    m_retry->setVisible(!errorText().isEmpty());
    m_retry->setEnabled(!loading);
}

} // namespace erp

#include "moc_server_master_page.cpp"
