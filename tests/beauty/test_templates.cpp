/*
 * Checks the built-in makeup template lists and the parameter defaults that point into them. Each
 * makeup type hands out its list through a static templates(), and resolvePaths() fills in an
 * entry's file paths, with one layer image per colour where the type has colours. The tests cover
 * order and paths, the layer rule, building the list once when two threads ask together, and
 * default parameters that repeat the first entries as literals. Reordering a list or changing its
 * first entry therefore means updating several expectations here.
 */
#include "iqfaceparams.h"
#include "qblush.h"
#include "qcoloredcontact.h"
#include "qeyecolor.h"
#include "qeyelashlower.h"
#include "qeyelashupper.h"
#include "qeyelinelower.h"
#include "qeyelineupper.h"
#include "qeyeshadow.h"
#include "qlipstick.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(MakeupTemplates, ListsInOrderWithTheirPaths)
{
    const struct
    {
        const char *kind;
        // Copying into QTemplate keeps just the base part of each entry, which lets one loop check
        // every kind. The begin and end iterators come from two separate templates() calls, so
        // both calls must give the same underlying storage.
        QList<QTemplate> list;
        int size;
        const char *first;
        const char *last;
        const char *lastTemplate;
    } cases[] = {
        {"contact lens", {QColoredContact::templates().cbegin(), QColoredContact::templates().cend()}, 14,
         "contactlen_1", "contactlen_actual_7", ":/contactlen/contactlen_actual_7.tmt"},
        {"iris", {QEyeColor::templates().cbegin(), QEyeColor::templates().cend()}, 7, "iris_gray_1", "iris_gray_7",
         ":/eyeColor/iris_gray_7.tmt"},
        {"lower lash", {QEyelashLower::templates().cbegin(), QEyelashLower::templates().cend()}, 9,
         "eyelash_lower1", "eyelash_lower9", ":/eyeLashLower/eyelash_lower9.tmt"},
        {"upper lash", {QEyelashUpper::templates().cbegin(), QEyelashUpper::templates().cend()}, 11,
         "eyelash_upper1", "eyelash_upper11", ":/eyeLashUpper/eyelash_upper11.tmt"},
        {"lower liner", {QEyelineLower::templates().cbegin(), QEyelineLower::templates().cend()}, 7,
         "eyeline_lower_1", "eyeline_lower_7", ":/eyeLineLower/eyeline_lower_7.tmt"},
        {"upper liner", {QEyelineUpper::templates().cbegin(), QEyelineUpper::templates().cend()}, 8,
         "eyeline_upper_1", "eyeline_upper_8", ":/eyeLineUpper/eyeline_upper_8.tmt"},
        {"blush", {QBlush::templates().cbegin(), QBlush::templates().cend()}, 7, "blush_default", "shanxing",
         ":/blush/shanxing.tmt"},
        {"eye shadow", {QEyeShadow::templates().cbegin(), QEyeShadow::templates().cend()}, 14, "banyanyingzu", "zilv",
         ":/eyeShadow/zilv.tmt"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kind);
        // Fatal on purpose: first() and last() below must not run on an empty list.
        ASSERT_EQ(c.list.size(), c.size);
        EXPECT_EQ(c.list.first().name, QLatin1String(c.first));
        EXPECT_EQ(c.list.last().name, QLatin1String(c.last));
        EXPECT_EQ(c.list.last().templatePath, QLatin1String(c.lastTemplate));
        // The preview differs from the template path in its extension alone: :/blush/shanxing.tmt
        // goes with :/blush/shanxing.jpg.
        QString preview = c.list.last().templatePath;
        preview.replace(QLatin1String(".tmt"), QLatin1String(".jpg"));
        EXPECT_EQ(c.list.last().previewPath, preview);
    }
    const auto contacts = QColoredContact::templates();
    // The seam between the two name series: index 6 ends the plain ones and index 7 starts the
    // "actual" ones, whose seventh is the last of the 14.
    EXPECT_EQ(contacts.at(6).name, QLatin1String("contactlen_7"));
    EXPECT_EQ(contacts.at(7).name, QLatin1String("contactlen_actual_1"));
    const auto upper = QEyelashUpper::templates();
    // Order is by number, not by text: a text sort would put eyelash_upper10 straight after
    // eyelash_upper1 instead of at index 9.
    EXPECT_EQ(upper.at(9).templatePath, QLatin1String(":/eyeLashUpper/eyelash_upper10.tmt"));
}

