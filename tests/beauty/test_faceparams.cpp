/*
 * Checks when a set of face parameters counts as untouched. A fresh set must report default, ten
 * single changes must each end that state, and two other fields must leave it alone.
 */
#include "iqface.h"
#include "iqfaceparams.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(FaceParams, DefaultsAreDefault)
{
    EXPECT_TRUE(IQFaceParams().isDefault());
    const IQFace face;
    // A default QRect has its right and bottom edges one less than left and top, so its width is
    // -1 - 0 + 1 = 0.
    EXPECT_EQ(face.rect, QRect(QPoint(0, 0), QPoint(-1, -1)));
    EXPECT_EQ(face.roll, 0.0f);
    EXPECT_EQ(face.pointCount, 95);
    EXPECT_TRUE(face.params.isDefault());
}

TEST(FaceParams, WhatMakesThemNotDefault)
{
    const std::pair<const char *, std::function<void(IQFaceParams &)>> changes[] = {
        {"blemish", [](IQFaceParams &p) { p.blemish = true; }},
        {"eye bags", [](IQFaceParams &p) { p.eyeBagLevel = 1; }},
        {"soften", [](IQFaceParams &p) { p.softenLevel = 30; }},
        {"whiten", [](IQFaceParams &p) { p.whitenLevel = 5; }},
        {"shine", [](IQFaceParams &p) { p.shineLevel = 5; }},
        {"shine2", [](IQFaceParams &p) { p.shineLevel2 = 44; }},
        {"tint", [](IQFaceParams &p) { p.skinTintLevel = 26; }},
        {"eyeline on", [](IQFaceParams &p) { p.eyelineEnable = 1; }},
        {"lens on", [](IQFaceParams &p) { p.lensEnable = 1; }},
        {"enhance3", [](IQFaceParams &p) { p.enhance3Level = 2; }},
    };
    // Each change gets a fresh set, so no earlier change can hide one that isDefault() ignores.
    for (const auto &[name, change] : changes) {
        IQFaceParams p;
        change(p);
        EXPECT_FALSE(p.isDefault()) << name;
    }

    // The Face Clean enables and makeup levels are not consulted.
    IQFaceParams p;
    p.softenEnable = 1;
    // A level of 90 without eyelineEnable still counts as default.
    p.eyelineLevel = 90;
    EXPECT_TRUE(p.isDefault());
}

} // namespace
