/*
 * Fetches one report from the server and draws the JSON answer in a scrolling value list. The path
 * given at construction decides which fields exist, which query is sent and whether the report
 * comes in pages. load() checks the fields, stores the query and starts the request; showAnswer()
 * then stores the answer and tells whether more rows may follow. m_query and m_offset carry over
 * between pages, so "Load more" continues the stored query whatever the fields say by then.
 * applyState() sets what is visible and enabled from the load and the report held.
 */
#include "pages/server/server_module_report_page.h"

#include "data/api/v9_catalogue.h"
#include "pages/server/server_page_factory.h"
#include "pages/server/server_paged_load.h"
#include "pages/server/server_record_value_list.h"
#include "pages/server/server_record_value_model.h"
#include "widgets/app_bar.h"
#include "widgets/filled_button.h"
#include "widgets/load_state.h"
#include "widgets/outlined_button.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

// Sent as the limit and compared with the number of items received, so both uses must share this
// value: 100 items offer another page, 99 end the report.
constexpr int kPageSize = 100;

// Builds a field description that belongs to no widget, so that checkFields() can run its
// validate() on plain text. It is marked required, so the caller has to skip the check where an
// empty text is allowed.
V9Field ruleOf(const char *label, V9FieldType type)
{
    V9Field field;
    field.label = QString::fromLatin1(label);
    field.type = type;
    field.required = true;
    return field;
}

} // namespace

// m_path must be set before the body runs, because the body picks the widgets by it. Widgets left
// out stay null. checkFields() and applyState() test those pointers, but load() goes by the path
// alone, so its conditions must match the ones used here.
ServerModuleReportPage::ServerModuleReportPage(OstrelServerConfig config, OstrelServerSession session,
                                               OstrelApiClient client, QString path, QString title,
                                               const QString &branch, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_client(std::move(client)),
      m_path(std::move(path))
{
    setObjectName(QStringLiteral("v9-report"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new AppBar(title, this));
    // The fields stay above the report; the report scrolls on its own, so a
    // long list of items is drawn a screenful at a time.
    auto *form = new QWidget(this);
    m_column = new QVBoxLayout(form);
    m_column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                                 ThemePalette::kSpaceSmall);
    m_column->setSpacing(ThemePalette::kSpaceSmall);
    // Both default dates come from one reading of the clock: opened on the 17th, a range report
    // starts out as the 1st to the 17th of that month.
    const QDate today = QDate::currentDate();
    if (!isPayments()) {
        m_branch = addField(QStringLiteral("v9-report-branch"), QStringLiteral("Branch"), branch, m_column);
        if (isRange())
            m_from = addField(QStringLiteral("v9-report-from"), QStringLiteral("From (YYYY-MM-DD)"),
                              QDate(today.year(), today.month(), 1).toString(Qt::ISODate), m_column);
        if (!isOpening())
            m_to = addField(QStringLiteral("v9-report-to"), QStringLiteral("As of / to (YYYY-MM-DD)"),
                            today.toString(Qt::ISODate), m_column);
        m_loadButton = new QPushButton(QStringLiteral("Load report"), form);
        m_loadButton->setObjectName(QStringLiteral("v9-report-load"));
        FilledButton::apply(m_loadButton, ThemeColor::Primary);
        connect(m_loadButton, &QPushButton::clicked, this, [this] { load(false); });
        m_column->addWidget(m_loadButton, 0, Qt::AlignLeft);
    }
    m_progress = LoadState::busyBar(QStringLiteral("v9-report-progress"), form);
    m_column->addWidget(m_progress);
    m_errorLine = LoadState::errorLine(QStringLiteral("v9-error"), form);
    m_errorLine->setContentsMargins(0, ThemePalette::kSpaceSmall, 0, 0);
    m_column->addWidget(m_errorLine);
    m_load = new ServerPagedLoad(QStringLiteral("The server report could not be loaded."), this);
    m_load->showOn(m_progress, m_errorLine);
    connect(m_load, &ServerPagedLoad::stateChanged, this, &ServerModuleReportPage::applyState);
    connect(m_load, &ServerPagedLoad::finished, this, &ServerModuleReportPage::loadFinished);
    outer->addWidget(form);

    m_view = new ServerRecordValueList(ThemePalette::kPagePadding, this);
    outer->addWidget(m_view, 1);

    m_actions = new QWidget(this);
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                                ThemePalette::kSpaceMedium);
    if (isOpening()) {
        m_openingButton = new QPushButton(QStringLiteral("Update opening balances"), m_actions);
        m_openingButton->setObjectName(QStringLiteral("v9-report-opening"));
        OutlinedButton::apply(m_openingButton);
        connect(m_openingButton, &QPushButton::clicked, this, &ServerModuleReportPage::editOpening);
        actions->addWidget(m_openingButton);
    }
    m_moreButton = new QPushButton(QStringLiteral("Load more"), m_actions);
    m_moreButton->setObjectName(QStringLiteral("v9-report-more"));
    m_moreButton->setFlat(true);
    // clicked carries a checked flag, which is false for this button. Connected straight to
    // load(bool), it would start the report over instead of continuing it.
    connect(m_moreButton, &QPushButton::clicked, this, [this] { load(true); });
    actions->addWidget(m_moreButton);
    actions->addStretch(1);
    outer->addWidget(m_actions);
    // Takes the spare height while the report is hidden, which keeps the fields at the top. With
    // factor 0 it yields to the report, whose factor is 1, once that is visible.
    outer->addStretch(0);
    // Has to come last, since it uses m_view, m_moreButton and m_actions without a null check.
    applyState();
}

