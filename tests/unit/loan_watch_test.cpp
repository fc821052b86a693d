// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/errors.h"
#include "core/loans/loan_watch.h"
#include "core/loans/trusted_clock.h"
#include "core/ports/desktop_notifier.h"
#include "core/store/store_layout.h"
#include "platform/settings_preferences.h"

#include "support/fake_book_sync.h"
#include "support/log_capture.h"
#include "support/settable_clock.h"
#include "support/task_helpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lorevane;
using loans::LoanPhase;

namespace {

// Runs a LoanWatch against a fake library, a settable clock and a notifier that records what it is
// asked to show. A look goes through the listed loans, announces and removes those that have
// ended, reminds of those about to end and sets the time of the next look. Tests start a look
// themselves with look(), or move the clock, which makes the watch look on its own; in that case
// they have to wait for the result. The fixture starts at 09:00 on 10 March in the library's time,
// and the dates in the tests are chosen around that moment.
QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

// The title is "Buku " and the code, which is how the reminder texts name a book. Without a
// formatted date the reminder falls back on the raw one.
BorrowItem loan(const QString& code, const QString& returning, const QString& formatted = {})
{
    BorrowItem b;
    b.contentCode = code;
    b.title = QStringLiteral("Buku ") + code;
    b.returningDate = returning;
    b.returningDateFormatted = formatted;
    return b;
}

// Stands in for the desktop. With missing set it fails like a session bus that has no notification
// service.
class RecordingNotifier : public DesktopNotifier {
public:
    QCoro::Task<> notify(QString title, QString body) override
    {
        // Counted before the failure, so a test can tell "not asked" from "asked and failed".
        ++attempts;
        if (missing)
            throw PlatformException(QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                    QStringLiteral("The name is not activatable"));
        shown << title + QStringLiteral(" | ") + body;
        co_return;
    }
    QStringList shown;
    int attempts = 0;
    bool missing = false;
};

class LoanWatchTest : public ::testing::Test {
protected:
    // 10 March 2026, 09:00 in the library's time.
    test::SettableClock local{utc("2026-03-10T02:00:00Z")};
    QTemporaryDir dir;
    SettingsPreferences prefs{dir.filePath("prefs.ini")};
    TrustedClock trusted{local, &prefs};
    test::FakeLibrary library;
    RecordingNotifier notifier;
    test::LogCapture log;

