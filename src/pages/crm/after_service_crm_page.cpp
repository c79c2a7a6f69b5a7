/*
 * Shows the after-service leads as a paged card list, narrowed by one filter and a search text,
 * under a row of filter cards with counts. Two reads feed it: load() fetches the counts through
 * BackgroundRead and, in the same call, runs reloadList(), which queries the list model directly.
 * A change of filter or search goes to reloadList() alone. Both repaint the cards through
 * syncCards() from m_filter and the last counts received. buildUi() has to run before the first
 * load(), because the reads use the search box, model and cards it creates.
 */
#include "pages/crm/after_service_crm_page.h"

#include "database/crm/after_service_list_store.h"
#include "pages/crm/after_service_card.h"
#include "pages/crm/after_service_lead_detail_page.h"
#include "pages/crm/after_service_list_model.h"
#include "pages/dashboard/workspace_placeholder_page.h"
#include "services/session/session_context.h"
#include "widgets/background_read.h"
#include "widgets/card_list_view.h"
#include "widgets/crm_colors.h"
#include "widgets/live_data_refresh_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kCardWidth = 180;

// The title does three jobs: it is the caption, the tail of the card's object name and the filter
// value a click passes to setFilter(). It must therefore equal one of the values in filters(), or
// the click is ignored.
struct CardLook {
    const char *title;
    const char *icon;
    CrmColors::Tile accent;
};

// The order is tied to the counts array in syncCards(), which matches by position: "Overdue" is
// index 1 here and takes m_summary.overdue there. A card added or moved here needs the same change
// there.
QList<CardLook> cardLooks()
{
    using Tile = CrmColors::Tile;
    return {{"Today", "calendar_today", Tile::DeepOrange},
            {"Overdue", "warning", Tile::Red},
            {"Upcoming", "event_available", Tile::Blue},
            {"Completed", "task_alt", Tile::Green},
            {"All", "people", Tile::DeepPurple}};
}

} // namespace

const QStringList &AfterServiceCrmPage::filters()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. setFilter() accepts nothing outside this list.
    static const QStringList values{AfterServiceListStore::kToday, AfterServiceListStore::kOverdue,
                                    AfterServiceListStore::kUpcoming, AfterServiceListStore::kCompleted,
                                    AfterServiceListStore::kAll};
    return values;
}

AfterServiceCrmPage::AfterServiceCrmPage(SessionContext &session, Database &database, PageStack *stack,
                                         OfflineSyncController *sync, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database), m_stack(stack), m_filter(AfterServiceListStore::kAll)
{
    setObjectName(QStringLiteral("after-service-crm-page"));
    m_read = new BackgroundRead(database, this);
    // The future is ready at once although the counts may still be on their way from the pool;
    // isLoading() tells whether they have come.
    m_live = new LiveDataRefreshState(this, sync, [this] {
        load();
        return QtFuture::makeReadyFuture();
    });
    buildUi();
    load();
}

QWidget *AfterServiceCrmPage::create(NavigationTarget target, const NavigationContext &context)
{
    // The page holds references to both, so without either one a placeholder with the target's
    // label takes its place.
    if (!context.session || !context.database)
        return new WorkspacePlaceholderPage(NavigationTargets::label(target));
    return new AfterServiceCrmPage(*context.session, *context.database,
                                   context.workspaceStack ? context.workspaceStack : context.appStack,
                                   context.session->syncController());
}

