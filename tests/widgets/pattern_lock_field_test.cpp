/*
 * Draws unlock patterns with mouse, finger and buttons, and checks the geometry, painter and
 * preview classes that work with the same grid of points 1 to 9. The field tests build a window of
 * a chosen width, work out where to aim from the grid's laid-out size, send the gesture, and
 * compare the field's points with the lists gathered by the change callback. Wide and narrow
 * windows give different grid sizes, buttons and hints, so some tests resize the window along the
 * way.
 */
#include "support/event_wait.h"
#include "support/find_child.h"
#include "widgets/pattern_lock_field.h"
#include "widgets/pattern_lock_geometry.h"
#include "widgets/pattern_lock_painter.h"
#include "widgets/pattern_lock_preview.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace erp {
namespace {

// A window of the given width holding one field, as the job card screens do.
class PatternLockFieldTest : public ::testing::Test {
protected:
    // `side` sets the grid of the wide form; a narrow window works out its own size. Calling this
    // again replaces the window and the field inside it, but `reports` keeps what it has gathered.
    void build(int windowWidth, qreal side = 280)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        field = new PatternLockField(QStringLiteral("Mobile Pattern (Optional)"), window.get());
        field->setSide(side);
        field->setChangeCallback([this](const QList<int> &points) { reports.append(points); });
        layout->addWidget(field);
        layout->addStretch(1);
        window->resize(windowWidth, 900);
        window->show();
        ASSERT_TRUE(test::layoutSettled(field->grid()));
        // Narrowed by the user once shown: the wide grid no longer holds it.
        window->resize(windowWidth, 900);
        // The points are aimed at from the grid's laid-out size.
        ASSERT_TRUE(test::layoutSettled(field->grid()));
    }

    // Gives the point in the grid's own coordinates for its present size and form. A value taken
    // before a resize no longer fits afterwards, so the tests ask again each time.
    QPointF centre(int point) const
    {
        return PatternLockGeometry(field->grid()->size(), field->isNarrow()).center(point);
    }
    QPoint at(const QPointF &p) const { return p.toPoint(); }

