#include "pages/dashboard/dashboard_sidebar.h"

#include "services/session/session_context.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

namespace erp {

namespace {

struct Entry {
    const char *label;
    QStyle::StandardPixmap icon;
};

// The workspaces in sidebar order.
const QList<Entry> &entryTable()
{
    static const QList<Entry> entries = {
        {"Dashboard", QStyle::SP_ComputerIcon},
        {"CRM", QStyle::SP_DirHomeIcon},
        {"E-Sevai", QStyle::SP_DriveNetIcon},
        {"Developer", QStyle::SP_FileDialogDetailedView},
        {"Customers", QStyle::SP_DirHomeIcon},
        {"Inventory Product", QStyle::SP_DriveHDIcon},
        {"Purchase", QStyle::SP_DialogSaveButton},
        {"Quotation", QStyle::SP_FileDialogContentsView},
        {"Invoice", QStyle::SP_FileIcon},
        {"Service/Install JC", QStyle::SP_BrowserReload},
        {"After Service Call Follow-up", QStyle::SP_MessageBoxInformation},
        {"Accounts", QStyle::SP_DialogApplyButton},
        {"Monthly Requirement", QStyle::SP_FileDialogInfoView},
        {"Loan Management", QStyle::SP_DriveNetIcon},
        {"Staff Management", QStyle::SP_DirIcon},
        {"Reports", QStyle::SP_FileDialogListView},
        {"Settings", QStyle::SP_FileDialogDetailedView},
        {"User Management", QStyle::SP_DialogYesButton},
    };
    return entries;
}

const QString kDashboard = QStringLiteral("Dashboard");

QString entryStyle(bool current)
{
    return current ? QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: none; border-radius: 8px;"
                                    " background: #1e88e5; color: white; font-weight: bold; }")
                   : QStringLiteral("QPushButton { text-align: left; padding: 8px 12px; border: none; border-radius: 8px;"
                                    " background: transparent; color: #cfd8dc; }"
                                    "QPushButton:hover { background: #263238; }");
}

} // namespace

DashboardSidebar::DashboardSidebar(const SessionContext &session, QWidget *parent) : QFrame(parent), m_session(session)
{
    setObjectName(QStringLiteral("dashboardSidebar"));
    setFixedWidth(kWidth);
    setStyleSheet(QStringLiteral("QFrame#dashboardSidebar { background: #102027; }"
                                 "QLabel { color: #eceff1; }"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 16, 10, 12);
    layout->setSpacing(8);

    auto *title = new QLabel(QStringLiteral("BRIVANE ZURI ERP"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    title->setFont(titleFont);
    auto *subtitle = new QLabel(QStringLiteral("Invoice  \u2022  Service  \u2022  Solutions"), this);
    subtitle->setStyleSheet(QStringLiteral("color: #90a4ae;"));
    layout->addWidget(title);
    layout->addWidget(subtitle);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget(scroll);
    m_entries = new QVBoxLayout(list);
    m_entries->setContentsMargins(0, 0, 0, 0);
    m_entries->setSpacing(2);
    m_entries->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    m_userName = new QLabel(this);
    QFont nameFont = m_userName->font();
    nameFont.setBold(true);
    m_userName->setFont(nameFont);
    m_userName->setAlignment(Qt::AlignHCenter);
    m_userScope = new QLabel(this);
    m_userScope->setAlignment(Qt::AlignHCenter);
    m_userScope->setStyleSheet(QStringLiteral("color: #90a4ae;"));
    m_userScope->setWordWrap(true);
    layout->addWidget(m_userName);
    layout->addWidget(m_userScope);

    m_current = kDashboard;
    refresh();
}

const QStringList &DashboardSidebar::entryLabels()
{
    static const QStringList labels = [] {
        QStringList result;
        for (const Entry &entry : entryTable())
            result.append(QLatin1String(entry.label));
        return result;
    }();
    return labels;
}

bool DashboardSidebar::isShownFor(const QString &label) const
{
    return label == kDashboard || m_session.canAccessLabel(label);
}

QIcon DashboardSidebar::sectionIcon(const QString &label)
{
    QStyle::StandardPixmap icon = entryTable().constFirst().icon;
    for (const Entry &entry : entryTable()) {
        if (label == QLatin1String(entry.label))
            icon = entry.icon;
    }
    return QApplication::style()->standardIcon(icon);
}

void DashboardSidebar::refresh()
{
    for (QPushButton *button : std::as_const(m_buttons)) {
        m_entries->removeWidget(button);
        button->deleteLater();
    }
    m_buttons.clear();
    int position = 0;
    for (const QString &label : entryLabels()) {
        if (!isShownFor(label))
            continue;
        auto *button = new QPushButton(sectionIcon(label), label, m_entries->parentWidget());
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(entryStyle(label == m_current));
        connect(button, &QPushButton::clicked, this, [this, label] { Q_EMIT entryChosen(label); });
        m_entries->insertWidget(position++, button);
        m_buttons.append(button);
    }
    m_userName->setText(m_session.fullName());
    m_userScope->setText(m_session.role() + QStringLiteral(" \u2022 ") + m_session.branchScope());
}

void DashboardSidebar::setCurrent(const QString &label)
{
    m_current = label;
    for (QPushButton *button : std::as_const(m_buttons))
        button->setStyleSheet(entryStyle(button->text() == label));
}

QStringList DashboardSidebar::shownLabels() const
{
    QStringList labels;
    for (const QPushButton *button : m_buttons)
        labels.append(button->text());
    return labels;
}

QPushButton *DashboardSidebar::entryButton(const QString &label) const
{
    for (QPushButton *button : m_buttons) {
        if (button->text() == label)
            return button;
    }
    return nullptr;
}

} // namespace erp
