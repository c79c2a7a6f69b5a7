#include "pages/dashboard/dashboard_overview.h"

#include "pages/dashboard/dashboard_format.h"
#include "pages/dashboard/dashboard_tile.h"
#include "services/session/app_auth.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

namespace erp {

namespace {

QLabel *boldLabel(const QString &text, double scale, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    if (scale > 0)
        font.setPointSizeF(scale);
    label->setFont(font);
    return label;
}

} // namespace

DashboardOverview::DashboardOverview(Actions actions, QWidget *parent) : QWidget(parent), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("dashboardOverview"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(18, 18, 18, 18);
    m_form = formFor(m_width);
}

void DashboardOverview::setFigures(const Figures &figures)
{
    m_figures = figures;
    rebuild();
}

void DashboardOverview::setBodyWidth(int width)
{
    m_width = width;
    const Form form = formFor(width);
    if (form == m_form && m_content)
        return;
    m_form = form;
    rebuild();
}

void DashboardOverview::refresh()
{
    rebuild();
}

DashboardOverview::Form DashboardOverview::formFor(int width) const
{
    Form form;
    form.cardsPerRow = width >= 1120 ? 4 : width >= 650 ? 2 : 1;
    form.panelsInRow = width >= kPanelRowWidth;
    form.wideWarning = width >= 600;
    form.smallTitle = width < 420;
    return form;
}

int DashboardOverview::metricCardsPerRow() const
{
    return m_form.cardsPerRow;
}

void DashboardOverview::go(const QString &label) const
{
    if (m_actions.navigate)
        m_actions.navigate(label);
}

void DashboardOverview::rebuild()
{
    if (m_content) {
        // Out of the tree at once, deleted later: the rebuild may come from
        // one of its own buttons.
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_chart = nullptr;
    m_content = new QWidget(this);
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    if (AppAuth::mustChangePassword()) {
        column->addWidget(passwordWarning(m_content));
        column->addSpacing(10);
    }
    column->addWidget(header(m_content));
    column->addSpacing(14);
    column->addWidget(metricCards(m_content));
    column->addSpacing(12);

    QWidget *sales = salesPanel(m_content);
    QWidget *right = rightPanel(m_content);
    if (m_form.panelsInRow) {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        // Inner width of the workflow panel: its 4 of 13 shares less padding.
        QWidget *workflow = workflowPanel((m_width - 36 - 24) * 4 / 13 - 32, m_content);
        row->addWidget(sales, 5, Qt::AlignTop);
        row->addWidget(workflow, 4, Qt::AlignTop);
        row->addWidget(right, 4, Qt::AlignTop);
        column->addLayout(row);
    } else {
        column->addWidget(sales);
        column->addSpacing(12);
        column->addWidget(workflowPanel(m_width - 36 - 32, m_content));
        column->addSpacing(12);
        column->addWidget(right);
    }
    column->addSpacing(12);
    column->addWidget(activityPanel(m_content));
    column->addStretch(1);
    m_layout->addWidget(m_content);
}

QWidget *DashboardOverview::passwordWarning(QWidget *parent) const
{
    auto *card = new DashboardTile({}, parent);
    card->setProperty("panel", QStringLiteral("passwordWarning"));
    card->setTint(QStringLiteral("#fff8e1"), QStringLiteral("#ffb300"));
    auto *icon = new QLabel(QStringLiteral("\u26A0"), card);
    auto *title = boldLabel(QStringLiteral("Change the default / reset password"), 0, card);
    auto open = [this] {
        if (m_actions.changePassword)
            m_actions.changePassword();
    };
    if (m_form.wideWarning) {
        auto *row = new QHBoxLayout(card);
        row->setContentsMargins(14, 10, 14, 10);
        auto *texts = new QVBoxLayout;
        texts->addWidget(title);
        texts->addWidget(new QLabel(QStringLiteral("Use the user menu at the top-right and choose Change Password."),
                                    card));
        auto *button = new QPushButton(QStringLiteral("CHANGE NOW"), card);
        button->setFlat(true);
        QObject::connect(button, &QPushButton::clicked, card, open);
        row->addWidget(icon);
        row->addLayout(texts, 1);
        row->addWidget(button);
    } else {
        auto *stack = new QVBoxLayout(card);
        stack->setContentsMargins(14, 10, 14, 10);
        auto *top = new QHBoxLayout;
        top->addWidget(icon);
        top->addWidget(title, 1);
        stack->addLayout(top);
        auto *line = new QLabel(
            QStringLiteral("Change the default password before using BRIVANE ZURI ERP for regular work."), card);
        line->setWordWrap(true);
        stack->addWidget(line);
        auto *button = new QPushButton(QStringLiteral("CHANGE PASSWORD NOW"), card);
        QObject::connect(button, &QPushButton::clicked, card, open);
        stack->addWidget(button);
    }
    return card;
}

QWidget *DashboardOverview::header(QWidget *parent) const
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *texts = new QVBoxLayout;
    auto *title = boldLabel(QStringLiteral("Business Dashboard"), m_form.smallTitle ? 23 : 28, box);
    title->setObjectName(QStringLiteral("dashboardTitle"));
    texts->addWidget(title);
    auto *line = new QLabel(DashboardFormat::greeting(QTime::currentTime().hour())
                                + QStringLiteral("! Your business at a glance \u2022 ")
                                + DashboardFormat::monthLabel(m_figures.month),
                            box);
    line->setObjectName(QStringLiteral("dashboardGreeting"));
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: #607d8b;"));
    texts->addWidget(line);
    row->addLayout(texts, 1);

    if (AppAuth::canAccess(QStringLiteral("purchase"))) {
        auto *purchase = new QPushButton(QStringLiteral("Purchase"), box);
        purchase->setObjectName(QStringLiteral("quickPurchase"));
        QObject::connect(purchase, &QPushButton::clicked, box, [this] { go(QStringLiteral("Purchase")); });
        row->addWidget(purchase, 0, Qt::AlignTop);
    }
    if (AppAuth::canAccess(QStringLiteral("service"))) {
        auto *jobCard = new QPushButton(QStringLiteral("New Job Card"), box);
        jobCard->setObjectName(QStringLiteral("quickNewJobCard"));
        jobCard->setDefault(true);
        jobCard->setStyleSheet(QStringLiteral("QPushButton { background: #1e88e5; color: white; padding: 6px 14px;"
                                              " border-radius: 6px; }"));
        QObject::connect(jobCard, &QPushButton::clicked, box, [this] {
            if (m_actions.newJobCard)
                m_actions.newJobCard();
        });
        row->addWidget(jobCard, 0, Qt::AlignTop);
    }
    return box;
}

QWidget *DashboardOverview::metricCard(const QString &label, const QString &value, const QString &color,
                                       const QString &target, QWidget *parent) const
{
    auto *card = new DashboardTile([this, target] { go(target); }, parent);
    card->setProperty("metricLabel", label);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(14, 12, 14, 12);
    auto *icon = new QLabel(card);
    icon->setFixedSize(40, 40);
    // The card's colour at 12 % opacity behind its icon.
    QColor tint(color);
    icon->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 31); border-radius: 8px;")
                            .arg(tint.red())
                            .arg(tint.green())
                            .arg(tint.blue()));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    auto *caption = new QLabel(label, card);
    caption->setObjectName(QStringLiteral("metricLabel"));
    caption->setStyleSheet(QStringLiteral("color: #78909c;"));
    auto *amount = boldLabel(value, 23, card);
    amount->setObjectName(QStringLiteral("metricValue"));
    texts->addWidget(caption);
    texts->addWidget(amount);
    row->addLayout(texts, 1);
    return card;
}

