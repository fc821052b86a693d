// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The capture switch shared by its holders.
#include "core/capture_holds.h"

#include "support/task_helpers.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// The platform's one switch, as the holders share it.
class CountingGuard : public lorevane::CaptureGuard {
public:
    QCoro::Task<bool> block() override
    {
        calls << QStringLiteral("block");
        if (answer)
            on = true;
        co_return answer;
    }
    QCoro::Task<bool> unblock() override
    {
        calls << QStringLiteral("unblock");
        if (answer)
            on = false;
        co_return answer;
    }
    bool answer = true;
    bool on = false;
    QStringList calls;
};

// Capture stays blocked while any holder (a reader page, the viewer) wants it, whatever order they let go in.
TEST(CaptureHolds, BlockedWhileAnyHolderWantsIt)
{
    using lorevane::CaptureHolds;
    struct Step {
        char holder; // 'b' browser, 'v' viewer
        bool block;
        bool answer; // what the holder is told
        bool on;     // the platform's switch afterwards
    };
    struct Case {
        const char* what;
        QList<Step> steps;
        QStringList platform; // the platform's calls
    } cases[] = {
        {"the viewer closes over a reader page",
         {{'b', true, true, true},
          {'v', true, true, true},
          {'v', false, true, true},
          {'b', false, true, false}},
         {"block", "unblock"}},
        {"the reader page goes while a book is open",
         {{'b', true, true, true},
          {'v', true, true, true},
          {'b', false, true, true},
          {'v', false, true, false}},
         {"block", "unblock"}},
        {"one holder alone", {{'v', true, true, true}, {'v', false, true, false}}, {"block", "unblock"}},
        {"blocked again after the last went",
         {{'v', true, true, true}, {'v', false, true, false}, {'b', true, true, true}},
         {"block", "unblock", "block"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CountingGuard platform;
        CaptureHolds holds(platform);
        for (const Step& s : c.steps) {
            const bool answer = lorevane::test::await(s.block ? holds.block() : holds.unblock());
            EXPECT_EQ(answer, s.answer) << s.holder << (s.block ? " blocks" : " unblocks");
            EXPECT_EQ(platform.on, s.on) << s.holder << (s.block ? " blocks" : " unblocks");
        }
        EXPECT_EQ(platform.calls, c.platform);
        EXPECT_EQ(holds.holders(), platform.on ? 1 : 0);
    }

    // A platform that cannot block takes no hold: nothing is left to release.
    CountingGuard refusing;
    refusing.answer = false;
    CaptureHolds holds(refusing);
    EXPECT_FALSE(lorevane::test::await(holds.block()));
    EXPECT_EQ(holds.holders(), 0);
}

} // namespace
