/*
 * Lists the server's leads with a search and three filters, and opens a lead or the new-lead form
 * on top of itself. Refresh, search, filter choices and "Load more" all end in load(), which asks
 * for one page and appends the answer to the model. The model's lead count doubles as the start of
 * the next page, so a fresh load has to empty the model before it asks. Changes in the loader's
 * state run applyState(), which sets the controls, the progress bar, the empty text and the "Load
 * more" button. Pages pushed on top report back through the stack's result callback, which may
 * reload the list.
 */
#include "pages/server/server_crm_leads_page.h"

#include "data/api/ostrel_crm_calls.h"
#include "models/server/server_crm_lead_form.h"
#include "pages/crm/crm_form_fields.h"
#include "pages/server/crm_lead_form_page.h"
#include "pages/server/server_cards.h"
#include "pages/server/server_crm_lead_list_model.h"
#include "pages/server/server_list_widgets.h"
#include "pages/server/server_page_factory.h"
#include "pages/server/server_paged_load.h"
#include "widgets/app_bar.h"
#include "widgets/card_list_delegate.h"
#include "widgets/card_painter.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>

namespace erp {

namespace {

// The row of filters: side by side when there is room for them, one under
// the other when the page is narrow.
class FilterRow : public QWidget {
public:
    explicit FilterRow(QWidget *parent) : QWidget(parent)
    {
        m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_layout->setSpacing(ThemePalette::kSpaceMedium);
    }

    // The equal stretch gives the fields the same share of the width when they stand side by side.
    void add(QWidget *field) { m_layout->addWidget(field, 1); }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        // At a width of 760 the fields share one line; at 759 they are stacked.
        const auto direction = event->size().width() >= ServerCrmLeadsPage::kSideBySideWidth ? QBoxLayout::LeftToRight
                                                                                             : QBoxLayout::TopToBottom;
        // Acts just when the threshold is crossed. Without this check each step of a window drag
        // would ask the parent layout for another pass.
        if (m_layout->direction() != direction) {
            m_layout->setDirection(direction);
            // The page's layout asks again how tall the row now is.
            updateGeometry();
        }
    }

private:
    QBoxLayout *m_layout = nullptr;
};

} // namespace

