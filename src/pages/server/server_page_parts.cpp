/*
 * Builds small widgets shared by server pages, adjusting what LoadState supplies so that the bar
 * starts hidden and the error line starts shown.
 */
#include "pages/server/server_page_parts.h"

#include "widgets/load_state.h"
#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

namespace erp {

QProgressBar *ServerPageParts::progressBar(const QString &name, QWidget *parent)
{
    QProgressBar *progress = LoadState::busyBar(name, parent);
    progress->hide();
    return progress;
}

QLabel *ServerPageParts::errorLine(const QString &name, QWidget *parent)
{
    // These pages keep the line in their layout and clear its text instead.
    QLabel *label = LoadState::errorLine(name, parent);
    // Needs a parent: a widget without one would open as a window of its own.
    label->setHidden(false);
    return label;
}

// Only builds the button; the caller connects its click.
QToolButton *ServerPageParts::refreshButton(const QString &name, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(toolTip);
    MaterialIcons::setButtonIcon(button, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary), toolTip);
    return button;
}

} // namespace erp
