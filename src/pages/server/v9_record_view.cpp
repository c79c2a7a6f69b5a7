#include "pages/server/v9_record_view.h"

#include "data/api/v9_display_text.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QVBoxLayout>

namespace erp {

V9Record::V9Record(const nlohmann::ordered_json &record, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("v9-record"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceTight);
    if (!record.is_object())
        return;
    for (auto entry = record.begin(); entry != record.end(); ++entry) {
        const QString key = QString::fromStdString(entry.key());
        const nlohmann::ordered_json &value = entry.value();
        if (value.is_array()) {
            auto *heading = new QLabel(V9DisplayText::v9Label(key), this);
            heading->setObjectName(QStringLiteral("v9-record-heading"));
            ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
            column->addWidget(heading);
            for (const auto &element : value) {
                if (!element.is_object())
                    continue;
                auto *card = new QFrame(this);
                card->setObjectName(QStringLiteral("v9-record-card"));
                card->setStyleSheet(ThemePalette::cardStyle(QStringLiteral("v9-record-card")));
                auto *inside = new QVBoxLayout(card);
                inside->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall,
                                           ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall);
                inside->addWidget(new V9Record(element, card));
                column->addWidget(card);
            }
            continue;
        }
        if (value.is_null())
            continue;
        const QString text = V9DisplayText::textOf(value);
        if (text.isEmpty())
            continue;
        auto *line = new QLabel(V9DisplayText::v9Label(key) + QStringLiteral(": ") + text, this);
        line->setObjectName(QStringLiteral("v9-record-line"));
        line->setWordWrap(true);
        line->setTextFormat(Qt::PlainText);
        line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        column->addWidget(line);
    }
}

V9Error::V9Error(const QString &message, QWidget *parent) : QLabel(message, parent)
{
    setObjectName(QStringLiteral("v9-error"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setStyleSheet(ThemePalette::textStyle(ThemeColor::Error));
    setContentsMargins(0, ThemePalette::kSpaceSmall, 0, 0);
}

} // namespace erp