void AfterServiceCrmPage::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceSmall);
    layout->setSpacing(ThemePalette::kSpaceSmall);
    auto *bar = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("After Service Call Follow-up"), this);
    title->setObjectName(QStringLiteral("page-title"));
    ThemePalette::applyFont(title, ThemeFont::WorkspaceTitle, true);
    bar->addWidget(title);
    bar->addStretch();
    auto *refresh = new QPushButton(this);
    refresh->setObjectName(QStringLiteral("refresh-button"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    MaterialIcons::setButtonIcon(refresh, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("Refresh"));
    refresh->setText(QString());
    // load() shows what the database holds now without waiting for the sync requested just before
    // it.
    connect(refresh, &QPushButton::clicked, this, [this] {
        m_live->requestBackgroundSync();
        load();
    });
    bar->addWidget(refresh);
    layout->addLayout(bar);

    auto *ladder =
        new QLabel(QStringLiteral("3rd Day Call • 3rd Month WhatsApp • 6th Month WhatsApp • 1 Year Call"), this);
    QFont semiBold = ladder->font();
    semiBold.setWeight(QFont::DemiBold);
    ladder->setFont(semiBold);
    layout->addWidget(ladder);
    layout->addWidget(buildCards());

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("after-service-search"));
    m_search->setPlaceholderText(QStringLiteral("Search ASC ID / customer / mobile / Job Card / Invoice"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextSecondary)),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &AfterServiceCrmPage::setSearchText);
    layout->addWidget(m_search);

    m_body = new QStackedWidget(this);
    m_model = new AfterServiceListModel(m_database, this);
    m_list = new CardListView(AfterServiceCard::description(), m_model, QStringLiteral("after-service-list"), m_body);
    // The card list asks once the click has been handled.
    connect(m_list, &CardListView::actionRequested, this, [this](int row, int) { openLead(m_model->rowAt(row)); });
    m_empty = new QLabel(m_body);
    m_empty->setObjectName(QStringLiteral("empty-text"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    m_body->addWidget(m_list);
    m_body->addWidget(m_empty);
    layout->addWidget(m_body, 1);
    // Later pages and resets can change whether there are rows at all, so both signals choose
    // again between the list and the empty text.
    connect(m_model, &QAbstractItemModel::modelReset, this, &AfterServiceCrmPage::showBody);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &AfterServiceCrmPage::showBody);
}

QWidget *AfterServiceCrmPage::buildCards()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const CardLook &look : cardLooks()) {
        const QString title = QString::fromLatin1(look.title);
        auto *card = new QPushButton(row);
        card->setObjectName(QStringLiteral("card-") + title);
        card->setFixedWidth(kCardWidth);
        // A QPushButton takes its size hint from its own text and icon, not from a layout placed
        // inside it, so the height for the two labels is set by hand.
        card->setMinimumHeight(64);
        const QColor accent = CrmColors::tile(look.accent);
        // Kept on the button so that syncCards() can derive the selected tint without going back
        // to cardLooks().
        card->setProperty("accent", accent);
        auto *inner = new QHBoxLayout(card);
        inner->addWidget(MaterialIcons::label(QString::fromLatin1(look.icon), accent, 24, QString(), card));
        auto *texts = new QVBoxLayout;
        auto *name = new QLabel(title, card);
        name->setObjectName(QStringLiteral("title"));
        auto *count = new QLabel(QStringLiteral("0"), card);
        count->setObjectName(QStringLiteral("count"));
        QFont large = count->font();
        large.setBold(true);
        // Scales the inherited size instead of fixing one: a 10 pt font gives a 16 pt count.
        large.setPointSizeF(large.pointSizeF() * 1.6);
        count->setFont(large);
        count->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
        texts->addWidget(name);
        texts->addWidget(count);
        inner->addLayout(texts, 1);
        connect(card, &QPushButton::clicked, this, [this, title] { setFilter(title); });
        m_cards.append(card);
        layout->addWidget(card);
    }
    layout->addStretch();
    return row;
}

// Writes the counts and the highlight from the members and reads nothing from the database, so it
// can run after any change. It finds the labels by the object names buildCards() gave them.
void AfterServiceCrmPage::syncCards()
{
    // One entry for each card, in the order of cardLooks(); a card without an entry would read
    // past the end of the array.
    const qint64 counts[] = {m_summary.today, m_summary.overdue, m_summary.upcoming, m_summary.completed, m_allCount};
    for (int i = 0; i < m_cards.size(); ++i) {
        QPushButton *card = m_cards.at(i);
        const QString title = card->findChild<QLabel *>(QStringLiteral("title"))->text();
        card->findChild<QLabel *>(QStringLiteral("count"))->setText(QString::number(counts[i]));
        QColor tint = card->property("accent").value<QColor>();
        tint.setAlphaF(0.12);
        const QString background = title == m_filter ? QStringLiteral("rgba(%1,%2,%3,%4)")
                                                           .arg(tint.red())
                                                           .arg(tint.green())
                                                           .arg(tint.blue())
                                                           .arg(tint.alphaF())
                                                     : ThemePalette::css(ThemeColor::Surface);
        // The id selector keeps the background and border off the labels inside the card, which a
        // bare rule would reach too. The object name is used as that selector, so a card title has
        // to stay free of spaces.
        card->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; border: 1px solid %3; border-radius: 8px; "
                                           "text-align: left; }")
                                .arg(card->objectName(), background, ThemePalette::css(ThemeColor::Border)));
    }
}

