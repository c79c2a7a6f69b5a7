// The owner gives the counter clerk an account of her own at the end of the day.
#include "scenario/shop_day.h"

#include "pages/settings/user_form_dialog.h"
#include "pages/settings/user_management_page.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace erp::test {

// Creates a second user through the user management page and its form, then checks the stored
// account. The form is filled by a handler that onDialog receives before the click on add-user, so
// it is ready when the dialog appears. Once the page lists two users, the queries check the
// account row, its permissions and the audit entry.
void ShopDay::accountForTheClerk()
{
    SHOP_STEP(openWorkspace(QStringLiteral("user_management")));
    UserManagementPage *users = nullptr;
    ASSERT_TRUE(waitUntil([this, &users] {
        users = qobject_cast<UserManagementPage *>(current());
        return users && !users->isLoading();
    }));
    onDialog(QStringLiteral("erp::UserFormDialog"), [](QDialog *form) {
        typeInto(child<QLineEdit>(form, QStringLiteral("full-name")), QStringLiteral("Meena Counter"));
        typeInto(child<QLineEdit>(form, QStringLiteral("username")), QStringLiteral("meena"));
        typeInto(child<QLineEdit>(form, QStringLiteral("password")), QStringLiteral("meena-1"));
        QTest::mouseClick(child<QPushButton>(form, QStringLiteral("save-user")), Qt::LeftButton);
    });
    SHOP_STEP(QTest::mouseClick(child<QPushButton>(users, QStringLiteral("add-user")), Qt::LeftButton));
    // Two means the account that already existed plus the new one, so this step needs a database
    // with a single user.
    ASSERT_TRUE(waitUntil([users] { return users->users().size() == 2; }));
    // The handler never touches role, branch scope or active state, so these are the values an
    // untouched form saves.
    EXPECT_EQ(scalar(QStringLiteral("SELECT role || ' ' || branch_scope || ' ' || is_active FROM app_users "
                                    "WHERE username = 'meena'"))
                  .toString(),
              QStringLiteral("Sales All Branches 1"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_user_permissions p JOIN app_users u ON u.id = p.user_id "
                                   "WHERE u.username = 'meena' AND p.allowed = 1")),
              6);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM app_security_audit WHERE action = 'CREATE_USER'")), 1);
}

} // namespace erp::test
