/*
 * Fetches the records of one module page by page and shows them as cards, with a local text search
 * on top of the server-side filters. The first show or a reload checks the filter fields, freezes
 * them into m_applied and empties the model. Later pages reuse that frozen query, so typing in a
 * filter has no effect on paging until the next reload. ServerPagedLoad tracks the running request
 * and its signals drive applyState, which sets the controls from the load and the model. Tapping a
 * row either finishes the page with that row or pushes its detail page on the surrounding
 * PageStack.
 */
#include "pages/server/server_module_list_page.h"

#include "data/api/ostrel_api_exception.h"
#include "models/server/v9_display_text.h"
#include "pages/server/server_cards.h"
#include "pages/server/server_list_widgets.h"
#include "pages/server/server_module_row_model.h"
#include "pages/server/server_page_factory.h"
#include "pages/server/server_paged_load.h"
#include "widgets/app_bar.h"
#include "widgets/card_list_delegate.h"
#include "widgets/card_painter.h"
#include "widgets/filled_button.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/outlined_button.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"

#include <QHBoxLayout>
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

using json = nlohmann::ordered_json;

// Serves both as the "limit" sent to the server and as the mark of a full page in load(), so the
// two uses must keep the same value.
constexpr int kPageSize = 100;

struct ReportButton {
    const char *module;
    const char *label;
    const char *path;
    const char *title;
};

// The constructor walks this table in order and adds a button for each entry whose module equals
// the page's path exactly. A module may have several entries: "loans" gets two buttons, "Summary
// report" first.
constexpr ReportButton kReports[] = {
    {"accounts/journal", "Balances", "accounts/summary", "Cash / Bank balances"},
    {"accounts/journal", "Movements", "accounts/movements", "Cash / Bank movements"},
    {"accounts/journal", "Opening balances", "accounts/opening-balances", "Opening balances"},
    {"loans", "Summary report", "loans/summary", "Loan Summary Report"},
    {"loans", "Detail report", "loans/detail-report", "Loan Detail Report"},
    {"e-sevai/bills", "Summary", "e-sevai/summary", "E-Sevai summary"},
};

// Both widgets belong to the parent, while the layout merely places them. The object name is set
// on the input field, not on the caption, and the field is returned so that the caller can keep it
// and read its text later.
QLineEdit *labelledField(const QString &name, const QString &label, QWidget *parent, QVBoxLayout *into)
{
    auto *caption = new QLabel(label, parent);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    auto *field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setPlaceholderText(label);
    field->setAccessibleName(label);
    caption->setBuddy(field);
    into->addWidget(caption);
    into->addWidget(field);
    return field;
}

// A filter text that is a whole record number of at least 1.
bool positiveId(const QString &text)
{
    // The conversion fails for an empty text, for "12a" and for a number beyond 64 bits, so these
    // are refused along with "0" and "-3".
    bool ok = false;
    const qint64 id = text.toLongLong(&ok);
    return ok && id >= 1;
}

} // namespace

