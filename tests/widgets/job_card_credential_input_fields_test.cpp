/*
 * Drives the job card's credential inputs with real clicks and key presses, checking which inputs
 * a category shows and how secrets are masked. The fixture puts one widget in a shown window, and
 * its helpers reveal and tap the pattern grid. A category has to be set before a pattern is used,
 * since some categories have none. Every secret and every pattern has its own mask, switched by
 * its own Show/Hide button. Pattern input comes back through a callback that the fixture records.
 */
#include "widgets/job_card_credential_input_fields.h"
#include "widgets/pattern_lock_field.h"
#include "widgets/pattern_lock_geometry.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace erp {
namespace {

using Field = JobCardCredentialInputFields::Field;

// The window owns the layout and the tested widget through Qt's parent links, so releasing the
// window frees them all.
class JobCardCredentialInputFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        fields = new JobCardCredentialInputFields(window.get());
        // Keeps every report in order, so a test can look at the latest path or check that none
        // arrived.
        fields->setPatternCallback([this](const QList<int> &points) { reported.append(points); });
        layout->addWidget(fields);
        window->resize(1000, 1400);
        window->show();
        // Lets the layout take effect, so that clicks are aimed at final sizes and positions.
        QApplication::processEvents();
    }

    // Walks the field enum by number, so the result is always in enum order and expected lists
    // must be written in that order.
    QList<Field> shownFields() const
    {
        QList<Field> shown;
        for (int i = 0; i < JobCardCredentialInputFields::kFieldCount; ++i) {
            if (fields->isFieldShown(static_cast<Field>(i)))
                shown.append(static_cast<Field>(i));
        }
        return shown;
    }

    // The button toggles, so clicking it on a pattern already in view would hide it; the mask is
    // checked first. For categories other than Mobile this does nothing.
    void revealPattern()
    {
        if (fields->isMasked(QStringLiteral("mobilePattern")) && fields->category() == QLatin1String("Mobile"))
            QTest::mouseClick(fields->patternRevealButton(), Qt::LeftButton);
    }

    // Needs a category that has a pattern, as the field is used without a null check.
    void tapPoint(int point)
    {
        PatternLockField *pattern = fields->patternField();
        // The centre is worked out from the grid's present size and narrowness, so the tap lands
        // on the point in either layout.
        const QPointF centre = PatternLockGeometry(pattern->grid()->size(), pattern->isNarrow()).center(point);
        QTest::mouseClick(pattern->grid(), Qt::LeftButton, {}, centre.toPoint());
    }

    std::unique_ptr<QWidget> window;
    JobCardCredentialInputFields *fields = nullptr;
    QList<QList<int>> reported;
};

TEST_F(JobCardCredentialInputFieldsTest, TheCategoryDecidesTheFieldsAndThePattern)
{
    struct Case {
        QString category;
        QList<Field> fields;
        QString patternName;
    };
    // The padded " CCTV " checks that spaces around a category are ignored. The last two cases
    // have neither fields nor pattern, one for a known category and one for an empty string.
    const QList<Case> cases{
        {QStringLiteral(" CCTV "),
         {Field::DvrUserId, Field::DvrPassword, Field::VideoPassword, Field::CctvMobileLoginId,
          Field::CctvMobileLoginPassword},
         QStringLiteral("credential-cctv-pattern")},
        {QStringLiteral("Computer & Laptop"), {Field::ComputerLoginId, Field::ComputerPassword}, QString()},
        {QStringLiteral("Mobile"), {Field::MobilePin}, QStringLiteral("credential-mobile-pattern")},
        {QStringLiteral("App & Web Development"), {}, QString()},
        {QString(), {}, QString()},
    };
    // One widget goes through all the cases, so each also proves that the fields of the previous
    // category have gone.
    for (const Case &item : cases) {
        SCOPED_TRACE(item.category.toStdString());
        fields->setCategory(item.category);
        EXPECT_EQ(shownFields(), item.fields);
        EXPECT_EQ(fields->isShowingFields(), !item.fields.isEmpty());
        PatternLockField *pattern = fields->patternField();
        // A missing pattern is turned into an empty name, so one comparison covers both presence
        // and identity.
        EXPECT_EQ(pattern ? pattern->objectName() : QString(), item.patternName);
        if (pattern) {
            // Masked at first: only the Show button stands for it.
            EXPECT_TRUE(pattern->isHidden());
            EXPECT_FALSE(fields->patternRevealButton()->isHidden());
            EXPECT_EQ(pattern->side(), 280);
        }
    }
    // The compact layout shrinks the pattern's side from 280 to 220.
    fields->setCompact(true);
    fields->setCategory(QStringLiteral("Mobile"));
    EXPECT_EQ(fields->patternField()->side(), 220);
}

