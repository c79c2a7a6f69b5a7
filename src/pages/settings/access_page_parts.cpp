/*
 * Builds the shared parts of the staff access pages and dialogs: the page frame, status widgets,
 * the card list, the dialog buttons and the text of a failure. The functions keep no state of
 * their own; what they create belongs to the parent widget passed in, and behaviour comes from
 * callbacks. The card list ties an AccessCardModel to a CardListDelegate by translating the
 * model's roles into named fields. Mouse clicks and the keyboard menu lead to the same callback
 * with a row and a label, and both check the enabled flag first.
 */
#include "pages/settings/access_page_parts.h"

#include "pages/settings/access_card_model.h"
#include "widgets/app_bar.h"
#include "widgets/button_roles.h"
#include "widgets/card_list_delegate.h"
#include "widgets/card_painter.h"
#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/screen_failure.h"
#include "widgets/theme_palette.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace erp {

// Installs the page's top-level layout, so the page must not have one yet. The refresh button is
// returned unconnected, and `body` is overwritten with a new layout that the page's outer layout
// owns.
QToolButton *AccessPageParts::frame(QWidget *page, const QString &title, const QString &refreshName, QBoxLayout *&body)
{
    auto *outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *bar = new AppBar(title, page);
    auto *refresh = new QToolButton(bar);
    refresh->setObjectName(refreshName);
    refresh->setToolTip(QStringLiteral("Refresh"));
    MaterialIcons::setButtonIcon(refresh, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary),
                                 QStringLiteral("Refresh"));
    bar->addAction(refresh);
    outer->addWidget(bar);
    body = new QVBoxLayout;
    body->setContentsMargins(ThemePalette::kPagePadding, ThemePalette::kSpaceSmall, ThemePalette::kPagePadding,
                             ThemePalette::kSpaceSmall);
    body->setSpacing(ThemePalette::kSpaceSmall);
    outer->addLayout(body);
    return refresh;
}

QProgressBar *AccessPageParts::progressBar(const QString &name, QWidget *parent)
{
    return LoadState::busyBar(name, parent);
}

QLabel *AccessPageParts::errorLabel(const QString &name, QWidget *parent)
{
    return LoadState::errorLine(name, parent);
}

