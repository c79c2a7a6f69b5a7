/*
 * Builds a column of labels and framed cards from the pieces that
 * ServerRecordValueModel::piecesOf() makes. The public constructor converts the record and
 * delegates to the private one, which creates a further ServerRecordValues inside each card and so
 * follows nested lists down. The content is fixed at construction, so a changed record needs a new
 * widget.
 */
#include "pages/server/server_record_values.h"

#include "pages/server/server_record_value_model.h"
#include "widgets/theme_palette.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <nlohmann/json.hpp>

namespace erp {

// The temporary vector lives until the delegated constructor returns, which is long enough because
// the labels keep their own copies of the text.
ServerRecordValues::ServerRecordValues(const nlohmann::ordered_json &record, QWidget *parent)
    : ServerRecordValues(ServerRecordValueModel::piecesOf(record), parent, false)
{}

ServerRecordValues::ServerRecordValues(const std::vector<ServerRecordPiece> &pieces, QWidget *parent, bool nested)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("v9-record"));
    // A Qt style sheet also applies to child widgets, so the outermost one reaches cards at any
    // depth by their object name.
    if (!nested)
        setStyleSheet(ThemePalette::cardStyle(QStringLiteral("v9-record-card")));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(ThemePalette::kSpaceTight);
    for (const ServerRecordPiece &piece : pieces) {
        switch (piece.kind) {
        case ServerRecordPiece::Kind::Line: {
            auto *line = new QLabel(piece.text, this);
            line->setObjectName(QStringLiteral("v9-record-line"));
            line->setWordWrap(true);
            // Shows characters such as "<b>" in a value as they are; by default QLabel would guess
            // whether the text is markup.
            line->setTextFormat(Qt::PlainText);
            line->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
            column->addWidget(line);
            break;
        }
        case ServerRecordPiece::Kind::Heading: {
            auto *heading = new QLabel(piece.text, this);
            heading->setObjectName(QStringLiteral("v9-record-heading"));
            ThemePalette::applyFont(heading, ThemeFont::CardHeading, true);
            column->addWidget(heading);
            break;
        }
        case ServerRecordPiece::Kind::Card: {
            auto *card = new QFrame(this);
            card->setObjectName(QStringLiteral("v9-record-card"));
            auto *inside = new QVBoxLayout(card);
            inside->setContentsMargins(ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall,
                                       ThemePalette::kSpaceMedium, ThemePalette::kSpaceSmall);
            // Passing true keeps the inner record from setting the card style again.
            inside->addWidget(new ServerRecordValues(piece.inside, card, true));
            column->addWidget(card);
            break;
        }
        }
    }
}

} // namespace erp

#include "moc_server_record_values.cpp"
