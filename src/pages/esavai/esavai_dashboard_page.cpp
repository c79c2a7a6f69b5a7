#include "pages/esavai/esavai_dashboard_page.h"

#include "database/esavai/esavai_bill_store.h"
#include "pages/esavai/esavai_bill_form.h"
#include "pages/esavai/esavai_panels.h"
#include "services/session/internal_feature_access.h"
#include "services/session/session_context.h"
#include "utils/erp_error.h"
#include "widgets/internal_expense_panel.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"

#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

struct CardSpec {
    const char *label;
    const char *key;
};

constexpr CardSpec kCards[] = {
    {"Today Xerox", "xerox_income"}, {"Today E-Sevai Income", "esavai_income"},
    {"Cash In", "cash_in"},          {"Bank Cash Used", "cash_use"},
    {"Expenses", "expenses"},        {"Net Profit", "net_profit"},
};

QString money(double value)
{
    return QStringLiteral("₹") + QString::number(value, 'f', 2);
}

} // namespace

EsavaiDashboardPage::EsavaiDashboardPage(SessionContext &session, Database &database, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database)
{
    setObjectName(QStringLiteral("esavaiDashboardPage"));
    try {
        InternalFeatureAccess::requireModule(session, QStringLiteral("e_sevai"));
    } catch (const ErpError &error) {
        buildRefusal(error.message());
        return;
    }
    m_permitted = true;

    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    auto *title = new QLabel(QStringLiteral("E-Sevai Dashboard"), this);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.6);
    title->setFont(big);
    titles->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("Kelvanur • Non-GST • Separate Billing"), this);
    subtitle->setStyleSheet(QStringLiteral("color: #6b7280;"));
    titles->addWidget(subtitle);
    header->addLayout(titles);
    header->addStretch();
    auto *refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("esavaiRefresh"));
    MaterialIcons::setButtonIcon(refresh, QStringLiteral("refresh"), QColor(0x37, 0x41, 0x51), QStringLiteral("↻"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, &EsavaiDashboardPage::reload);
    header->addWidget(refresh);
    layout->addLayout(header);

    m_cardsOrProgress = new QStackedWidget(this);
    auto *progress = new QProgressBar(m_cardsOrProgress);
    progress->setRange(0, 0);
    m_cardsOrProgress->addWidget(progress);
    auto *cards = new QWidget(m_cardsOrProgress);
    auto *cardRow = new QHBoxLayout(cards);
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->setSpacing(8);
    for (const CardSpec &spec : kCards) {
        auto *frame = new QFrame(cards);
        frame->setFrameShape(QFrame::StyledPanel);
        frame->setMinimumWidth(150);
        auto *box = new QVBoxLayout(frame);
        auto *label = new QLabel(QString::fromUtf8(spec.label), frame);
        label->setStyleSheet(QStringLiteral("color: #6b7280; font-size: 11px;"));
        auto *value = new QLabel(money(0), frame);
        value->setObjectName(QStringLiteral("esavaiCard_") + QString::fromUtf8(spec.key));
        QFont bold = value->font();
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() * 1.3);
        value->setFont(bold);
        box->addWidget(label);
        box->addWidget(value);
        cardRow->addWidget(frame);
        m_cards.append({QString::fromUtf8(spec.label), value});
    }
    cardRow->addStretch();
    m_cardsOrProgress->addWidget(cards);
    layout->addWidget(m_cardsOrProgress);
    m_loadFailure = new QLabel(this);
    m_loadFailure->setObjectName(QStringLiteral("esavaiLoadFailure"));
    m_loadFailure->setStyleSheet(QStringLiteral("color: #b91c1c;"));
    m_loadFailure->setWordWrap(true);
    m_loadFailure->hide();
    layout->addWidget(m_loadFailure);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("esavaiTabs"));
    m_tabs->setUsesScrollButtons(true);
    auto *form = new EsavaiBillForm(session, database, m_tabs);
    form->setObjectName(QStringLiteral("esavaiBillForm"));
    form->setOnSaved([this] { reload(); });
    m_tabs->addTab(form, MaterialIcons::icon(QStringLiteral("add_card"), QColor(0x37, 0x41, 0x51)),
                   QStringLiteral("New Bill"));
    const QColor iconColour(0x37, 0x41, 0x51);
    auto *expenses = new EsavaiExpensePanel(database, m_tabs);
    expenses->setObjectName(QStringLiteral("esavaiExpensePanel"));
    expenses->setOnSaved([this] { reload(); });
    m_tabs->addTab(expenses, MaterialIcons::icon(QStringLiteral("money_off"), iconColour), QStringLiteral("Expenses"));
    auto *history = new EsavaiHistoryPanel(session, database, m_tabs);
    history->setObjectName(QStringLiteral("esavaiHistoryPanel"));
    m_tabs->addTab(history, MaterialIcons::icon(QStringLiteral("history"), iconColour), QStringLiteral("Bill History"));
    auto *report = new EsavaiReportPanel(database, m_tabs);
    report->setObjectName(QStringLiteral("esavaiReportPanel"));
    m_tabs->addTab(report, MaterialIcons::icon(QStringLiteral("assessment"), iconColour), QStringLiteral("Reports"));
    auto *managed = new InternalExpensePanel(session, database, false, m_tabs);
    managed->setObjectName(QStringLiteral("esavaiManagedExpenses"));
    m_tabs->addTab(managed, MaterialIcons::icon(QStringLiteral("edit_note"), iconColour),
                   QStringLiteral("Manage Expenses"));
    // An expense saved on the "Expenses" tab shows here when it is looked at next.
    connect(m_tabs, &QTabWidget::currentChanged, managed, [this, managed](int index) {
        if (m_tabs->widget(index) == managed)
            managed->load();
    });
    layout->addWidget(m_tabs, 1);

    reload();
}

void EsavaiDashboardPage::buildRefusal(const QString &text)
{
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(text, this);
    label->setObjectName(QStringLiteral("esavaiRefusal"));
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
}

QString EsavaiDashboardPage::cardText(const QString &label) const
{
    for (const auto &[name, value] : m_cards) {
        if (name == label)
            return value->text();
    }
    return {};
}

void EsavaiDashboardPage::reload()
{
    if (!m_permitted)
        return;
    m_cardsOrProgress->setCurrentIndex(0);
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    try {
        const QVariantMap summary = EsavaiBillStore(m_database).esavaiSummary(today, today);
        for (std::size_t i = 0; i < std::size(kCards); ++i)
            m_cards.at(i).second->setText(money(summary.value(QString::fromUtf8(kCards[i].key)).toDouble()));
        m_loadFailure->hide();
        m_cardsOrProgress->setCurrentIndex(1);
    } catch (const std::exception &error) {
        // The previous figures stay; the failure says why they did not change.
        m_loadFailure->setText(ScreenFailure::text(QStringLiteral("Could not load E-Sevai summary: "), error));
        m_loadFailure->show();
        m_cardsOrProgress->setCurrentIndex(1);
    }
}

} // namespace erp