// Builds the widgets without sending a request; the first load waits for showEvent. Optional
// controls (branch, apply, create) stay null when the module or the user has no use for them, so
// code that touches them has to test them first.
ServerModuleListPage::ServerModuleListPage(OstrelServerConfig config, OstrelServerSession session, V9Module module,
                                           std::optional<OstrelApiClient> client, QMap<QString, QString> initialFilters,
                                           bool picker, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_module(std::move(module)),
      m_client(client ? *client : OstrelApiClient()), m_picker(picker)
{
    setObjectName(QStringLiteral("v9-list"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(m_picker ? QStringLiteral("Select: ") + m_module.title : m_module.title, this);
    m_refresh = ServerListWidgets::iconButton(QStringLiteral("v9-list-refresh"), QStringLiteral("refresh"),
                                              QStringLiteral("Refresh"), bar);
    connect(m_refresh, &QToolButton::clicked, this, &ServerModuleListPage::reload);
    bar->addAction(m_refresh);
    outer->addWidget(bar);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                             ThemePalette::kSpaceSmall);
    body->setSpacing(ThemePalette::kSpaceTight);
    if (!m_module.allBranchesOnly) {
        m_branch = labelledField(QStringLiteral("v9-list-branch"),
                                 QStringLiteral("Branch filter (blank = permitted branches)"), this, body);
        // A branch given by the opener wins, even a blank one. Otherwise the user's own scope is
        // filled in, except for "All Branches" in any letter case, where the field stays blank and
        // no branch is sent.
        const QString scope = m_session.user.branchScope;
        if (initialFilters.contains(QStringLiteral("branch")))
            m_branch->setText(initialFilters.value(QStringLiteral("branch")));
        else if (scope.toLower() != QLatin1String("all branches"))
            m_branch->setText(scope);
        connect(m_branch, &QLineEdit::returnPressed, this, &ServerModuleListPage::reload);
    }
    for (const QString &key : std::as_const(m_module.filterKeys)) {
        QLineEdit *field =
            labelledField(QStringLiteral("v9-list-filter-") + key,
                          V9DisplayText::v9Label(key) + QStringLiteral(" filter (optional)"), this, body);
        // This is a hint for on-screen keyboards and does not stop other characters from being
        // typed or set, so load() still checks the text.
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        field->setText(initialFilters.value(key));
        connect(field, &QLineEdit::returnPressed, this, &ServerModuleListPage::reload);
        m_filters.append({key, field});
    }
    if (!m_module.allBranchesOnly || !m_module.filterKeys.isEmpty()) {
        m_apply = new QPushButton(QStringLiteral("Apply filters"), this);
        m_apply->setObjectName(QStringLiteral("v9-list-apply"));
        OutlinedButton::apply(m_apply);
        connect(m_apply, &QPushButton::clicked, this, &ServerModuleListPage::reload);
        auto *applyRow = new QHBoxLayout;
        applyRow->addWidget(m_apply);
        applyRow->addStretch(1);
        body->addLayout(applyRow);
    }

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("v9-list-search"));
    m_search->setPlaceholderText(QStringLiteral("Search loaded records"));
    m_search->setAccessibleName(QStringLiteral("Search loaded records"));
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextMuted)),
                        QLineEdit::LeadingPosition);
    body->addSpacing(ThemePalette::kSpaceSmall);
    body->addWidget(m_search);

    // A picker is there to choose a row, so it gets neither the create button nor the reports, and
    // neither does a user without access. m_create then stays null.
    if (!m_picker && allowed()) {
        auto *actions = new QHBoxLayout;
        actions->setSpacing(ThemePalette::kSpaceSmall);
        if (!m_module.fields.isEmpty()) {
            const bool attendance = m_module.path == QLatin1String("staff/attendance");
            m_create = new QPushButton(attendance ? QStringLiteral("Mark attendance") : QStringLiteral("Create"), this);
            m_create->setObjectName(QStringLiteral("v9-list-create"));
            FilledButton::apply(m_create, ThemeColor::Primary, QStringLiteral("add"));
            connect(m_create, &QPushButton::clicked, this, &ServerModuleListPage::create);
            actions->addWidget(m_create);
        }
        for (const ReportButton &report : kReports) {
            if (m_module.path != QLatin1String(report.module))
                continue;
            auto *button = new QPushButton(QString::fromUtf8(report.label), this);
            button->setObjectName(QStringLiteral("v9-list-report"));
            OutlinedButton::apply(button);
            // The lambda outlives this loop pass, so it captures its own QString copies instead of
            // the loop variable.
            const QString path = QString::fromUtf8(report.path);
            const QString title = QString::fromUtf8(report.title);
            connect(button, &QPushButton::clicked, this, [this, path, title] { openReport(path, title); });
            actions->addWidget(button);
        }
        actions->addStretch(1);
        body->addSpacing(ThemePalette::kSpaceSmall);
        body->addLayout(actions);
    }

    m_progress = LoadState::busyBar(QStringLiteral("v9-list-progress"), this);
    body->addWidget(m_progress);
    m_errorLabel = LoadState::errorLine(QStringLiteral("v9-list-error"), this);
    body->addWidget(m_errorLabel);
    outer->addLayout(body);
    m_load = new ServerPagedLoad(QStringLiteral("Server records could not be loaded."), this);
    m_load->showOn(m_progress, m_errorLabel);
    connect(m_load, &ServerPagedLoad::stateChanged, this, &ServerModuleListPage::applyState);
    connect(m_load, &ServerPagedLoad::finished, this, &ServerModuleListPage::loadFinished);

    m_model = new ServerModuleRowModel(this);
    m_list = ServerListWidgets::cardList(QStringLiteral("v9-list-rows"), this);
    m_list->setModel(m_model);
    m_list->setItemDelegate(new CardListDelegate(ServerCards::record(), m_list));
    const auto open = [this](const QModelIndex &index) {
        CardPainter::afterClick(this, index, [this](const QModelIndex &at) { openRow(at.row()); });
    };
    connect(m_list, &QListView::clicked, this, open);
    connect(m_list, &QListView::activated, this, open);
    auto *rows = new QVBoxLayout;
    // The list gets the page padding less the card margin, so that the two together add up to the
    // page padding used by the fields above.
    const int side = ThemePalette::kPagePadding - CardPainter::kMargin;
    rows->setContentsMargins(side, 0, side, ThemePalette::kSpaceSmall);
    m_rows = new LoadState(this);
    m_rows->setContent(m_list);
    m_rows->setEmptyText(QStringLiteral("No matching records."));
    rows->addWidget(m_rows, 1);
    m_moreButton = new QPushButton(QStringLiteral("Load more records"), this);
    m_moreButton->setObjectName(QStringLiteral("v9-list-more"));
    m_moreButton->hide();
    connect(m_moreButton, &QPushButton::clicked, this, &ServerModuleListPage::loadMore);
    rows->addWidget(m_moreButton, 0, Qt::AlignHCenter);
    outer->addLayout(rows, 1);

    // Searching narrows the rows already loaded and sends nothing. applyState has to follow
    // because the number of shown rows may have dropped to zero or risen again, which decides
    // whether the empty text appears.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_model->setSearch(text);
        applyState();
    });
}

