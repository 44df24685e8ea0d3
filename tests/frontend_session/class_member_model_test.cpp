// The member tree of the class and instance editors (and the control
// browser's class tree) as a model: groups
// and members in order of their texts, case counting, members added in
// place and removed with their groups kept, and the look-ups the editors
// find their nodes by.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "frontend/session/class_member_model.h"

using namespace kovawin;

namespace {

// The tree as "Group:member,member" joined by "|".
QString tree_of(const ClassMemberModel& model) {
    QStringList lines;
    for (int g = 0; g < model.rowCount(); ++g) {
        const QModelIndex group = model.index(g, 0);
        QStringList members;
        for (int m = 0; m < model.rowCount(group); ++m) members << model.index(m, 0, group).data().toString();
        lines << group.data().toString() + ":" + members.join(u',');
    }
    return lines.join(u'|');
}

TEST(ClassMemberModel, OrderLookUpsAndChanges) {
    ClassMemberModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(tree_of(model), "");
    EXPECT_FALSE(model.Member("x").isValid());

    model.Fill({{"Methods", "b"}, {"Properties", "Size"}, {"Methods", "B"}, {"Constructor", "C"}, {"Methods", "a"}});
    EXPECT_EQ(tree_of(model), "Constructor:C|Methods:B,a,b|Properties:Size");

    const QModelIndex b = model.Member("b");
    ASSERT_TRUE(ClassMemberModel::IsMember(b));
    EXPECT_EQ(ClassMemberModel::GroupOf(b), "Methods");
    EXPECT_EQ(model.Locate("Methods", "a"), model.index(1, 0, model.Group("Methods")));
    EXPECT_FALSE(model.Locate("Properties", "a").isValid());
    EXPECT_EQ(model.Locate("", "Properties"), model.Group("Properties"));
    EXPECT_FALSE(ClassMemberModel::IsMember(model.Group("Methods")));
    EXPECT_EQ(ClassMemberModel::GroupOf(model.Group("Methods")), "Methods");

    // A member added in its place, a group made in its place.
    const QPersistentModelIndex kept = b;
    EXPECT_EQ(model.Add("Methods", "Ab").data().toString(), "Ab");
    const QModelIndex added = model.Add("External Methods", "X");
    EXPECT_EQ(added.parent(), model.Group("External Methods"));
    EXPECT_EQ(tree_of(model), "Constructor:C|External Methods:X|Methods:Ab,B,a,b|Properties:Size");
    EXPECT_EQ(kept.data().toString(), "b") << "a node kept across changes stays on its member";

    // The last member removed leaves its group.
    model.Remove(model.Member("C"));
    model.Remove(model.Group("Methods"));
    EXPECT_EQ(tree_of(model), "Constructor:|External Methods:X|Methods:Ab,B,a,b|Properties:Size");

    // Groups asked for are there without members, once each, in order.
    model.Fill({{"Servers", "b"}, {"Built-in", "Form"}}, {"Servers", "Controls", "Built-in"});
    EXPECT_EQ(tree_of(model), "Built-in:Form|Controls:|Servers:b");
}

}  // namespace
