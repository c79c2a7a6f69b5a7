/*
 * Shows which local records are ready for the company server and runs the three copying stages,
 * one at a time and each after a confirmation. The work goes to ServerSyncTask, whose callback
 * stores the outcome in members; the render functions then bring the widgets in line with them. A
 * successful stage keeps its result, reloads the preview and only then unlocks the page in
 * endStage(), while a failed one goes there directly. m_loading and m_syncing decide what is
 * enabled and visible, so changing either calls for render() afterwards.
 */
#include "pages/settings/server_sync_page.h"

#include "data/api/ostrel_future.h"
#include "database/database_helper.h"
#include "pages/settings/server_sync_cards.h"
#include "pages/settings/server_sync_review_page.h"
#include "pages/settings/server_sync_task.h"
#include "widgets/app_bar.h"
#include "widgets/confirm_dialog.h"
#include "widgets/filled_button.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace erp {

namespace {

// The wording of one stage: its button and that button's object name, the first progress line,
// then the title, body and accept button of the confirmation.
struct StageText {
    const char *button;
    const char *objectName;
    const char *start;
    const char *title;
    const char *text;
    const char *confirm;
};

// Indexed by the numeric value of ServerSyncPage::Stage, and the constructor connects the buttons
// by the same positions. Reordering one without the others would confirm one stage and run
// another.
const std::array<StageText, 3> kStages = {{
    {"Sync Missing Customers + Products", "stage1-sync", "Starting…", "Sync missing masters?",
     "Safe mode creates only missing Customers and Products on the company server. Existing server rows are not "
     "overwritten. Sales, Service, Loan and Monthly Requirement records are not changed in this step.",
     "Sync Missing"},
    {"Stage 2: Sync Sales + Service Job Cards", "stage2-sync", "Starting Stage 2…", "Sync Sales + Service Job Cards?",
     "Stage 2 imports historical Service Job Cards first, then Sales so service invoices can link correctly. "
     "Existing server records are matched and skipped. Missing Customer/Product mappings stay in Review. Imported "
     "history does not replay old stock movements.",
     "Sync Stage 2"},
    {"Stage 3: Sync Loans + Payment History", "stage3-sync", "Starting Stage 3…", "Sync historical Loans?",
     "Stage 3 imports each local Loan together with its full EMI / Part Payment / Full Settlement history. "
     "Cancelled payments and the current Next EMI date are preserved. Matching server Loans are linked only when "
     "the complete history matches; otherwise they stay in Review instead of being overwritten.",
     "Sync Stage 3"},
}};

QString sentence(const char *text)
{
    // The literals hold characters such as "…" outside ASCII, so they are decoded as UTF-8.
    return QString::fromUtf8(text);
}

// One breakdown line: counts("Sales", 12, 40, 3) gives "Sales: 12 created / 40 existing / 3
// review". The label is filled in first, so it must not contain place markers such as %2, which
// the later arg() calls would replace.
QString counts(const char *label, qint64 created, qint64 existing, qint64 review)
{
    return QStringLiteral("%1: %2 created / %3 existing / %4 review")
        .arg(sentence(label))
        .arg(created)
        .arg(existing)
        .arg(review);
}

QLabel *heading(const QString &text)
{
    QLabel *label = ServerSyncCards::text(text, QString(), true);
    ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
    return label;
}

} // namespace

