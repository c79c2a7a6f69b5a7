#include "pages/server/server_page_parts.h"

#include "widgets/material_icons.h"
#include "widgets/theme_palette.h"

#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

namespace erp {

QProgressBar *ServerPageParts::progressBar(const QString &name, QWidget *parent)
{
    auto *progress = new QProgressBar(parent);
    progress->setObjectName(name);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedHeight(ThemePalette::kSpaceTight - 1);
    progress->hide();
    return progress;
}

QLabel *ServerPageParts::errorLine(const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    return label;
}

QToolButton *ServerPageParts::refreshButton(const QString &name, const QString &toolTip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(toolTip);
    MaterialIcons::setButtonIcon(button, QStringLiteral("refresh"), ThemePalette::color(ThemeColor::Primary), toolTip);
    return button;
}

} // namespace erp
