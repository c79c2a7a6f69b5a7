/*
 * Builds a desk of six tabs behind a permission check, with one live panel under the tab bar. A
 * tab change runs buildPanel, which deletes the old panel, constructs the one for the new index
 * and hands it the date picker or dialogs the page holds. A refused user gets a single label: the
 * constructor returns early, so the tab bar, the body layout and the panel stay null, and the
 * public methods have to work in that state.
 */
#include "pages/developer/developer_dashboard_page.h"

#include "pages/developer/developer_crm_panel.h"
#include "pages/developer/developer_licenses_panel.h"
#include "pages/developer/developer_products_panel.h"
#include "pages/developer/developer_sale_panel.h"
#include "pages/developer/developer_sales_history_panel.h"
#include "services/session/internal_feature_access.h"
#include "utils/erp_error.h"
#include "widgets/internal_expense_panel.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QTabBar>
#include <QVBoxLayout>

namespace erp {

// The position of a label is its tab index, so the order must match both the icon array in the
// constructor and the cases in buildPanel.
const QStringList &DeveloperDashboardPage::tabLabels()
{
    static const QStringList labels{QStringLiteral("Developer CRM"),   QStringLiteral("Sale Billing"),
                                    QStringLiteral("Selling History"), QStringLiteral("Products"),
                                    QStringLiteral("Licenses"),        QStringLiteral("Expenses")};
    return labels;
}

DeveloperDashboardPage::DeveloperDashboardPage(SessionContext &session, Database &database, QWidget *parent)
    : QWidget(parent), m_session(session), m_database(database)
{
    setObjectName(QStringLiteral("developer-dashboard-page"));
    auto *layout = new QVBoxLayout(this);
    try {
        // Refusal arrives as an ErpError, whose message becomes the page's only content; other
        // exception types are not caught here.
        InternalFeatureAccess::requireModule(session, QStringLiteral("developer"));
    } catch (const ErpError &error) {
        auto *refusal = new QLabel(error.message(), this);
        refusal->setObjectName(QStringLiteral("developer-refusal"));
        refusal->setAlignment(Qt::AlignCenter);
        layout->addWidget(refusal);
        return;
    }
    m_permitted = true;
    auto *title = new QLabel(QStringLiteral("Developer Dashboard"), this);
    title->setObjectName(QStringLiteral("developer-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("BRIVANE ZURI internal software / app development business"), this);
    subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    layout->addWidget(subtitle);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("developer-tabs"));
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setExpanding(false);
    // Paired with tabLabels by index: a label added without an icon would make the loop read past
    // the end of this array.
    static const char *const icons[] = {"groups", "point_of_sale", "history", "inventory_2", "vpn_key", "money_off"};
    for (int i = 0; i < tabLabels().size(); ++i)
        m_tabs->addTab(
            MaterialIcons::icon(QString::fromLatin1(icons[i]), ThemePalette::color(ThemeColor::TextSecondary)),
            tabLabels().at(i));
    layout->addWidget(m_tabs);
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(m_body, 1);
    // Connected only after the tabs are added, because adding the first tab already emits
    // currentChanged, at a time when m_body did not exist. The first panel is therefore built by
    // hand.
    connect(m_tabs, &QTabBar::currentChanged, this, &DeveloperDashboardPage::buildPanel);
    buildPanel(0);
}

// A cast of a null or different panel gives null, so this is harmless on a refused page or on a
// tab that takes no picker.
void DeveloperDashboardPage::setDatePick(DeveloperDatePick pick)
{
    m_datePick = std::move(pick);
    if (auto *crm = qobject_cast<DeveloperCrmPanel *>(m_panel.data()))
        crm->setDatePick(m_datePick);
    if (auto *licenses = qobject_cast<DeveloperLicensesPanel *>(m_panel.data()))
        licenses->setDatePick(m_datePick);
}

void DeveloperDashboardPage::showTab(int index)
{
    // Selecting the tab already shown emits no change, so its panel is not rebuilt.
    if (m_tabs)
        m_tabs->setCurrentIndex(index);
}

void DeveloperDashboardPage::buildPanel(int index)
{
    // Only the tab bar calls this, never a panel, so the old panel can go at once.
    delete m_panel;
    QWidget *panel = nullptr;
    switch (index) {
    case 0: {
        auto *crm = new DeveloperCrmPanel(m_session, m_database, this);
        crm->setDatePick(m_datePick);
        panel = crm;
        break;
    }
    case 1:
        panel = new DeveloperSalePanel(m_session, m_database, this);
        break;
    case 2: {
        auto *history = new DeveloperSalesHistoryPanel(m_session, m_database, this);
        // The dialogs are handed over before load, and may still be null if the page was given
        // none.
        history->setPrintDialog(m_printDialog);
        history->setFileDialogs(m_fileDialogs);
        history->load();
        panel = history;
        break;
    }
    case 3:
        panel = new DeveloperProductsPanel(m_database, this);
        break;
    case 4: {
        auto *licenses = new DeveloperLicensesPanel(m_database, this);
        licenses->setDatePick(m_datePick);
        panel = licenses;
        break;
    }
    // Index 5, Expenses, lands here.
    default: {
        auto *expenses = new InternalExpensePanel(m_session, m_database, true, this);
        expenses->setPrintDialog(m_printDialog);
        expenses->setFileDialogs(m_fileDialogs);
        expenses->load();
        panel = expenses;
        break;
    }
    }
    m_body->addWidget(panel, 1);
    panel->show();
    m_panel = panel;
}

} // namespace erp

#include "moc_developer_dashboard_page.cpp"