ServerCrmLeadsPage::ServerCrmLeadsPage(OstrelServerConfig config, OstrelServerSession session, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session))
{
    setObjectName(QStringLiteral("server-crm-leads-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new AppBar(QStringLiteral("Server CRM Leads"), this);
    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(QStringLiteral("crm-leads-refresh"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    MaterialIcons::setButtonIcon(m_refresh, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("Refresh"));
    connect(m_refresh, &QToolButton::clicked, this, &ServerCrmLeadsPage::reload);
    bar->addAction(m_refresh);
    m_newLead = new QPushButton(QStringLiteral("New Lead"), bar);
    m_newLead->setObjectName(QStringLiteral("crm-leads-new"));
    m_newLead->setFlat(true);
    m_newLead->setIcon(MaterialIcons::icon(QStringLiteral("add"), ThemePalette::color(ThemeColor::Primary)));
    connect(m_newLead, &QPushButton::clicked, this, &ServerCrmLeadsPage::createLead);
    bar->addAction(m_newLead);
    outer->addWidget(bar);

    auto *top = new QVBoxLayout;
    top->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                            ThemePalette::kSpaceSmall);
    top->setSpacing(ThemePalette::kSpaceSmall);
    auto *searchRow = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("crm-leads-search"));
    m_search->setPlaceholderText(QStringLiteral("Search lead number, name, mobile or requirement"));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextSecondary)),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::returnPressed, this, &ServerCrmLeadsPage::reload);
    searchRow->addWidget(m_search, 1);
    m_searchButton = new QToolButton(this);
    m_searchButton->setObjectName(QStringLiteral("crm-leads-search-button"));
    m_searchButton->setToolTip(QStringLiteral("Search"));
    MaterialIcons::setButtonIcon(m_searchButton, QStringLiteral("arrow_forward"),
                                 ThemePalette::color(ThemeColor::Primary), QStringLiteral("Search"));
    connect(m_searchButton, &QToolButton::clicked, this, &ServerCrmLeadsPage::reload);
    searchRow->addWidget(m_searchButton);
    top->addLayout(searchRow);

    auto *filters = new FilterRow(this);
    filters->setObjectName(QStringLiteral("crm-leads-filters"));
    filters->add(
        CrmFormFields::field(QStringLiteral("Status"), filterDropdown("crm-filter-status", QStringLiteral("Status"),
                                                                      ServerCrmLeadForm::statuses(), &m_status)));
    filters->add(CrmFormFields::field(QStringLiteral("Priority"),
                                      filterDropdown("crm-filter-priority", QStringLiteral("Priority"),
                                                     ServerCrmLeadForm::priorities(), &m_priority)));
    filters->add(CrmFormFields::field(QStringLiteral("Temperature"),
                                      filterDropdown("crm-filter-temperature", QStringLiteral("Temperature"),
                                                     ServerCrmLeadForm::temperatures(), &m_temperature)));
    m_filters = filters;
    top->addWidget(filters);

    m_load = new ServerPagedLoad(QStringLiteral("Server CRM leads could not be loaded."), this);
    connect(m_load, &ServerPagedLoad::stateChanged, this, &ServerCrmLeadsPage::applyState);
    connect(m_load, &ServerPagedLoad::finished, this, &ServerCrmLeadsPage::loadFinished);
    m_errorLabel = LoadState::errorLine(QStringLiteral("crm-leads-error"), this);
    // No bar is handed over here, because applyState() shows m_progress itself, and just while
    // there are no rows. A later page is marked by the hourglass on its button.
    m_load->showOn(nullptr, m_errorLabel);
    top->addWidget(m_errorLabel);
    m_progress = LoadState::busyBar(QStringLiteral("crm-leads-progress"), this);
    m_progress->hide();
    top->addWidget(m_progress);
    outer->addLayout(top);

    m_model = new ServerCrmLeadListModel(this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("crm-leads-list"));
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CardListDelegate(ServerCards::crmLead(), m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    // The view measures one row and takes that height for the rest, so the delegate must give lead
    // cards and the "Load more" row the same height.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const auto open = [this](const QModelIndex &index) {
        // A click on the footer row beside its button must not count as opening a lead; the button
        // has its own connection to loadMore().
        if (m_model->isLoadMore(index))
            return;
        CardPainter::afterClick(this, index, [this](const QModelIndex &at) { openLead(at.row()); });
    };
    connect(m_list, &QListView::clicked, this, open);
    connect(m_list, &QListView::activated, this, open);
    m_body = new LoadState(this);
    m_body->setContent(m_list);
    m_body->setEmptyText(QStringLiteral("No server CRM leads found."));
    auto *rows = new QVBoxLayout;
    // The cards line up with the search field above them.
    const int side = ThemePalette::kPagePadding - CardPainter::kMargin;
    rows->setContentsMargins(side, 0, side, 0);
    rows->addWidget(m_body);
    outer->addLayout(rows, 1);

    // Comes last because it reads the model and touches the buttons, the filter boxes and the
    // body, which must all exist by now.
    applyState();
    // The first page loads once the page is on its stack.
    QTimer::singleShot(0, this, &ServerCrmLeadsPage::reload);
}

// Builds one filter box that writes its choice straight into the string behind the filter pointer.
// That string must live as long as the box, which holds for the page's own members passed here.
// The box starts on its "All" entry, matching a filter member that has not been set yet.
QComboBox *ServerCrmLeadsPage::filterDropdown(const char *name, const QString &label, const QStringList &values,
                                              QString *filter)
{
    auto *box = new QComboBox(this);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(label);
    box->addItem(QStringLiteral("All ") + label, QString());
    for (const QString &value : values)
        box->addItem(value, value);
    // activated is sent for the user's choice and not for changes made in code, so filling the box
    // starts no load. Choosing the current entry again also sends it and loads the list afresh.
    connect(box, &QComboBox::activated, this, [this, box, filter](int index) {
        *filter = box->itemData(index).toString();
        load(true);
    });
    // Kept so that applyState() can disable the boxes during a load. A choice made then would
    // still change the filter, but its load would be dropped, and the box would no longer match
    // the rows shown.
    m_filterBoxes.append(box);
    return box;
}

int ServerCrmLeadsPage::leadCount() const
{
    return m_model->leadCount();
}

bool ServerCrmLeadsPage::hasMore() const
{
    return m_model->hasMore();
}

void ServerCrmLeadsPage::reload()
{
    load(true);
}

void ServerCrmLeadsPage::loadMore()
{
    load(false);
}

