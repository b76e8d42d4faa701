// The program's menu as a tray host sees it over com.canonical.dbusmenu: its items in order
// with their access keys, separators and enabled state; a host's click runs the item's
// handler; a change of the menu is announced once, with a new revision.

#include "platform/linux/DbusMenu.h"
#include "platform/forms/Menus.h"
#include "support/EventLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace platform;

namespace {

// Builds a popup menu of four items whose handlers record their index, so that a test can put a
// DbusMenu over menu.menu() and compare what it exports with what was set here. Exported ids run
// from 1 and recorded indexes from 0: a click on id 4 is recorded as 3.
class DbusMenuTest : public ::testing::Test {
protected:
    DbusMenuTest()
    {
        const char* captions[] = {"&CPU Statistics", "-", "&Properties", "E&xit"};
        // The items join the menu before they have captions, so captions, handlers and the
        // disabled state all reach items the menu already holds.
        for (TMenuItem* item : items)
            menu.Add(item);
        for (std::size_t i = 0; i < items.size(); ++i) {
            items[i]->SetCaption(captions[i]);
            // The separator gets a handler as well, so a click wrongly let through to it would be
            // recorded as 1.
            items[i]->OnClick = [this, i](TComponent*) { clicked.push_back(int(i)); };
        }
        items[2]->action()->setEnabled(false);
    }

    // "ID label", "ID -" for a separator, "(disabled)" appended.
    std::vector<std::string> describe(const DbusMenuLayoutItem& root)
    {
        std::vector<std::string> lines;
        for (const DbusMenuLayoutItem& child : root.children) {
            std::string line = std::to_string(child.id) + " ";
            const QVariantMap& props = child.properties;
            if (props.value(QStringLiteral("type")).toString() == QLatin1String("separator"))
                line += "-";
            else
                line += props.value(QStringLiteral("label")).toString().toStdString();
            // A missing "enabled" counts as true; an explicit false is what marks the line.
            if (!props.value(QStringLiteral("enabled"), true).toBool())
                line += " (disabled)";
            EXPECT_TRUE(child.children.isEmpty());
            lines.push_back(line);
        }
        return lines;
    }

    // Declared before the items, which take its address, and so destroyed after them.
    TPopupMenu menu;
    TMenuItem statistics {&menu}, separator {&menu}, properties {&menu}, exit {&menu};
    // Points at the four members above, so it has to be declared after them.
    std::vector<TMenuItem*> items {&statistics, &separator, &properties, &exit};
    std::vector<int> clicked;
};

TEST_F(DbusMenuTest, LayoutHoldsTheItemsInOrderWithAccessKeysSeparatorsAndEnabledState)
{
    DbusMenu exported(menu.menu());
    DbusMenuLayoutItem layout;
    // Parent 0 is the root, depth -1 sets no limit, and the empty name list asks for all
    // properties.
    exported.GetLayout(0, -1, {}, layout);
    EXPECT_EQ(layout.id, 0);
    EXPECT_EQ(describe(layout), (std::vector<std::string> {"1 _CPU Statistics", "2 -",
                                                           "3 _Properties (disabled)", "4 E_xit"}));
    // Only the properties asked for.
    exported.GetLayout(0, -1, {QStringLiteral("enabled")}, layout);
    ASSERT_EQ(layout.children.size(), 4);
    EXPECT_FALSE(layout.children[0].properties.contains(QStringLiteral("label")));
    EXPECT_TRUE(layout.children[2].properties.contains(QStringLiteral("enabled")));

    // Id 99 does not exist: it is left out of the answer without spoiling the entry for id 4.
    const QList<DbusMenuItemProperties> group = exported.GetGroupProperties({4, 99}, {});
    ASSERT_EQ(group.size(), 1);
    EXPECT_EQ(group[0].id, 4);
    EXPECT_EQ(group[0].properties.value(QStringLiteral("label")).toString(),
              QStringLiteral("E_xit"));
    EXPECT_EQ(exported.GetProperty(1, QStringLiteral("label")).variant().toString(),
              QStringLiteral("_CPU Statistics"));
}

TEST_F(DbusMenuTest, AClickedEventRunsTheItemsHandlerAndNothingElseDoes)
{
    DbusMenu exported(menu.menu());
    exported.Event(4, QStringLiteral("clicked"), QDBusVariant(QString()), 0);
    exported.Event(1, QStringLiteral("hovered"), QDBusVariant(QString()), 0);
    exported.Event(3, QStringLiteral("clicked"), QDBusVariant(QString()), 0); // disabled
    exported.Event(2, QStringLiteral("clicked"), QDBusVariant(QString()), 0); // separator
    // As from a menu: the handler runs later, from the loop.
    EXPECT_TRUE(clicked.empty());
    ASSERT_TRUE(runUntil(1000, [this] { return !clicked.empty(); }));
    // The wait above ends at the first click; these 50 ms let a wrongly accepted hover, disabled
    // item or separator show up too.
    runUntil(50);
    EXPECT_EQ(clicked, std::vector<int> {3});

    // Emptied because the next wait ends as soon as anything is recorded.
    clicked.clear();
    const QList<int> unknown =
        exported.EventGroup({DbusMenuEvent {1, QStringLiteral("clicked"), QDBusVariant(0), 0},
                             DbusMenuEvent {42, QStringLiteral("clicked"), QDBusVariant(0), 0}});
    // The unknown id comes back to the caller, while the known one in the same group still runs
    // its handler.
    EXPECT_EQ(unknown, QList<int> {42});
    ASSERT_TRUE(runUntil(1000, [this] { return !clicked.empty(); }));
    EXPECT_EQ(clicked, std::vector<int> {0});
}

TEST_F(DbusMenuTest, AChangeOfTheMenuIsAnnouncedOnceWithANewRevision)
{
    DbusMenu exported(menu.menu());
    std::vector<std::pair<uint, int>> updated;
    QObject::connect(&exported, &DbusMenu::LayoutUpdated, [&updated](uint revision, int parent) {
        updated.emplace_back(revision, parent);
    });
    DbusMenuLayoutItem layout;
    const uint before = exported.GetLayout(0, -1, {}, layout);
    // Neither exporting the menu nor reading its layout may count as a change.
    runUntil(50);
    EXPECT_TRUE(updated.empty());

    // Two changes, one through the action and one through the caption, with no turn of the event
    // loop between them: they must share one announcement.
    properties.action()->setEnabled(true);
    exit.SetCaption("&Quit");
    ASSERT_TRUE(runUntil(1000, [&updated] { return updated.size() > 0; }));
    runUntil(50);
    ASSERT_EQ(updated.size(), 1u);
    const uint after = exported.GetLayout(0, -1, {}, layout);
    EXPECT_GT(after, before);
    // The announced revision is the one GetLayout then returns, and parent 0 says that the layout
    // is to be read again from the root.
    EXPECT_EQ(updated.front(), std::make_pair(after, 0));
    EXPECT_EQ(describe(layout),
              (std::vector<std::string> {"1 _CPU Statistics", "2 -", "3 _Properties", "4 _Quit"}));
}

} // namespace