// A QVariant that holds no such JSON value gives a null JSON here, so a caller can test for that
// instead of handling an exception.
nlohmann::ordered_json ServerModuleListPage::rowOf(const QVariant &result)
{
    return result.value<nlohmann::ordered_json>();
}

int ServerModuleListPage::loadedCount() const
{
    return m_model->loadedCount();
}

// Counts the rows left after the search, whereas loadedCount() counts the fetched ones. With 100
// rows loaded and 4 matching the search, this gives 4.
int ServerModuleListPage::shownCount() const
{
    return m_model->rowCount();
}

bool ServerModuleListPage::allowed() const
{
    return m_module.allows(m_session.user);
}

void ServerModuleListPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. The flag limits the automatic load to the first real show, so uncovering the page
    // again does not fetch by itself.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        reload();
    }
}

bool ServerModuleListPage::hasMore() const
{
    return m_load->hasMore();
}

void ServerModuleListPage::reload()
{
    load(true);
}

void ServerModuleListPage::loadMore()
{
    load(false);
}

// With reset, the filters are read afresh and paging starts over; without it, the next page of the
// same query is added to the rows at hand.
void ServerModuleListPage::load(bool reset)
{
    // A second request started now would use the same offset as the running one and could add the
    // same page twice.
    if (isLoading())
        return;
    if (!allowed()) {
        m_load->refuse(QStringLiteral(
            "This user does not have access. Supplier and Developer masters require All Branches scope."));
        return;
    }
    // All filters are checked before anything changes. A refused text such as "0" therefore leaves
    // m_applied and the loaded rows as they were, still matching each other.
    if (reset) {
        for (const auto &[key, field] : std::as_const(m_filters)) {
            const QString text = field->text().trimmed();
            if (!text.isEmpty() && !positiveId(text)) {
                m_load->refuse(QStringLiteral("Use a positive record ID for ") + V9DisplayText::v9Label(key) +
                               QLatin1Char('.'));
                return;
            }
        }
        // From here until the next accepted reload this list is the query. Blank fields are left
        // out rather than sent as empty values, and create() takes its first values from the same
        // list.
        m_applied.clear();
        if (m_branch && !m_branch->text().trimmed().isEmpty())
            m_applied.append({QStringLiteral("branch"), m_branch->text().trimmed()});
        for (const auto &[key, field] : std::as_const(m_filters)) {
            if (!field->text().trimmed().isEmpty())
                m_applied.append({key, field->text().trimmed()});
        }
        // Must come before the offset is read below: the emptied model makes it 0.
        m_model->clear();
    }
    m_load->begin(reset);

    OstrelRequestOptions options;
    options.query = m_applied;
    options.query.append({QStringLiteral("limit"), QString::number(kPageSize)});
    // The offset is the number of fetched rows, not of shown ones, since a search would otherwise
    // shift it. After two full pages it is 200, whatever the search hides.
    options.query.append({QStringLiteral("offset"), QString::number(m_model->loadedCount())});
    m_load->follow<json>(
        m_client.v9Request(m_config, m_module.path, m_session, QByteArrayLiteral("GET"), options),
        [this](const json &answer) {
            // The conditional yields a temporary copy, which the const reference keeps alive to
            // the end of the callback. An answer that is no object, or has no "items", becomes a
            // null value and fails the array test.
            const json &items = answer.is_object() && answer.contains("items") ? answer["items"] : json();
            bool valid = items.is_array();
            // The whole page is checked before a row is appended, so one bad item rejects the page
            // and leaves the model unchanged. When items is no array the loop runs over an empty
            // one.
            for (const json &item : valid ? items : json::array())
                valid = valid && item.is_object();
            if (!valid)
                throw OstrelApiException(QStringLiteral("The server returned an invalid record list."));
            QList<json> rows;
            rows.reserve(static_cast<qsizetype>(items.size()));
            for (const json &item : items)
                rows.append(item);
            // The model must grow before the load ends, because the next offset comes from it. 37
            // rows end the paging; exactly 100 offer another page, which may turn out empty and
            // then ends it.
            m_model->append(rows);
            // A full page: the server may have more.
            return rows.size() == kPageSize;
        });
}

