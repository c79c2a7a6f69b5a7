/*
 * Shows the server's job cards as a searchable, filtered list and opens the pages for creating or
 * viewing one. Each trigger, whether the first show, a search, a filter, a refresh, a pull or the
 * return from an opened page, ends in load(), which sends the current search text and filters.
 * ServerPagedLoad runs the request, drives the progress bar and error line, and reports state
 * changes that applyState turns into enabled or disabled controls. An arriving page replaces the
 * rows in the model, which the list view draws through its delegate. Opening another page works
 * only while this one is a direct child of a PageStack.
 */
#include "pages/server/server_job_cards_page.h"

#include "data/api/ostrel_job_card_calls.h"
#include "pages/server/server_cards.h"
#include "pages/server/server_job_card_create_page.h"
#include "pages/server/server_job_card_list_model.h"
#include "pages/server/server_list_widgets.h"
#include "pages/server/server_page_factory.h"
#include "pages/server/server_paged_load.h"
#include "widgets/app_bar.h"
#include "widgets/card_list_delegate.h"
#include "widgets/card_painter.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/pull_to_reload.h"
#include "widgets/theme_palette.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// The label is what the user sees, the value what is sent to the server. They can differ, as with
// "Delivery / Done", which is sent as "Delivered".
struct Choice {
    const char *label;
    const char *value;
};

// "All" comes first with an empty value. The box opens on it, and that matches m_status and
// m_category, which start empty, so the first load needs no choice from the user.
constexpr Choice kStatuses[] = {{"All", ""},
                                {"Work in Process", "Work in Process"},
                                {"Waiting", "Waiting"},
                                {"Completed", "Completed"},
                                {"Delivery / Done", "Delivered"}};
constexpr Choice kCategories[] = {
    {"All", ""}, {"CCTV", "CCTV"}, {"Computer & Laptop", "Computer & Laptop"}, {"Mobile", "Mobile"}};

// The array is taken by reference so that its length N is deduced and the loop covers a table of
// any size. Each value is stored as the item's user data, where currentData() finds it.
template <std::size_t N>
QComboBox *filterBox(const char *name, const QString &label, const Choice (&choices)[N], QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(label);
    for (const Choice &choice : choices)
        box->addItem(QString::fromUtf8(choice.label), QString::fromUtf8(choice.value));
    return box;
}

// The returned layout has no parent yet, so the caller must add it to another layout, which then
// owns it. The label and the field belong to the parent widget.
QVBoxLayout *captioned(const QString &caption, QWidget *field, QWidget *parent)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(ThemePalette::kSpaceHairline);
    auto *label = new QLabel(caption, parent);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(label);
    column->addWidget(field);
    return column;
}

} // namespace

