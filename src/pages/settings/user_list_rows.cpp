/*
 * Turns rows for users, logins and audit entries into the texts and widgets that the lists show.
 * Small helpers each make one piece from a row; wideRow and mobileUserCard assemble them into two
 * layouts of the same user, and the two fill functions write two-line entries into a tree list.
 * Nothing is kept between calls: the caller supplies the row, the parent widget that owns the
 * result, and the callbacks that the buttons run.
 */
#include "pages/settings/user_list_rows.h"

#include "utils/app_date.h"
#include "utils/row_value.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace erp {

namespace {

const QString kDot = QStringLiteral(" • ");
constexpr int kAvatarSize = 36;
constexpr int kIconSize = 20;

// Only the value 1 counts as active. The avatar, the chip and the toggle button all ask here, so
// they agree on one row.
bool isActive(const Row &user)
{
    return RowValue::integer(user, QStringLiteral("is_active")) == 1;
}

// A value that is there and not blank.
bool filled(const Row &row, const QString &key)
{
    return !RowValue::text(row, key).isEmpty();
}

// Brings its own leading separator, so callers append the result directly and an account with no
// login time leaves no dangling dot.
QString lastLogin(const Row &user)
{
    if (!filled(user, QStringLiteral("last_login_at")))
        return {};
    return QStringLiteral(" • Last login ") + AppDate::formatDateTime(user.value(QStringLiteral("last_login_at")));
}

QString modules(const Row &user)
{
    return QString::number(RowValue::integer(user, QStringLiteral("permission_count"))) + QStringLiteral(" modules");
}

QLabel *avatar(const Row &user, QWidget *parent)
{
    const bool active = isActive(user);
    QLabel *icon = MaterialIcons::label(active ? QStringLiteral("person") : QStringLiteral("person_off"),
                                        ThemePalette::color(ThemeColor::Primary), kIconSize,
                                        active ? QStringLiteral("U") : QStringLiteral("X"), parent);
    icon->setFixedSize(kAvatarSize, kAvatarSize);
    icon->setAlignment(Qt::AlignCenter);
    // Half of the 36 pixel size is the corner radius, 18, which draws the square label as a
    // circle.
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: %2px;")
                            .arg(ThemePalette::css(ThemeColor::InfoTint))
                            .arg(kAvatarSize / 2));
    return icon;
}

QLabel *statusChip(const Row &user, QWidget *parent)
{
    const bool active = isActive(user);
    auto *chip = new QLabel(active ? QStringLiteral("ACTIVE") : QStringLiteral("INACTIVE"), parent);
    chip->setObjectName(QStringLiteral("user-status"));
    // The one arg() call fills both places of %1, so border and text share the colour.
    chip->setStyleSheet(
        QStringLiteral("QLabel { border: 1px solid %1; border-radius: 8px; padding: 2px 8px; color: %1; }")
            .arg(ThemePalette::css(active ? ThemeColor::Success : ThemeColor::TextMuted)));
    return chip;
}

QLabel *textLine(const QString &name, const QString &text, QWidget *parent, bool bold = false)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    if (bold)
        ThemePalette::applyFont(label, ThemeFont::CardHeading, true);
    return label;
}