// Builds all fixed widgets once and starts the first preview load. Config and session are copied
// into const members, so the page stays with the values it was opened with, while the database is
// held by reference and must outlive the page. The metric and result cards are not made here but
// by renderPreview() and renderResults().
ServerSyncPage::ServerSyncPage(const OstrelServerConfig &config, const OstrelServerSession &session, QWidget *parent)
    : QWidget(parent), m_database(DatabaseHelper::instance().database()), m_config(config), m_session(session)
{
    setObjectName(QStringLiteral("server-sync-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *bar = new AppBar(QStringLiteral("Local → Server Sync"), this);
    m_refresh = new QToolButton(bar);
    m_refresh->setObjectName(QStringLiteral("refresh-preview"));
    m_refresh->setToolTip(QStringLiteral("Refresh preview"));
    MaterialIcons::setButtonIcon(m_refresh, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("Refresh"));
    connect(m_refresh, &QToolButton::clicked, this, [this] { _loadPreview(); });
    bar->addAction(m_refresh);
    outer->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kPagePadding, ThemePalette::kPagePadding,
                               ThemePalette::kPagePadding);
    layout->setSpacing(ThemePalette::kSpaceMedium);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    QFrame *intro = ServerSyncCards::card(QStringLiteral("sync-intro"));
    ServerSyncCards::column(intro)->addWidget(
        ServerSyncCards::text(QStringLiteral("Safe Master Sync — Stage 1"), {}, true));
    ServerSyncCards::column(intro)->addWidget(ServerSyncCards::text(
        QStringLiteral("Creates only missing Customers and Products. Existing server records are never overwritten. "
                       "Customers need a valid mobile number; Products need a barcode or SKU. Anything ambiguous "
                       "stays in Review instead of risking a duplicate.")));
    layout->addWidget(intro);

    m_loadingBar = LoadState::busyBar(QStringLiteral("preview-loading"), content);
    layout->addWidget(m_loadingBar);

    m_errorLabel = ServerSyncCards::text(QString(), QStringLiteral("sync-error"));
    m_errorLabel->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    layout->addWidget(m_errorLabel);

    // Holds the metric cards and the stage buttons together. It stays hidden until a preview has
    // been read, so no stage can be started from the buttons before that.
    m_previewArea = new QWidget(content);
    m_previewLayout = new QVBoxLayout(m_previewArea);
    m_previewLayout->setContentsMargins(0, 0, 0, 0);
    m_previewLayout->setSpacing(ThemePalette::kSpaceMedium);
    auto *buttons = new QVBoxLayout;
    buttons->setSpacing(ThemePalette::kSpaceSmall);
    for (const StageText &stage : kStages) {
        auto *button = new QPushButton(sentence(stage.button), m_previewArea);
        button->setObjectName(sentence(stage.objectName));
        buttons->addWidget(button);
        m_stageButtons.append(button);
    }
    FilledButton::apply(m_stageButtons.first(), ThemeColor::Primary, QStringLiteral("cloud_upload"));
    // The positions follow kStages: masters, transactions, loans.
    connect(m_stageButtons[0], &QPushButton::clicked, this, [this] { _runSync(); });
    connect(m_stageButtons[1], &QPushButton::clicked, this, [this] { _runTransactionSync(); });
    connect(m_stageButtons[2], &QPushButton::clicked, this, [this] { _runLoanSync(); });
    m_reviewButton = new QPushButton(QStringLiteral("Review Cleanup"), m_previewArea);
    m_reviewButton->setObjectName(QStringLiteral("review-cleanup"));
    connect(m_reviewButton, &QPushButton::clicked, this, [this] { openReviewCleanup(); });
    buttons->addWidget(m_reviewButton);
    m_previewLayout->addLayout(buttons);
    layout->addWidget(m_previewArea);

    m_runningArea = new QWidget(content);
    auto *running = new QVBoxLayout(m_runningArea);
    running->setContentsMargins(0, 0, 0, 0);
    auto *stageBar = new QProgressBar(m_runningArea);
    stageBar->setObjectName(QStringLiteral("stage-progress"));
    // An empty range makes Qt show a moving busy bar, as the stages report text and no percentage.
    stageBar->setRange(0, 0);
    stageBar->setTextVisible(false);
    running->addWidget(stageBar);
    m_progressLabel = ServerSyncCards::text(QString(), QStringLiteral("stage-progress-text"));
    running->addWidget(m_progressLabel);
    layout->addWidget(m_runningArea);

    m_resultsHolder = new QVBoxLayout;
    layout->addLayout(m_resultsHolder);
    layout->addStretch(1);

    // Progress texts arrive once per record; the label follows the latest at
    // this pace only.
    m_progressTimer.setInterval(kProgressRedrawMs);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { showProgress(); });

    render();
    _loadPreview();
}

ServerSyncPage::~ServerSyncPage() = default;

QFrame *ServerSyncPage::_metric(const QString &objectName, const QString &label, qint64 value, const QString &note)
{
    return ServerSyncCards::figure(objectName, label, value, note);
}

