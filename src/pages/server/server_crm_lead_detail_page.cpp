/*
 * Shows one CRM lead and starts the actions on it. reload() fetches the lead, replaces m_detail
 * with the parsed answer and lets build() make a new set of rows, while applyState() derives from
 * m_detail, m_busy and the load what is visible and enabled. Row buttons carry positions in the
 * lists of m_detail, so rows and m_detail have to change together. Editing and linking open a page
 * on the surrounding stack and act on its result; follow-ups and site visits are passed to
 * ServerCrmActivityFlows. A lock on the lead closes off the changing actions but not refreshing or
 * opening the linked quotation.
 */
#include "pages/server/server_crm_lead_detail_page.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/ostrel_crm_calls.h"
#include "models/server/server_crm_values.h"
#include "pages/server/crm_activity_row.h"
#include "pages/server/crm_lead_form_page.h"
#include "pages/server/crm_lead_section.h"
#include "pages/server/crm_quotation_picker_page.h"
#include "pages/server/lead_summary_card.h"
#include "pages/server/quotation_summary_card.h"
#include "pages/server/server_crm_activity_flows.h"
#include "pages/server/server_quotation_detail_page.h"
#include "widgets/app_bar.h"
#include "widgets/filled_button.h"
#include "widgets/guarded_continuation.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/outlined_button.h"
#include "widgets/page_stack.h"
#include "widgets/screen_failure.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

constexpr int kBannerIconSize = 28;

QToolButton *barButton(AppBar *bar, const char *name, const QString &icon, const QString &tip)
{
    auto *button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(tip);
    MaterialIcons::setButtonIcon(button, icon, ThemePalette::color(ThemeColor::Primary), tip);
    bar->addAction(button);
    return button;
}

QWidget *lockedBanner(QWidget *parent)
{
    auto *banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("crm-lead-locked"));
    // The style is built with the banner's object name, so the name has to be set before this
    // line.
    banner->setStyleSheet(ThemePalette::cardStyle(banner->objectName(), ThemeColor::WarningTint, ThemeColor::Error));
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(ThemePalette::kSpaceWide, ThemePalette::kSpaceMedium, ThemePalette::kSpaceWide,
                            ThemePalette::kSpaceMedium);
    row->setSpacing(ThemePalette::kSpaceMedium);
    // Aligned to the top so that the icon stays beside the title when the texts wrap over several
    // lines.
    row->addWidget(MaterialIcons::label(QStringLiteral("lock"), ThemePalette::color(ThemeColor::Error), kBannerIconSize,
                                        QString(), banner),
                   0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("Lead locked after active Sales/Service conversion"), banner);
    title->setObjectName(QStringLiteral("crm-lead-locked-title"));
    title->setWordWrap(true);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    auto *text = new QLabel(QStringLiteral("CRM activities and lead editing are read-only."), banner);
    text->setWordWrap(true);
    texts->addWidget(title);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    return banner;
}

// The rows a load replaces go once the event that is running returns: a
// load can end inside a flow's dialog, opened from a button of those rows.
void retire(QWidget *content)
{
    // takeWidget() answers null while the scroll area is still empty, as it is before the first
    // lead is shown.
    if (!content)
        return;
    // takeWidget() leaves the widget without a parent, so nothing else would delete it.
    content->hide();
    content->deleteLater();
}

} // namespace