// The three actions; the wide row shows icons with tooltips, the card words.
void addActions(QBoxLayout *into, const Row &user, const UserListRows::Actions &actions, bool words, QWidget *parent)
{
    const bool active = isActive(user);
    struct Button {
        const char *name;
        QString icon;
        QString tip;
        QString word;
        ThemeColor colour;
        std::function<void()> act;
    };
    // The table fixes the button order and the object names. Only the third entry depends on the
    // row: it offers the opposite of the present state, so an active user gets DEACTIVATE in the
    // error colour.
    const Button buttons[] = {
        {"edit-user", QStringLiteral("edit"), QStringLiteral("Edit User / Permissions"), QStringLiteral("EDIT"),
         ThemeColor::Primary, actions.edit},
        {"reset-password", QStringLiteral("lock_reset"), QStringLiteral("Reset Password"),
         QStringLiteral("RESET PASSWORD"), ThemeColor::Primary, actions.resetPassword},
        {"toggle-active", active ? QStringLiteral("block") : QStringLiteral("check_circle"),
         active ? QStringLiteral("Deactivate User") : QStringLiteral("Activate User"),
         active ? QStringLiteral("DEACTIVATE") : QStringLiteral("ACTIVATE"),
         active ? ThemeColor::Error : ThemeColor::Success, actions.toggleActive},
    };
    for (const Button &b : buttons) {
        QAbstractButton *button = nullptr;
        if (words) {
            button = new QPushButton(b.word, parent);
            button->setIcon(MaterialIcons::icon(b.icon, ThemePalette::color(b.colour)));
        } else {
            auto *tool = new QToolButton(parent);
            tool->setAutoRaise(true);
            MaterialIcons::setButtonIcon(tool, b.icon, ThemePalette::color(b.colour), b.word);
            button = tool;
        }
        button->setObjectName(QString::fromLatin1(b.name));
        button->setToolTip(b.tip);
        // The table is gone once this function returns, so the handler takes its own copy of the
        // function. With the button as context, the connection ends when the button is destroyed.
        const std::function<void()> act = b.act;
        QObject::connect(button, &QAbstractButton::clicked, button, [act] {
            // An action the caller left empty makes the button do nothing; calling an empty
            // std::function would throw.
            if (act)
                act();
        });
        into->addWidget(button);
    }
}

// Every row or card of a kind carries the same object name, so the userId property is what tells
// one user's frame from another's.
QFrame *frame(const QString &name, const Row &user, QWidget *parent)
{
    auto *box = new QFrame(parent);
    box->setObjectName(name);
    box->setProperty("userId", RowValue::integer(user, QStringLiteral("id")));
    return box;
}

} // namespace

QString UserListRows::title(const Row &user, bool own)
{
    return RowValue::text(user, QStringLiteral("full_name")) + (own ? QStringLiteral(" • YOU") : QString());
}

// Only the last login is left out when missing. A user u1 with role Sales, branch Main, 5
// permissions and no login gives "@u1 • Sales • Main • 5 modules".
QString UserListRows::wideSubtitle(const Row &user)
{
    return QStringLiteral("@") + RowValue::text(user, QStringLiteral("username")) + kDot +
           RowValue::text(user, QStringLiteral("role")) + kDot + RowValue::text(user, QStringLiteral("branch_scope")) +
           kDot + modules(user) + lastLogin(user);
}

// Counts only a success value of 1 as SUCCESS, the same test that picks the icon in
// fillLoginHistory, so change both together.
QString UserListRows::loginTitle(const Row &entry)
{
    const bool success = RowValue::integer(entry, QStringLiteral("success")) == 1;
    return RowValue::text(entry, QStringLiteral("username")) + kDot +
           (success ? QStringLiteral("SUCCESS") : QStringLiteral("FAILED"));
}

// The time comes first, then role, branch and notes, each with its own separator and only when
// filled. With a role of Sales, no branch and the note "late", the time is followed by " • Sales •
// late".
QString UserListRows::loginSubtitle(const Row &entry)
{
    QString text = AppDate::formatDateTime(entry.value(QStringLiteral("login_at")));
    for (const QString &key : {QStringLiteral("role"), QStringLiteral("branch_scope"), QStringLiteral("notes")})
        if (filled(entry, key))
            text += kDot + RowValue::text(entry, key);
    return text;
}

QString UserListRows::loginEnd(const Row &entry)
{
    if (!RowValue::isPresent(entry, QStringLiteral("logout_at")))
        return {};
    return QStringLiteral("Logout ") + AppDate::formatDateTime(entry.value(QStringLiteral("logout_at")));
}

// An entry without an actor name is shown as done by SYSTEM.
QString UserListRows::auditTitle(const Row &entry)
{
    const QString actor = RowValue::text(entry, QStringLiteral("actor_username"));
    return RowValue::text(entry, QStringLiteral("action")) + kDot +
           (actor.isEmpty() ? QStringLiteral("SYSTEM") : actor);
}

QString UserListRows::auditSubtitle(const Row &entry)
{
    QString text = AppDate::formatDateTime(entry.value(QStringLiteral("created_at")));
    if (filled(entry, QStringLiteral("details")))
        text += kDot + RowValue::text(entry, QStringLiteral("details"));
    return text;
}

