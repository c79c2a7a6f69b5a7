/*
 * Lets the user pick one record from a server search. The constructor builds the search field, the
 * result list and a ServerPagedLoad tied to the busy bar and the error line, then queues the first
 * search. search() sends the field's text and puts the answered page into the list model. choose()
 * hands the tapped record to the PageStack that holds the page, and recordOf() unwraps it again on
 * the opener's side.
 */
#include "pages/server/server_record_picker_page.h"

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

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

// A search makes one request of this size, so a match beyond it is reached by typing a narrower
// text, not by scrolling.
constexpr int kPageSize = 100;

} // namespace

ServerRecordPickerPage::ServerRecordPickerPage(OstrelServerConfig config, OstrelServerSession session,
                                               OstrelServerMaster::Kind kind, OstrelApiClient client, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_kind(kind),
      m_client(std::move(client))
{
    // Decides the texts alone; a kind other than customers gets the product wording.
    const bool customers = kind == OstrelServerMaster::customers;
    setObjectName(QStringLiteral("server-record-picker"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(
        customers ? QStringLiteral("Select server Customer") : QStringLiteral("Select server Product"), this));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                             ThemePalette::kSpaceSmall);
    body->setSpacing(ThemePalette::kSpaceSmall);
    auto *label = new QLabel(customers ? QStringLiteral("Search customers") : QStringLiteral("Search products"), this);
    label->setObjectName(QStringLiteral("picker-search-label"));
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    body->addWidget(label);
    auto *row = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("picker-search"));
    m_search->setPlaceholderText(customers ? QStringLiteral("Name, mobile, WhatsApp, city or GST")
                                           : QStringLiteral("Name, SKU, barcode, category or HSN"));
    // The label is not set as the field's buddy, so the field takes the label's text as its own
    // accessible name.
    m_search->setAccessibleName(label->text());
    // Return keeps working while the button is disabled during a load, so search() itself has to
    // turn away a second run.
    connect(m_search, &QLineEdit::returnPressed, this, &ServerRecordPickerPage::search);
    row->addWidget(m_search, 1);
    m_searchButton = ServerListWidgets::iconButton(QStringLiteral("picker-search-button"), QStringLiteral("search"),
                                                   QStringLiteral("Search"), this);
    connect(m_searchButton, &QToolButton::clicked, this, &ServerRecordPickerPage::search);
    row->addWidget(m_searchButton);
    body->addLayout(row);

    m_progress = LoadState::busyBar(QStringLiteral("picker-progress"), this);
    body->addWidget(m_progress);
    m_errorLabel = LoadState::errorLine(QStringLiteral("picker-error"), this);
    body->addWidget(m_errorLabel);
    outer->addLayout(body);
    m_load = new ServerPagedLoad(customers ? QStringLiteral("Server customers could not be searched.")
                                           : QStringLiteral("Server products could not be searched."),
                                 this);
    m_load->showOn(m_progress, m_errorLabel);
    // Both connections are in place before the first search is queued at the end, so that search
    // also updates the button and announces its end.
    connect(m_load, &ServerPagedLoad::stateChanged, this, &ServerRecordPickerPage::applyState);
    connect(m_load, &ServerPagedLoad::finished, this, &ServerRecordPickerPage::searchFinished);

    m_model = new ServerRecordListModel(kind, this);
    m_list = ServerListWidgets::cardList(QStringLiteral("picker-list"), this);
    m_list->setModel(m_model);
    // A view does not take ownership of its delegate; the list is passed as the parent that
    // deletes it.
    m_list->setItemDelegate(new CardListDelegate(ServerCards::record(), m_list));
    // A tap arrives as clicked and the keyboard's Enter as activated. Both go through
    // CardPainter::afterClick, and the row is read from the index it hands back, not from the one
    // the signal brought.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex &index) {
        CardPainter::afterClick(this, index, [this](const QModelIndex &at) { choose(at.row()); });
    });
    connect(m_list, &QListView::activated, this, [this](const QModelIndex &index) {
        CardPainter::afterClick(this, index, [this](const QModelIndex &at) { choose(at.row()); });
    });
    auto *rows = new QVBoxLayout;
    // The cards line up with the search field above them.
    const int side = ThemePalette::kPagePadding - CardPainter::kMargin;
    rows->setContentsMargins(side, 0, side, 0);
    rows->addWidget(m_list);
    outer->addLayout(rows, 1);

    // The first search lists the first page for the empty text.
    QTimer::singleShot(0, this, &ServerRecordPickerPage::search);
}

// An empty field is searched too, with an empty text. When begin() refuses, the running request
// and the rows on screen stay as they are.
void ServerRecordPickerPage::search()
{
    if (!m_load->begin(true))
        return;
    // The first matches only: a picker offers no more.
    m_load->follow<OstrelServerMasterPage>(
        OstrelMasterCalls::loadMasterPage(m_config, m_kind, m_session, kPageSize, 0, m_search->text().trimmed()),
        [this](const OstrelServerMasterPage &page) {
            // The page takes the place of the previous search's rows instead of adding to them,
            // and an answer without records empties the list.
            m_model->setRecords(page.items);
            return false;
        });
}

// Reverses the QVariant::fromValue() in choose(). A variant that holds no such record yields a
// default JSON value, which is null, so an opener can tell a page closed without a choice by
// is_null().
nlohmann::ordered_json ServerRecordPickerPage::recordOf(const QVariant &result)
{
    return result.value<nlohmann::ordered_json>();
}

void ServerRecordPickerPage::applyState()
{
    m_searchButton->setEnabled(!isLoading());
}

// recordAt() reads the list by position, so the row has to be checked first. An invalid index
// carries row -1 and is dropped here.
void ServerRecordPickerPage::choose(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // fromValue() copies the record, so the result does not depend on the model, which is
    // destroyed with this page. Under a parent that is not a PageStack a tap has no effect.
    if (auto *stack = qobject_cast<PageStack *>(parentWidget()))
        stack->finish(this, QVariant::fromValue(m_model->recordAt(row)));
}

} // namespace erp

#include "moc_server_record_picker_page.cpp"
