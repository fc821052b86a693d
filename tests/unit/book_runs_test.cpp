// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/services/book_runs.h"

#include "support/fake_book_sync.h"
#include "support/log_capture.h"
#include "support/task_helpers.h"

#include <gtest/gtest.h>

using namespace lorevane;

namespace {

// Calls to start during a run are folded together. The first call begins a run and the two made
// while it goes on leave a single further one, so three calls give two runs, with the started and
// finished signals strictly alternating.
TEST(BookRuns, RequestsDuringARunBecomeOneMoreRun)
{
    test::FakeLibrary library;
    library.runMs = 50;
    BookRuns runs(library.factory());
    QStringList events;
    QObject::connect(&runs, &BookRuns::runStarted, [&] { events << "started"; });
    QObject::connect(&runs, &BookRuns::runFinished, [&] { events << "finished"; });

    runs.start();
    EXPECT_TRUE(runs.isRunning());
    runs.start();
    runs.start();
    // Both runs are expected to be over right after this wait, so isRunning must not be seen false
    // between the first run and the one that follows it.
    ASSERT_TRUE(test::waitUntil([&] { return !runs.isRunning(); }));
    EXPECT_EQ(library.starts, 2);
    EXPECT_EQ(library.finishes, 2);
    EXPECT_EQ(library.made, 1) << "one manager for every run";
    EXPECT_EQ(events, QStringList({"started", "finished", "started", "finished"}));

    runs.start(); // idle again: a new run at once
    ASSERT_TRUE(test::waitUntil([&] { return library.finishes == 3; }));
}

TEST(BookRuns, EndsWithItsOwnerAndReportsAMissingStore)
{
    test::FakeLibrary library;
    library.runMs = 50;
    {
        BookRuns runs(library.factory());
        runs.start();
        ASSERT_TRUE(test::waitUntil([&] { return library.starts == 1; }));
    }
    // The condition is never true, so this only lets 150 ms pass, three times runMs, in which a
    // run that outlived its owner would show as a finish.
    test::waitUntil([] { return false; }, 150);
    EXPECT_EQ(library.finishes, 0) << "the run stops at its next step once the application's runs are gone";

    test::LogCapture log;
    BookRuns none{BookSyncFactory{}};
    none.start();
    ASSERT_TRUE(test::waitUntil([&] { return !none.isRunning(); }));
    EXPECT_TRUE(log.anyContains(QStringLiteral("No book store available")));
}

} // namespace