    // Presses at the first position, moves through the others and releases at the last, so `path`
    // must hold at least one. Each move is one event, however far it jumps, which leaves it to the
    // field to find the points in between.
    void drag(const QList<QPointF> &path)
    {
        QWidget *grid = field->grid();
        QTest::mousePress(grid, Qt::LeftButton, {}, at(path.first()));
        for (qsizetype i = 1; i < path.size(); ++i) {
            // Built by hand so that the held left button and the unrounded position are stated
            // outright.
            QMouseEvent move(QEvent::MouseMove, path.at(i), grid->mapToGlobal(path.at(i)), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(grid, &move);
        }
        QTest::mouseRelease(grid, Qt::LeftButton, {}, at(path.last()));
    }

    QPushButton *button(const char *name) const { return field->findChild<QPushButton *>(QString::fromLatin1(name)); }
    QString label(const char *name) const { return field->findChild<QLabel *>(QString::fromLatin1(name))->text(); }
    // Asks whether the child would be visible inside the window, which does not depend on the
    // window itself being on screen. The name has to exist in the field, as the lookup's result is
    // used directly.
    bool shown(const char *name) const
    {
        return field->findChild<QWidget *>(QString::fromLatin1(name))->isVisibleTo(window.get());
    }
    // Collects the texts of the visible chips. Labels that are empty or carry a picture are
    // skipped, so a chip's icon does not appear as a text.
    QStringList chipTexts() const
    {
        QStringList texts;
        for (QWidget *chip : field->findChildren<QWidget *>(QStringLiteral("pattern-chip"))) {
            if (!chip->isVisibleTo(window.get()))
                continue;
            for (QLabel *text : chip->findChildren<QLabel *>()) {
                if (!text->text().isEmpty() && text->pixmap().isNull())
                    texts.append(text->text());
            }
        }
        return texts;
    }

    std::unique_ptr<QWidget> window;
    // Owned by the window, so it is gone once build() makes a new one.
    PatternLockField *field = nullptr;
    // One entry for each callback, holding the whole pattern at that moment.
    QList<QList<int>> reports;
};

TEST_F(PatternLockFieldTest, OneStrokeFromCornerToCornerTakesTheCentreOnTheWay)
{
    build(900);
    EXPECT_FALSE(field->isNarrow());
    EXPECT_EQ(field->grid()->size(), QSize(280, 280));
    drag({centre(1), centre(9)});
    EXPECT_EQ(field->points(), (QList<int>{1, 5, 9}));
    // The press reports {1}. The single move to 9 takes 5 on the way and reports both new points
    // together, so there are two reports for three points.
    EXPECT_EQ(reports, (QList<QList<int>>{{1}, {1, 5, 9}}));
    EXPECT_EQ(label("pattern-sequence"), QStringLiteral("Pattern sequence: 1 → 5 → 9"));
}

TEST_F(PatternLockFieldTest, GoingBackOverUsedPointsAddsNothingAndReportsNothing)
{
    build(900);
    drag({centre(1), centre(2), centre(3), centre(2), centre(1)});
    EXPECT_EQ(field->points(), (QList<int>{1, 2, 3}));
    // The way out gives {1}, {1, 2} and {1, 2, 3}; the way back meets used points and reports
    // nothing.
    EXPECT_EQ(reports.size(), 3);
    // A later tap on a used point is ignored too; one between points adds nothing.
    QTest::mouseClick(field->grid(), Qt::LeftButton, {}, at(centre(2)));
    // In the 280 pixel grid the centres of 5 and 9 lie about 126.7 pixels apart, so the middle is
    // about 63 from each, well outside the reach of 1.6 * 0.075 * 280 = 33.6.
    QTest::mouseClick(field->grid(), Qt::LeftButton, {}, at((centre(5) + centre(9)) / 2));
    EXPECT_EQ(reports.size(), 3);
    // A tap after a finished stroke carries the pattern on instead of starting a new one.
    QTest::mouseClick(field->grid(), Qt::LeftButton, {}, at(centre(6)));
    EXPECT_EQ(label("pattern-sequence"), QStringLiteral("Pattern sequence: 1 → 2 → 3 → 6"));
    EXPECT_EQ(reports.last(), (QList<int>{1, 2, 3, 6}));
}

TEST_F(PatternLockFieldTest, AFingerDrawsLikeTheMouse)
{
    build(900);
    QPointingDevice *screen = QTest::createTouchDevice();
    // Each of these three statements sends its own touch event when its temporary sequence ends,
    // so the field sees press, move and release one after another. The positions are mapped to the
    // window, because the events are addressed to it.
    QTest::touchEvent(window.get(), screen).press(0, field->grid()->mapTo(window.get(), at(centre(7))), window.get());
    QTest::touchEvent(window.get(), screen).move(0, field->grid()->mapTo(window.get(), at(centre(3))), window.get());
    QTest::touchEvent(window.get(), screen).release(0, field->grid()->mapTo(window.get(), at(centre(3))), window.get());
    EXPECT_EQ(field->points(), (QList<int>{7, 5, 3}));
}

TEST_F(PatternLockFieldTest, ANarrowWindowReachesFortyTwoPixelsAtTheSmallestGrid)
{
    build(240);
    ASSERT_TRUE(field->isNarrow());
    EXPECT_EQ(field->grid()->size(), QSize(240, 240));
    const PatternLockGeometry geometry(QSizeF(240, 240), true);
    EXPECT_NEAR(geometry.pointRadius(), 21.6, 1e-9);
    // The narrow form has the longer reach. At this size the wide form reaches 1.6 * 0.075 * 240 =
    // 28.8 pixels, so a tap 40 pixels above point 1 misses there, while the 42 here includes it.
    EXPECT_DOUBLE_EQ(geometry.hitRadius(), 42);
    EXPECT_FALSE(PatternLockGeometry(QSizeF(240, 240), false).hitNode(centre(1) + QPointF(0, -40)).has_value());

    QTest::mouseClick(field->grid(), Qt::LeftButton, {}, at(centre(1) + QPointF(0, -40)));
    EXPECT_EQ(field->points(), QList<int>{1});
    // Narrow form: undo and clear above the grid, chips under it.
    EXPECT_TRUE(shown("pattern-undo"));
    // This is the clear button of the wide form; the narrow form has its own, named
    // pattern-narrow-clear.
    EXPECT_FALSE(shown("pattern-clear"));
    EXPECT_EQ(label("pattern-help"), QStringLiteral("Easy mobile entry: tap points one by one in order, or drag "
                                                    "across them. You can undo the last point."));
    // With one point the start chip stands alone beside the count; the end chip joins it from the
    // second point on.
    EXPECT_EQ(chipTexts(), (QStringList{QStringLiteral("START 1"), QStringLiteral("1 points")}));
    QTest::mouseClick(field->grid(), Qt::LeftButton, {}, at(centre(2)));
    EXPECT_EQ(chipTexts(),
              (QStringList{QStringLiteral("START 1"), QStringLiteral("END 2"), QStringLiteral("2 points")}));

    // A wider narrow window grows the grid up to 300.
    window->resize(450, 900);
    QApplication::processEvents();
    // The narrow grid follows the window's width and stops at 300, here in a window of 450. Past
    // the change to the wide form it returns to the 280 given to build().
    EXPECT_EQ(field->grid()->size(), QSize(300, 300));
    window->resize(1000, 900);
    QApplication::processEvents();
    EXPECT_FALSE(field->isNarrow());
    EXPECT_EQ(field->grid()->size(), QSize(280, 280));
    EXPECT_TRUE(chipTexts().isEmpty());
}

TEST_F(PatternLockFieldTest, UndoAndClearReportTheShorterPattern)
{
    build(400);
    EXPECT_FALSE(button("pattern-undo")->isEnabled());
    QTest::mouseClick(field->grid(), Qt::LeftButton, {}, at(centre(4)));
    ASSERT_TRUE(button("pattern-undo")->isEnabled());
    // Undoing the only point is reported as an empty list, and the sequence line disappears with
    // it.
    QTest::mouseClick(button("pattern-undo"), Qt::LeftButton);
    EXPECT_EQ(field->points(), QList<int>{});
    EXPECT_EQ(reports.last(), QList<int>{});
    EXPECT_FALSE(button("pattern-undo")->isEnabled());
    EXPECT_FALSE(shown("pattern-sequence"));

    drag({centre(3), centre(1), centre(7)});
    // From 3 to 1 the stroke takes 2, and from 1 to 7 it takes 4. Undo then removes the last
    // point, 7, and not the whole stroke or the last segment.
    EXPECT_EQ(field->points(), (QList<int>{3, 2, 1, 4, 7}));
    QTest::mouseClick(button("pattern-undo"), Qt::LeftButton);
    EXPECT_EQ(reports.last(), (QList<int>{3, 2, 1, 4}));
    QTest::mouseClick(button("pattern-narrow-clear"), Qt::LeftButton);
    EXPECT_EQ(reports.last(), QList<int>{});
    EXPECT_EQ(field->points(), QList<int>{});

    // The wide form offers the clear button beside the title.
    window->resize(900, 900);
    QApplication::processEvents();
    QTest::mouseClick(field->grid(), Qt::LeftButton, {}, at(centre(5)));
    ASSERT_TRUE(button("pattern-clear")->isEnabled());
    QTest::mouseClick(button("pattern-clear"), Qt::LeftButton);
    EXPECT_EQ(reports.last(), QList<int>{});
}

TEST_F(PatternLockFieldTest, ADisabledFieldShowsThePatternAndTakesNoGesture)
{
    // Runs the same checks in the wide and the narrow form, each with a new window. `reports` is
    // not cleared in between and must stay empty through both rounds.
    for (const int width : {900, 400}) {
        build(width);
        field->setPoints({2, 5, 8, 9});
        field->setEnabled(false);
        QApplication::processEvents();
        drag({centre(1), centre(3)});
        QTest::mouseClick(field->grid(), Qt::LeftButton, {}, at(centre(7)));
        // The pattern has points to clear, so its staying unchanged below shows that the disabled
        // button lets no click through.
        QTest::mouseClick(button("pattern-clear"), Qt::LeftButton);
        EXPECT_EQ(field->points(), (QList<int>{2, 5, 8, 9}));
        EXPECT_TRUE(reports.isEmpty());
        EXPECT_FALSE(button("pattern-clear")->isEnabled());
        // A disabled field hides undo in the narrow form too, where an enabled one shows it.
        EXPECT_FALSE(shown("pattern-undo"));
        EXPECT_EQ(label("pattern-help"), QStringLiteral("Saved pattern. Arrows and numbers show the draw direction."));
        EXPECT_EQ(label("pattern-sequence"), QStringLiteral("Pattern sequence: 2 → 5 → 8 → 9"));
    }
}

TEST_F(PatternLockFieldTest, TheHostsPointsReplaceThePatternOnlyWhenTheyDiffer)
{
    build(900);
    EXPECT_EQ(
        label("pattern-help"),
        QStringLiteral("Draw through 4 or more points. Arrows show direction; selected points show the draw order."));
    // Values outside 1 to 9 and repeats are dropped: 0, the second 3 and 10 go, which leaves 3, 6,
    // 9. Points set by the host are not reported back to it.
    field->setPoints({0, 3, 3, 10, 6, 9});
    EXPECT_EQ(field->points(), (QList<int>{3, 6, 9}));
    EXPECT_TRUE(reports.isEmpty());
    QTest::mouseClick(field->grid(), Qt::LeftButton, {}, at(centre(8)));
    ASSERT_EQ(reports.size(), 1);
    // Passing back what the callback reported keeps the field as it is, even mid-stroke.
    QTest::mousePress(field->grid(), Qt::LeftButton, {}, at(centre(7)));
    // Done while the button is down. If equal points reset the field, the stroke would end here
    // and the move to 4 would add nothing.
    field->setPoints(field->points());
    QMouseEvent move(QEvent::MouseMove, centre(4), field->grid()->mapToGlobal(centre(4)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(field->grid(), &move);
    QTest::mouseRelease(field->grid(), Qt::LeftButton, {}, at(centre(4)));
    EXPECT_EQ(field->points(), (QList<int>{3, 6, 9, 8, 7, 4}));
    field->setPoints({1, 2, 3, 4});
    EXPECT_EQ(field->points(), (QList<int>{1, 2, 3, 4}));
    // The tap on 8, the press on 7 and the move to 4 make the three reports; neither setPoints()
    // call after them adds one.
    EXPECT_EQ(reports.size(), 3);
}

TEST(PatternLockGeometryTest, HitsAndStrokesFollowTheGrid)
{
    // The grid is a square with the shorter side, 280. The outer centres lie 0.18 * 280 = 50.4
    // pixels inside its edges, which puts point 1 at (110.4, 50.4).
    const PatternLockGeometry geometry(QSizeF(400, 280), false);
    // Centred in the wider area: the grid starts 60 pixels in.
    EXPECT_EQ(geometry.center(1), QPointF(60 + 0.18 * 280, 0.18 * 280));
    EXPECT_EQ(geometry.center(9), QPointF(60 + 280 - 0.18 * 280, 280 - 0.18 * 280));
    // Comes to 33.6, so the wide form does not raise its reach to the 42 pixels seen in the narrow
    // one.
    EXPECT_DOUBLE_EQ(geometry.hitRadius(), 1.6 * 0.075 * 280);
    // Exactly at the reach counts.
    EXPECT_EQ(geometry.hitNode(geometry.center(5) + QPointF(geometry.hitRadius(), 0)), 5);
    EXPECT_FALSE(geometry.hitNode(QPointF(0, 0)).has_value());
    // The list holds both ends and runs in the direction of the stroke, so 3 to 7 gives 3, 5, 7. A
    // segment without length gives its point once.
    EXPECT_EQ(geometry.nodesAlongSegment(geometry.center(3), geometry.center(7)), (QList<int>{3, 5, 7}));
    EXPECT_EQ(geometry.nodesAlongSegment(geometry.center(4), geometry.center(4)), (QList<int>{4}));
    EXPECT_EQ(geometry.nodesAlongSegment(geometry.center(1), geometry.center(3)), (QList<int>{1, 2, 3}));
}

TEST(PatternLockPainterTest, RepaintsOnlyForAnotherPictureAndDrawsTheSelection)
{
    // The repeated 3 is dropped on construction, which is why this painter equals one made from
    // {1, 2, 3}. A different flag or a different point is enough to ask for a repaint.
    const PatternLockPainter painter({1, 2, 3, 3}, false);
    EXPECT_FALSE(painter.shouldRepaint(PatternLockPainter({1, 2, 3}, false)));
    EXPECT_TRUE(painter.shouldRepaint(PatternLockPainter({1, 2, 3}, true)));
    EXPECT_TRUE(painter.shouldRepaint(PatternLockPainter({1, 2, 4}, false)));

    QImage image(200, 200, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    painter.paint(p, QSizeF(200, 200));
    // Painting has to end before the pixels are read from the image.
    p.end();
    const PatternLockGeometry geometry(QSizeF(200, 200), false);
    // Between two selected points runs the dark line; beside an unselected one nothing.
    const QPointF between = (geometry.center(1) + geometry.center(2)) / 2;
    // Neighbouring centres are 0.32 * 200 = 64 pixels apart and a point's radius is 0.075 * 200 =
    // 15. The pixel halfway, 32 from each, therefore belongs to the line and not to a point.
    EXPECT_LT(qGray(image.pixel(between.toPoint())), 128);
    const QPointF idle = (geometry.center(4) + geometry.center(5)) / 2;
    EXPECT_EQ(image.pixel(idle.toPoint()), QColor(Qt::white).rgb());
}

TEST(PatternLockPreviewTest, ShowsTheEndsOrThatNothingIsSaved)
{
    // Both values lie outside 1 to 9, so the preview ends up with no points and shows the empty
    // text instead of the grid.
    PatternLockPreview empty({0, 10});
    empty.show();
    EXPECT_TRUE(test::child<QLabel>(&empty, "pattern-empty")->isVisible());
    EXPECT_EQ(test::child<QLabel>(&empty, "pattern-empty")->text(), QStringLiteral("No pattern saved."));
    EXPECT_FALSE(test::child<QWidget>(&empty, "pattern-grid")->isVisible());

    PatternLockPreview saved({4, 5, 6, 3});
    // The checks use isVisible(), which is true only for widgets actually shown, so the preview
    // has to be shown first.
    saved.show();
    EXPECT_EQ(test::child<QWidget>(&saved, "pattern-grid")->size(), QSize(190, 190));
    // The ends follow the order of drawing, not the size of the numbers: the pattern 4, 5, 6, 3
    // starts at 4 and ends at 3.
    EXPECT_EQ(test::child<QLabel>(&saved, "pattern-ends")->text(), QStringLiteral("START 4  •  END 3"));
    saved.setPoints({7});
    // A single point is both start and end here, unlike the field's chips, which leave out the end
    // until there are two points.
    EXPECT_EQ(test::child<QLabel>(&saved, "pattern-ends")->text(), QStringLiteral("START 7  •  END 7"));
    EXPECT_FALSE(test::child<QLabel>(&saved, "pattern-empty")->isVisible());
}

} // namespace
} // namespace erp