bool ServerModuleReportPage::isPayments() const
{
    return m_path.endsWith(QLatin1String("/payments"));
}

// Range reports send start_date and end_date. A dated report not matched here sends a single
// as_of, so "loans/summary" gets a From field and an unlisted path does not.
bool ServerModuleReportPage::isRange() const
{
    return m_path.endsWith(QLatin1String("/movements")) || m_path == QLatin1String("e-sevai/summary") ||
           m_path == QLatin1String("loans/summary") || m_path == QLatin1String("loans/detail-report");
}

bool ServerModuleReportPage::isOpening() const
{
    return m_path == QLatin1String("accounts/opening-balances");
}

// Only these reports are asked for a page at a time; any other answer of
// 100 items is the whole report, and asking again would repeat it.
bool ServerModuleReportPage::pages() const
{
    return isPayments() || m_path.endsWith(QLatin1String("/movements"));
}

// The layout must already be set on a widget, which becomes the parent and owner of the new
// widgets; the returned Field only points at them.
ServerModuleReportPage::Field ServerModuleReportPage::addField(const QString &name, const QString &label,
                                                               const QString &text, QVBoxLayout *into)
{
    QWidget *form = into->parentWidget();
    auto *caption = new QLabel(label, form);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    Field field;
    field.edit = new QLineEdit(text, form);
    field.edit->setObjectName(name);
    field.edit->setAccessibleName(label);
    caption->setBuddy(field.edit);
    field.message = new QLabel(form);
    field.message->setObjectName(name + QStringLiteral("-message"));
    field.message->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    field.message->hide();
    into->addWidget(caption);
    into->addWidget(field.edit);
    into->addWidget(field.message);
    connect(field.edit, &QLineEdit::returnPressed, this, [this] { load(false); });
    return field;
}

// Checks the fields one after another without stopping at the first error, so each message is set
// or cleared in the same pass.
bool ServerModuleReportPage::checkFields()
{
    bool passed = true;
    const auto check = [&passed](const Field &field, const std::optional<QString> &message) {
        if (!field.edit)
            return;
        field.message->setText(message.value_or(QString()));
        field.message->setVisible(message.has_value());
        passed = passed && !message;
    };
    // Only a user whose scope is "all branches", in whatever case, may leave the branch empty. A
    // branch such a user does enter is still validated.
    const bool allBranches = m_session.user.branchScope.toLower() == QLatin1String("all branches");
    const QString branch = m_branch.edit ? m_branch.edit->text() : QString();
    check(m_branch, allBranches && branch.trimmed().isEmpty() ? std::nullopt
                                                              : ruleOf("Branch", V9FieldType::text).validate(branch));
    const V9Field date = ruleOf("Date", V9FieldType::date);
    if (m_from.edit)
        check(m_from, date.validate(m_from.edit->text()));
    if (m_to.edit)
        check(m_to, date.validate(m_to.edit->text()));
    return passed;
}

void ServerModuleReportPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and m_shown limits the rest to the first. Only a payment history loads by itself,
    // as it has no fields to fill in.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        if (isPayments())
            load(false);
    }
}

