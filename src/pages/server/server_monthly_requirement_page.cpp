/*
 * Asks the company server for a month's requirement summary, shows its amounts as cards with the
 * branch plans in a foldable list, and opens the form that edits a branch's bills. The first show
 * starts load(), which checks the month, sends the request and, on a valid answer, stores the
 * summary with the month it was asked for before showSummary() rebuilds the cards. edit() looks
 * through selectedPlan() for a matching plan in that stored summary to prefill the form, and a
 * saved form leads back to load(). For a refused user the input widgets are never created, so
 * methods that touch them have to check first.
 */
#include "pages/server/server_monthly_requirement_page.h"

#include "data/api/ostrel_api_exception.h"
#include "data/api/v9_catalogue.h"
#include "models/users/app_access_policy.h"
#include "pages/server/server_list_widgets.h"
#include "pages/server/server_page_factory.h"
#include "pages/server/server_paged_load.h"
#include "utils/money_text.h"
#include "widgets/app_bar.h"
#include "widgets/filled_button.h"
#include "widgets/load_state.h"
#include "widgets/outlined_button.h"
#include "widgets/page_stack.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

using json = nlohmann::ordered_json;

// One fixed width for every card, so that the wrapped rows line up in columns whatever the length
// of label or amount.
constexpr int kCardWidth = 230;

// Pairs a field of the summary answer with the caption of its card.
struct AmountKey {
    const char *key;
    const char *label;
};

// The cards appear in this order. Each entry gets a card even if the answer lacks its field, in
// which case the amount shown is 0. A further amount needs only a line here.
constexpr AmountKey kAmounts[] = {
    {"total_need_money", "Total Need Money"},
    {"having_money", "Having Money"},
    {"required_money", "Required Money"},
    {"surplus_money", "Surplus Money"},
    {"payroll", "Payroll"},
    {"rent", "Rent"},
    {"eb_bill", "EB Bill"},
    {"mobile_bill", "Mobile Bill"},
    {"internet_bill", "Internet Bill"},
    {"loan_emi", "Loan EMI"},
    {"cash_balance", "Cash Balance"},
    {"digital_balance", "Bank / Digital Balance"},
};

// Letter case is ignored but surrounding spaces are not: "All Branches" matches, "all branches "
// does not.
bool allBranches(const OstrelServerSession &session)
{
    return session.user.branchScope.toLower() == QLatin1String("all branches");
}

// Gives null for a missing key and for anything that is not an object, so callers treat "absent"
// and "null" alike. The result is a copy and stays valid after the object is gone.
json valueAt(const json &object, const char *key)
{
    if (!object.is_object())
        return json();
    // find() is needed because operator[] on a const object must not be used with a key that is
    // absent.
    const auto found = object.find(key);
    return found == object.end() ? json() : *found;
}

// The value as display text, empty when missing or null.
QString textAt(const json &object, const char *key)
{
    const json value = valueAt(object, key);
    if (value.is_null())
        return QString();
    // dump() would put quotes around a string, so strings are taken directly; a number such as
    // 1500 becomes "1500".
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
}

// Builds one card, caption above amount. The labels belong to the card and the card to `parent`,
// so deleting the summary view removes them too.
QWidget *amountCard(const QString &label, double amount, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("planner-amount"));
    card->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("planner-amount")));
    card->setFixedWidth(kCardWidth);
    auto *inside = new QVBoxLayout(card);
    inside->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall, ThemePalette::kSpaceMedium,
                               ThemePalette::kSpaceSmall);
    auto *caption = new QLabel(label, card);
    caption->setObjectName(QStringLiteral("planner-amount-label"));
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    auto *value = new QLabel(MoneyText::reportPdf(amount), card);
    value->setObjectName(QStringLiteral("planner-amount-value"));
    ThemePalette::applyFont(value, ThemeFont::CardHeading, true);
    inside->addWidget(caption);
    inside->addWidget(value);
    return card;
}

} // namespace