// The model is neither copied nor given a new owner here, so the caller keeps it alive as long as
// the list. `parent` serves as the context of both connections: once it is destroyed, `clicked` is
// not called any more.
QListView *AccessPageParts::cardList(const QString &name, AccessCardModel *model, const QStringList &labels,
                                     QWidget *parent, QBoxLayout *layout,
                                     const std::function<void(int, const QString &)> &clicked)
{
    using Description = CardListDescription;
    Description card;
    Description::Line title{Description::field(QStringLiteral("title"))};
    title.bold = true;
    Description::Line subtitle{Description::field(QStringLiteral("subtitle")),
                               Description::themed(ThemeColor::TextSecondary)};
    // One line of the subtitle each.
    subtitle.maxLines = 8;
    card.lines = {title, subtitle};
    const auto enabled = [](const QVariantMap &row) { return row.value(QStringLiteral("enabled")).toBool(); };
    for (qsizetype at = 0; at < labels.size(); ++at) {
        const QString label = labels.at(at);
        // Action numbers start at 1 and the click handler subtracts 1 again: with two labels the
        // actions are 1 and 2, and action 2 gives labels.at(1).
        Description::Action action{static_cast<int>(at) + 1, {}, label};
        action.colour = [enabled](const QVariantMap &row) {
            return ThemePalette::color(enabled(row) ? ThemeColor::Primary : ThemeColor::TextMuted);
        };
        // Every label gets an action, but a card shows only those it lists. With the labels "A"
        // and "B", a card whose buttons hold just "B" shows action 2 alone. The label is captured
        // by value, as the function is called long after this loop.
        action.shown = [label](const QVariantMap &row) {
            return row.value(QStringLiteral("buttons")).toStringList().contains(label);
        };
        card.actions.append(action);
    }
    // The keys must match those used above: "title" and "subtitle" by the card's lines, "buttons"
    // and "enabled" by the action functions. A key changed on one side only would leave that part
    // of the card without its value.
    card.row = [](const QModelIndex &index) {
        return QVariantMap{{QStringLiteral("title"), index.data(Qt::DisplayRole)},
                           {QStringLiteral("subtitle"), index.data(AccessCardModel::SubtitleRole)},
                           {QStringLiteral("buttons"), index.data(AccessCardModel::ButtonsRole)},
                           {QStringLiteral("enabled"), index.data(AccessCardModel::ButtonsEnabledRole)}};
    };
    auto *list = new QListView(parent);
    list->setObjectName(name);
    list->setModel(model);
    // setItemDelegate() does not take ownership, so the list is made the delegate's parent.
    auto *delegate = new CardListDelegate(std::move(card), list);
    list->setItemDelegate(delegate);
    list->setFrameShape(QFrame::NoFrame);
    // The cards stand on the page itself, not on a white box.
    list->viewport()->setAutoFillBackground(false);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The enabled flag is read again at the time of the click, so a card greyed since it was drawn
    // does not act. Requests with kOpen, or with a number beyond the labels, are dropped.
    QObject::connect(delegate, &CardListDelegate::actionRequested, parent,
                     [labels, clicked](const QModelIndex &index, int action) {
                         if (action == Description::kOpen || action > labels.size() ||
                             !index.data(AccessCardModel::ButtonsEnabledRole).toBool())
                             return;
                         clicked(index.row(), labels.at(action - 1));
                     });
    // From the keyboard: Return on a card offers its buttons in a menu.
    QObject::connect(
        list, &QAbstractItemView::activated, parent,
        [list, clicked](const QModelIndex &index) {
            // The menu takes the card's own list of buttons, not `labels`, so it offers only what
            // this card has. A card with no buttons, or with disabled ones, opens no menu.
            const QStringList offered = index.data(AccessCardModel::ButtonsRole).toStringList();
            if (offered.isEmpty() || !index.data(AccessCardModel::ButtonsEnabledRole).toBool())
                return;
            // Read before the menu opens: exec() runs its own event loop, in which the model may
            // be reset and the index go stale.
            const int row = index.row();
            QMenu menu(list);
            menu.setObjectName(QStringLiteral("access-card-actions"));
            for (const QString &label : offered)
                menu.addAction(label);
            const QPointer<QListView> guard(list);
            // Opens at the middle of the card, in screen coordinates as exec() expects. The result
            // is null when the menu is dismissed, and then nothing is called.
            const QAction *chosen = menu.exec(list->viewport()->mapToGlobal(list->visualRect(index).center()));
            if (chosen && guard)
                clicked(row, chosen->text());
        },
        Qt::QueuedConnection);
    auto *rows = new QVBoxLayout;
    // The cards line up with the page's text above them.
    const int side = ThemePalette::kPagePadding - CardPainter::kMargin;
    rows->setContentsMargins(side, 0, side, 0);
    rows->addWidget(list);
    // The stretch of 1 gives the list the height left over by the page's other lines.
    layout->addLayout(rows, 1);
    return list;
}

// Confirm does not close the dialog by itself: `confirm` has to accept it, which lets it refuse
// input and leave the dialog open, as AccessConfirmation::submit() does.
void AccessPageParts::dialogButtons(QDialog *dialog, QBoxLayout *layout, const std::function<void()> &confirm)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    auto *ok = new QPushButton(QStringLiteral("Confirm"), dialog);
    ButtonRoles::set(ok, ButtonRole::Primary);
    // With auto-default off on both, Return in a text field of the dialog presses neither button.
    cancel->setAutoDefault(false);
    ok->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, dialog, confirm);
}

// Rethrowing is how the stored exception's real type is recovered; catching by reference keeps
// that type for ScreenFailure::text(). The pointer must not be null, as rethrowing a null
// exception_ptr is undefined. Anything not derived from std::exception carries no readable message
// and gets the fixed sentence.
QString AccessPageParts::failureText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return ScreenFailure::text(failure);
    } catch (...) {
        return QStringLiteral("Exception: Unknown failure");
    }
}

} // namespace erp
