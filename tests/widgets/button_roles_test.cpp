// Push buttons take the kit's look from their role: a dialog's main action is
// filled, the buttons beside it outlined, never the platform's grey button;
// a button that was given a look of its own keeps it.
#include "pages/dashboard/sales_target_dialog.h"
#include "pages/login/first_run_password_step.h"
#include "support/button_look.h"
#include "support/find_child.h"
#include "widgets/button_roles.h"
#include "widgets/confirm_dialog.h"
#include "widgets/form_input_policy.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace erp {
namespace {

QPushButton *buttonNamed(const QWidget *parent, const QString &text)
{
    for (QPushButton *button : parent->findChildren<QPushButton *>()) {
        if (button->text() == text)
            return button;
    }
    ADD_FAILURE() << "No button " << text.toStdString();
    return nullptr;
}

enum class Drawn { Filled, Destructive, Outlined, Unchanged };

void expectDrawn(QPushButton *button, Drawn drawn, const char *what)
{
    ASSERT_NE(button, nullptr) << what;
    const test::ButtonLook look = test::ButtonLook::of(button);
    const bool anyKit = look.outlined() || look.filled(ThemeColor::Primary) || look.filled(ThemeColor::Error);
    switch (drawn) {
    case Drawn::Filled:
        EXPECT_TRUE(look.filled(ThemeColor::Primary)) << what << ": " << look.describe();
        break;
    case Drawn::Destructive:
        EXPECT_TRUE(look.filled(ThemeColor::Error)) << what << ": " << look.describe();
        break;
    case Drawn::Outlined:
        EXPECT_TRUE(look.outlined()) << what << ": " << look.describe();
        break;
    case Drawn::Unchanged:
        EXPECT_FALSE(anyKit) << what << ": " << look.describe();
        break;
    }
}

class ButtonRolesTest : public ::testing::Test {
protected:
    // The program installs it with its first page stack.
    void SetUp() override { FormInputPolicy::install(); }
};

TEST_F(ButtonRolesTest, ProgramDialogsDrawTheirMainActionFilledAndCancelOutlined)
{
    SalesTargetDialog target(QStringLiteral("Monthly Sales Target (Rs.)"), QStringLiteral("100000"));
    target.show();
    expectDrawn(buttonNamed(&target, QStringLiteral("SAVE")), Drawn::Filled, "sales target SAVE");
    expectDrawn(buttonNamed(&target, QStringLiteral("CANCEL")), Drawn::Outlined, "sales target CANCEL");

    ConfirmDialog confirm(nullptr, QStringLiteral("Delete Expense"), QStringLiteral("Delete this expense?"));
    confirm.show();
    expectDrawn(confirm.confirmButton(), Drawn::Destructive, "confirm DELETE");
    expectDrawn(confirm.cancelButton(), Drawn::Outlined, "confirm CANCEL");

    // The first start's form lies on the sign-in page, not in a dialog.
    FirstRunPasswordStep firstRun;
    firstRun.show();
    expectDrawn(test::child<QPushButton>(&firstRun, "save-password-button"), Drawn::Filled, "SAVE PASSWORD");
}

TEST_F(ButtonRolesTest, DialogButtonsTakeTheirLookFromTheirPlace)
{
    struct Case {
        const char *what;
        std::function<QPushButton *(QDialog &, QDialogButtonBox &)> make;
        Drawn drawn;
    };
    const QList<Case> cases = {
        {"a button box's accept button",
         [](QDialog &, QDialogButtonBox &box) {
             return box.addButton(QStringLiteral("SAVE"), QDialogButtonBox::AcceptRole);
         },
         Drawn::Filled},
        {"a button box's yes button",
         [](QDialog &, QDialogButtonBox &box) {
             return box.addButton(QStringLiteral("YES"), QDialogButtonBox::YesRole);
         },
         Drawn::Filled},
        {"a button box's reject button",
         [](QDialog &, QDialogButtonBox &box) {
             return box.addButton(QStringLiteral("CANCEL"), QDialogButtonBox::RejectRole);
         },
         Drawn::Outlined},
        {"a button box's destructive button",
         [](QDialog &, QDialogButtonBox &box) {
             return box.addButton(QStringLiteral("DELETE"), QDialogButtonBox::DestructiveRole);
         },
         Drawn::Destructive},
        {"the dialog's default button",
         [](QDialog &dialog, QDialogButtonBox &) {
             auto *button = new QPushButton(QStringLiteral("OK"), &dialog);
             dialog.layout()->addWidget(button);
             button->setDefault(true);
             return button;
         },
         Drawn::Filled},
        {"a plain dialog button",
         [](QDialog &dialog, QDialogButtonBox &) {
             auto *button = new QPushButton(QStringLiteral("CLOSE"), &dialog);
             dialog.layout()->addWidget(button);
             return button;
         },
         Drawn::Outlined},
        {"a plain button given the main role",
         [](QDialog &dialog, QDialogButtonBox &) {
             auto *button = new QPushButton(QStringLiteral("SAVE NOTE"), &dialog);
             dialog.layout()->addWidget(button);
             ButtonRoles::set(button, ButtonRole::Primary);
             return button;
         },
         Drawn::Filled},
        {"a button with a sheet of its own",
         [](QDialog &dialog, QDialogButtonBox &) {
             auto *button = new QPushButton(QStringLiteral("COMPLETE"), &dialog);
             dialog.layout()->addWidget(button);
             button->setStyleSheet(QStringLiteral("QPushButton { background: #43a047; border: none; }"));
             return button;
         },
         Drawn::Unchanged},
        {"a checkable chip",
         [](QDialog &dialog, QDialogButtonBox &) {
             auto *button = new QPushButton(QStringLiteral("Done"), &dialog);
             dialog.layout()->addWidget(button);
             button->setCheckable(true);
             return button;
         },
         Drawn::Unchanged},
    };
    for (const Case &c : cases) {
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *box = new QDialogButtonBox(&dialog);
        layout->addWidget(box);
        QPushButton *button = c.make(dialog, *box);
        dialog.show();
        expectDrawn(button, c.drawn, c.what);
    }
}

TEST_F(ButtonRolesTest, APageButtonKeepsThePlatformLookUnlessGivenARole)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *plain = new QPushButton(QStringLiteral("Select Date"), &page);
    auto *main = new QPushButton(QStringLiteral("SAVE"), &page);
    ButtonRoles::set(main, ButtonRole::Primary);
    layout->addWidget(plain);
    layout->addWidget(main);
    page.show();
    expectDrawn(plain, Drawn::Unchanged, "a page's plain button");
    expectDrawn(main, Drawn::Filled, "a page's main button");
}

} // namespace
} // namespace erp