ServerJobCardsPage::ServerJobCardsPage(OstrelServerConfig config, OstrelServerSession session, ServerJobCardClock clock,
                                       QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_clock(std::move(clock))
{
    setObjectName(QStringLiteral("job-card-list"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Server Job Cards"), this);
    m_refresh = ServerListWidgets::iconButton(QStringLiteral("job-cards-refresh"), QStringLiteral("refresh"),
                                              QStringLiteral("Refresh"), bar);
    connect(m_refresh, &QToolButton::clicked, this, &ServerJobCardsPage::load);
    bar->addAction(m_refresh);
    outer->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                             ThemePalette::kSpaceSmall);
    body->setSpacing(ThemePalette::kSpaceSmall);
    const QString searchLabel = QStringLiteral("Search Job Card / customer / mobile / product");
    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("job-cards-search"));
    m_search->setPlaceholderText(searchLabel);
    m_search->setAccessibleName(searchLabel);
    // The search runs on Enter or on the button, not on each keystroke.
    connect(m_search, &QLineEdit::returnPressed, this, &ServerJobCardsPage::load);
    searchRow->addWidget(m_search, 1);
    m_searchButton = ServerListWidgets::iconButton(QStringLiteral("job-cards-search-button"), QStringLiteral("search"),
                                                   QStringLiteral("Search"), this);
    connect(m_searchButton, &QToolButton::clicked, this, &ServerJobCardsPage::load);
    searchRow->addWidget(m_searchButton);
    body->addLayout(searchRow);

    auto *filters = new QHBoxLayout;
    filters->setSpacing(ThemePalette::kSpaceMedium);
    m_statusBox = filterBox("job-cards-status", QStringLiteral("Status"), kStatuses, this);
    m_categoryBox = filterBox("job-cards-category", QStringLiteral("Category"), kCategories, this);
    filters->addLayout(captioned(QStringLiteral("Status"), m_statusBox, this), 1);
    filters->addLayout(captioned(QStringLiteral("Category"), m_categoryBox, this), 1);
    // activated fires for a choice the user makes, not for an index set in code, and also when the
    // same entry is picked again, which then simply reloads. The member must be set before load(),
    // because load() reads the member and not the box.
    connect(m_statusBox, &QComboBox::activated, this, [this](int) {
        m_status = m_statusBox->currentData().toString();
        load();
    });
    connect(m_categoryBox, &QComboBox::activated, this, [this](int) {
        m_category = m_categoryBox->currentData().toString();
        load();
    });
    body->addLayout(filters);

    m_progress = LoadState::busyBar(QStringLiteral("job-cards-progress"), this);
    body->addWidget(m_progress);
    m_errorLabel = LoadState::errorLine(QStringLiteral("job-cards-error"), this);
    body->addWidget(m_errorLabel);
    outer->addLayout(body);
    // Created after the progress bar and the error line, since showOn needs both. Its finished
    // signal is passed straight on as this page's loadFinished.
    m_load = new ServerPagedLoad(QStringLiteral("Server job cards could not be loaded."), this);
    m_load->showOn(m_progress, m_errorLabel);
    connect(m_load, &ServerPagedLoad::stateChanged, this, &ServerJobCardsPage::applyState);
    connect(m_load, &ServerPagedLoad::finished, this, &ServerJobCardsPage::loadFinished);

    m_model = new ServerJobCardListModel(this);
    m_list = ServerListWidgets::cardList(QStringLiteral("job-cards-list"), this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CardListDelegate(ServerCards::jobCard(), m_list));
    const auto open = [this](const QModelIndex &index) {
        // An index that has become invalid by the time the page opens has row -1, which
        // openJobCard turns away.
        CardPainter::afterClick(this, index, [this](const QModelIndex &at) { openJobCard(at.row()); });
    };
    connect(m_list, &QListView::clicked, this, open);
    connect(m_list, &QListView::activated, this, open);
    new PullToReload(m_list, [this] { load(); });
    auto *rows = new QVBoxLayout;
    // The side margin and the card's own margin add up to kPagePadding, so the cards line up with
    // the search field and filters above.
    const int side = ThemePalette::kPagePadding - CardPainter::kMargin;
    rows->setContentsMargins(side, 0, side, 0);
    rows->addWidget(m_list);
    outer->addLayout(rows, 1);

    // Belongs to no layout, because it floats over the list. placeNewButton has to size and
    // position it on each show and resize.
    m_new = new QPushButton(QStringLiteral("New Job Card"), this);
    m_new->setObjectName(QStringLiteral("job-cards-new"));
    m_new->setIcon(MaterialIcons::icon(QStringLiteral("add"), ThemePalette::color(ThemeColor::OnPrimary)));
    m_new->setCursor(Qt::PointingHandCursor);
    m_new->setStyleSheet(QStringLiteral("QPushButton#job-cards-new { background: %1; color: %2; border: none; "
                                        "border-radius: 16px; padding: 10px 20px; font-weight: bold; }")
                             .arg(ThemePalette::css(ThemeColor::Primary), ThemePalette::css(ThemeColor::OnPrimary)));
    connect(m_new, &QPushButton::clicked, this, &ServerJobCardsPage::createJobCard);
    m_new->raise();
}

void ServerJobCardsPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeNewButton();
    // Loads on the first show only. Spontaneous show events come from the window system, for
    // example when a minimized window is restored, and do not count. Later returns from an opened
    // page reload through the callbacks given to the stack instead.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        load();
    }
}

void ServerJobCardsPage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeNewButton();
}

void ServerJobCardsPage::placeNewButton()
{
    // Floats over the bottom right of the list, clear of its scroll bar.
    m_new->adjustSize();
    // Uses the size that adjustSize has just set, so that call has to stay first.
    m_new->move(width() - m_new->width() - ThemePalette::kPagePadding - ThemePalette::kSpaceWide,
                height() - m_new->height() - ThemePalette::kPagePadding);
    m_new->raise();
}

void ServerJobCardsPage::load()
{
    // A false answer leaves everything as it is, so callers need not check for a running load
    // themselves.
    if (!m_load->begin(true))
        return;
    // One page: the server's first matches are the whole list.
    m_load->follow<OstrelServerDocumentPage>(
        OstrelJobCardCalls(m_client).loadJobCardsPage(m_config, m_session, m_search->text(), m_status, m_category),
        [this](const OstrelServerDocumentPage &page) {
            // The only place that changes the rows, so a load that brings no page leaves the
            // earlier ones in the model. Returning false asks for no further page.
            m_model->setRecords(page.items);
            return false;
        });
}

void ServerJobCardsPage::applyState()
{
    // The search field stays enabled so that typing can go on during a load. Enter pressed
    // meanwhile still reaches load(), which ignores it.
    const bool loading = isLoading();
    m_refresh->setEnabled(!loading);
    m_searchButton->setEnabled(!loading);
    m_statusBox->setEnabled(!loading);
    m_categoryBox->setEnabled(!loading);
}

void ServerJobCardsPage::createJobCard()
{
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    // The callback may run after this page has been destroyed, for instance when the stack is torn
    // down. QPointer is null by then, where a captured this would dangle.
    QPointer<ServerJobCardsPage> self(this);
    stack->push(new ServerJobCardCreatePage(m_config, m_session, m_client, m_clock),
                [self](const std::optional<QVariant> &) {
                    if (self)
                        self->load();
                });
}

void ServerJobCardsPage::openJobCard(int row)
{
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    // The row may come from a list that has since been replaced by a shorter one, so it is checked
    // against the present count before idAt reads it.
    if (!stack || row < 0 || row >= m_model->rowCount())
        return;
    QPointer<ServerJobCardsPage> self(this);
    stack->push(ServerPageFactory::jobCardDetail(m_config, m_session, m_model->idAt(row), m_client),
                [self](const std::optional<QVariant> &) {
                    // Reloads on every return, since the card may have changed on the server while
                    // its detail was open.
                    if (self)
                        self->load();
                });
}

} // namespace erp

#include "moc_server_job_cards_page.cpp"