// Reads the preview through a task and redraws when the answer arrives. `after` is called last,
// with m_loading already false and the cards rebuilt, so it sees the finished state; it runs after
// a failed read too, which a stage relies on to end.
void ServerSyncPage::_loadPreview(std::function<void()> after)
{
    m_loading = true;
    // An earlier error disappears as soon as a new load begins, including one left by a stage.
    m_error.reset();
    render();
    ServerSyncTask::start(
        m_database, this,
        [](const LocalServerSyncService &service, const ServerSyncTask::Progress &) {
            // The preview is available at once, so it is wrapped in a finished future to fit the
            // same task interface as the stages.
            return OstrelFuture::ready(std::any(service.preview()));
        },
        [this, after = std::move(after)](const std::any &result, const std::optional<QString> &error) {
            // A failed load leaves the earlier preview in place, so its figures stay visible
            // beside the error. If there was none, the preview area remains hidden.
            if (error)
                m_error = error;
            else
                m_preview = std::any_cast<LocalServerSyncPreview>(result);
            m_loading = false;
            renderPreview();
            render();
            if (after)
                after();
        });
}

void ServerSyncPage::_runSync()
{
    runStage(Stage::masters);
}

void ServerSyncPage::_runTransactionSync()
{
    runStage(Stage::transactions);
}

void ServerSyncPage::_runLoanSync()
{
    runStage(Stage::loans);
}

// Runs one stage from confirmation to the start of its task. The rest happens in the callback
// given to the task: it ends in endStage(), either directly after an error or once the preview has
// been reloaded.
void ServerSyncPage::runStage(Stage stage)
{
    // The buttons are disabled during a stage, but the public _run methods can be called without
    // them, so the rule of one stage at a time is kept here.
    if (m_syncing)
        return;
    const StageText &texts = kStages[static_cast<size_t>(stage)];
    // The page may be destroyed while the question is open. The pointer tells, and no member may
    // be touched before it has been tested.
    const QPointer<ServerSyncPage> self(this);
    const bool confirmed = ConfirmDialog::ask(this, sentence(texts.title), sentence(texts.text),
                                              QStringLiteral("Cancel"), sentence(texts.confirm));
    if (!confirmed || !self)
        return;

    // Set only after the confirmation, so a cancelled question leaves the page and its earlier
    // results as they were.
    m_syncing = true;
    m_error.reset();
    // Only the result of the stage being repeated is dropped; the cards of the other two stay. If
    // this run fails, its card therefore stays away instead of showing old counts.
    switch (stage) {
    case Stage::masters:
        m_masters.reset();
        break;
    case Stage::transactions:
        m_transactions.reset();
        break;
    case Stage::loans:
        m_loans.reset();
        break;
    }
    m_progressText = sentence(texts.start);
    m_progressLabel->setText(m_progressText);
    renderResults();
    render();

    // Local copies for the operation, which runs off the window's thread. It captures these and
    // the stage but not the page, so it does not depend on the page's lifetime or its members.
    const OstrelServerConfig config = m_config;
    const OstrelServerSession session = m_session;
    ServerSyncTask::Operation operation = [stage, config, session](const LocalServerSyncService &service,
                                                                   const ServerSyncTask::Progress &progress) {
        switch (stage) {
        case Stage::masters:
            return ServerSyncTask::carry(service.syncMissingMasters(config, session, progress));
        case Stage::transactions:
            return ServerSyncTask::carry(service.syncSalesAndService(config, session, progress));
        case Stage::loans:
            // Loans leave the switch and are handled by the return below it, so the lambda returns
            // a value on each path.
            break;
        }
        return ServerSyncTask::carry(service.syncLoans(config, session, progress));
    };
    m_stageTask = ServerSyncTask::start(m_database, this, std::move(operation),
                                        [this, stage](const std::any &result, const std::optional<QString> &error) {
                                            // Fetches the last progress text that no timer tick
                                            // has shown yet. This has to come before the reset,
                                            // since showProgress() does nothing without a task.
                                            showProgress();
                                            m_stageTask.reset();
                                            if (error) {
                                                // The preview is not reloaded after an error:
                                                // _loadPreview() clears m_error, and the message
                                                // would vanish before it could be read.
                                                m_error = error;
                                                endStage();
                                                return;
                                            }
                                            keepResult(stage, result);
                                            renderResults();
                                            // m_syncing stays true during this reload, so the
                                            // stage buttons remain locked until the figures
                                            // reflect what the stage has just added. A reload that
                                            // fails still calls endStage(), and the stage's result
                                            // card stays.
                                            _loadPreview([this] { endStage(); });
                                        });
    m_progressTimer.start();
}

