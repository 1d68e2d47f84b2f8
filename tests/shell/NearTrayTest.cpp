#include "shell/NearTray.h"

#include <gtest/gtest.h>

namespace {

const QRect Screen(0, 0, 1280, 1024);
const QSize Window(400, 500);

TEST(NearTray, FourPanelEdges)
{
    const struct
    {
        const char* name;
        QRect icon;
        QRect available;
        TPanelEdge edge;
        QPoint corner;
    } cases[] = {
        // A 28-pixel panel along the bottom, its icon at the right end: above it, 8 away.
        { "bottom", QRect(1252, 998, 24, 24), QRect(0, 0, 1280, 996), TPanelEdge::Bottom,
            QPoint(1276 - 400 - 8, 996 - 500 - 8) },
        { "top", QRect(1252, 2, 24, 24), QRect(0, 28, 1280, 996), TPanelEdge::Top, QPoint(1276 - 400 - 8, 28 + 8) },
        { "right", QRect(1254, 990, 24, 24), QRect(0, 0, 1252, 1024), TPanelEdge::Right,
            QPoint(1252 - 400 - 8, 1014 - 500 - 8) },
        { "left", QRect(2, 990, 24, 24), QRect(28, 0, 1252, 1024), TPanelEdge::Left, QPoint(28 + 8, 1014 - 500 - 8) },
    };
    for (const auto& c : cases) {
        const std::optional<TPanel> panel = PanelFromTrayIcon(c.icon, Screen, c.available);
        ASSERT_TRUE(panel) << c.name;
        EXPECT_EQ(panel->Edge, c.edge) << c.name;
        EXPECT_EQ(NearTrayPosition(*panel, Window, c.available), c.corner) << c.name;
    }
}

TEST(NearTray, PanelsThatReserveNothingAndUnknownIcons)
{
    // The nearest screen edge stands in for the panel.
    const std::optional<TPanel> bottom = PanelFromTrayIcon(QRect(600, 1000, 24, 24), Screen, Screen);
    ASSERT_TRUE(bottom);
    EXPECT_EQ(bottom->Edge, TPanelEdge::Bottom);
    EXPECT_EQ(NearTrayPosition(*bottom, Window, Screen), QPoint(624 - 400 - 8, 1000 - 500 - 8));
    const std::optional<TPanel> left = PanelFromTrayIcon(QRect(0, 400, 24, 24), Screen, Screen);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->Edge, TPanelEdge::Left);

    EXPECT_FALSE(PanelFromTrayIcon(QRect(), Screen, Screen)) << "the position is kept";
}

TEST(NearTray, NeverOffTheScreen)
{
    // An icon at the left end of a bottom panel would put the window's left edge off screen.
    const QRect available(0, 0, 1280, 996);
    const std::optional<TPanel> panel = PanelFromTrayIcon(QRect(4, 998, 24, 24), Screen, available);
    ASSERT_TRUE(panel);
    EXPECT_EQ(NearTrayPosition(*panel, Window, available), QPoint(0, 996 - 500 - 8));
}

} // namespace