TEST(MakeupTemplates, LayersFollowTheColours)
{
    const QBlush &dual = QBlush::templates().at(1);
    EXPECT_EQ(dual.previewPath, QLatin1String(":/blush/dual_gaowei.jpg"));
    EXPECT_EQ(dual.templatePath, QLatin1String(":/blush/dual_gaowei.tmt"));
    // Layer files are numbered from 1, so two colours give _1 and _2.
    EXPECT_EQ(dual.layerPaths,
              QStringList({QStringLiteral(":/blush/dual_gaowei_1.png"), QStringLiteral(":/blush/dual_gaowei_2.png")}));
    EXPECT_EQ(dual.colors, QList<QColor>({QColor(255, 155, 155), QColor(255, 191, 139)}));

    const QBlush &single = QBlush::templates().first();
    EXPECT_EQ(single.layerPaths, QStringList({QStringLiteral(":/blush/blush_default_1.png")}));
    EXPECT_EQ(single.colors, QList<QColor>({QColor(254, 61, 91)}));
    EXPECT_EQ(single.colors.first().alpha(), 255);

    // Equal colours still give a layer each.
    const QEyeShadow &meizhuang = QEyeShadow::templates().at(5);
    EXPECT_EQ(meizhuang.layerPaths.size(), 2);
    const QEyeShadow &banyan = QEyeShadow::templates().first();
    // The first and third colours are the same, yet the third still has its own file, _3.
    EXPECT_EQ(banyan.colors, QList<QColor>({QColor(63, 128, 171), QColor(193, 155, 129), QColor(63, 128, 171)}));
    EXPECT_EQ(banyan.layerPaths.last(), QLatin1String(":/eyeShadow/banyanyingzu_3.png"));

    // Each resolve appends; the base class resolves nothing.
    QBlush again = dual;
    // The copy starts with the two layers already resolved in the list entry, so another resolve
    // makes 2 + 2 = 4. The entry in the shared list keeps its two.
    again.resolvePaths();
    EXPECT_EQ(again.layerPaths.size(), 4);
    QLipstick lipstick(QStringLiteral("red"));
    lipstick.resolvePaths();
    EXPECT_TRUE(lipstick.templatePath.isEmpty());
    EXPECT_TRUE(lipstick.previewPath.isEmpty());
    QTemplate &asBase = again;
    asBase.resolvePaths(); // virtual
    // The call through the base reference must reach the blush version, giving 4 + 2 = 6; without
    // virtual dispatch the count would stay at 4.
    EXPECT_EQ(again.layerPaths.size(), 6);
}

TEST(MakeupTemplates, EachListIsBuiltOnceAlsoWhenTwoThreadsAskFirst)
{
    // Run before any other use in this process only when alone; the checks hold either way:
    // a second build would append a second set of entries or layer paths.
    const QList<QEyeShadow> *seen[2] = {};
    // Each thread writes its own slot, and the slots are read after both joins, so the test itself
    // adds no data race.
    QList<QEyelineUpper> copies[2];
    std::thread a([&] {
        seen[0] = &QEyeShadow::templates();
        copies[0] = QEyelineUpper::templates();
    });
    std::thread b([&] {
        seen[1] = &QEyeShadow::templates();
        copies[1] = QEyelineUpper::templates();
    });
    a.join();
    b.join();
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0]->size(), 14);
    for (const QEyeShadow &entry : *seen[0])
        EXPECT_EQ(entry.layerPaths.size(), entry.colors.size()) << entry.name.toStdString();
    EXPECT_EQ(copies[0].size(), 8);
    // constData() does not detach, so equal pointers mean that both copies still share one block
    // of data.
    EXPECT_EQ(copies[0].constData(), copies[1].constData()); // one shared list
    EXPECT_EQ(QEyelineUpper::templates().constData(), copies[0].constData());
}

TEST(FaceParams, TemplateDefaultsAreTheFirstEntries)
{
    const IQFaceParams p;
    EXPECT_EQ(p.blushTemplate, QLatin1String(":/blush/blush_default.tmt"));
    EXPECT_EQ(p.blushColors, QList<QColor>({QColor(254, 61, 91)}));
    EXPECT_EQ(p.lensTemplate, QLatin1String(":/contactlen/contactlen_1.tmt"));
    EXPECT_EQ(p.eyeColorTemplate, QLatin1String(":/eyeColor/iris_gray_1.tmt"));
    EXPECT_EQ(p.eyelashLowerTemplate, QLatin1String(":/eyeLashLower/eyelash_lower1.tmt"));
    EXPECT_EQ(p.eyelashUpperTemplate, QLatin1String(":/eyeLashUpper/eyelash_upper1.tmt"));
    EXPECT_EQ(p.eyelineLowerTemplate, QLatin1String(":/eyeLineLower/eyeline_lower_1.tmt"));
    EXPECT_EQ(p.eyelineUpperTemplate, QLatin1String(":/eyeLineUpper/eyeline_upper_1.tmt"));
    EXPECT_EQ(p.eyeShadowTemplate, QLatin1String(":/eyeShadow/banyanyingzu.tmt"));
    // The same number of colours as the first eye shadow entry, banyanyingzu, has.
    EXPECT_EQ(p.eyeShadowColors.size(), 3);
    EXPECT_EQ(p.lipstickColor, QColor(223, 120, 98));
    EXPECT_EQ(p.skinTintColor, QColor(Qt::white));

    // Member-wise copy and the panel's reset by move assignment.
    IQFaceParams edited = p;
    edited.softenLevel = 40;
    // QList shares its data until a write; the append detaches the edited list, so p keeps its
    // single colour.
    edited.blushColors.append(QColor(1, 2, 3));
    EXPECT_EQ(p.blushColors.size(), 1);
    IQFaceParams copy(edited);
    EXPECT_EQ(copy.softenLevel, 40);
    EXPECT_EQ(copy.blushColors.size(), 2);
    // Assigning a fresh set replaces the lists as well as the levels: blushColors goes from two
    // entries back to one.
    copy = IQFaceParams();
    EXPECT_TRUE(copy.isDefault());
    EXPECT_EQ(copy.blushColors.size(), 1);
}

} // namespace