// Unpacks the result into the member of its stage. Each type must be exactly the one its service
// call in runStage() produces, since std::any_cast throws on any other type.
void ServerSyncPage::keepResult(Stage stage, const std::any &result)
{
    switch (stage) {
    case Stage::masters:
        m_masters = std::any_cast<LocalServerSyncResult>(result);
        break;
    case Stage::transactions:
        m_transactions = std::any_cast<LocalServerTransactionSyncResult>(result);
        break;
    case Stage::loans:
        m_loans = std::any_cast<LocalServerLoanSyncResult>(result);
        break;
    }
}

// The common end of a successful and a failed stage: stops the timer, clears the progress text and
// unlocks the page. The callback has already released the task, and resetting it again is
// harmless.
void ServerSyncPage::endStage()
{
    m_progressTimer.stop();
    m_stageTask.reset();
    m_syncing = false;
    m_progressText.clear();
    m_progressLabel->clear();
    render();
}

void ServerSyncPage::showProgress()
{
    // While the preview reloads after a stage, the timer still ticks but the task is gone, so the
    // last text simply stays.
    if (!m_stageTask)
        return;
    // Without a new text the label is left alone. Texts that arrive between two ticks are skipped,
    // not queued.
    if (const std::optional<QString> latest = m_stageTask->takeProgress()) {
        m_progressText = *latest;
        m_progressLabel->setText(m_progressText);
    }
}

// Opens the review page on the nearest PageStack above this page, or as a window of its own if
// there is none. Both ways reload the preview when it closes, because the review may have changed
// what is ready. It refuses while a stage runs.
void ServerSyncPage::openReviewCleanup()
{
    if (m_syncing)
        return;
    auto *review = new ServerSyncReviewPage(m_config, m_session);
    const QPointer<ServerSyncPage> self(this);
    // Accepts whatever arguments the stack passes and ignores them. It may be called long after
    // this method returned, hence the guarded pointer instead of a plain `this`.
    auto reload = [self](auto &&...) {
        if (self)
            self->_loadPreview();
    };
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *stack = qobject_cast<PageStack *>(up)) {
            stack->push(review, reload);
            return;
        }
    }
    // Opened outside the program's navigation (a window of its own).
    review->setAttribute(Qt::WA_DeleteOnClose);
    // WA_DeleteOnClose turns closing into destruction, so this signal marks the close. With `this`
    // as context the connection ends if the page goes first.
    connect(review, &QObject::destroyed, this, [this] { _loadPreview(); });
    review->resize(size());
    review->show();
}

// Brings enabled states, visibility and the error text in line with the members. It creates no
// cards, so it is cheap enough to call after each change of state.
void ServerSyncPage::render()
{
    const bool busy = m_loading || m_syncing;
    m_refresh->setEnabled(!busy);
    m_loadingBar->setVisible(m_loading);
    m_errorLabel->setVisible(m_error.has_value());
    m_errorLabel->setText(m_error.value_or(QString()));
    m_previewArea->setVisible(m_preview.has_value());
    // A running stage locks these buttons; a preview load alone does not. The refresh button is
    // locked by either, which keeps a second load from being started there.
    for (QPushButton *button : m_stageButtons)
        button->setEnabled(!m_syncing);
    m_reviewButton->setEnabled(!m_syncing);
    // The first button shows "Syncing…" whichever stage is running and gets its own text back
    // afterwards.
    m_stageButtons.first()->setText(m_syncing ? QStringLiteral("Syncing…") : sentence(kStages[0].button));
    m_runningArea->setVisible(m_syncing);
}

