// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/models/reading_position.h"

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

// Checks that a place written by toText reads back equal through fromText, and that fromText
// accepts only a JSON object holding page, offset and zoom as numbers. Numbers out of range are
// clamped, while a missing field, a quoted number or another shape gives nullopt.
TEST(ReadingPosition, RoundTripsAndReadsOnlyWhatCouldBeAPlace)
{
    // Both fractions are exact in binary, so rounding cannot disturb the comparison.
    const ReadingPosition place{41, 0.25, 1.5};
    EXPECT_EQ(ReadingPosition::fromText(place.toText()), place);

    const struct {
        const char* text;
        std::optional<ReadingPosition> read;
    } cases[] = {
        {R"({"page":3,"offset":0.5,"zoom":2})", ReadingPosition{3, 0.5, 2}},
        // Out of range: brought to the nearest place the viewer can show.
        {R"({"page":-4,"offset":7,"zoom":9})", ReadingPosition{0, 1, 3}},
        {R"({"page":3,"offset":-1,"zoom":0.2})", ReadingPosition{3, 0, 1}},
        {R"({"page":3,"offset":0.5})", std::nullopt},
        {R"({"page":"3","offset":0.5,"zoom":1})", std::nullopt},
        {R"([3,0.5,1])", std::nullopt},
        {"", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadingPosition::fromText(QString::fromUtf8(c.text)), c.read) << c.text;
}

} // namespace
