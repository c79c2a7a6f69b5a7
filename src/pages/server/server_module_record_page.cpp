/*
 * Loads one record from the server, shows its values and offers the actions that its module and
 * present state allow. A reload stores the record, derives the actions from it and rebuilds the
 * buttons, in that order. An action then opens a form, a filtered list or a report on the
 * surrounding PageStack. Sub-operations such as cancelling or settling are described as small
 * made-up modules whose path points below the record, so the general module form can handle them.
 * A form that closes with a result triggers another reload, which brings the actions in line with
 * the new state.
 */
#include "pages/server/server_module_record_page.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/v9_catalogue.h"
#include "pages/server/server_list_widgets.h"
#include "pages/server/server_module_list_page.h"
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

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

// Buttons per row of the action area; more wrap onto the next row.
constexpr int kButtonsPerRow = 4;

// Looks at the values and not at the keys, so it works for modules that name their status field
// differently. The match is exact and covers the top level: {"status": "CANCELLED"} counts, a
// nested object or "Cancelled" does not.
bool isCancelled(const json &record)
{
    if (!record.is_object())
        return false;
    for (const auto &[key, value] : record.items()) {
        if (value.is_string() && value.get<std::string>() == "CANCELLED")
            return true;
    }
    return false;
}

// A value the record holds: present and not null or blank.
bool holds(const json &record, const char *key)
{
    // Numbers and booleans count as held whatever their value, so a 0 here is a value and not a
    // gap.
    const auto found = record.find(key);
    if (found == record.end() || found->is_null())
        return false;
    return !(found->is_string() && found->get<std::string>().empty());
}

// A decimal amount of the record; 0 when missing or not a number.
double amountOf(const json &record, const char *key)
{
    const auto found = record.find(key);
    if (found == record.end())
        return 0;
    // Accepts an amount sent as a JSON number or as text: 120.5 and " 120.50 " both give 120.5.
    // Text with a thousands separator, such as "1,200", does not parse and gives 0.
    if (found->is_number())
        return found->get<double>();
    if (!found->is_string())
        return 0;
    bool ok = false;
    const double value = QString::fromStdString(found->get<std::string>()).trimmed().toDouble(&ok);
    return ok ? value : 0;
}

// Gives a copy, or null for a missing key, so a form's first values can be put together without
// testing each key beforehand.
json valueOr(const json &record, const char *key)
{
    const auto found = record.find(key);
    return found == record.end() ? json() : *found;
}

// Shorthand for the field lists below. The key is the name under which the value travels, the
// label is what the user reads, and members of V9Field not set here keep their defaults.
V9Field field(const char *key, const char *label, V9FieldType type, bool required,
              std::optional<QString> defaultText = std::nullopt, QStringList choices = {})
{
    V9Field made;
    made.key = QString::fromLatin1(key);
    made.label = QString::fromLatin1(label);
    made.type = type;
    made.required = required;
    made.defaultText = std::move(defaultText);
    made.choices = std::move(choices);
    return made;
}

// Makes a module that is not looked up in the catalogue but built for one action. Members not set
// here, such as the editable and cancellable flags, keep their defaults.
V9Module actionModule(const QString &path, const QString &title, const QString &access, QList<V9Field> fields)
{
    V9Module module;
    module.path = path;
    module.title = title;
    module.accessModule = access;
    module.fields = std::move(fields);
    return module;
}

} // namespace

// Sets up an empty page and sends nothing; the first request waits for showEvent. Until a record
// has arrived there is no action to run and nothing to show but progress or an error.
ServerModuleRecordPage::ServerModuleRecordPage(OstrelServerConfig config, OstrelServerSession session,
                                               OstrelApiClient client, V9Module module, qint64 id, QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session)), m_client(std::move(client)),
      m_module(std::move(module)), m_id(id)
{
    setObjectName(QStringLiteral("v9-detail"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(m_module.title + QStringLiteral(" #") + QString::number(m_id), this);
    m_refresh = ServerListWidgets::iconButton(QStringLiteral("v9-detail-refresh"), QStringLiteral("refresh"),
                                              QStringLiteral("Refresh"), bar);
    connect(m_refresh, &QToolButton::clicked, this, &ServerModuleRecordPage::reload);
    bar->addAction(m_refresh);
    outer->addWidget(bar);

    // The buttons stay above the record; the record scrolls on its own, so
    // a long list inside it is drawn a screenful at a time.
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                               ThemePalette::kSpaceSmall);
    column->setSpacing(ThemePalette::kSpaceSmall);
    m_progress = LoadState::busyBar(QStringLiteral("v9-detail-progress"), body);
    column->addWidget(m_progress);
    m_errorLine = LoadState::errorLine(QStringLiteral("v9-error"), body);
    m_errorLine->setContentsMargins(0, ThemePalette::kSpaceSmall, 0, 0);
    column->addWidget(m_errorLine);
    m_load = new ServerPagedLoad(QStringLiteral("The server record could not be loaded."), this);
    m_load->showOn(m_progress, m_errorLine);
    // Follows the load from start to end, so the refresh button and the visibility of the record
    // area are brought up to date without the reload code touching them.
    connect(m_load, &ServerPagedLoad::stateChanged, this, &ServerModuleRecordPage::applyState);
    connect(m_load, &ServerPagedLoad::finished, this, &ServerModuleRecordPage::loadFinished);
    m_actionRow = new QWidget(body);
    m_actionRow->setObjectName(QStringLiteral("v9-detail-actions"));
    new QGridLayout(m_actionRow);
    m_actionRow->layout()->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_actionRow);
    outer->addWidget(body);
    m_view = new ServerRecordValueList(ThemePalette::kPagePadding, this);
    m_view->hide();
    outer->addWidget(m_view, 1);
    // While the record view is hidden, this spacer takes the free height and keeps the header area
    // at the top. Once the view is visible, its stretch of 1 claims the room instead.
    outer->addStretch(0);
    // No record is there yet, so this first call hides the action area before the page is seen.
    applyState();
}