    // The watch gets pointers to the fixture's preferences and notifier; tests keep it in a local
    // variable, so it is gone before they are.
    std::unique_ptr<LoanWatch> watch(bool sharedComputer = false)
    {
        return std::make_unique<LoanWatch>(library.factory(), trusted, QTimeZone(7 * 3600), &prefs, &notifier,
                                           sharedComputer);
    }
    // Reads the fake library at the moment of the call, which lets a signal handler record what
    // was still listed when it ran.
    QStringList listed() const
    {
        QStringList codes;
        for (const BorrowItem& b : library.books)
            codes << b.contentCode;
        return codes;
    }
};

TEST_F(LoanWatchTest, AnEndedLoanIsAnnouncedThenRemovedAndTheRestStays)
{
    // At the start time A ended the day before and B has ten days left; C has no date and D has a
    // word where the date should be.
    library.books = {loan("A", "2026-03-09 17:00:00"), loan("B", "2026-03-20 17:00:00"), loan("C", ""),
                     loan("D", "besok")};
    auto w = watch();
    // One list for both signals, so the comparison below also checks their order: ending comes
    // while A is still listed, ended after it is gone.
    QStringList events;
    QObject::connect(w.get(), &LoanWatch::loansEnding, [&](const QStringList& codes) {
        events << "ending " + codes.join(',') + " while listed: " + listed().join(',');
    });
    QObject::connect(w.get(), &LoanWatch::loansEnded,
                     [&](const QStringList& codes) { events << "ended " + codes.join(','); });
    test::await(w->look());
    EXPECT_EQ(listed(), QStringList({"B", "C", "D"})) << "no known end: never closed";
    EXPECT_EQ(events, QStringList({"ending A while listed: A,B,C,D", "ended A"}));
    EXPECT_TRUE(log.contains(
        "DEBUG__Loan of C has no readable end (returning_date \"\"); it is never closed offline"));
    EXPECT_TRUE(log.contains(
        "DEBUG__Loan of D has no readable end (returning_date \"besok\"); it is never closed offline"));
    EXPECT_TRUE(log.contains("DEBUG__Loan of A has ended; removing the book"));

    test::await(w->look());
    // Two looks over C and D would make four lines if the watch did not remember which books it
    // had reported.
    EXPECT_EQ(log.lines().filter("no readable end").size(), 2) << "said once per book";
}

TEST_F(LoanWatchTest, ALoanEndsWhileRunningWhenTheClockGetsThere)
{
    library.books = {loan("A", "2026-03-10 09:01:00")};
    auto w = watch();
    test::await(w->look());
    EXPECT_EQ(listed(), QStringList({"A"}));
    // 09:01 at UTC+7 is 02:01 UTC, one minute ahead and so earlier than the hourly look at 03:00.
    EXPECT_EQ(w->nextLook(), utc("2026-03-10T02:01:00Z")) << "the next look is at the loan's end";
    EXPECT_EQ(w->standingOf(library.books[0]), (loans::LoanStanding{LoanPhase::Ending, 0}));

    // The loan ends 60 seconds after the start, so 61 puts the clock just past it.
    local.advance(61); // tells the watch, which looks again
    ASSERT_TRUE(test::waitUntil([&] { return listed().isEmpty(); }));
}

TEST_F(LoanWatchTest, TheNextLookIsAtTheFirstChangeOfAnyStanding)
{
    // Ends in five days: its reminder window opens in three; the library's midnight comes first.
    library.books = {loan("A", "2026-03-15 09:00:00")};
    auto w = watch();
    test::await(w->look());
    EXPECT_EQ(w->nextLook(), utc("2026-03-10T03:00:00Z")) << "at least hourly";
    // 23:30 in the library's time: an hour on would be 17:30 UTC, but the date changes at 17:00
    // UTC and with it the days left.
    local.set(utc("2026-03-10T16:30:00Z"));
    ASSERT_TRUE(test::waitUntil([&] { return w->nextLook() == utc("2026-03-10T17:00:00Z"); }))
        << "the library's midnight";
    // The loan ends on the 15th at 02:00 UTC, so its reminder window opens on the 13th at 02:00,
    // half an hour before the hourly look.
    local.set(utc("2026-03-13T01:30:00Z"));
    ASSERT_TRUE(test::waitUntil([&] { return w->nextLook() == utc("2026-03-13T02:00:00Z"); }))
        << "the reminder window's start";
}

TEST_F(LoanWatchTest, RemindsOncePerLoanPerDay)
{
    library.books = {loan("A", "2026-03-11 17:00:00", "11 Maret 2026"), loan("B", "2026-03-12 10:00:00"),
                     loan("C", "2026-03-20 17:00:00")};
    auto w = watch();
    test::await(w->look());
    // At this moment A is 32 hours from its end and B 49, one hour outside the window.
    EXPECT_EQ(notifier.shown,
              QStringList({"Masa pinjam hampir berakhir | Buku A harus dikembalikan 11 Maret 2026."}))
        << "B ends in more than two days; C later still";
    test::await(w->look());
    local.advance(3600);
    test::await(w->look());
    EXPECT_EQ(notifier.shown.size(), 1) << "once a day";

    // Midnight of the 11th: A is due again on a new date, and B is now 34 hours from its end,
    // which brings the count to three.
    local.set(utc("2026-03-10T17:00:00Z")); // the next day in the library's time
    ASSERT_TRUE(test::waitUntil([&] { return notifier.shown.size() == 3; }));
    EXPECT_EQ(notifier.shown[2],
              "Masa pinjam hampir berakhir | Buku B harus dikembalikan 2026-03-12 10:00:00.")
        << "without a formatted date, the date as the library sent it";
    // What is kept per loan is the library's date of the last reminder: the 11th, although it is
    // still the 10th in UTC.
    EXPECT_EQ(prefs.getString(store::loanRemindedKey("A")), QStringLiteral("2026-03-11"));
}

TEST_F(LoanWatchTest, NoRemindersOnASharedComputer)
{
    library.books = {loan("A", "2026-03-11 17:00:00")};
    auto w = watch(true);
    test::await(w->look());
    test::await(w->look());
    // Checks the attempts, not what was shown: on a shared computer the notifier must not even be
    // asked.
    EXPECT_EQ(notifier.attempts, 0);
    EXPECT_EQ(log.lines().filter("Shared computer: no loan reminders").size(), 1);
}

TEST_F(LoanWatchTest, WithoutANotificationServiceNothingBreaksAndTheLogSaysSoOnce)
{
    // A is due for a reminder and B has ended, so one look meets both the failing service and a
    // removal.
    notifier.missing = true;
    library.books = {loan("A", "2026-03-11 17:00:00"), loan("B", "2026-03-09 17:00:00")};
    auto w = watch();
    test::await(w->look());
    test::await(w->look());
    EXPECT_EQ(listed(), QStringList({"A"})) << "ended loans still close";
    EXPECT_EQ(log.lines().filter("No desktop notification service").size(), 1);
    EXPECT_TRUE(log.contains(
        "DEBUG__No desktop notification service; loan reminders are not shown: "
        "PlatformException(org.freedesktop.DBus.Error.ServiceUnknown, The name is not activatable)"))
        << log.lines().join('\n').toStdString();
    // The same day as the failed attempts: a reminder that could not be shown must not be recorded
    // as given, or this look would skip A.
    notifier.missing = false;
    test::await(w->look());
    EXPECT_EQ(notifier.shown.size(), 1) << "a service that comes later is used";
}

TEST_F(LoanWatchTest, ARenewalStoredMeanwhileKeepsTheBook)
{
    library.books = {loan("A", "2026-03-09 17:00:00")};
    auto w = watch();
    // The run renews the loan between the watch's look and its removal.
    QObject::connect(w.get(), &LoanWatch::loansEnding,
                     [&] { library.books[0].returningDate = QStringLiteral("2026-03-24 17:00:00"); });
    // The handler runs inside the look, after A was found ended. The book stays because the new
    // date is taken into account before the removal.
    test::await(w->look());
    EXPECT_EQ(listed(), QStringList({"A"}));
}

TEST_F(LoanWatchTest, AClockSetBackReopensNothing)
{
    library.books = {loan("A", "2026-03-10 12:00:00")};
    // Set before the watch exists, so the first look already sees the loan an hour past its end at
    // 12:00.
    local.set(utc("2026-03-10T06:00:00Z")); // 13:00 library time: ended
    auto w = watch();
    test::await(w->look());
    ASSERT_TRUE(listed().isEmpty());
    library.books = {loan("A", "2026-03-10 12:00:00")}; // listed again (the library still lists it)
    // The local clock now says the loan has a day to go. The trusted clock stays at 10 March, so
    // the look this change starts removes the book again.
    local.set(utc("2026-03-09T06:00:00Z"));
    ASSERT_TRUE(test::waitUntil([&] { return listed().isEmpty(); }));
    EXPECT_EQ(w->standingOf(loan("A", "2026-03-10 12:00:00")).phase, LoanPhase::Ended);
}

} // namespace
