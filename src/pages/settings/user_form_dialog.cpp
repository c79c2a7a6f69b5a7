/*
 * Builds the modal form that creates or edits an ERP user and holds the module permissions chosen
 * in it. The set m_permissions is the one source for the check boxes: a tick writes to it, a role
 * change replaces it, and showPermissions draws it back onto the boxes. values() reads the other
 * fields straight from their widgets. The save button passes that snapshot to the caller's
 * function, and the dialog accepts only if it returns true.
 */
#include "pages/settings/user_form_dialog.h"

#include "models/users/app_access_policy.h"
#include "widgets/button_roles.h"
#include "widgets/theme_palette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace erp {

namespace {

const QString kDashboard = QStringLiteral("dashboard");
constexpr int kDialogWidth = 520;
// Two columns of 230 take 460 of the 520 dialog width, which leaves 60 for margins, grid spacing
// and a scroll bar.
constexpr int kCellWidth = 230;
constexpr int kColumns = 2;

QLineEdit *textField(const QString &name, const QString &text, QWidget *parent)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    return field;
}

// Moves the field into a small box with its caption above, so the box owns it from here on. The
// caller's pointer stays valid because only the parent changes.
QWidget *labelled(const QString &label, QWidget *field, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceTight);
    auto *caption = new QLabel(label, box);
    caption->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextSecondary));
    column->addWidget(caption);
    field->setParent(box);
    column->addWidget(field);
    return box;
}

} // namespace

UserFormDialog::UserFormDialog(const Values &initial, const QStringList &branches, bool editing, Save save,
                               QWidget *parent)
    : QDialog(parent), m_save(std::move(save)), m_permissions(initial.permissions)
{
    setObjectName(QStringLiteral("user-form-dialog"));
    setWindowTitle(editing ? QStringLiteral("Edit ERP User") : QStringLiteral("Create ERP User"));
    setModal(true);
    // The dashboard module belongs to every user the form returns. Its box is locked in
    // showPermissions, so this insert and the one in chooseRole are what keep it in the set.
    m_permissions.insert(kDashboard);

    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("dialog-title"));
    ThemePalette::applyFont(title, ThemeFont::DialogTitle, true);
    layout->addWidget(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setSpacing(ThemePalette::kSpaceSmall);

    m_fullName = textField(QStringLiteral("full-name"), initial.fullName, content);
    m_username = textField(QStringLiteral("username"), initial.username, content);
    column->addWidget(labelled(QStringLiteral("Full Name *"), m_fullName, content));
    column->addWidget(labelled(QStringLiteral("Username *"), m_username, content));

    auto *pickers = new QHBoxLayout;
    m_role = new QComboBox(content);
    m_role->setObjectName(QStringLiteral("role"));
    m_role->addItems(AppAccessPolicy::roles());
    m_role->setCurrentText(initial.role);
    m_branch = new QComboBox(content);
    m_branch->setObjectName(QStringLiteral("branch"));
    m_branch->addItems(branches);
    m_branch->setCurrentText(initial.branch);
    pickers->addWidget(labelled(QStringLiteral("Role *"), m_role, content), 1);
    pickers->addWidget(labelled(QStringLiteral("Branch Access *"), m_branch, content), 1);
    column->addLayout(pickers);

    // Starts empty in both modes, as initial.password is not read. When editing, an empty field is
    // how the form says that the password stays.
    m_password = textField(QStringLiteral("password"), QString(), content);
    m_password->setEchoMode(QLineEdit::Password);
    column->addWidget(
        labelled(editing ? QStringLiteral("New Password (leave blank to keep current)") : QStringLiteral("Password *"),
                 m_password, content));

    auto *heading = new QLabel(QStringLiteral("Module Access"), content);
    ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
    column->addWidget(heading);
    auto *note = new QLabel(
        QStringLiteral("Role changes load recommended access. You can then adjust this user individually."), content);
    note->setWordWrap(true);
    note->setStyleSheet(ThemePalette::textStyle(ThemeColor::TextMuted));
    column->addWidget(note);

    auto *grid = new QGridLayout;
    int index = 0;
    for (const PermissionModule &module : AppAccessPolicy::modules()) {
        // A single "&" would mark a shortcut and not be drawn.
        auto *box = new QCheckBox(QString(module.label).replace(QLatin1Char('&'), QStringLiteral("&&")), content);
        box->setObjectName(QStringLiteral("permission-") + module.key);
        box->setFixedWidth(kCellWidth);
        const QString key = module.key;
        // Each box edits only its own key, so keys in the initial set that have no box pass
        // through untouched unless a role change replaces the set.
        connect(box, &QCheckBox::toggled, this, [this, key](bool on) {
            if (on)
                m_permissions.insert(key);
            else
                m_permissions.remove(key);
        });
        // Fills row by row: index 3 goes to row 1, column 1.
        grid->addWidget(box, index / kColumns, index % kColumns);
        m_boxes.insert(key, box);
        ++index;
    }
    column->addLayout(grid);
    column->addStretch(1);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("CANCEL"), this);
    cancel->setObjectName(QStringLiteral("cancel-user"));
    auto *confirm = new QPushButton(editing ? QStringLiteral("UPDATE USER") : QStringLiteral("CREATE USER"), this);
    ButtonRoles::set(confirm, ButtonRole::Primary);
    confirm->setObjectName(QStringLiteral("save-user"));
    // With auto-default off on both buttons, Enter in a text field presses neither of them.
    cancel->setAutoDefault(false);
    confirm->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm, &QPushButton::clicked, this, &UserFormDialog::save);
    // Connected only after the initial role was selected. Earlier, that selection could run
    // chooseRole and replace an edited user's stored permissions with the role's defaults.
    connect(m_role, &QComboBox::currentTextChanged, this, &UserFormDialog::chooseRole);

    setMinimumWidth(kDialogWidth);
    resize(kDialogWidth, 640);
    showPermissions();
    m_fullName->setFocus();
}

UserFormDialog::Values UserFormDialog::values() const
{
    return {m_username->text(),    m_fullName->text(),      m_password->text(),
            m_role->currentText(), m_branch->currentText(), m_permissions};
}

void UserFormDialog::chooseRole(const QString &role)
{
    // The role's recommended set replaces every tick made so far.
    m_permissions = AppAccessPolicy::defaultsForRole(role);
    m_permissions.insert(kDashboard);
    showPermissions();
}

// Redraws all boxes from m_permissions and locks those that may not be changed. Dashboard is
// locked for every role, the two management modules only for MD. Locking affects input alone; the
// tick still follows the set.
void UserFormDialog::showPermissions()
{
    const bool md = m_role->currentText() == QLatin1String("MD");
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        // Blocked so that setChecked does not fire the toggled handler and write back to the set
        // being shown.
        const QSignalBlocker quiet(it.value());
        it.value()->setChecked(m_permissions.contains(it.key()));
        const bool locked =
            it.key() == kDashboard ||
            (md && (it.key() == QLatin1String("user_management") || it.key() == QLatin1String("data_management")));
        it.value()->setEnabled(!locked);
    }
}

void UserFormDialog::save()
{
    // The save step runs caller code that may destroy this dialog, so the pointer is tested before
    // accept(). An empty m_save counts as a refusal and leaves the dialog open.
    const QPointer<UserFormDialog> self(this);
    if (m_save && m_save(values()) && self)
        accept();
}

} // namespace erp

#include "moc_user_form_dialog.cpp"
