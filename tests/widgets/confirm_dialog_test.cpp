// A confirmation's size on screen.
#include "widgets/confirm_dialog.h"
#include "widgets/theme_palette.h"

#include <QApplication>
#include <QFontMetrics>
#include <QTest>

#include <gtest/gtest.h>

namespace erp {
namespace {

// The title bar of the window manager draws the title in about the box's
// own font, beside an icon and three buttons (about 140 pixels): a box
// narrower than that cuts the title to "Enable Co... ver Sync?".
TEST(ConfirmDialogTest, TheBoxIsWideEnoughForItsTitleWhole)
{
    const QString titles[] = {
        QStringLiteral("Delete?"),
        QStringLiteral("Enable Company Server Sync?"),
        QStringLiteral("Switch to Local Only and keep the pending rows of every branch for later?"),
    };
    for (const QString &title : titles) {
        ConfirmDialog dialog(nullptr, title, QStringLiteral("Ok."), QStringLiteral("Cancel"),
                             QStringLiteral("Continue"));
        dialog.show();
        QCoreApplication::processEvents();
        const int titleWidth = QFontMetrics(dialog.font()).horizontalAdvance(title);
        EXPECT_GE(dialog.width(), titleWidth + 140) << title.toStdString();
        EXPECT_GE(dialog.width(), ThemePalette::kNarrowDialogWidth) << title.toStdString();
        dialog.close();
    }
}

} // namespace
} // namespace erp