void AfterServiceCrmPage::load()
{
    // The counts walk every pending reminder and lead: years of them take
    // longer than a step of the window, so they are read on the pool and
    // the cards fill in when they come. The list reads its own first page.
    const int generation = m_live->beginLiveLoad();
    // Taken here and captured by value, so the work on the pool never touches the session.
    const QDate today = m_session.now().date();
    m_read->start(
        [today](Database &connection) {
            // Both stores are built on the connection handed to the job, not on m_database, which
            // belongs to the window's side.
            return std::any(std::make_pair(AfterServiceStore(connection).getAfterServiceSummary(today),
                                           AfterServiceListStore(connection).countAfterServiceLeads()));
        },
        [this, generation](const std::any &result, const QString &error) {
            // A newer load() has begun since this one, so its counts will replace these and the
            // older result is dropped, errors included.
            if (!m_live->isLatestLiveLoad(generation))
                return;
            // Checked before the cast, since a failed read need not carry a pair. The cards keep
            // the counts of the last good load.
            if (!error.isEmpty()) {
                SnackBar::showError(this, QStringLiteral("Could not load After Service Call: ") + error);
                return;
            }
            // std::any_cast needs the exact type stored by the job above and throws
            // std::bad_any_cast otherwise. If one half of that pair changes type, this line must
            // change with it.
            const auto &[summary, all] = std::any_cast<const std::pair<AfterServiceStore::Summary, qint64> &>(result);
            m_summary = summary;
            m_allCount = all;
            syncCards();
        });
    reloadList();
}

bool AfterServiceCrmPage::isLoading() const
{
    return m_read->isRunning();
}

// The counts do not depend on the filter or the search: a change of either
// reads the list alone.
void AfterServiceCrmPage::reloadList()
{
    // The date goes in with each query, so a page left open past midnight sorts leads into today
    // and overdue by the new day at its next reload.
    m_model->setQuery(m_filter, m_search->text(), m_session.now().date());
    // The first page is asked for here instead of waiting for the view to scroll, so an error is
    // known by the next lines and showBody() judges real rows.
    if (m_model->canFetchMore({}))
        m_model->fetchMore({});
    if (!m_model->lastError().isEmpty())
        SnackBar::showError(this, QStringLiteral("Could not load After Service Call: ") + m_model->lastError());
    // Moves the highlight to the new filter at once; the numbers stay those of the last counts
    // until a running read delivers newer ones.
    syncCards();
    showBody();
}

void AfterServiceCrmPage::setFilter(const QString &filter)
{
    if (!filters().contains(filter) || filter == m_filter)
        return;
    m_filter = filter;
    reloadList();
}

void AfterServiceCrmPage::setSearchText(const QString &text)
{
    // Setting the box emits textChanged, which calls this method again with equal text and does
    // the reload then. With an empty box, setSearchText("ASC") thus fills the box and reads the
    // list once, not twice.
    if (m_search->text() != text) {
        m_search->setText(text);
        return;
    }
    reloadList();
}

// Also renews the empty text, which names the filter: with "Today" it reads "No Today After
// Service Call leads."
void AfterServiceCrmPage::showBody()
{
    m_empty->setText(QStringLiteral("No ") + m_filter + QStringLiteral(" After Service Call leads."));
    m_body->setCurrentWidget(m_model->rowCount() > 0 ? static_cast<QWidget *>(m_list) : m_empty);
}

void AfterServiceCrmPage::openLead(const QVariantMap &lead)
{
    if (!m_stack)
        return;
    auto *detail = new AfterServiceLeadDetailPage(m_session, m_database, lead, m_session.syncController());
    // The detail page may outlive this one, so the callback holds a guarded pointer and does
    // nothing once the page is gone. The full load() is used because work on the lead can move it
    // between the counts.
    m_stack->push(detail, [guard = QPointer<AfterServiceCrmPage>(this)](const std::optional<QVariant> &) {
        if (guard)
            guard->load();
    });
}

void AfterServiceCrmPage::becameCurrent()
{
    m_live->routeBecameCurrent();
}

} // namespace erp

#include "moc_after_service_crm_page.cpp"