QWidget *DashboardOverview::metricCards(QWidget *parent) const
{
    const BusinessDashboardSnapshot &snapshot = m_figures.snapshot;
    auto *box = new QWidget(parent);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(12);
    const QList<QWidget *> cards = {
        metricCard(QStringLiteral("Invoice"), DashboardFormat::money(snapshot.monthSales), QStringLiteral("#1e88e5"),
                   QStringLiteral("Invoice"), box),
        metricCard(QStringLiteral("Collections"), DashboardFormat::money(snapshot.monthCollections),
                   QStringLiteral("#43a047"), QStringLiteral("Customers"), box),
        metricCard(QStringLiteral("Customer Due (%1 customers)").arg(m_figures.customerDueCount),
                   DashboardFormat::money(m_figures.customerDueTotal), QStringLiteral("#e53935"),
                   QStringLiteral("Customers"), box),
        metricCard(QStringLiteral("Active Job Cards (all branches)"), QString::number(snapshot.activeJobCards),
                   QStringLiteral("#8e24aa"), QStringLiteral("Service/Install JC"), box),
    };
    for (int i = 0; i < cards.size(); ++i)
        grid->addWidget(cards.at(i), i / m_form.cardsPerRow, i % m_form.cardsPerRow);
    for (int c = 0; c < m_form.cardsPerRow; ++c)
        grid->setColumnStretch(c, 1);
    return box;
}

QWidget *DashboardOverview::heading(const QString &title, const std::function<void()> &viewAll,
                                    QWidget *parent) const
{
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto *label = boldLabel(title, 0, box);
    label->setObjectName(QStringLiteral("panelHeading"));
    row->addWidget(label, 1);
    if (viewAll) {
        auto *button = new QPushButton(QStringLiteral("View All"), box);
        button->setFlat(true);
        button->setProperty("panel", title);
        QObject::connect(button, &QPushButton::clicked, box, viewAll);
        row->addWidget(button);
    }
    return box;
}

} // namespace erp