void ServerCrmLeadsPage::load(bool reset)
{
    // Two requests running together would start from the same lead count and append the same leads
    // twice.
    if (isLoading())
        return;
    if (reset) {
        // The search text is taken over on a fresh load alone. Text typed afterwards but not yet
        // searched for must not reach "Load more", or the next page would continue a different
        // result. The filters need no such copy, because choosing one starts a fresh load itself.
        m_appliedSearch = m_search->text().trimmed();
        m_model->clear();
    }
    m_load->begin(reset);
    // The leads already held mark where the page starts: 0 after a clear, 100 once a first hundred
    // has been appended. The arguments are read here, so the clear above has to come first.
    m_load->follow<OstrelServerDocumentPage>(
        OstrelCrmCalls(m_client).loadCrmLeadsPage(m_config, m_model->leadCount(), m_appliedSearch, m_status, m_priority,
                                                  m_temperature, m_session),
        [this](const OstrelServerDocumentPage &answer) {
            // The answer is kept in two places: the model's flag puts up the footer that
            // placeLoadMore() looks for, and the returned value tells the loader whether another
            // page follows.
            m_model->append(answer.items);
            m_model->setHasMore(answer.hasMore);
            return answer.hasMore;
        });
}

// Works out the whole screen afresh from the loading flag, the lead count and the error text, so
// it can run at any state change without knowing what came before.
void ServerCrmLeadsPage::applyState()
{
    const bool loading = isLoading();
    m_refresh->setEnabled(!loading);
    m_newLead->setEnabled(!loading);
    m_searchButton->setEnabled(!loading);
    for (QComboBox *box : std::as_const(m_filterBoxes))
        box->setEnabled(!loading);
    m_progress->setVisible(loading && m_model->leadCount() == 0);
    // The empty text is a statement about the server, so it needs a load that ended without error
    // and without rows. With no rows but an error, the bare list stays under the error line
    // instead.
    const bool listShown = m_model->leadCount() > 0 || loading || !errorText().isEmpty();
    if (listShown)
        m_body->showContent();
    else
        m_body->showEmpty();
    placeLoadMore();
}

// Keeps a real button on the footer row. It relies on the model already having its footer, because
// the index is built from the lead count, one past the last lead.
void ServerCrmLeadsPage::placeLoadMore()
{
    if (!m_model->hasMore())
        return;
    const QModelIndex footer = m_model->index(m_model->leadCount(), 0);
    // The button sits inside a widget set on the footer's index. It is made again when the view
    // has deleted it, which the QPointer shows as null, or when the footer index holds another
    // widget or none. Otherwise the existing button is reused, so its click is not connected a
    // second time.
    if (!m_loadMore || m_list->indexWidget(footer) != m_loadMore->parentWidget()) {
        m_loadMore = ServerListWidgets::loadMoreRow(m_list, footer, QStringLiteral("crm-leads-load-more"));
        connect(m_loadMore, &QPushButton::clicked, this, &ServerCrmLeadsPage::loadMore);
    }
    m_loadMore->setEnabled(!isLoading());
    // While the next page loads, an hourglass stands where the arrow was.
    m_loadMore->setIcon(
        MaterialIcons::icon(isLoading() ? QStringLiteral("hourglass_top") : QStringLiteral("expand_more"),
                            ThemePalette::color(ThemeColor::Primary)));
}

// Takes over the page it is given: the page goes on the stack, or is deleted when this page's
// parent is no PageStack. The caller then gets null and must not use its own pointer again.
QWidget *ServerCrmLeadsPage::pageOnTop(QWidget *page, bool reloadOnAnyResult)
{
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack) {
        delete page;
        return nullptr;
    }
    // The callback may outlive this page, so it holds a guarded pointer and does nothing once the
    // page is gone.
    const QPointer<ServerCrmLeadsPage> self(this);
    stack->push(page, [self, reloadOnAnyResult](const std::optional<QVariant> &result) {
        // openLead() passes true, so simply going back reloads. createLead() passes false, so
        // going back without a result leaves the rows alone, while a result of whatever value
        // reloads.
        if (self && (reloadOnAnyResult || result.has_value()))
            self->reload();
    });
    return page;
}

void ServerCrmLeadsPage::openLead(int row)
{
    const qint64 id = m_model->leadIdAt(row);
    // Catches the 0 that leadIdAt() gives for the footer or a row out of range, as well as a lead
    // whose own id is 0 or negative.
    if (id <= 0)
        return;
    // Whatever happens on the lead, the list comes back afresh.
    pageOnTop(ServerPageFactory::crmLeadDetail(m_config, m_session, id, m_client), true);
}

void ServerCrmLeadsPage::createLead()
{
    // The reload after a save would be dropped if a load were still running, so the form does not
    // open during one.
    if (isLoading())
        return;
    // A confirmed save, and a save whose outcome is unknown, both bring the
    // list back from the start; leaving the form otherwise changes nothing.
    pageOnTop(new CrmLeadFormPage(m_config, m_session, m_client), false);
}

} // namespace erp

#include "moc_server_crm_leads_page.cpp"