// Builds the page once; later changes go through applyState() and showSummary(). No request is
// sent here, as that waits for the first show.
ServerMonthlyRequirementPage::ServerMonthlyRequirementPage(OstrelServerConfig config, OstrelServerSession session,
                                                           QWidget *parent)
    : QWidget(parent), m_config(std::move(config)), m_session(std::move(session))
{
    setObjectName(QStringLiteral("server-planner"));
    // Both conditions must hold: the role has to be permitted and the module has to allow this
    // user. The result is fixed for the life of the page.
    m_allowed = AppAccessPolicy::canViewMonthlyRequirement(m_session.user.role) &&
                V9Catalogue::v9MonthlyRequirementModule().allows(m_session.user);
    // Returning here leaves the button, field and layout pointers null, which is why load(),
    // edit() and applyState() test m_allowed.
    if (!m_allowed) {
        buildDenied();
        return;
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Server Monthly Requirement"), this);
    m_refresh = ServerListWidgets::iconButton(QStringLiteral("planner-refresh"), QStringLiteral("refresh"),
                                              QStringLiteral("Refresh"), bar);
    connect(m_refresh, &QToolButton::clicked, this, &ServerMonthlyRequirementPage::load);
    bar->addAction(m_refresh);
    // The bar sits outside the scroll area and so stays in view while the summary scrolls.
    outer->addWidget(bar);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(scroll);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                                 ThemePalette::kPagePadding);
    m_column->setSpacing(ThemePalette::kSpaceSmall);
    auto *note = new QLabel(QStringLiteral("Company server data only. Local Monthly Requirement Planner data stays "
                                           "unchanged and is not auto-merged."),
                            body);
    note->setWordWrap(true);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    m_column->addWidget(note);

    // In Qt's date format "MM" is the month, while "mm" would be minutes. The result, for example
    // "2024-05", already has the form load() demands.
    m_month = new QLineEdit(QDate::currentDate().toString(QStringLiteral("yyyy-MM")), body);
    m_month->setObjectName(QStringLiteral("planner-month"));
    m_month->setPlaceholderText(QStringLiteral("Month (YYYY-MM)"));
    m_month->setAccessibleName(QStringLiteral("Month (YYYY-MM)"));
    m_column->addWidget(ServerListWidgets::captioned(QStringLiteral("Month (YYYY-MM)"), m_month, body));
    // A user bound to one branch starts with it filled in; a user of all branches starts blank.
    m_branch = new QLineEdit(allBranches(m_session) ? QString() : m_session.user.branchScope, body);
    m_branch->setObjectName(QStringLiteral("planner-branch"));
    m_branch->setPlaceholderText(allBranches(m_session) ? QStringLiteral("Blank = all branches for summary")
                                                        : m_session.user.branchScope);
    m_branch->setAccessibleName(QStringLiteral("Branch"));
    // Connected after the initial text is set, because applyState() also uses the buttons, which
    // do not exist yet at this point.
    connect(m_branch, &QLineEdit::textChanged, this, &ServerMonthlyRequirementPage::applyState);
    m_column->addWidget(ServerListWidgets::captioned(QStringLiteral("Branch"), m_branch, body));

    auto *buttons = new QHBoxLayout;
    m_loadButton = new QPushButton(QStringLiteral("Load summary"), body);
    m_loadButton->setObjectName(QStringLiteral("planner-load"));
    FilledButton::apply(m_loadButton, ThemeColor::Primary, QStringLiteral("calculate"));
    connect(m_loadButton, &QPushButton::clicked, this, &ServerMonthlyRequirementPage::load);
    m_editButton = new QPushButton(QStringLiteral("Edit monthly bills"), body);
    m_editButton->setObjectName(QStringLiteral("planner-edit"));
    OutlinedButton::apply(m_editButton);
    connect(m_editButton, &QPushButton::clicked, this, &ServerMonthlyRequirementPage::edit);
    buttons->addWidget(m_loadButton);
    buttons->addWidget(m_editButton);
    buttons->addStretch(1);
    m_column->addLayout(buttons);

    m_progress = LoadState::busyBar(QStringLiteral("planner-progress"), body);
    m_column->addWidget(m_progress);
    m_errorLine = LoadState::errorLine(QStringLiteral("v9-error"), body);
    m_errorLine->setContentsMargins(0, ThemePalette::kSpaceSmall, 0, 0);
    m_column->addWidget(m_errorLine);
    m_load = new ServerPagedLoad(QStringLiteral("The monthly requirement could not be loaded."), this);
    m_load->showOn(m_progress, m_errorLine);
    connect(m_load, &ServerPagedLoad::stateChanged, this, &ServerMonthlyRequirementPage::applyState);
    // Passes the loader's signal on as the page's own, so listeners need not know the loader.
    connect(m_load, &ServerPagedLoad::finished, this, &ServerMonthlyRequirementPage::loadFinished);
    // The stretch keeps the content at the top. showSummary() inserts above it, so it has to
    // remain the last item.
    m_column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    // Sets the first button states, now that every widget applyState() touches exists; a blank
    // branch starts with editing disabled.
    applyState();
}

