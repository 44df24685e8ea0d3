// The profiler's decisions without windows: the sort a heading click
// gives, which rows open an editor, and the trees' upkeep.
#include <gtest/gtest.h>

#include <QStringList>

#include "frontend/tools/profile_line_model.h"
#include "frontend/tools/profile_tree_model.h"
#include "frontend/tools/profiler_controller.h"

using namespace kovawin;

namespace {

TEST(ProfilerController, HeadingClicksSortAndTurnRound) {
    struct Click {
        int column;
        int column_after, key_after, direction_after;
        bool sorted;
    } clicks[] = {
        {3, 3, PT_SELF, SORT_DESCENDING, true},         // a time column: descending
        {3, 3, PT_SELF, SORT_ASCENDING, true},          // again: the other way
        {3, 3, PT_SELF, SORT_DESCENDING, true},
        {1, 3, PT_SELF, SORT_DESCENDING, false},        // Text has no key: unchanged
        {0, 0, SORT_BY_NAME, SORT_ASCENDING, true},     // names ascend
        {0, 0, SORT_BY_NAME, SORT_DESCENDING, true},
        {4, 4, PT_SELF_CHILDREN, SORT_DESCENDING, true},  // another column starts afresh
        {-1, 4, PT_SELF_CHILDREN, SORT_DESCENDING, false},
    };
    ProfileSort sort;
    for (const Click& c : clicks) {
        const int key = c.column >= 0 ? PROFILE_COLUMNS[c.column].key : PROFILE_NO_KEY;
        EXPECT_EQ(NextProfileSort(sort, c.column, key), c.sorted) << c.column;
        EXPECT_EQ(sort.column, c.column_after);
        EXPECT_EQ(sort.key, c.key_after);
        EXPECT_EQ(sort.direction, c.direction_after) << c.column;
    }
}

TEST(ProfilerController, OnlyFunctionsOpenAnEditor) {
    struct Case {
        int32_t id;
        bool opens;
    } cases[] = {{5, true}, {1, true}, {IMMEDIATE_LEVEL_ID, false}, {SYSTEM_LEVEL_ID, false}, {-1, false}};
    for (const Case& c : cases) {
        ProfileRecord record;
        record.id = c.id;
        EXPECT_EQ(ProfilerController::CanOpen(&record), c.opens) << c.id;
    }
    EXPECT_FALSE(ProfilerController::CanOpen(nullptr));
    // Without an opener nothing opens (and nothing fails); with one, a
    // function opens at its line counted from 1, a level not at all.
    ProfilerController controller;
    ProfileRecord f;
    f.id = 5;
    f.name = "Fn";
    controller.OpenEditor(f, 0);
    QStringList opened;
    controller.SetEditorOpener([&](const QString& name, int line) { opened << name + ":" + QString::number(line); });
    controller.OpenEditor(f, 2);
    ProfileRecord level;
    level.id = IMMEDIATE_LEVEL_ID;
    controller.OpenEditor(level, 0);
    EXPECT_EQ(opened, QStringList{"Fn:3"});
}

TEST(ProfileTreeModel, RowsKeepWhatTheyStandForAndTheirPlaceholders) {
    ProfileTreeModel tree(PROFILE_COLUMN_COUNT);
    ProfileRecord main, g;
    const QModelIndex top = tree.AddRow({}, {"MAIN", "", "1", "5%"}, &main);
    const QModelIndex placeholder = tree.AddRow(top, {});
    EXPECT_EQ(tree.rowCount(), 1);
    EXPECT_EQ(tree.rowCount(top), 1);
    EXPECT_EQ(tree.RefOf(placeholder), nullptr);
    EXPECT_EQ(tree.parent(placeholder), top);
    // Expanding replaces the placeholder by the rows below.
    tree.RemoveChildren(top.siblingAtColumn(3));
    EXPECT_EQ(tree.rowCount(top), 0);
    const QModelIndex own = tree.AddRow(top, {"MAIN itself"}, &main, true);
    const QModelIndex child = tree.AddRow(top, {"G and children"}, &g);
    EXPECT_TRUE(tree.IsOwnRow(own));
    EXPECT_FALSE(tree.IsOwnRow(child));
    EXPECT_EQ(tree.RefOf(tree.index(1, 5, top)), &g) << "any column of the row";
    EXPECT_EQ(tree.index(0, 3).data().toString(), "5%");
    EXPECT_EQ(tree.index(0, 7).data().toString(), "") << "cells not given are empty";
    EXPECT_EQ(tree.index(0, 2).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    EXPECT_FALSE(tree.index(0, 1).data(Qt::TextAlignmentRole).isValid());
    EXPECT_EQ(tree.headerData(3, Qt::Horizontal).toString(), "Self Only");
    EXPECT_EQ(tree.rowCount(tree.index(0, 2)), 0) << "only the first column has children";
    tree.Clear();
    EXPECT_EQ(tree.rowCount(), 0);
}

}  // namespace