// Runs on each state change of the load and on each search edit, so it works out everything from
// the current state and may be called at any time after construction.
void ServerModuleListPage::applyState()
{
    const bool loading = isLoading();
    m_refresh->setEnabled(!loading);
    if (m_branch)
        m_branch->setEnabled(!loading);
    for (const auto &filter : std::as_const(m_filters))
        filter.second->setEnabled(!loading);
    if (m_apply)
        m_apply->setEnabled(!loading);
    if (m_create)
        m_create->setEnabled(!loading);
    // The empty text needs a finished load without an error; otherwise it would show during the
    // first fetch or contradict the error line. A search without a match counts as empty too.
    if (!loading && errorText().isEmpty() && m_model->rowCount() == 0)
        m_rows->showEmpty();
    else
        m_rows->showContent();
    m_moreButton->setVisible(hasMore());
    m_moreButton->setEnabled(!loading);
}

void ServerModuleListPage::openRow(int shown)
{
    // Navigation works when the page is a direct child of a PageStack. With another parent or none
    // the cast gives null and the tap does nothing.
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack || shown < 0 || shown >= m_model->rowCount())
        return;
    // A copy, so the row stays usable whatever happens to the model afterwards.
    const json row = m_model->rowAt(shown);
    if (m_picker) {
        stack->finish(this, QVariant::fromValue(row));
        return;
    }
    const json &id = row.is_object() && row.contains("id") ? row["id"] : json();
    // A row without a whole-number id cannot be opened on the server.
    if (!id.is_number_integer())
        return;
    // The stack keeps the callback until the detail page closes, and this page may be gone by
    // then; the guarded pointer turns the call into a no-op in that case.
    QPointer<ServerModuleListPage> self(this);
    stack->push(ServerPageFactory::moduleRecordDetail(m_config, m_session, m_client, m_module, id.get<qint64>()),
                [self](const std::optional<QVariant> &) {
                    if (self)
                        self->reload();
                });
}

void ServerModuleListPage::create()
{
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack || m_module.fields.isEmpty())
        return;
    // The form is filled from the applied query, not from text typed since. The values stay
    // strings, so an applied record ID of 12 arrives as "12".
    json initial = json::object();
    for (const auto &[key, value] : std::as_const(m_applied))
        initial[key.toStdString()] = value.toStdString();
    QPointer<ServerModuleListPage> self(this);
    stack->push(ServerPageFactory::moduleForm(m_config, m_session, m_client, m_module, std::nullopt, initial),
                [self](const std::optional<QVariant> &result) {
                    // True: a confirmed save; false: a save left unconfirmed,
                    // which the user may want to look for. Back gives nothing.
                    if (self && result)
                        self->reload();
                });
}

void ServerModuleListPage::openReport(const QString &path, const QString &title)
{
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    // The report takes the branch text as it stands in the field at this moment, or an empty one
    // for a module without a branch field.
    stack->push(ServerPageFactory::moduleReport(m_config, m_session, m_client, path, title,
                                                m_branch ? m_branch->text() : QString()));
}

} // namespace erp

#include "moc_server_module_list_page.cpp"