TEST_F(JobCardCredentialInputFieldsTest, SecretsStayMaskedUntilRevealedOneAtATime)
{
    fields->setCategory(QStringLiteral("CCTV"));
    fields->setText(Field::DvrPassword, QStringLiteral("dvr-secret"));
    fields->setText(Field::VideoPassword, QStringLiteral("video-secret"));
    // The list reaches beyond CCTV on purpose: the fields of other categories exist and are masked
    // even while they are not shown.
    for (Field secret : {Field::DvrPassword, Field::VideoPassword, Field::CctvMobileLoginPassword,
                         Field::ComputerPassword, Field::MobilePin}) {
        EXPECT_EQ(fields->field(secret)->echoMode(), QLineEdit::Password);
        // testFlags demands both hints at once; they ask input methods not to store or predict
        // what is typed.
        EXPECT_TRUE(
            fields->field(secret)->inputMethodHints().testFlags(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText));
        EXPECT_EQ(fields->revealButton(secret)->toolTip(), QStringLiteral("Show"));
    }
    // Login names are readable from the start, so they have no button to reveal them.
    for (Field plain : {Field::DvrUserId, Field::CctvMobileLoginId, Field::ComputerLoginId}) {
        EXPECT_EQ(fields->field(plain)->echoMode(), QLineEdit::Normal);
        EXPECT_EQ(fields->revealButton(plain), nullptr);
    }

    QTest::mouseClick(fields->revealButton(Field::DvrPassword), Qt::LeftButton);
    EXPECT_EQ(fields->field(Field::DvrPassword)->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(fields->revealButton(Field::DvrPassword)->toolTip(), QStringLiteral("Hide"));
    EXPECT_EQ(fields->field(Field::VideoPassword)->echoMode(), QLineEdit::Password);
    // "video-secret" has 12 characters, so 12 bullets are displayed: a text field's mask does show
    // the length.
    EXPECT_EQ(fields->field(Field::VideoPassword)->displayText(), QString(12, QChar(0x2022)));

    // Revealing lasts across another category and back.
    fields->setCategory(QStringLiteral("Mobile"));
    fields->setCategory(QStringLiteral("CCTV"));
    EXPECT_FALSE(fields->isMasked(QStringLiteral("dvr")));
    EXPECT_TRUE(fields->isMasked(QStringLiteral("video")));
    // Switching categories keeps the typed text as well as the mask state.
    EXPECT_EQ(fields->text(Field::DvrPassword), QStringLiteral("dvr-secret"));

    QTest::mouseClick(fields->revealButton(Field::DvrPassword), Qt::LeftButton);
    EXPECT_EQ(fields->field(Field::DvrPassword)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(fields->revealButton(Field::DvrPassword)->toolTip(), QStringLiteral("Show"));
}

TEST_F(JobCardCredentialInputFieldsTest, DisabledFieldsTakeNoInputAndShowHideDoNothing)
{
    fields->setCategory(QStringLiteral("Mobile"));
    // The pattern is revealed while input is still enabled, so the taps below fail because of the
    // disabled state and not because the grid is hidden.
    revealPattern();
    fields->setInputEnabled(false);
    QTest::keyClicks(fields->field(Field::MobilePin), QStringLiteral("4321"));
    QTest::mouseClick(fields->revealButton(Field::MobilePin), Qt::LeftButton);
    tapPoint(1);
    tapPoint(2);
    EXPECT_TRUE(fields->text(Field::MobilePin).isEmpty());
    EXPECT_TRUE(fields->isMasked(QStringLiteral("mobile")));
    EXPECT_EQ(fields->field(Field::MobilePin)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(reported.isEmpty());

    fields->setInputEnabled(true);
    tapPoint(1);
    tapPoint(2);
    // The path is exactly 1, 2, so the taps made while disabled left no points behind.
    EXPECT_EQ(reported.last(), (QList<int>{1, 2}));
}

TEST_F(JobCardCredentialInputFieldsTest, APatternIsMaskedUntilRevealedAndRevealedOnItsOwn)
{
    fields->setCategory(QStringLiteral("CCTV"));
    EXPECT_EQ(fields->patternMaskText(), QStringLiteral("CCTV Mobile App Pattern (Optional): not set"));
    fields->setPattern({2, 5, 8, 6});
    // Four points are set but six bullets appear: the pattern's mask has a fixed length and does
    // not give away how many points there are.
    EXPECT_EQ(fields->patternMaskText(),
              QStringLiteral("CCTV Mobile App Pattern (Optional): ") + QString(6, QChar(0x2022)));
    EXPECT_TRUE(fields->patternField()->isHidden());
    EXPECT_EQ(fields->patternRevealButton()->toolTip(), QStringLiteral("Show"));

    QTest::mouseClick(fields->patternRevealButton(), Qt::LeftButton);
    EXPECT_FALSE(fields->patternField()->isHidden());
    EXPECT_EQ(fields->patternField()->points(), (QList<int>{2, 5, 8, 6}));
    EXPECT_EQ(fields->patternRevealButton()->toolTip(), QStringLiteral("Hide"));
    // Revealing the pattern must not reveal the passwords beside it.
    EXPECT_EQ(fields->field(Field::DvrPassword)->echoMode(), QLineEdit::Password);

    // The mobile pattern keeps its own mask.
    fields->setCategory(QStringLiteral("Mobile"));
    EXPECT_TRUE(fields->patternField()->isHidden());
    QTest::mouseClick(fields->patternRevealButton(), Qt::LeftButton);
    EXPECT_FALSE(fields->patternField()->isHidden());
    // A second click masks the pattern again.
    QTest::mouseClick(fields->patternRevealButton(), Qt::LeftButton);
    EXPECT_TRUE(fields->patternField()->isHidden());
}

} // namespace
} // namespace erp