// The flows object is owned by the page and holds a reference back to it, so the two end together.
// It is created before the page's widgets exist and can't use them from its constructor.
ServerCrmLeadDetailPage::ServerCrmLeadDetailPage(OstrelServerConfig config, OstrelServerSession session, qint64 leadId,
                                                 OstrelApiClient client, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_leadId(leadId),
      m_client(std::move(client)), m_flows(std::make_unique<ServerCrmActivityFlows>(*this))
{
    setObjectName(QStringLiteral("server-crm-lead-detail"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_bar = new AppBar(QStringLiteral("Server CRM Lead"), this);
    m_refresh = barButton(m_bar, "crm-lead-refresh", QStringLiteral("refresh"), QStringLiteral("Refresh"));
    connect(m_refresh, &QToolButton::clicked, this, &ServerCrmLeadDetailPage::reload);
    m_edit = barButton(m_bar, "crm-lead-edit", QStringLiteral("edit"), QStringLiteral("Edit lead"));
    connect(m_edit, &QToolButton::clicked, this, &ServerCrmLeadDetailPage::_editLead);
    outer->addWidget(m_bar);

    // A lead in view stays through a refresh that fails; the failure is
    // said on this line above it.
    m_errorLine = LoadState::errorLine(QStringLiteral("crm-lead-error"), this);
    m_errorLine->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                                    0);
    outer->addWidget(m_errorLine);

    // The body switches between the lead, loading, an error with a retry, and the empty text. The
    // scroll area is its content and stays the same object for the life of the page; a reload
    // exchanges only the widget inside it.
    m_body = new LoadState(this);
    m_body->setEmptyText(QStringLiteral("CRM lead not available."));
    connect(m_body, &LoadState::retryRequested, this, &ServerCrmLeadDetailPage::reload);
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("crm-lead-scroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_body->setContent(m_scroll);
    outer->addWidget(m_body, 1);
    m_load = new ServerPagedLoad(QStringLiteral("The CRM lead could not be loaded."), this);
    m_load->expectRead();
    // Both signals are connected before the first reload() is queued, so no change of state is
    // missed.
    connect(m_load, &ServerPagedLoad::stateChanged, this, &ServerCrmLeadDetailPage::applyState);
    connect(m_load, &ServerPagedLoad::finished, this, &ServerCrmLeadDetailPage::loadFinished);
    // Called by hand once because no signal has come yet: it sets the title and leaves Edit
    // disabled while there is no lead.
    applyState();
    // The lead loads once the page is on its stack.
    QTimer::singleShot(0, this, &ServerCrmLeadDetailPage::reload);
}

// Defined here, where ServerCrmActivityFlows is a complete type, which deleting it through a
// std::unique_ptr requires.
ServerCrmLeadDetailPage::~ServerCrmLeadDetailPage() = default;

void ServerCrmLeadDetailPage::reload()
{
    // A reload follows a change: a load still running may have read the
    // lead before it, so the newest load is the one shown.
    m_load->beginAnew();
    // The answer replaces m_detail as a whole and the rows are rebuilt from it at once. Should
    // read() throw, the assignment does not happen and build() does not run, so the old lead and
    // its rows still match.
    m_load->follow<json>(OstrelCrmCalls(m_client).loadCrmLead(m_config, m_leadId, m_session),
                         [this](const json &answer) {
                             m_detail = ServerCrmLeadDetail::read(answer);
                             build();
                             return false;
                         });
}

void ServerCrmLeadDetailPage::build()
{
    // The listed buttons belong to the rows about to be replaced; the add functions below fill the
    // list again.
    m_actions.clear();
    // An answer without a lead also clears the rows of a lead shown before; applyState() then no
    // longer counts on one being there.
    if (!m_detail.lead) {
        retire(m_scroll->takeWidget());
        return;
    }
    // The new rows are put together completely off screen and exchanged in one step by
    // showInPlace(), so the old ones stay in view until then.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("crm-lead-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    column->setSpacing(ThemePalette::kSpaceMedium);
    if (m_detail.locked)
        column->addWidget(lockedBanner(content));
    column->addWidget(new LeadSummaryCard(*m_detail.lead, content));
    addActionButtons(content, column);
    addFollowups(content, column);
    addSiteVisits(content, column);
    addHistory(content, column);
    if (m_detail.quotation) {
        // Without a positive id there is nothing to open, so the card is given an empty function.
        // An id of 0 still shows the card, but with no action behind it.
        const qint64 quotationId = ServerCrmValues::wholeNumber(*m_detail.quotation, "id");
        std::function<void()> open;
        if (quotationId > 0)
            open = [this] { openQuotation(); };
        column->addWidget(new QuotationSummaryCard(*m_detail.quotation, open, content));
    }
    column->addStretch(1);
    showInPlace(content);
}

void ServerCrmLeadDetailPage::addActionButtons(QWidget *content, QVBoxLayout *column)
{
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(ThemePalette::kSpaceSmall);
    // Makes one button and registers it. The handler is passed as a pointer to a member without
    // arguments, which is why the flows are reached through small methods of this page.
    const auto action = [this, content, buttons](const char *name, const QString &label, const QString &icon,
                                                 bool filled, void (ServerCrmLeadDetailPage::*run)()) {
        auto *button = new QPushButton(label, content);
        button->setObjectName(QString::fromLatin1(name));
        if (filled)
            FilledButton::apply(button, ThemeColor::Primary, icon);
        else
            OutlinedButton::apply(button, icon);
        // These three buttons stay visible on a locked lead and are only disabled, unlike the
        // buttons in the rows, which are left out altogether.
        button->setEnabled(!m_detail.locked);
        connect(button, &QPushButton::clicked, this, run);
        buttons->addWidget(button);
        // Registered so that applyState() can switch it off while a request runs.
        m_actions.append(button);
    };
    action("crm-add-followup", QStringLiteral("Add Follow-up"), QStringLiteral("add_alert"), true,
           &ServerCrmLeadDetailPage::addFollowup);
    action("crm-add-site-visit", QStringLiteral("Add Site Visit"), QStringLiteral("add_location"), false,
           &ServerCrmLeadDetailPage::addSiteVisit);
    action("crm-link-quotation", QStringLiteral("Link Quotation"), QStringLiteral("link"), false,
           &ServerCrmLeadDetailPage::_linkQuotation);
    buttons->addStretch(1);
    column->addLayout(buttons);
}

void ServerCrmLeadDetailPage::addFollowups(QWidget *content, QVBoxLayout *column)
{
    const QColor primary = ThemePalette::color(ThemeColor::Primary);
    // The count covers completed follow-ups too: two done and three open give 5.
    auto *followups = new CrmLeadSection("crm-section-followups", QStringLiteral("Follow-ups"),
                                         int(m_detail.followups.size()), content);
    for (int i = 0; i < m_detail.followups.size(); ++i) {
        const json &entry = m_detail.followups.at(i);
        const bool done = ServerCrmLeadDetail::isCompleted(entry);
        const auto shown = ServerCrmLeadDetail::followupRow(entry);
        auto *row = new CrmActivityRow(done ? QStringLiteral("check_circle") : QStringLiteral("schedule"),
                                       ThemePalette::color(done ? ThemeColor::Success : ThemeColor::Alert), shown.title,
                                       shown.text);
        row->setObjectName(QStringLiteral("crm-followup-row"));
        // A follow-up that is done, or one on a locked lead, gets no button, so there is nothing
        // for applyState() to switch in that row.
        if (!m_detail.locked && !done) {
            auto *complete = new QPushButton(QStringLiteral("Complete"));
            complete->setObjectName(QStringLiteral("crm-followup-complete"));
            complete->setFlat(true);
            complete->setIcon(MaterialIcons::icon(QStringLiteral("task_alt"), primary));
            // A palette, not a style sheet: a lead may list two hundred of them.
            QPalette colours = complete->palette();
            colours.setColor(QPalette::ButtonText, primary);
            complete->setPalette(colours);
            // The position in m_detail.followups is captured, not the entry, and completed entries
            // count: with the first one done, the button of the second passes 1. It holds only as
            // long as the list these rows were built from.
            connect(complete, &QPushButton::clicked, this, [this, i] { completeFollowup(i); });
            row->setTrailing(complete);
            m_actions.append(complete);
        }
        followups->addRow(row);
    }
    column->addWidget(followups);
}

void ServerCrmLeadDetailPage::addSiteVisits(QWidget *content, QVBoxLayout *column)
{
    const QColor primary = ThemePalette::color(ThemeColor::Primary);
    auto *visits = new CrmLeadSection("crm-section-site-visits", QStringLiteral("Site Visits"),
                                      int(m_detail.siteVisits.size()), content);
    for (int i = 0; i < m_detail.siteVisits.size(); ++i) {
        const auto shown = ServerCrmLeadDetail::siteVisitRow(m_detail.siteVisits.at(i));
        auto *row = new CrmActivityRow(QStringLiteral("location_on"), primary, shown.title, shown.text);
        row->setObjectName(QStringLiteral("crm-site-visit-row"));
        if (!m_detail.locked) {
            // The menu button gets the visit's position in m_detail.siteVisits, under the same
            // rule as the positions of the follow-ups.
            QToolButton *menuButton = siteVisitMenuButton(i);
            row->setTrailing(menuButton);
            m_actions.append(menuButton);
        }
        visits->addRow(row);
    }
    column->addWidget(visits);
}

QToolButton *ServerCrmLeadDetailPage::siteVisitMenuButton(int index)
{
    auto *menuButton = new QToolButton;
    menuButton->setObjectName(QStringLiteral("crm-site-visit-menu"));
    menuButton->setToolTip(QStringLiteral("Site visit actions"));
    MaterialIcons::setButtonIcon(menuButton, QStringLiteral("more_vert"),
                                 ThemePalette::color(ThemeColor::TextSecondary), QStringLiteral("..."));
    // The menu is built when pressed: a lead may list a hundred visits.
    connect(menuButton, &QToolButton::clicked, this, [this, menuButton, index] {
        // Not the button's child: a reload while it is open replaces the
        // rows, and a choice then belongs to no row.
        QMenu menu;
        menu.setObjectName(QStringLiteral("crm-site-visit-actions"));
        QAction *edit = menu.addAction(QStringLiteral("Edit"));
        menu.addAction(QStringLiteral("Delete"));
        // exec() runs an event loop of its own, in which a reload can end and delete this button.
        // The guarded pointer turns null then, while menuButton itself would dangle.
        const QPointer<QToolButton> button(menuButton);
        // Opens at the button's lower left corner. The answer is null when the menu is closed
        // without a choice.
        QAction *chosen = menu.exec(menuButton->mapToGlobal(QPoint(0, menuButton->height())));
        if (!button || !chosen)
            return;
        // Worked out while the menu still exists: its actions are deleted with it when this
        // handler returns, so the delayed call carries a bool and not the action.
        const bool editing = chosen == edit;
        // The menu is gone before a dialog of the flow opens.
        QTimer::singleShot(0, this, [this, index, editing] {
            if (editing)
                editSiteVisit(index);
            else
                deleteSiteVisit(index);
        });
    });
    return menuButton;
}

// Both histories are read-only: their rows have no trailing button and add nothing to m_actions.
// An empty history still gets its section, with a count of 0.
void ServerCrmLeadDetailPage::addHistory(QWidget *content, QVBoxLayout *column)
{
    // The two sections differ only in their name, title, entries, icon and the function that turns
    // an entry into its texts, so these are the parameters.
    const auto history = [content, column](const char *name, const QString &title, const QList<json> &entries,
                                           const QString &icon, ServerCrmLeadDetail::RowText (*rowOf)(const json &)) {
        auto *section = new CrmLeadSection(name, title, int(entries.size()), content);
        for (const json &entry : entries) {
            const auto shown = rowOf(entry);
            section->addRow(
                new CrmActivityRow(icon, ThemePalette::color(ThemeColor::TextSecondary), shown.title, shown.text));
        }
        column->addWidget(section);
    };
    history("crm-section-status-history", QStringLiteral("Status History"), m_detail.statusHistory,
            QStringLiteral("history"), &ServerCrmLeadDetail::statusRow);
    history("crm-section-conversion-history", QStringLiteral("Conversion History"), m_detail.conversionHistory,
            QStringLiteral("swap_horiz"), &ServerCrmLeadDetail::conversionRow);
}

void ServerCrmLeadDetailPage::showInPlace(QWidget *content)
{
    // The reading place stays where it was across a reload.
    const int scrolled = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // The old rows are taken out first because setWidget() deletes a widget it still holds at
    // once, and that could be the one whose button is running this code.
    retire(m_scroll->takeWidget());
    m_scroll->setWidget(content);
    // A widget set on a scroll area that is already visible is not shown by itself.
    content->show();
    m_content = content;
    // The scroll bar's range follows the new rows only after they are laid out; set now, a
    // position of 800 could be cut to the range of the moment. If the new content is shorter, the
    // value ends at its new maximum. With the scroll area as context the call is dropped if the
    // page goes first.
    QTimer::singleShot(0, m_scroll, [scroll = m_scroll, scrolled] { scroll->verticalScrollBar()->setValue(scrolled); });
}

// Can be called at any time and as often as needed: it keeps no state and sets everything from the
// current values. Code that changes m_busy or m_detail relies on it to bring the buttons into
// line.
void ServerCrmLeadDetailPage::applyState()
{
    const bool lead = hasLead();
    m_bar->setTitle(lead ? ServerCrmValues::text(*m_detail.lead, "lead_number") : QStringLiteral("Server CRM Lead"));
    // Only a running load disables Refresh; a lock or a request that is changing the lead does
    // not.
    m_refresh->setEnabled(!isLoading());
    const bool locked = m_detail.locked;
    m_edit->setToolTip(locked ? QStringLiteral("Locked after conversion") : QStringLiteral("Edit lead"));
    // Edit stands in the bar and outlives the rows, so unlike the buttons in m_actions it also has
    // to check that there is a lead.
    m_edit->setEnabled(lead && !locked && !m_busy);
    for (const QPointer<QWidget> &action : std::as_const(m_actions)) {
        // The list holds guarded pointers, so a button deleted along with its row is skipped.
        if (action)
            action->setEnabled(!locked && !m_busy);
    }
    // A lead once shown stays in view through a refresh and its failure.
    const QString error = errorText();
    m_errorLine->setText(error);
    // Without a lead the same error fills the body instead, so it is not shown twice.
    m_errorLine->setVisible(lead && !error.isEmpty());
    // The order decides: a lead wins over loading, loading over an error left from before, and the
    // empty text is for a load that ended with neither lead nor error.
    if (lead)
        m_body->showContent();
    else if (isLoading())
        m_body->showLoading();
    else if (!error.isEmpty())
        m_body->showErrorText(error);
    else
        m_body->showEmpty();
}

void ServerCrmLeadDetailPage::setBusy(bool busy)
{
    // The flag alone changes nothing on screen; applyState() carries it to Edit and to the
    // registered buttons.
    m_busy = busy;
    applyState();
}

void ServerCrmLeadDetailPage::showFailure(std::exception_ptr failure)
{
    QString text;
    try {
        // The failure arrives as a pointer without a type, and throwing it again is how it is
        // sorted. An API error shows its own message; anything else goes through ScreenFailure
        // with a general text.
        std::rethrow_exception(failure);
    } catch (const OstrelApiException &error) {
        text = error.message();
        // The server may have kept the change: nothing is sent again by
        // itself, and the page shows the state it had until refreshed.
        if (error.writing())
            text += QStringLiteral(" Refresh this lead before trying again.");
    } catch (...) {
        text = ScreenFailure::shown(std::current_exception(), QStringLiteral("The CRM action failed."));
    }
    SnackBar::showError(this, text);
}

QWidget *ServerCrmLeadDetailPage::pageOnTop(QWidget *page,
                                            std::function<void(const std::optional<QVariant> &)> onResult)
{
    // The page has to be a direct child of a PageStack. If it is not, or has no parent, the new
    // page is deleted here, since the caller has given it away, and null is answered.
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack) {
        delete page;
        return nullptr;
    }
    // The page on top may report its result after this one is gone. The callbacks passed in
    // capture a plain `this`, so this check is what keeps them from running on a deleted page.
    const QPointer<ServerCrmLeadDetailPage> self(this);
    stack->push(page, [self, onResult](const std::optional<QVariant> &result) {
        if (self && onResult)
            onResult(result);
    });
    return page;
}

void ServerCrmLeadDetailPage::_editLead()
{
    // Checked here as well as on the button, so that the method keeps the rule whoever calls it;
    // the lead is dereferenced just below.
    if (!hasLead() || isLocked() || m_busy)
        return;
    pageOnTop(new CrmLeadFormPage(m_config, m_session, m_client, *m_detail.lead),
              [this](const std::optional<QVariant> &result) {
                  // Only a result of true reloads. A form closed with false or with no result
                  // leaves the page as it is.
                  if (result && result->toBool())
                      reload();
              });
}

void ServerCrmLeadDetailPage::_linkQuotation()
{
    if (!hasLead() || isLocked() || m_busy)
        return;
    // Refused before the picker opens, so the user does not choose a quotation in vain.
    if (ServerCrmLeadDetail::statusOf(*m_detail.lead) == QLatin1String("Lost")) {
        SnackBar::showError(this, QStringLiteral("A Lost lead cannot be linked to a quotation."));
        return;
    }
    pageOnTop(new CrmQuotationPickerPage(m_config, m_session, m_client), [this](const std::optional<QVariant> &result) {
        // No result, or a value that does not convert to a number and so becomes 0, sends nothing.
        if (result && result->toLongLong() > 0)
            sendLink(result->toLongLong());
    });
}

void ServerCrmLeadDetailPage::sendLink(qint64 quotationId)
{
    // Checked a second time: while the picker was open a load may have ended and brought a lock,
    // or another request may have started.
    if (!hasLead() || isLocked() || m_busy)
        return;
    // Set before the request goes, so a second click can't send the link twice. Both callbacks
    // below clear it first; a path that did not would leave the actions disabled.
    setBusy(true);
    continueOn(
        this, OstrelCrmCalls(m_client).linkCrmQuotation(m_config, m_leadId, quotationId, m_session),
        [this](const json &answer) {
            setBusy(false);
            SnackBar::showMessage(this, QStringLiteral("Quotation ") +
                                            ServerCrmValues::text(answer, "quotation_number") +
                                            QStringLiteral(" linked."));
            // Emitted when the request has been answered, with the page no longer busy but before
            // the new lead is loaded, so a listener still sees the old m_detail.
            Q_EMIT actionFinished();
            reload();
        },
        [this](std::exception_ptr failure) {
            // A failure is shown without a reload: the lead on screen stays as it was, and the
            // user decides when to refresh.
            setBusy(false);
            showFailure(failure);
            Q_EMIT actionFinished();
        });
}

void ServerCrmLeadDetailPage::openQuotation()
{
    // Neither the lock nor a running request is checked, because opening the quotation changes
    // nothing on the lead.
    if (!m_detail.quotation)
        return;
    // The id is read again at the click rather than captured by build(), so it comes from the
    // m_detail of that moment.
    const qint64 id = ServerCrmValues::wholeNumber(*m_detail.quotation, "id");
    if (id > 0)
        pageOnTop(new ServerQuotationDetailPage(m_config, m_session, id, m_client));
}

void ServerCrmLeadDetailPage::addFollowup()
{
    m_flows->_addFollowup();
}

// The index is the one captured in addFollowups() and counts the whole list, not just the open
// follow-ups.
void ServerCrmLeadDetailPage::completeFollowup(int index)
{
    m_flows->_completeFollowup(index);
}

void ServerCrmLeadDetailPage::addSiteVisit()
{
    // Called without an index, which stands at -1 and means a new visit; editSiteVisit() uses the
    // same flow with a position from 0 up.
    m_flows->_siteVisit();
}

void ServerCrmLeadDetailPage::editSiteVisit(int index)
{
    m_flows->_siteVisit(index);
}

void ServerCrmLeadDetailPage::deleteSiteVisit(int index)
{
    // The deletion, like the edit, arrives here only after the row's menu has closed, through the
    // delayed call in siteVisitMenuButton().
    m_flows->_deleteSiteVisit(index);
}

} // namespace erp

#include "moc_server_crm_lead_detail_page.cpp"
