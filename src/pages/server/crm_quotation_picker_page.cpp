/*
 * Searches quotations through a loader, shows each result as a clickable row and hands the chosen
 * id to the page stack that holds this page. The constructor queues the first search; later ones
 * start from Enter or the arrow button, and the loader's callback replaces m_rows and rebuilds the
 * list. A row widget knows its quotation only by an index into m_rows, so the two must be renewed
 * together. A click on a row passes through the event filter to choose, while the eye button leads
 * to preview, which does not finish this page.
 */
#include "pages/server/crm_quotation_picker_page.h"

#include "data/api/ostrel_sales_document_calls.h"
#include "models/server/server_crm_values.h"
#include "pages/server/crm_activity_row.h"
#include "pages/server/server_paged_load.h"
#include "pages/server/server_quotation_detail_page.h"
#include "widgets/app_bar.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

// Dynamic property on each row widget that holds its index in m_rows; eventFilter reads it back to
// learn which row was clicked.
const char *const kRowProperty = "quotation-row";

} // namespace

CrmQuotationPickerPage::CrmQuotationPickerPage(OstrelServerConfig config, OstrelServerSession session,
                                               OstrelApiClient client, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_client(std::move(client))
{
    setObjectName(QStringLiteral("crm-quotation-picker"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(QStringLiteral("Link Server Quotation"), this));

    auto *top = new QVBoxLayout;
    top->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                            ThemePalette::kSpaceSmall);
    top->setSpacing(ThemePalette::kSpaceSmall);
    auto *row = new QHBoxLayout;
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("quotation-search"));
    m_search->setPlaceholderText(QStringLiteral("Search quotation / customer / mobile"));
    m_search->setAccessibleName(m_search->placeholderText());
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextSecondary)),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::returnPressed, this, &CrmQuotationPickerPage::search);
    row->addWidget(m_search, 1);
    m_searchButton = new QToolButton(this);
    m_searchButton->setObjectName(QStringLiteral("quotation-search-button"));
    m_searchButton->setToolTip(QStringLiteral("Search"));
    MaterialIcons::setButtonIcon(m_searchButton, QStringLiteral("arrow_forward"),
                                 ThemePalette::color(ThemeColor::Primary), QStringLiteral("Search"));
    connect(m_searchButton, &QToolButton::clicked, this, &CrmQuotationPickerPage::search);
    row->addWidget(m_searchButton);
    top->addLayout(row);
    m_progress = LoadState::busyBar(QStringLiteral("quotation-progress"), this);
    top->addWidget(m_progress);
    m_errorLabel = LoadState::errorLine(QStringLiteral("quotation-error"), this);
    top->addWidget(m_errorLabel);
    m_load = new ServerPagedLoad(QStringLiteral("Server quotations could not be loaded."), this);
    m_load->showOn(m_progress, m_errorLabel);
    connect(m_load, &ServerPagedLoad::stateChanged, this, &CrmQuotationPickerPage::applyState);
    connect(m_load, &ServerPagedLoad::finished, this, &CrmQuotationPickerPage::searchFinished);
    outer->addLayout(top);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("quotation-list"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(ThemePalette::kPagePadding, 0, ThemePalette::kPagePadding, 0);
    m_listLayout->setSpacing(0);
    // This stretch must stay the last item: it pushes the rows to the top, and showRows relies on
    // it both when clearing and when inserting.
    m_listLayout->addStretch(1);
    scroll->setWidget(m_list);
    outer->addWidget(scroll, 1);
    // Until the first search starts the page looks as it will while it runs.
    m_progress->show();
    m_searchButton->setEnabled(false);
    // Queued for the event loop, so the opener can put the page on its stack and connect to
    // searchFinished before the search starts.
    QTimer::singleShot(0, this, &CrmQuotationPickerPage::search);
}

void CrmQuotationPickerPage::search()
{
    // A refused begin leaves the running search and the rows on screen as they are.
    if (!m_load->begin(true))
        return;
    m_load->follow<OstrelServerDocumentPage>(
        OstrelSalesDocumentCalls(m_client).loadQuotationsPage(m_config, m_search->text().trimmed(), m_session),
        [this](const OstrelServerDocumentPage &page) {
            // Must come before showRows, which builds the widgets from m_rows and gives them
            // indices into it.
            m_rows = page.items;
            showRows();
            return false;
        });
}