void ServerModuleReportPage::load(bool next)
{
    // Disabled buttons alone do not prevent a second load, since the callback in editOpening()
    // calls this method directly.
    if (isLoading())
        return;
    if (!isPayments() && !checkFields())
        return;
    // The query is read from the fields only for a fresh load. Later pages reuse it, so text
    // edited in between cannot mix two reports.
    if (!next) {
        m_offset = 0;
        m_query.clear();
        if (!isPayments()) {
            // Empty here only for a user of all branches; the parameter is then left out rather
            // than sent blank.
            const QString branch = m_branch.edit->text().trimmed();
            if (!branch.isEmpty())
                m_query.append({QStringLiteral("branch"), branch});
            if (isRange()) {
                m_query.append({QStringLiteral("start_date"), m_from.edit->text().trimmed()});
                m_query.append({QStringLiteral("end_date"), m_to.edit->text().trimmed()});
            } else if (!isOpening()) {
                m_query.append({QStringLiteral("as_of"), m_to.edit->text().trimmed()});
            }
        }
    }
    m_load->begin(!next);

    OstrelRequestOptions options;
    // The paging values go into this copy, so m_query stays free of them for the next page. The
    // third full page is asked for with limit 100 and offset 200.
    options.query = m_query;
    if (pages()) {
        options.query.append({QStringLiteral("limit"), QString::number(kPageSize)});
        options.query.append({QStringLiteral("offset"), QString::number(m_offset)});
    }
    m_load->follow<json>(m_client.v9Request(m_config, m_path, m_session, QByteArrayLiteral("GET"), options),
                         [this, next](const json &answer) { return showAnswer(answer, next); });
}

bool ServerModuleReportPage::showAnswer(const json &answer, bool next)
{
    const auto found = answer.is_object() ? answer.find("items") : answer.end();
    const bool list = answer.is_object() && found != answer.end() && found->is_array();
    const json items = list ? *found : json();
    // Rows are added only when a report is held and the answer brings a list; otherwise the answer
    // becomes the report.
    if (next && list && m_report) {
        // The first answer's totals stay; only its items grow, by rows
        // added after the cards already shown.
        json &shown = (*m_report)["items"];
        // The lookup above adds a null "items" if the report had none. push_back would throw on a
        // value such as a string, so anything but an array is replaced.
        if (!shown.is_array())
            shown = json::array();
        for (const json &item : items)
            shown.push_back(item);
        m_view->recordModel()->appendToList(QStringLiteral("items"), items);
    } else {
        // The report held is always an object, because looking up "items" by name would throw on
        // an array or a string.
        m_report = answer.is_object() ? answer : json::object();
        m_view->recordModel()->setRecord(*m_report);
    }
    // Counts the items received: pages of 100, 100 and 40 move the offset to 100, 200 and 240, and
    // the last one ends the report. If the final page is exactly full, one more request brings an
    // empty list.
    if (list)
        m_offset += static_cast<qint64>(items.size());
    // A full page of a paged report: the server may have more.
    return pages() && list && items.size() == kPageSize;
}

bool ServerModuleReportPage::hasMore() const
{
    return m_load->hasMore();
}

void ServerModuleReportPage::editOpening()
{
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!m_report || isLoading() || !stack)
        return;
    // The page may be destroyed while the form is open, so the callback checks this pointer before
    // it loads again.
    QPointer<ServerModuleReportPage> self(this);
    stack->push(ServerPageFactory::moduleForm(m_config, m_session, m_client, V9Catalogue::v9OpeningBalancesModule(),
                                              std::nullopt, *m_report),
                [self](const std::optional<QVariant> &result) {
                    // Saved (or left unconfirmed): the balances may have
                    // changed. Back leaves the report as it is.
                    if (self && result)
                        self->load(false);
                });
}

void ServerModuleReportPage::applyState()
{
    const bool loading = isLoading();
    for (const Field *field : {&m_branch, &m_from, &m_to}) {
        if (field->edit)
            field->edit->setEnabled(!loading);
    }
    if (m_loadButton)
        m_loadButton->setEnabled(!loading);
    // load() leaves m_report alone, so the previous report stays visible while the next one is
    // fetched.
    m_view->setVisible(m_report.has_value());
    if (m_openingButton) {
        m_openingButton->setVisible(m_report.has_value());
        m_openingButton->setEnabled(!loading);
    }
    m_moreButton->setVisible(hasMore());
    m_moreButton->setEnabled(!loading);
    // The row is hidden when neither button shows, or its margins would leave an empty strip.
    m_actions->setVisible(hasMore() || (m_openingButton && m_report.has_value()));
}

} // namespace erp

#include "moc_server_module_report_page.cpp"