// Stands in for the whole page when the user is refused, using the page's only layout.
void ServerMonthlyRequirementPage::buildDenied()
{
    auto *column = new QVBoxLayout(this);
    column->addStretch(1);
    auto *denied = new QLabel(QStringLiteral("Access Denied"), this);
    denied->setObjectName(QStringLiteral("planner-denied"));
    denied->setAlignment(Qt::AlignCenter);
    column->addWidget(denied);
    // The page has no title bar here, so it carries its own way back.
    auto *back = new QPushButton(QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("planner-back"));
    // The stack is looked up at the click, not now, since the page is usually given its parent
    // after construction. Without a stack the button does nothing.
    connect(back, &QPushButton::clicked, this, [this] {
        if (auto *stack = qobject_cast<PageStack *>(parentWidget()))
            stack->back();
    });
    column->addWidget(back, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

// Accepts numbers as well as numbers sent as text: 1250.5 and " 1250.50 " both give 1250.5.
double ServerMonthlyRequirementPage::amountOf(const json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_null())
        return 0.0;
    const QString text =
        value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString::fromStdString(value.dump());
    bool ok = false;
    const double parsed = text.trimmed().toDouble(&ok);
    return ok ? parsed : 0.0;
}

// Loads once, on the first show the program itself causes.
void ServerMonthlyRequirementPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, such as restoring a minimised window. With
    // m_shown set, returning from a page opened on top does not load again.
    if (!m_shown && !event->spontaneous()) {
        m_shown = true;
        if (m_allowed)
            load();
    }
}

// Starts one request at a time and does nothing while another runs. The cards and the stored
// summary of an earlier load are left alone until a valid answer arrives.
void ServerMonthlyRequirementPage::load()
{
    if (isLoading() || !m_allowed)
        return;
    // Four digits, a hyphen and 01 to 12: "2024-09" passes, "2024-9" and "2024-13" do not. Static,
    // so the pattern is built only once.
    static const QRegularExpression monthPattern(QStringLiteral("^[0-9]{4}-(0[1-9]|1[0-2])$"));
    const QString month = m_month->text().trimmed();
    if (month.isEmpty() || !monthPattern.match(month).hasMatch()) {
        m_load->refuse(month.isEmpty() ? QStringLiteral("Month is required.") : QStringLiteral("Use YYYY-MM."));
        return;
    }
    m_load->begin(true);
    OstrelRequestOptions options;
    options.query.append({QStringLiteral("month_key"), month});
    const QString branch = m_branch->text().trimmed();
    // A blank branch is left out of the query altogether, not sent as an empty value.
    if (!branch.isEmpty())
        options.query.append({QStringLiteral("branch"), branch});
    // The month is captured by value so that the summary is labelled with the month requested,
    // whatever the field holds later.
    m_load->follow<json>(m_client.v9Request(m_config, QStringLiteral("monthly-requirements/summary"), m_session,
                                            QByteArrayLiteral("GET"), options),
                         [this, month](const json &answer) {
                             // Checked before anything is stored, so an invalid answer leaves the
                             // previous summary and its cards in place.
                             if (!answer.is_object())
                                 throw OstrelApiException(QStringLiteral("The server returned an invalid summary."));
                             m_summary = answer;
                             m_summaryMonth = month;
                             showSummary();
                             return false;
                         });
}

// Replaces the summary view with one built from m_summary, which must hold a value.
void ServerMonthlyRequirementPage::showSummary()
{
    // Deleting the old view also takes it out of the layout; on the first call the pointer is null
    // and nothing happens. An opened plan list is therefore folded again after each load.
    delete m_summaryView;
    m_summaryView = new QWidget(m_errorLine->parentWidget());
    m_summaryView->setObjectName(QStringLiteral("planner-summary"));
    auto *column = new QVBoxLayout(m_summaryView);
    column->setContentsMargins(0, 0, 0, 0);
    auto *cards = new QWidget(m_summaryView);
    auto *wrap = new WrapLayout(cards, ThemePalette::kSpaceSmall);
    for (const AmountKey &amount : kAmounts)
        wrap->addWidget(amountCard(QString::fromUtf8(amount.label), amountOf(valueAt(*m_summary, amount.key)), cards));
    column->addWidget(cards);
    const json plans = valueAt(*m_summary, "plans");
    // Without a list of plans the section is left out; an empty list still shows the toggle, with
    // nothing beneath it.
    if (plans.is_array()) {
        auto *toggle = new QToolButton(m_summaryView);
        toggle->setObjectName(QStringLiteral("planner-plans-toggle"));
        toggle->setText(QStringLiteral("Saved branch plans"));
        toggle->setCheckable(true);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setArrowType(Qt::RightArrow);
        auto *list = new QWidget(m_summaryView);
        list->setObjectName(QStringLiteral("planner-plans"));
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(ThemePalette::kSpaceMedium, 0, 0, 0);
        for (const json &plan : plans) {
            if (!plan.is_object())
                continue;
            auto *title = new QLabel(textAt(plan, "branch"), list);
            title->setObjectName(QStringLiteral("planner-plan-title"));
            // Plain text stops QLabel from interpreting server text that looks like markup.
            title->setTextFormat(Qt::PlainText);
            // A missing amount stays blank here, unlike on the cards: a plan with only a rent of
            // 5000 starts "Rent: 5000 • EB: " with nothing after it.
            auto *subtitle = new QLabel(QStringLiteral("Rent: ") + textAt(plan, "rent_amount") +
                                            QStringLiteral(" • EB: ") + textAt(plan, "eb_bill_amount") +
                                            QStringLiteral(" • Mobile: ") + textAt(plan, "mobile_bill_amount") +
                                            QStringLiteral(" • Internet: ") + textAt(plan, "internet_bill_amount"),
                                        list);
            subtitle->setObjectName(QStringLiteral("planner-plan-subtitle"));
            subtitle->setTextFormat(Qt::PlainText);
            subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
            rows->addWidget(title);
            rows->addWidget(subtitle);
        }
        // Hidden explicitly, to agree with the unchecked toggle and its right arrow; otherwise it
        // would appear along with its parent.
        list->hide();
        connect(toggle, &QToolButton::toggled, list, [toggle, list](bool open) {
            list->setVisible(open);
            toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        });
        column->addWidget(toggle, 0, Qt::AlignLeft);
        column->addWidget(list);
    }
    // Placed directly below the error line, which keeps it above the closing stretch.
    m_column->insertWidget(m_column->indexOf(m_errorLine) + 1, m_summaryView);
}