void CrmQuotationPickerPage::showRows()
{
    // Removes from the front until only the stretch is left. takeAt merely detaches an item from
    // the layout, so the row widget and its layout item are both deleted here.
    while (m_listLayout->count() > 1) {
        QLayoutItem *item = m_listLayout->takeAt(0);
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < m_rows.size(); ++i) {
        const json &quotation = m_rows.at(i);
        // Reading a missing key through a const json is undefined, so contains is asked first; a
        // quotation without a total hands a null value to the formatter.
        const auto total = quotation.contains("grand_total") ? quotation["grand_total"] : json();
        auto *row = new CrmActivityRow(QStringLiteral("request_quote"), ThemePalette::color(ThemeColor::Primary),
                                       ServerCrmValues::text(quotation, "quotation_number") + QStringLiteral(" • ") +
                                           ServerCrmValues::text(quotation, "customer_name"),
                                       ServerCrmValues::text(quotation, "status") + QStringLiteral(" • ") +
                                           ServerCrmValues::_crmRupees(total));
        row->setObjectName(QStringLiteral("quotation-row"));
        row->setProperty(kRowProperty, i);
        row->setCursor(Qt::PointingHandCursor);
        row->installEventFilter(this);
        auto *eye = new QToolButton;
        eye->setObjectName(QStringLiteral("quotation-preview"));
        eye->setToolTip(QStringLiteral("Preview"));
        MaterialIcons::setButtonIcon(eye, QStringLiteral("visibility"), ThemePalette::color(ThemeColor::Primary),
                                     QStringLiteral("Preview"));
        // Holds the index by value, since the loop variable is gone by the time of the click; the
        // quotation is then looked up in m_rows.
        connect(eye, &QToolButton::clicked, this, [this, i] { preview(i); });
        row->setTrailing(eye);
        // Inserting at i keeps the order of m_rows and leaves the stretch behind: after two rows
        // it has moved from position 0 to 2.
        m_listLayout->insertWidget(i, row);
    }
}

// Turns a left-button release over a row into a choice. Qt sends the release to the widget that
// was pressed even when the pointer has left it, so the rectangle test lets the user cancel by
// dragging away. Other events get the default handling.
bool CrmQuotationPickerPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease) {
        auto *row = qobject_cast<QWidget *>(watched);
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (row && mouse->button() == Qt::LeftButton && row->rect().contains(mouse->position().toPoint())) {
            const int index = row->property(kRowProperty).toInt();
            // Closing deletes the row; let its event return first.
            QTimer::singleShot(0, this, [this, index] { choose(index); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CrmQuotationPickerPage::choose(int row)
{
    // The call from a click is deferred, and m_rows may have been replaced by a shorter result in
    // between, so the index is checked on arrival.
    if (row < 0 || row >= m_rows.size())
        return;
    const qint64 id = ServerCrmValues::wholeNumber(m_rows.at(row), "id");
    // An id of zero or below counts as unusable, and the page stays open.
    if (id <= 0)
        return;
    // Looked up at the time of the call because the page can be created before it joins a stack;
    // under any other parent nothing closes.
    if (auto *stack = qobject_cast<PageStack *>(parentWidget()))
        stack->finish(this, QVariant(id));
}

void CrmQuotationPickerPage::preview(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const qint64 id = ServerCrmValues::wholeNumber(m_rows.at(row), "id");
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    // The detail page is created only when there is both a usable id and a stack to push it on, so
    // none is built that nothing would show.
    if (id > 0 && stack)
        stack->push(new ServerQuotationDetailPage(m_config, m_session, id, m_client));
}

// Runs on the loader's stateChanged. Only the button is switched off: the field stays editable
// during a load, and pressing Enter there is turned away by begin in search.
void CrmQuotationPickerPage::applyState()
{
    m_searchButton->setEnabled(!isLoading());
}

} // namespace erp

#include "moc_crm_quotation_picker_page.cpp"