// The base of the record's own request and of the paths below it. Module "loans" with id 7 gives
// "loans/7".
QString ServerModuleRecordPage::recordPath() const
{
    return m_module.path + QLatin1Char('/') + QString::number(m_id);
}

// For "loans" and id 7 the path becomes "loans/7/cancel". The access module is carried over from
// the given module, so the form is judged by the same access as the record, and a reason is
// required.
V9Module ServerModuleRecordPage::cancelModule(const V9Module &module, qint64 id)
{
    return actionModule(module.path + QLatin1Char('/') + QString::number(id) + QStringLiteral("/cancel"),
                        QStringLiteral("Cancel ") + module.title + QStringLiteral(" #") + QString::number(id),
                        module.accessModule, {field("reason", "Cancellation reason", V9FieldType::text, true)});
}

// The path hangs below the fund's record, so the form needs no field for the fund itself. Category
// starts as "Other" and may be left blank, while date and amount are required.
V9Module ServerModuleRecordPage::siteFundExpenseModule(const QString &recordPath)
{
    return actionModule(recordPath + QStringLiteral("/expenses"), QStringLiteral("Site Fund Expense"),
                        QStringLiteral("staff"),
                        {field("expense_date", "Expense date", V9FieldType::date, true),
                         field("category", "Category", V9FieldType::text, false, QStringLiteral("Other")),
                         field("description", "Description", V9FieldType::text, false),
                         field("amount", "Amount", V9FieldType::positiveMoney, true),
                         field("notes", "Notes", V9FieldType::text, false)});
}

// Asks for the date and the payment mode but for no amount, so the form sends no figure for the
// returned remainder. The mode is picked from the catalogue's list and starts at "Cash".
V9Module ServerModuleRecordPage::siteFundSettleModule(const QString &recordPath)
{
    return actionModule(recordPath + QStringLiteral("/settle"), QStringLiteral("Settle Site Fund"),
                        QStringLiteral("staff"),
                        {field("return_date", "Return date", V9FieldType::date, true),
                         field("return_payment_mode", "Return payment mode", V9FieldType::choice, true,
                               QStringLiteral("Cash"), V9Catalogue::paymentModes())});
}

// The bill is named by the path and not by a field. The form opens empty apart from the payment
// mode, so the amount is typed in rather than taken from the bill's balance.
V9Module ServerModuleRecordPage::esevaiPaymentModule(const QString &recordPath)
{
    return actionModule(recordPath + QStringLiteral("/payments"), QStringLiteral("E-Sevai Payment"),
                        QStringLiteral("e_sevai"),
                        {field("amount", "Amount", V9FieldType::positiveMoney, true),
                         field("payment_date", "Payment date", V9FieldType::date, true),
                         field("payment_mode", "Payment mode", V9FieldType::choice, true, QStringLiteral("Cash"),
                               V9Catalogue::paymentModes()),
                         field("reference_number", "Reference number", V9FieldType::text, false),
                         field("notes", "Notes", V9FieldType::text, false)});
}

