// Push buttons take the kit's look from their role: a dialog's main action is
// filled, the buttons beside it outlined, never the platform's grey button;
// a button that was given a look of its own keeps it.
#include "pages/dashboard/sales_target_dialog.h"
#include "pages/login/first_run_password_step.h"
#include "pages/services/service_invoice_saved_dialog.h"
#include "support/button_look.h"
#include "support/event_wait.h"
#include "support/find_child.h"
#include "widgets/button_roles.h"
#include "widgets/confirm_dialog.h"
#include "widgets/form_input_policy.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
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
    // Read without the keyboard's focus: once its dialog is active, the
    // focused button draws its focus ring over the edge read here.
    ASSERT_TRUE(test::layoutSettled(button)) << what;
    button->clearFocus();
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
    using Adjust = std::function<void(QPushButton *)>;
    const Adjust asIs = [](QPushButton *) {};
    struct Case {
        const char *what;
        // In a button box with this role; a plain button of the dialog when
        // invalid.
        QDialogButtonBox::ButtonRole boxRole;
        Adjust adjust;
        Drawn drawn;
    };
    const QList<Case> cases = {
        {"a button box's accept button", QDialogButtonBox::AcceptRole, asIs, Drawn::Filled},
        {"a button box's yes button", QDialogButtonBox::YesRole, asIs, Drawn::Filled},
        {"a button box's reject button", QDialogButtonBox::RejectRole, asIs, Drawn::Outlined},
        {"a button box's destructive button", QDialogButtonBox::DestructiveRole, asIs, Drawn::Destructive},
        {"a button box's default reject button", QDialogButtonBox::RejectRole,
         [](QPushButton *button) { button->setDefault(true); }, Drawn::Outlined},
        {"the dialog's default button", QDialogButtonBox::InvalidRole,
         [](QPushButton *button) { button->setDefault(true); }, Drawn::Filled},
        {"a plain dialog button", QDialogButtonBox::InvalidRole, asIs, Drawn::Outlined},
        {"a plain button given the main role", QDialogButtonBox::InvalidRole,
         [](QPushButton *button) { ButtonRoles::set(button, ButtonRole::Primary); }, Drawn::Filled},
        {"a button with a sheet of its own", QDialogButtonBox::InvalidRole,
         [](QPushButton *button) {
             button->setStyleSheet(QStringLiteral("QPushButton { background: #43a047; border: none; }"));
         },
         Drawn::Unchanged},
        {"a checkable chip", QDialogButtonBox::InvalidRole, [](QPushButton *button) { button->setCheckable(true); },
         Drawn::Unchanged},
    };
    for (const Case &c : cases) {
        QDialog dialog;
        auto *layout = new QVBoxLayout(&dialog);
        auto *box = new QDialogButtonBox(&dialog);
        layout->addWidget(box);
        QPushButton *button = nullptr;
        if (c.boxRole == QDialogButtonBox::InvalidRole) {
            button = new QPushButton(QStringLiteral("ACTION"), &dialog);
            layout->addWidget(button);
        } else {
            button = box->addButton(QStringLiteral("ACTION"), c.boxRole);
        }
        c.adjust(button);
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

// The room a button's own style leaves for its text while it has the
// keyboard's focus, against the width the text needs.
void expectTextFitsWhenFocused(QPushButton *button, const char *what)
{
    ASSERT_NE(button, nullptr) << what;
    button->window()->activateWindow();
    button->setFocus();
    ASSERT_TRUE(test::eventually([button] { return button->hasFocus(); })) << what;
    ASSERT_TRUE(test::layoutSettled(button)) << what;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    ASSERT_TRUE(option.state.testFlag(QStyle::State_HasFocus)) << what;
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    EXPECT_GE(room.width(), button->fontMetrics().horizontalAdvance(button->text())) << what;
}

// A focused button draws its focus ring inside the size it asked for: the
// ring must not eat into its text ("VIEW INVOICE" lost its last letters).
TEST_F(ButtonRolesTest, AFocusedButtonStillShowsAllOfItsText)
{
    const struct {
        const char *what;
        ButtonRole role;
    } cases[] = {
        {"filled", ButtonRole::Primary}, {"destructive", ButtonRole::Destructive}, {"outlined", ButtonRole::Secondary}};
    for (const auto &c : cases) {
        QDialog dialog;
        auto *row = new QHBoxLayout(&dialog);
        row->addStretch(1);
        auto *button = new QPushButton(QStringLiteral("VIEW INVOICE"), &dialog);
        ButtonRoles::set(button, c.role);
        row->addWidget(button);
        dialog.show();
        expectTextFitsWhenFocused(button, c.what);
    }

    for (const bool gst : {false, true}) {
        ServiceInvoiceSavedDialog saved(gst, QStringLiteral("GST-00001"), 1500.0, 500.0, 1000.0);
        saved.show();
        expectTextFitsWhenFocused(test::child<QPushButton>(&saved, "view-invoice"),
                                  gst ? "GST Invoice Saved" : "Bill Saved");
    }
}

} // namespace
} // namespace erp
