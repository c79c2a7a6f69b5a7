/*
 * Stacks an app bar over one padded row that holds the default account card, and hands the session
 * and the log-out callback straight to that card. The page keeps no state of its own.
 */
#include "pages/settings/default_account_page.h"

#include "pages/settings/default_account_settings.h"
#include "widgets/app_bar.h"
#include "widgets/theme_palette.h"

#include <QVBoxLayout>

namespace erp {

namespace {

constexpr int kMaxCardWidth = 760;

} // namespace

DefaultAccountPage::DefaultAccountPage(SessionContext &session, std::function<void()> logout, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("default-account-page"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AppBar(QStringLiteral("Default Account"), this));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kPagePadding, ThemePalette::kPagePadding,
                            ThemePalette::kPagePadding);
    auto *card = new DefaultAccountSettings(session, std::move(logout), this);
    card->setMaximumWidth(kMaxCardWidth);
    // AlignTop keeps the card at its own height, while the width follows the window up to
    // kMaxCardWidth: a 600 pixel row is filled, a 1200 pixel one is not.
    row->addWidget(card, 1, Qt::AlignTop);
    outer->addLayout(row);
    outer->addStretch(1);
}

} // namespace erp

#include "moc_default_account_page.cpp"
