/*
 * Lets the user settle records that need a decision, by linking, editing or syncing again. _load()
 * fetches a summary, renderSummary() turns it into counts and buttons, and renderRows() sets the
 * list's row count; the list then calls back into rowHeight() and buildRow(). Actions go through
 * startActing(), one or more follow() calls and endActing(), and their handlers return early while
 * m_acting is set. Rows are not stored: rowKind() works them out from m_summary, m_masterRetry and
 * m_salesRetry, so a change to one of these must be followed by renderRows() before the list asks
 * for a row.
 */
#include "pages/settings/server_sync_review_page.h"

#include "data/api/ostrel_future.h"
#include "database/database_helper.h"
#include "pages/settings/server_sync_cards.h"
#include "pages/settings/server_sync_mobile_dialog.h"
#include "pages/settings/server_sync_review_cards.h"
#include "pages/settings/server_sync_review_list.h"
#include "widgets/app_bar.h"
#include "widgets/confirm_dialog.h"
#include "widgets/filled_button.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/snack_bar.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

ServerSyncReviewPage::ServerSyncReviewPage(const OstrelServerConfig &config, const OstrelServerSession &session,
                                           QWidget *parent)
    : QWidget(parent), m_database(DatabaseHelper::instance().database()), m_config(config), m_session(session)
{
    setObjectName(QStringLiteral("server-sync-review-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new AppBar(QStringLiteral("Review Cleanup"), this);
    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(QStringLiteral("refresh-review"));
    m_refresh->setToolTip(QStringLiteral("Refresh"));
    MaterialIcons::setButtonIcon(m_refresh, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("Refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { _load(); });
    bar->addAction(m_refresh);
    outer->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding, 0);
    body->setSpacing(ThemePalette::kSpaceSmall);
    outer->addLayout(body, 1);

    QFrame *intro = ServerSyncCards::card(QStringLiteral("review-intro"));
    ServerSyncCards::column(intro)->addWidget(ServerSyncCards::text(QStringLiteral("Safe Review Cleanup"), {}, true));
    ServerSyncCards::column(intro)->addWidget(ServerSyncCards::text(
        QStringLiteral("GREEN records sync automatically. This page shows only YELLOW review records. Manual links "
                       "never overwrite server data. Safe Retry uses the existing duplicate/idempotency protection.")));
    body->addWidget(intro);

    m_loadingBar = LoadState::busyBar(QStringLiteral("review-loading"), this);
    body->addWidget(m_loadingBar);

    m_actingArea = new QWidget(this);
    auto *acting = new QVBoxLayout(m_actingArea);
    acting->setContentsMargins(0, 0, 0, 0);
    auto *actingBar = new QProgressBar(m_actingArea);
    actingBar->setObjectName(QStringLiteral("acting-progress"));
    actingBar->setRange(0, 0);
    actingBar->setTextVisible(false);
    acting->addWidget(actingBar);
    m_progressLabel = ServerSyncCards::text(QString(), QStringLiteral("acting-progress-text"));
    acting->addWidget(m_progressLabel);
    body->addWidget(m_actingArea);

    m_errorLabel = ServerSyncCards::text(QString(), QStringLiteral("review-error"));
    m_errorLabel->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    body->addWidget(m_errorLabel);

    m_summaryArea = new QWidget(this);
    m_summaryLayout = new QVBoxLayout(m_summaryArea);
    m_summaryLayout->setContentsMargins(0, 0, 0, 0);
    m_summaryLayout->setSpacing(ThemePalette::kSpaceSmall);
    auto *buttons = new QHBoxLayout;
    // The order matters: m_actionButtons is used by position, with 0 for preparing SKUs, 1 for
    // resetting links and 2 for the retry, here and in renderSummary().
    const struct {
        const char *text;
        const char *name;
    } actions[] = {{"Prepare Safe Product SKUs", "prepare-skus"},
                   {"Reset Manual Links", "reset-links"},
                   {"Safe Retry Masters + Sales/Service", "safe-retry"}};
    for (const auto &action : actions) {
        auto *button = new QPushButton(QString::fromUtf8(action.text), m_summaryArea);
        button->setObjectName(QString::fromUtf8(action.name));
        buttons->addWidget(button);
        m_actionButtons.append(button);
    }
    buttons->addStretch(1);
    FilledButton::apply(m_actionButtons[2], ThemeColor::Primary, QStringLiteral("sync"));
    connect(m_actionButtons[0], &QPushButton::clicked, this, [this] { _bulkAssignSkus(); });
    connect(m_actionButtons[1], &QPushButton::clicked, this, [this] { _resetManualLinks(); });
    connect(m_actionButtons[2], &QPushButton::clicked, this, [this] { _retrySafeSync(); });
    m_summaryLayout->addLayout(buttons);
    m_listHeading = ServerSyncCards::text(QString(), QStringLiteral("needs-review-heading"), true);
    m_summaryLayout->addWidget(m_listHeading);
    body->addWidget(m_summaryArea);

    // Both callbacks read the page's current state and m_list itself. The list starts with no
    // rows, so neither is needed until renderRows() gives it some, by which time m_list is set.
    m_list = new ServerSyncReviewList([this](int row, int width) { return rowHeight(row, width); },
                                      [this](int row, int width) { return buildRow(row, width); }, this);
    m_list->setObjectName(QStringLiteral("review-list"));
    m_list->setMinimumHeight(kMinimumListHeight);
    body->addWidget(m_list, 1);

    m_progressTimer.setInterval(kProgressRedrawMs);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { showProgress(); });

    render();
    _load();
}

ServerSyncReviewPage::~ServerSyncReviewPage() = default;

std::optional<QString> ServerSyncReviewPage::_editedSaleBillNumber(const QString &message)
{
    return ServerSyncReviewCards::editedSaleBillNumber(message);
}

// Fetches the summary and redraws when it arrives. A failed load keeps the earlier m_summary, and
// so the rows already listed, and only adds the error text. The retry results are left alone too,
// so their cards outlast a reload.
void ServerSyncReviewPage::_load()
{
    m_loading = true;
    m_error.reset();
    render();
    const OstrelServerConfig config = m_config;
    const OstrelServerSession session = m_session;
    ServerSyncTask::start(
        m_database, this,
        [config, session](const LocalServerSyncService &service, const ServerSyncTask::Progress &) {
            return ServerSyncTask::carry(service.loadReviewItems(config, session));
        },
        [this](const std::any &result, const std::optional<QString> &error) {
            if (error)
                m_error = error;
            else
                m_summary = std::any_cast<LocalServerReviewSummary>(result);
            // Cleared before drawing, because renderSummary() ends in render(), which reads the
            // flag. The render() below is needed for the failed case, where renderSummary() is
            // skipped.
            m_loading = false;
            if (!error)
                renderSummary();
            render();
        });
}

// Opens an action: the error of an earlier action or load is cleared, and the buttons go off
// through render(). It must be matched by endActing(), reached either from the last step's
// callback or from follow() on failure.
void ServerSyncReviewPage::startActing(const QString &progressText)
{
    m_acting = true;
    m_error.reset();
    m_progressText = progressText;
    m_progressLabel->setText(progressText);
    m_progressTimer.start();
    render();
}

// Closes an action and enables the buttons again. m_error is not touched, so an error set by
// follow() just before is what render() then shows.
void ServerSyncReviewPage::endActing()
{
    m_progressTimer.stop();
    m_task.reset();
    m_acting = false;
    m_progressText.clear();
    m_progressLabel->clear();
    render();
}

// Runs one step of an action that startActing() has opened. On failure it ends the action itself
// and `done` is not called. On success the action stays open, so `done` must either start another
// step with follow() or call endActing(), or the buttons would stay disabled.
void ServerSyncReviewPage::follow(ServerSyncTask::Operation operation, ServerSyncTask::Done done)
{
    m_task = ServerSyncTask::start(
        m_database, this, std::move(operation),
        [this, done = std::move(done)](const std::any &result, const std::optional<QString> &error) {
            if (error) {
                m_error = error;
                endActing();
                return;
            }
            done(result, error);
        });
}

void ServerSyncReviewPage::showProgress()
{
    if (!m_task)
        return;
    if (const std::optional<QString> latest = m_task->takeProgress()) {
        m_progressText = *latest;
        m_progressLabel->setText(m_progressText);
    }
}

// The common path for one-step actions: on success it closes the action, loads the summary again
// and reports the text that `success` makes from the result. On failure follow() has already ended
// the action and there is no reload; a reload would also wipe the error, since _load() clears
// m_error.
void ServerSyncReviewPage::_runAction(const QString &progressText, ServerSyncTask::Operation action, Success success)
{
    startActing(progressText);
    follow(std::move(action), [this, success = std::move(success)](const std::any &result, auto &&) {
        const QString text = success(result);
        endActing();
        _load();
        SnackBar::showSuccess(this, text);
    });
}

// Takes copies because a load may finish while the dialog is open and replace m_summary, the
// source of the records on the cards. Only the kind and the two ids go to the service; the titles
// and detail serve the question.
void ServerSyncReviewPage::_link(LocalServerReviewItem item, LocalServerReviewCandidate candidate)
{
    if (m_acting)
        return;
    // The page can be destroyed while the dialog is open. The guard is tested after the answer and
    // before members are read, so a vanished page ends the call there.
    const QPointer<ServerSyncReviewPage> self(this);
    const QString text = QStringLiteral("Local: %1\n\nServer: %2\n%3\n\nThis saves only a Local → Server mapping. It "
                                        "does not overwrite the server record.")
                             .arg(item.title, candidate.title, candidate.detail);
    if (!ConfirmDialog::ask(this, QStringLiteral("Link these records?"), text, QStringLiteral("Cancel"),
                            QStringLiteral("Link")) ||
        !self)
        return;
    const OstrelServerConfig config = m_config;
    const OstrelServerSession session = m_session;
    // Pulled into locals so that [=] below captures plain values. Naming a member inside that
    // lambda would capture the page pointer instead.
    const LocalServerReviewKind kind = item.kind;
    const qint64 localId = item.localId;
    const qint64 serverId = candidate.serverId;
    _runAction(
        QStringLiteral("Saving safe mapping…"),
        [=](const LocalServerSyncService &service, const ServerSyncTask::Progress &) {
            return ServerSyncTask::carry(service.linkReviewItem(config, session, kind, localId, serverId));
        },
        [](const std::any &) { return QStringLiteral("Mapping saved. Existing server data was not overwritten."); });
}

void ServerSyncReviewPage::_assignSku(LocalServerReviewItem item)
{
    if (m_acting)
        return;
    const QPointer<ServerSyncReviewPage> self(this);
    const QString text = QStringLiteral("%1 has no barcode/SKU and no exact-name server Product. A unique "
                                        "BRIVANE-SYNC SKU will be added to this local Product. Stage 1 can then "
                                        "create it safely on the server.")
                             .arg(item.title);
    if (!ConfirmDialog::ask(this, QStringLiteral("Assign safe Sync SKU?"), text, QStringLiteral("Cancel"),
                            QStringLiteral("Assign SKU")) ||
        !self)
        return;
    const OstrelServerConfig config = m_config;
    const OstrelServerSession session = m_session;
    const qint64 localId = item.localId;
    _runAction(
        QStringLiteral("Assigning unique Sync SKU…"),
        [=](const LocalServerSyncService &service, const ServerSyncTask::Progress &) {
            return ServerSyncTask::carry(service.assignSafeSyncSku(config, session, localId));
        },
        [](const std::any &) { return QStringLiteral("Unique Sync SKU assigned."); });
}

// Takes no item: the service picks the products itself. The number on the button comes from the
// last loaded summary, so the count reported at the end can differ from it.
void ServerSyncReviewPage::_bulkAssignSkus()
{
    if (m_acting)
        return;
    const QPointer<ServerSyncReviewPage> self(this);
    if (!ConfirmDialog::ask(this, QStringLiteral("Prepare unmatched Products?"),
                            QStringLiteral("This assigns a unique BRIVANE-SYNC SKU only to local Products that have "
                                           "no barcode/SKU AND no exact-name Product on the server. Possible server "
                                           "matches are left untouched for manual review."),
                            QStringLiteral("Cancel"), QStringLiteral("Prepare Safe SKUs")) ||
        !self)
        return;
    const OstrelServerConfig config = m_config;
    const OstrelServerSession session = m_session;
    _runAction(
        QStringLiteral("Preparing unmatched Products…"),
        [=](const LocalServerSyncService &service, const ServerSyncTask::Progress &progress) {
            return ServerSyncTask::carry(service.assignSafeSyncSkusForUnmatchedProducts(config, session, progress));
        },
        [](const std::any &result) {
            return QStringLiteral("%1 Products prepared with safe Sync SKU.").arg(std::any_cast<int>(result));
        });
}

void ServerSyncReviewPage::_setCustomerMobile(LocalServerReviewItem item)
{
    if (m_acting)
        return;
    const QPointer<ServerSyncReviewPage> self(this);
    // This exact text is treated as no number, so the field starts empty; any other detail is
    // offered for editing as it stands. If the wording given to such items changes, this
    // comparison must change with it, or the sentence would be prefilled as a mobile.
    const QString prefill = item.detail == QLatin1String("Mobile not entered") ? QString() : item.detail;
    const std::optional<QString> mobile = ServerSyncMobileDialog::ask(this, item.title, prefill);
    if (!mobile || mobile->isEmpty() || !self)
        return;
    const qint64 localId = item.localId;
    const QString typed = *mobile;
    _runAction(
        QStringLiteral("Updating Customer mobile…"),
        [localId, typed](const LocalServerSyncService &service, const ServerSyncTask::Progress &) {
            // The call gives no result to pass on, so a ready future with an empty std::any fills
            // the operation's return value. The success callback must therefore not cast it.
            service.updateReviewCustomerMobile(localId, typed);
            return OstrelFuture::ready(std::any());
        },
        [](const std::any &) {
            return QStringLiteral("Customer mobile updated. Run Safe Retry after review cleanup.");
        });
}

void ServerSyncReviewPage::_resetManualLinks()
{
    if (m_acting)
        return;
    const QPointer<ServerSyncReviewPage> self(this);
    if (!ConfirmDialog::ask(this, QStringLiteral("Reset manual links?"),
                            QStringLiteral("This removes only the local Review Cleanup mapping file. It does not "
                                           "delete or edit any server Customer/Product. Linked items will appear in "
                                           "Review again so you can choose a different match."),
                            QStringLiteral("Cancel"), QStringLiteral("Reset Links")) ||
        !self)
        return;
    _runAction(
        QStringLiteral("Resetting manual links…"),
        [](const LocalServerSyncService &service, const ServerSyncTask::Progress &) {
            service.clearReviewLinks();
            return OstrelFuture::ready(std::any());
        },
        [](const std::any &) { return QStringLiteral("Manual links reset. Server data was not changed."); });
}

// Runs two steps in one action, the second started from the first one's callback, so sales and
// service are not tried when the masters step ends in an error. It can't use _runAction(), which
// closes the action after a single step.
void ServerSyncReviewPage::_retrySafeSync()
{
    if (m_acting)
        return;
    const QPointer<ServerSyncReviewPage> self(this);
    if (!ConfirmDialog::ask(this, QStringLiteral("Retry masters + Sales/Service?"),
                            QStringLiteral("First, safe Customer/Product sync will run. Then Service Job Cards and "
                                           "Sales will retry. Existing imported records are protected by the same "
                                           "source keys and idempotency rules, so they are not duplicated."),
                            QStringLiteral("Cancel"), QStringLiteral("Safe Retry")) ||
        !self)
        return;
    // Old results go first, and the list is told at once. With 3 items and both cards it has 5
    // rows; were it left at 5, rowKind() would call row 3 a sales card and rowHeight() would read
    // an empty m_salesRetry.
    m_masterRetry.reset();
    m_salesRetry.reset();
    renderRows();
    startActing(QStringLiteral("Retrying Customer/Product masters…"));
    const OstrelServerConfig config = m_config;
    const OstrelServerSession session = m_session;
    follow(
        [=](const LocalServerSyncService &service, const ServerSyncTask::Progress &progress) {
            return ServerSyncTask::carry(service.syncMissingMasters(config, session, progress));
        },
        [this, config, session](const std::any &masters, auto &&) {
            // Stored and drawn before the second step starts, so the masters card shows during
            // that step and stays if it fails.
            m_masterRetry = std::any_cast<LocalServerSyncResult>(masters);
            m_progressText = QStringLiteral("Retrying Service Job Cards + Sales…");
            m_progressLabel->setText(m_progressText);
            renderRows();
            follow(
                [=](const LocalServerSyncService &service, const ServerSyncTask::Progress &progress) {
                    return ServerSyncTask::carry(service.syncSalesAndService(config, session, progress));
                },
                [this](const std::any &sales, auto &&) {
                    m_salesRetry = std::any_cast<LocalServerTransactionSyncResult>(sales);
                    // The action ends before the list is rebuilt, so the new cards are built with
                    // m_acting false and their buttons enabled.
                    endActing();
                    renderRows();
                    // The listed items date from before the sync, so the summary is fetched again;
                    // both result cards stay, as a load does not touch them.
                    _load();
                });
        });
}

// Also two steps: push the one invoice, then run the sales and service sync, whose result replaces
// m_salesRetry and so its card. If the push fails, the sync does not start and the old card stays.
// The number is copied because the card whose button asked may be deleted before the work is done.
void ServerSyncReviewPage::_updateServerSaleFromLocal(QString billNumber)
{
    if (m_acting)
        return;
    const QPointer<ServerSyncReviewPage> self(this);
    const QString text =
        QStringLiteral("Use this only when the Local invoice is the corrected version of the SAME server invoice. "
                       "The server will verify the existing source mapping or stable invoice identity before "
                       "changing anything. Manual server-side payment activity is protected and will block the "
                       "update instead of being overwritten.\n\nHistorical stock movement will NOT be replayed.");
    if (!ConfirmDialog::ask(this, QStringLiteral("Update Server %1 from Local?").arg(billNumber), text,
                            QStringLiteral("Cancel"), QStringLiteral("Update Server from Local")) ||
        !self)
        return;
    startActing(QStringLiteral("Updating %1 on the server…").arg(billNumber));
    const OstrelServerConfig config = m_config;
    const OstrelServerSession session = m_session;
    follow(
        [=](const LocalServerSyncService &service, const ServerSyncTask::Progress &) {
            return ServerSyncTask::carry(service.updateServerSaleFromLocal(billNumber, config, session));
        },
        [this, config, session, billNumber](const std::any &, auto &&) {
            m_progressText = QStringLiteral("Confirming Sales / Service sync…");
            m_progressLabel->setText(m_progressText);
            follow(
                [=](const LocalServerSyncService &service, const ServerSyncTask::Progress &progress) {
                    return ServerSyncTask::carry(service.syncSalesAndService(config, session, progress));
                },
                [this, billNumber](const std::any &sales, auto &&) {
                    m_salesRetry = std::any_cast<LocalServerTransactionSyncResult>(sales);
                    endActing();
                    renderRows();
                    SnackBar::showSuccess(this, QStringLiteral("%1 updated safely on the server.").arg(billNumber));
                });
        });
}

QFrame *ServerSyncReviewPage::_countCard(const QString &objectName, const QString &label, qint64 value,
                                         const QString &note)
{
    return ServerSyncCards::figure(objectName, label, value, note);
}

// Brings visibility and enabled states in line with the flags, without adding or removing rows, so
// it can be called after any state change. Refresh waits for both loading and acting, while the
// other buttons wait only for acting.
void ServerSyncReviewPage::render()
{
    m_refresh->setEnabled(!m_loading && !m_acting);
    m_loadingBar->setVisible(m_loading);
    m_actingArea->setVisible(m_acting);
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_summaryArea->setVisible(m_summary.has_value());
    for (QPushButton *button : std::as_const(m_actionButtons))
        button->setEnabled(!m_acting);
    for (QPushButton *button : m_list->viewport()->findChildren<QPushButton *>())
        button->setEnabled(!m_acting);
}

void ServerSyncReviewPage::renderSummary()
{
    // The count cards are made anew each time. Deleting the old widget also takes it out of the
    // layout, and position 0 puts the new one back above the buttons.
    delete m_counts;
    m_counts = nullptr;
    if (!m_summary)
        return;
    const LocalServerReviewSummary &summary = *m_summary;
    m_counts = new QWidget(m_summaryArea);
    auto *counts = new QHBoxLayout(m_counts);
    counts->setContentsMargins(0, 0, 0, 0);
    counts->addWidget(_countCard(QStringLiteral("count-customer-review"), QStringLiteral("Customer Review"),
                                 summary.customerReview()));
    counts->addWidget(
        _countCard(QStringLiteral("count-product-review"), QStringLiteral("Product Review"), summary.productReview()));
    counts->addWidget(_countCard(QStringLiteral("count-manual-links"), QStringLiteral("Manual Links"),
                                 summary.linkedCustomers + summary.linkedProducts, QStringLiteral("Resolved safely")));
    m_summaryLayout->insertWidget(0, m_counts);

    const auto safe = std::count_if(summary.reviewItems.cbegin(), summary.reviewItems.cend(),
                                    [](const LocalServerReviewItem &item) { return item.canAssignSyncSku; });
    m_actionButtons[0]->setText(QStringLiteral("Prepare %1 Safe Product SKUs").arg(safe));
    m_actionButtons[0]->setVisible(safe > 0);
    m_actionButtons[1]->setVisible(summary.linkedCustomers + summary.linkedProducts > 0);
    m_listHeading->setText(QStringLiteral("Needs Review (%1)").arg(summary.reviewItems.size()));
    m_listHeading->setVisible(!summary.reviewItems.isEmpty());
    renderRows();
}

// Works out the row count and has the list start afresh. A summary with no items still counts 1,
// for the empty card; before the first summary it counts nothing. So 3 items with both results
// give 5 rows, and no items with one result give 2.
void ServerSyncReviewPage::renderRows()
{
    int rows = 0;
    if (m_summary)
        rows += m_summary->reviewItems.isEmpty() ? 1 : static_cast<int>(m_summary->reviewItems.size());
    rows += (m_masterRetry ? 1 : 0) + (m_salesRetry ? 1 : 0);
    m_list->setRowCount(rows);
    render();
}

// Maps a row to its content by the same sums and order as renderRows(), so the two must be changed
// together. With 3 items and both results, row 3 leaves 0 and is the masters card, and row 4
// leaves 1 and is the sales card. Without a masters result, row 3 falls through to sales.
ServerSyncReviewPage::RowKind ServerSyncReviewPage::rowKind(int row) const
{
    int rest = row;
    if (m_summary) {
        const int first = m_summary->reviewItems.isEmpty() ? 1 : static_cast<int>(m_summary->reviewItems.size());
        if (rest < first)
            return m_summary->reviewItems.isEmpty() ? RowKind::empty : RowKind::item;
        rest -= first;
    }
    if (m_masterRetry && rest == 0)
        return RowKind::masterRetry;
    // Reached by elimination, with no check of m_salesRetry, so the row must be below the count
    // that renderRows() set.
    return RowKind::salesRetry;
}

QFrame *ServerSyncReviewPage::_reviewCard(const LocalServerReviewItem &item, int width) const
{
    return ServerSyncReviewCards::item(item, m_list->font(), width, cardActions());
}

ServerSyncReviewCards::Actions ServerSyncReviewPage::cardActions() const
{
    // The buttons start actions that change the page, though building a card leaves it unchanged,
    // hence the cast. The page is also the context, which ties the queued calls to it.
    auto *self = const_cast<ServerSyncReviewPage *>(this);
    ServerSyncReviewCards::Actions actions;
    actions.context = self;
    actions.setMobile = [self](const LocalServerReviewItem &item) { self->_setCustomerMobile(item); };
    actions.assignSku = [self](const LocalServerReviewItem &item) { self->_assignSku(item); };
    actions.link = [self](const LocalServerReviewItem &item, const LocalServerReviewCandidate &candidate) {
        self->_link(item, candidate);
    };
    actions.updateSale = [self](const QString &billNumber) { self->_updateServerSaleFromLocal(billNumber); };
    return actions;
}

// Must make the same choice as buildRow(), with the same font and width, or a card would not fit
// its row. Item rows come first, so the row number is used directly as the index into reviewItems.
int ServerSyncReviewPage::rowHeight(int row, int width) const
{
    const QFont font = m_list->font();
    switch (rowKind(row)) {
    case RowKind::item:
        return ServerSyncReviewCards::itemHeight(m_summary->reviewItems.at(row), font, width);
    case RowKind::empty:
        return ServerSyncReviewCards::emptyHeight(font, width);
    case RowKind::masterRetry:
        return ServerSyncReviewCards::masterRetryHeight(*m_masterRetry, font, width);
    case RowKind::salesRetry:
        break;
    }
    return ServerSyncReviewCards::salesRetryHeight(*m_salesRetry, font, width);
}

// The card is handed over to the list, which places it in the row and deletes it when the row
// leaves the view.
QWidget *ServerSyncReviewPage::buildRow(int row, int width)
{
    const QFont font = m_list->font();
    QFrame *card = nullptr;
    switch (rowKind(row)) {
    case RowKind::item:
        card = _reviewCard(m_summary->reviewItems.at(row), width);
        break;
    case RowKind::empty:
        card = ServerSyncReviewCards::empty(font, width);
        break;
    case RowKind::masterRetry:
        card = ServerSyncReviewCards::masterRetry(*m_masterRetry, font, width);
        break;
    case RowKind::salesRetry:
        card = ServerSyncReviewCards::salesRetry(*m_salesRetry, font, width, cardActions());
        break;
    }
    // A card can scroll into view in the middle of an action, so its buttons take the current
    // state here; render() reaches only cards already built.
    for (QPushButton *button : card->findChildren<QPushButton *>())
        button->setEnabled(!m_acting);
    return ServerSyncReviewCards::inCell(card);
}

} // namespace erp

#include "moc_server_sync_review_page.cpp"
