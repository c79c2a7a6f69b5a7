#include "platform/desktop_identity.h"
#include "widgets/host_window.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QSettings>

#include <gtest/gtest.h>

namespace erp {
namespace {

// The folder of the program's desktop entry and icon in the source tree.
QString desktopAssets()
{
    return QDir(QStringLiteral(QT_TESTCASE_SOURCEDIR)).filePath(QStringLiteral("../assets/desktop"));
}

// Task bars match a window to its menu entry by the desktop file name and
// show the window's own icon: both must be the installed ones.
TEST(DesktopIdentityTest, WindowsCarryTheMenuEntrysNameAndTheProgramsIcon)
{
    const QString before = QGuiApplication::desktopFileName();
    const QIcon previousIcon = QGuiApplication::windowIcon();
    DesktopIdentity::apply();
    const QString entryName = QGuiApplication::desktopFileName();
    const QString entryPath = QDir(desktopAssets()).filePath(entryName + QStringLiteral(".desktop"));
    EXPECT_TRUE(QFile::exists(entryPath)) << entryPath.toStdString();

    QSettings entry(entryPath, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    const QString iconName = entry.value(QStringLiteral("Icon")).toString();
    EXPECT_FALSE(iconName.isEmpty());
    EXPECT_EQ(entry.value(QStringLiteral("StartupWMClass")).toString().toStdString(), entryName.toStdString());

    // The main window shows what the hicolor theme installs under that name
    // (both premultiplied, as a pixmap keeps its pixels).
    HostWindow window;
    const QImage shown =
        window.windowIcon().pixmap(QSize(256, 256)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage installed = QImage(QDir(desktopAssets()).filePath(iconName + QStringLiteral(".png")))
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_FALSE(installed.isNull());
    EXPECT_EQ(installed.size(), QSize(256, 256));
    EXPECT_TRUE(shown == installed) << "the window's icon is not the program's";

    QGuiApplication::setDesktopFileName(before);
    QGuiApplication::setWindowIcon(previousIcon);
}

} // namespace
} // namespace erp