void ServerSyncPage::renderPreview()
{
    // Built again whole: a handful of cards, once per load.
    delete m_metrics;
    m_metrics = nullptr;
    if (!m_preview)
        return;
    m_metrics = new QWidget(m_previewArea);
    auto *metrics = new QVBoxLayout(m_metrics);
    metrics->setContentsMargins(0, 0, 0, 0);
    // Index 0 puts the figures above the stage buttons, which were added to this layout in the
    // constructor.
    m_previewLayout->insertWidget(0, m_metrics);
    const LocalServerSyncPreview &preview = *m_preview;
    metrics->addWidget(heading(QStringLiteral("Ready now")));
    auto *ready = new QHBoxLayout;
    ready->addWidget(_metric(QStringLiteral("metric-customers-ready"), QStringLiteral("Customers ready"),
                             preview.customersReady,
                             QStringLiteral("%1 need review").arg(preview.customersNeedReview)));
    ready->addWidget(_metric(QStringLiteral("metric-products-ready"), QStringLiteral("Products ready"),
                             preview.productsReady,
                             QStringLiteral("%1 need barcode/SKU review").arg(preview.productsNeedReview)));
    metrics->addLayout(ready);
    metrics->addWidget(heading(QStringLiteral("Next migration stage")));
    auto *next = new QHBoxLayout;
    next->addWidget(_metric(QStringLiteral("metric-sales"), QStringLiteral("Sales"), preview.billCount));
    next->addWidget(
        _metric(QStringLiteral("metric-job-cards"), QStringLiteral("Service Job Cards"), preview.serviceJobCardCount));
    next->addWidget(_metric(QStringLiteral("metric-loans"), QStringLiteral("Loans"), preview.loanCount));
    next->addWidget(
        _metric(QStringLiteral("metric-monthly-plans"), QStringLiteral("Monthly Plans"), preview.monthlyPlanCount));
    metrics->addLayout(next);
}

// Rebuilds the result cards from the three optional results, the latest stage on top: loans, then
// transactions, then masters. A stage without a result gets no card, so an empty holder is normal
// before the first run.
void ServerSyncPage::renderResults()
{
    delete m_results;
    m_results = new QWidget(this);
    auto *results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(ThemePalette::kSpaceMedium);
    m_resultsHolder->addWidget(m_results);
    if (m_loans) {
        const LocalServerLoanSyncResult &r = *m_loans;
        results->addWidget(
            ServerSyncCards::result(QStringLiteral("stage3-result"), QStringLiteral("Stage 3 Loan result"),
                                    {QStringLiteral("Loans created on server: %1").arg(r.loansCreated),
                                     QStringLiteral("Loans already on server: %1").arg(r.loansExisting),
                                     QStringLiteral("Loans needing review: %1").arg(r.loansReview),
                                     QStringLiteral("Payment history rows included: %1").arg(r.paymentRows)},
                                    r.reviewDetails));
    }
    if (m_transactions) {
        const LocalServerTransactionSyncResult &r = *m_transactions;
        results->addWidget(ServerSyncCards::result(
            QStringLiteral("stage2-result"), QStringLiteral("Stage 2 result"),
            {QStringLiteral("Created on server: %1").arg(r.jobCardsCreated + r.salesCreated),
             QStringLiteral("Already on server: %1").arg(r.jobCardsExisting + r.salesExisting),
             QStringLiteral("Needs review: %1").arg(r.jobCardsReview + r.salesReview),
             counts("Service Job Cards", r.jobCardsCreated, r.jobCardsExisting, r.jobCardsReview),
             counts("Sales", r.salesCreated, r.salesExisting, r.salesReview)},
            r.reviewDetails));
    }
    if (m_masters) {
        const LocalServerSyncResult &r = *m_masters;
        results->addWidget(ServerSyncCards::result(
            QStringLiteral("stage1-result"), QStringLiteral("Last sync result"),
            {QStringLiteral("Created on server: %1").arg(r.customersCreated + r.productsCreated),
             QStringLiteral("Already on server: %1").arg(r.customersExisting + r.productsExisting),
             QStringLiteral("Needs review: %1").arg(r.customersReview + r.productsReview),
             counts("Customers", r.customersCreated, r.customersExisting, r.customersReview),
             counts("Products", r.productsCreated, r.productsExisting, r.productsReview)},
            r.reviewDetails));
    }
}

} // namespace erp

#include "moc_server_sync_page.cpp"