// Works out the buttons from the module's flags, its path and the state of the given record.
// Nothing runs here: the entries hold closures that runAction calls later, and their order is the
// order of the buttons.
QList<ServerModuleRecordPage::Action> ServerModuleRecordPage::actionsFor(const json &record)
{
    QList<Action> actions;
    const QString path = m_module.path;
    const bool cancelled = isCancelled(record);
    const bool lead = path == QLatin1String("developer/leads");
    // A lead counts as converted once it holds a sale id. It then loses both "Edit" and "Convert
    // to sale", while its follow-ups and sales stay reachable.
    const bool converted = lead && holds(record, "converted_sale_id");
    // The returned closure keeps the bare pointer, so callers must pass string literals, which
    // live as long as the program. The catalogue is searched at the click, and an unknown path
    // then does nothing.
    const auto formOf = [this](const char *modulePath, json initial) {
        return [this, modulePath, initial] {
            if (const V9Module *target = V9Catalogue::find(QString::fromLatin1(modulePath)))
                openForm(*target, std::nullopt, initial);
        };
    };
    // Gives a closure that opens another module's list narrowed to this record; the key is the
    // field by which those records refer back to it. As above, both arguments must be string
    // literals.
    const auto listOf = [this](const char *modulePath, const char *key) {
        return [this, modulePath, key] { openList(QString::fromLatin1(modulePath), QString::fromLatin1(key)); };
    };

    // The record is read at the click, not captured here, so the form starts from the latest
    // loaded values. The dereference holds because reload() fills m_record before it builds the
    // actions.
    if (m_module.editable && !converted)
        actions.append({QStringLiteral("Edit"), true, [this] { openForm(m_module, m_id, *m_record); }});
    if (m_module.cancellable && !cancelled)
        actions.append({QStringLiteral("Cancel record"), false,
                        [this] { openForm(cancelModule(m_module, m_id), std::nullopt, json::object()); }});
    if (path == QLatin1String("suppliers")) {
        actions.append({QStringLiteral("Purchases"), false, listOf("purchases", "supplier_id")});
        actions.append({QStringLiteral("Payments"), false, listOf("supplier-payments", "supplier_id")});
    }
    // The payment form starts with the bill, its supplier and its branch, so these need not be
    // typed again. A bill without one of the two looked-up values passes null for it.
    if (path == QLatin1String("purchases") && !cancelled)
        actions.append({QStringLiteral("Supplier payment"), true,
                        formOf("supplier-payments", json{{"supplier_id", valueOr(record, "supplier_id")},
                                                         {"purchase_bill_id", m_id},
                                                         {"branch", valueOr(record, "branch")}})});
    if (path == QLatin1String("loans")) {
        actions.append({QStringLiteral("Add payment"), true, formOf("loan-payments", json{{"loan_id", m_id}})});
        actions.append({QStringLiteral("Payment history"), false, listOf("loan-payments", "loan_id")});
    }
    if (path == QLatin1String("staff")) {
        // The button takes its text from the catalogue, and a path that the catalogue lacks simply
        // gets no button.
        for (const char *sub : {"staff/attendance", "staff/advances", "staff/payrolls", "staff/site-funds"}) {
            if (const V9Module *target = V9Catalogue::find(QString::fromLatin1(sub)))
                actions.append({target->title, false, listOf(sub, "staff_id")});
        }
    }
    if (path == QLatin1String("staff/site-funds")) {
        const auto status = record.find("fund_status");
        // Expenses and settling are offered for the exact text "OPEN". A missing, non-text or
        // different status hides both.
        const bool open = status != record.end() && status->is_string() && status->get<std::string>() == "OPEN";
        if (open) {
            actions.append({QStringLiteral("Add expense"), true,
                            [this] { openForm(siteFundExpenseModule(recordPath()), std::nullopt, json::object()); }});
            actions.append({QStringLiteral("Settle / return remainder"), false,
                            [this] { openForm(siteFundSettleModule(recordPath()), std::nullopt, json::object()); }});
        }
    }
    if (path == QLatin1String("e-sevai/bills")) {
        // A payment needs a bill that is not cancelled, names a customer and has a balance above
        // 0. A balance that is missing or unreadable counts as 0 and hides the button, while the
        // history stays available.
        if (!cancelled && holds(record, "customer_id") && amountOf(record, "balance_amount") > 0)
            actions.append({QStringLiteral("Receive payment"), true,
                            [this] { openForm(esevaiPaymentModule(recordPath()), std::nullopt, json::object()); }});
        actions.append({QStringLiteral("Payment history"), false, [this] { openPayments(); }});
    }
    if (lead) {
        actions.append({QStringLiteral("Follow-ups"), false, listOf("developer/followups", "lead_id")});
        actions.append({QStringLiteral("Sales"), false, listOf("developer/sales", "lead_id")});
        if (!converted)
            actions.append(
                {QStringLiteral("Convert to sale"), true,
                 formOf("developer/sales", json{{"lead_id", m_id}, {"customer_id", valueOr(record, "customer_id")}})});
    }
    return actions;
}

QStringList ServerModuleRecordPage::actionLabels() const
{
    QStringList labels;
    for (const Action &action : m_actions)
        labels.append(action.label);
    return labels;
}