// All parts are children of the returned frame, so deleting it removes them and their click
// handlers. The text column alone has stretch, which pushes the chip and the buttons to the right
// edge.
QWidget *UserListRows::wideRow(const Row &user, bool own, const Actions &actions, QWidget *parent)
{
    QFrame *row = frame(QStringLiteral("user-row"), user, parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, ThemePalette::kSpaceSmall, 0, ThemePalette::kSpaceSmall);
    line->addWidget(avatar(user, row));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(ThemePalette::kSpaceHairline);
    texts->addWidget(textLine(QStringLiteral("user-title"), title(user, own), row, true));
    QLabel *subtitle = textLine(QStringLiteral("user-subtitle"), wideSubtitle(user), row);
    subtitle->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    line->addLayout(texts, 1);
    line->addWidget(statusChip(user, row));
    addActions(line, user, actions, false, row);
    return row;
}

// Shares the title, avatar and chip with wideRow, but splits the subtitle over two labels: the
// handle and role sit by the avatar, the rest goes into a wrapping line below.
QWidget *UserListRows::mobileUserCard(const Row &user, bool own, const Actions &actions, QWidget *parent)
{
    QFrame *card = frame(QStringLiteral("user-card"), user, parent);
    card->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("user-card")));
    auto *column = new QVBoxLayout(card);
    auto *first = new QHBoxLayout;
    first->addWidget(avatar(user, card));
    auto *names = new QVBoxLayout;
    QLabel *name = textLine(QStringLiteral("user-title"), title(user, own), card, true);
    QLabel *handle = textLine(QStringLiteral("user-subtitle"),
                              QStringLiteral("@") + RowValue::text(user, QStringLiteral("username")) + kDot +
                                  RowValue::text(user, QStringLiteral("role")),
                              card);
    // One line each: a long name is clipped at the card edge, whole in its tooltip.
    for (QLabel *label : {name, handle}) {
        // Ignored drops the text's own width from the layout, so a long name cannot force the card
        // wider than the window.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setToolTip(label->text());
        names->addWidget(label);
    }
    first->addLayout(names, 1);
    first->addWidget(statusChip(user, card));
    column->addLayout(first);
    QLabel *details =
        textLine(QStringLiteral("user-details"),
                 RowValue::text(user, QStringLiteral("branch_scope")) + kDot + modules(user) + lastLogin(user), card);
    details->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    details->setWordWrap(true);
    column->addWidget(details);
    auto *buttons = new QHBoxLayout;
    addActions(buttons, user, actions, true, card);
    buttons->addStretch(1);
    column->addLayout(buttons);
    return card;
}

// Replaces the whole content: clear() deletes the old items, then new ones are built without a
// parent and handed over in one call, which makes the list their owner.
void UserListRows::fillLoginHistory(QTreeWidget *list, const Rows &entries)
{
    list->clear();
    const QIcon good = MaterialIcons::icon(QStringLiteral("login"), ThemePalette::color(ThemeColor::Success));
    const QIcon bad = MaterialIcons::icon(QStringLiteral("error"), ThemePalette::color(ThemeColor::Error));
    QList<QTreeWidgetItem *> items;
    items.reserve(entries.size());
    for (const Row &entry : entries) {
        // Column 0 holds title and subtitle as two lines of one cell; column 1 holds the logout
        // text.
        auto *item =
            new QTreeWidgetItem({loginTitle(entry) + QLatin1Char('\n') + loginSubtitle(entry), loginEnd(entry)});
        item->setIcon(0, RowValue::integer(entry, QStringLiteral("success")) == 1 ? good : bad);
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        items.append(item);
    }
    list->addTopLevelItems(items);
}

// Works like fillLoginHistory, but with one column and one icon for all entries.
void UserListRows::fillAudit(QTreeWidget *list, const Rows &entries)
{
    list->clear();
    const QIcon shield = MaterialIcons::icon(QStringLiteral("security"), ThemePalette::color(ThemeColor::Primary));
    QList<QTreeWidgetItem *> items;
    items.reserve(entries.size());
    for (const Row &entry : entries) {
        auto *item = new QTreeWidgetItem({auditTitle(entry) + QLatin1Char('\n') + auditSubtitle(entry)});
        item->setIcon(0, shield);
        items.append(item);
    }
    list->addTopLevelItems(items);
}

} // namespace erp
