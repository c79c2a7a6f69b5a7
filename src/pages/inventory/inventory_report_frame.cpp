#include "pages/inventory/inventory_report_frame.h"

#include "pages/inventory/inventory_report_model.h"
#include "widgets/app_bar.h"
#include "widgets/load_state_views.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"
#include "widgets/wrap_layout.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

namespace {

enum BodyPage { Loading, Empty, Table };

} // namespace

InventoryReportFrame::InventoryReportFrame(const QString &objectName, const QString &title, const QString &searchHint,
                                           const QString &filterLabel,
                                           const QList<std::pair<QString, QString>> &filters, const QString &emptyText,
                                           QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    m_bar = new AppBar(title, this);
    m_bar->setFilled(ThemePalette::color(ThemeColor::Primary));
    m_refresh = new QToolButton(m_bar);
    m_refresh->setObjectName(QStringLiteral("refreshReport"));
    m_refresh->setToolTip(QStringLiteral("Refresh Report"));
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(MaterialIcons::icon(QStringLiteral("refresh"), ThemePalette::color(ThemeColor::OnPrimary)));
    connect(m_refresh, &QToolButton::clicked, this, [this] { loadReport(); });
    m_bar->addAction(m_refresh);

    m_cards = new QWidget(this);
    new WrapLayout(m_cards, ThemePalette::kSpaceSmall);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("reportSearch"));
    m_search->setPlaceholderText(searchHint);
    m_search->setClearButtonEnabled(true);
    m_search->setMinimumWidth(360);
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), ThemePalette::color(ThemeColor::TextMuted)),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, [this] { applyFilter(); });

    m_filter = new QComboBox(this);
    m_filter->setObjectName(QStringLiteral("reportFilter"));
    m_filter->setAccessibleName(filterLabel);
    m_filter->setToolTip(filterLabel);
    m_filter->setMinimumWidth(190);
    for (const auto &[code, label] : filters)
        m_filter->addItem(label, code);
    connect(m_filter, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0)
            applyFilter();
    });

    m_controls = new QHBoxLayout;
    m_controls->addWidget(m_search);
    auto *filterCaption = new QLabel(filterLabel, this);
    filterCaption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    m_controls->addWidget(filterCaption);
    m_controls->addWidget(m_filter);

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("reportCount"));
    ThemePalette::applyFont(m_count, ThemeFont::CardHeading, true);

    auto *empty = new QLabel(emptyText, this);
    empty->setObjectName(QStringLiteral("reportEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("reportTable"));
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);

    m_body = new QStackedWidget(this);
    m_body->insertWidget(Loading, LoadStateViews::createLoadingView(this));
    m_body->insertWidget(Empty, empty);
    m_body->insertWidget(Table, m_table);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceMedium, ThemePalette::kPagePadding,
                                ThemePalette::kSpaceMedium);
    content->setSpacing(ThemePalette::kSpaceMedium);
    content->addWidget(m_cards);
    content->addLayout(m_controls);
    content->addWidget(m_count);
    content->addWidget(m_body, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_bar);
    layout->addLayout(content, 1);
    setLoading(true);
}

QString InventoryReportFrame::countLine() const
{
    return m_count->text();
}

QString InventoryReportFrame::cardValue(const QString &label) const
{
    const QLabel *value = m_cardValues.value(label);
    return value ? value->text() : QString();
}

void InventoryReportFrame::addCard(const QString &label, const QString &icon)
{
    auto *card = new QFrame(m_cards);
    card->setObjectName(QStringLiteral("reportCard"));
    card->setStyleSheet(ThemePalette::cardStyle(card->objectName()));
    card->setMinimumWidth(180);
    auto *row = new QHBoxLayout(card);
    row->addWidget(MaterialIcons::label(icon, ThemePalette::color(ThemeColor::Primary), 26, QString(), card));
    auto *texts = new QVBoxLayout;
    auto *caption = new QLabel(label, card);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    auto *value = new QLabel(card);
    value->setObjectName(QStringLiteral("cardValue"));
    ThemePalette::applyFont(value, ThemeFont::CardHeading, true);
    texts->addWidget(caption);
    texts->addWidget(value);
    row->addLayout(texts, 1);
    m_cards->layout()->addWidget(card);
    m_cardValues.insert(label, value);
}

void InventoryReportFrame::setCard(const QString &label, const QString &value)
{
    if (QLabel *shown = m_cardValues.value(label))
        shown->setText(value);
}

void InventoryReportFrame::setModel(InventoryReportModel *model)
{
    m_model = model;
    m_table->setModel(model);
}

void InventoryReportFrame::setLoading(bool loading)
{
    m_loading = loading;
    m_refresh->setEnabled(!loading);
    // A load that ends without rows (a failure) shows what was shown before.
    m_body->setCurrentIndex(loading ? Loading : m_shownPage);
}

void InventoryReportFrame::showRows(qint64 shown, const QString &countLine)
{
    m_count->setText(countLine);
    m_shownPage = shown > 0 ? Table : Empty;
    m_body->setCurrentIndex(m_shownPage);
}

QString InventoryReportFrame::searchText() const
{
    return m_search->text();
}

QString InventoryReportFrame::filterCode() const
{
    return m_filter->currentData().toString();
}

} // namespace erp

#include "moc_inventory_report_frame.cpp"
