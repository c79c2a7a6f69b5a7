// Each workspace from the sidebar to a saved document, by keys alone.
#include "keyboard/keyboard_shop.h"

namespace erp::test {
namespace {

using KeyboardWorkspaceTest = KeyboardShop;

TEST_F(KeyboardWorkspaceTest, FirstStartAndCompanySetUp)
{
    SHOP_STEP(firstStartByKeys());
}

} // namespace
} // namespace erp::test