// Finds the plan by branch name, ignoring case and outer spaces; the first match wins. The branch
// the summary was requested for plays no part, so a summary of all branches also serves a branch
// typed afterwards.
std::optional<json> ServerMonthlyRequirementPage::selectedPlan() const
{
    const QString branch = m_branch ? m_branch->text().trimmed().toLower() : QString();
    // The order matters: on a refused page the branch text is empty, so the test ends before
    // m_month, which is null there, is used. A summary for "2024-05" yields no plan once "2024-06"
    // is typed.
    if (branch.isEmpty() || !m_summary || m_summaryMonth != m_month->text().trimmed())
        return std::nullopt;
    const json plans = valueAt(*m_summary, "plans");
    if (!plans.is_array())
        return std::nullopt;
    for (const json &plan : plans) {
        if (plan.is_object() && textAt(plan, "branch").trimmed().toLower() == branch)
            return plan;
    }
    return std::nullopt;
}

// Opens the form on top of this page. It needs a branch and a surrounding PageStack, and otherwise
// does nothing.
void ServerMonthlyRequirementPage::edit()
{
    auto *stack = qobject_cast<PageStack *>(parentWidget());
    const QString branch = m_branch ? m_branch->text().trimmed() : QString();
    if (isLoading() || !m_allowed || branch.isEmpty() || !stack)
        return;
    const QString month = m_month->text().trimmed();
    json initial = {{"month_key", month.toStdString()}, {"branch", branch.toStdString()}};
    if (const std::optional<json> plan = selectedPlan()) {
        // The plan brings its amounts, notes and its own branch spelling;
        // the month stays the one typed.
        for (const auto &[key, value] : plan->items()) {
            // With "north" typed and a saved plan for "North" with rent 5000, the form receives
            // the typed month, "North" and 5000.
            if (key != "month_key")
                initial[key] = value;
        }
    }
    // The page may be destroyed while the form is open, and a plain `this` would then dangle in
    // the callback.
    QPointer<ServerMonthlyRequirementPage> self(this);
    // No record id is given even when a plan was found; the plan reaches the form only through
    // `initial`.
    stack->push(ServerPageFactory::moduleForm(m_config, m_session, m_client, V9Catalogue::v9MonthlyRequirementModule(),
                                              std::nullopt, initial),
                [self](const std::optional<QVariant> &result) {
                    // A form closed without a result changes nothing here, so the summary is not
                    // requested again.
                    if (self && result)
                        self->load();
                });
}

// Derives the enabled state from loading and the branch text alone, so it can be called at any
// time and in any order.
void ServerMonthlyRequirementPage::applyState()
{
    if (!m_allowed)
        return;
    const bool loading = isLoading();
    m_refresh->setEnabled(!loading);
    m_month->setEnabled(!loading);
    m_branch->setEnabled(!loading);
    m_loadButton->setEnabled(!loading);
    // Editing needs a branch, while loading does not.
    m_editButton->setEnabled(!loading && !m_branch->text().trimmed().isEmpty());
}

} // namespace erp

#include "moc_server_monthly_requirement_page.cpp"