// Finds the action by its label, and the first match wins, so labels within one record have to
// differ. Returns false when the present record offers no such action.
bool ServerModuleRecordPage::runAction(const QString &label)
{
    for (const Action &action : std::as_const(m_actions)) {
        if (action.label == label) {
            action.run();
            return true;
        }
    }
    return false;
}

void ServerModuleRecordPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The first real show loads the record. Later shows, such as when a page above it closes, do
    // not; a reload after a form comes from that form's callback instead.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        reload();
    }
}

void ServerModuleRecordPage::reload()
{
    // When the load declines to begin, no request is sent and the page keeps its state.
    if (!m_load->begin(true))
        return;
    m_load->follow<json>(
        m_client.v9Request(m_config, recordPath(), m_session, QByteArrayLiteral("GET"), OstrelRequestOptions()),
        [this](const json &answer) {
            // Checked before anything is stored, so an invalid answer leaves the earlier record
            // and its buttons in place beside the error.
            if (!answer.is_object())
                throw OstrelApiException(QStringLiteral("The server returned an invalid record."));
            // The order matters: the actions are derived from the stored record, and rebuildRecord
            // reads both members.
            m_record = answer;
            m_actions = actionsFor(*m_record);
            rebuildRecord();
            // A single record has no further page to fetch.
            return false;
        });
}

void ServerModuleRecordPage::rebuildRecord()
{
    // The cast relies on the grid layout which the constructor put on this widget; a different
    // layout there would break it.
    auto *grid = static_cast<QGridLayout *>(m_actionRow->layout());
    // takeAt hands over the layout item without deleting it or its widget, so both are deleted
    // here. The widget goes first because it is reached through the item.
    while (QLayoutItem *item = grid->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    int at = 0;
    for (const Action &action : std::as_const(m_actions)) {
        auto *button = new QPushButton(action.label, m_actionRow);
        button->setObjectName(QStringLiteral("v9-detail-action"));
        if (action.filled)
            FilledButton::apply(button, ThemeColor::Primary);
        else
            OutlinedButton::apply(button);
        // The click handler keeps a copy of the label rather than a reference to the action, since
        // m_actions is replaced by the next load.
        const QString label = action.label;
        connect(button, &QPushButton::clicked, this, [this, label] { runAction(label); });
        // Fills the grid row by row: with four per row, the sixth button (at = 5) lands in row 1,
        // column 1.
        grid->addWidget(button, at / kButtonsPerRow, at % kButtonsPerRow);
        ++at;
    }
    // The column after the last button column is empty and takes the spare width, so the buttons
    // stay together on the left.
    grid->setColumnStretch(kButtonsPerRow, 1);
    m_view->recordModel()->setRecord(*m_record);
}

// The record area depends on whether a record was ever loaded, not on the running load, so the old
// values stay visible during a refresh or after a failed one.
void ServerModuleRecordPage::applyState()
{
    m_refresh->setEnabled(!isLoading());
    m_actionRow->setVisible(m_record.has_value());
    m_view->setVisible(m_record.has_value());
}

// Common way into a form for editing, creating and the sub-operations. A record id means an edit;
// std::nullopt sends the values as something new under the module's path.
void ServerModuleRecordPage::openForm(const V9Module &module, std::optional<qint64> recordId, const json &initial)
{
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    // The form may outlive this page, so the callback checks a guarded pointer before it reloads.
    QPointer<ServerModuleRecordPage> self(this);
    stack->push(ServerPageFactory::moduleForm(m_config, m_session, m_client, module, recordId, initial),
                [self](const std::optional<QVariant> &result) {
                    // A confirmed save, or one the user left unconfirmed:
                    // the record may have changed either way.
                    if (self && result)
                        self->reload();
                });
}

// Both the stack and the catalogue entry are checked before the page is created, because it has no
// parent until the stack takes it.
void ServerModuleRecordPage::openList(const QString &path, const QString &key)
{
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    const V9Module *target = V9Catalogue::find(path);
    if (!stack || !target)
        return;
    // The record's id goes in as the text of one filter field. The list page reads initial values
    // for "branch" and for its module's filter keys, so the key must be one of these to have an
    // effect.
    auto *page = new ServerModuleListPage(m_config, m_session, *target, m_client, {{key, QString::number(m_id)}});
    stack->push(page);
}

void ServerModuleRecordPage::openPayments()
{
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    if (!stack)
        return;
    // The payments are read below the bill's own path, which already narrows them to this bill, so
    // the branch is left empty.
    stack->push(ServerPageFactory::moduleReport(m_config, m_session, m_client,
                                                recordPath() + QStringLiteral("/payments"),
                                                QStringLiteral("Payment history"), QString()));
}

} // namespace erp

#include "moc_server_module_record_page.cpp"
