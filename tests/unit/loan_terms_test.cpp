// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/config.h"
#include "core/http/api_client.h"
#include "core/loans/loan_terms.h"
#include "core/loans/trusted_clock.h"
#include "core/store/store_layout.h"
#include "platform/settings_preferences.h"

#include "support/settable_clock.h"
#include "support/task_helpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lorevane;
using loans::LoanPhase;

namespace {

// Checks the rules that decide when a loan is over: reading the end date the library sends,
// placing it in the library's time zone, counting the days left and telling whether a reminder is
// due. The expected instants are written in UTC, so the results do not depend on the zone of the
// computer that runs the tests. The last part covers the clock these rules are judged by, which
// takes the later of the local time and a time kept in the preferences. Those preferences are
// written in the background, so the tests wait for a value before they build on it.
const QTimeZone kJakarta(7 * 3600);

// The texts passed here end in "Z", which makes the result UTC; without it Qt would read them as
// local time.
QDateTime utc(const char* iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs); }

// An offset in the text wins over the zone: 17:00+08:00 is 09:00 UTC even when the library is at
// UTC+07:00. Without one the zone decides, so 00:30 at UTC+07:00 falls on the day before in UTC,
// at 17:30.
struct DateCase {
    const char* text;
    const char* zone;     // the library's time zone
    const char* expected; // the end in UTC, or nullptr when the text is refused
};

TEST(LoanEnd, ReadsTheLibrarysFormsAndRefusesTheRest)
{
    // A bare date ends at the start of the next day: 2026-03-10 at UTC+07:00 is midnight of the
    // 11th there, or 17:00 UTC on the 10th. Berlin is two hours ahead of UTC in July and one in
    // January, so the same noon gives 10:00 and 11:00.
    const DateCase cases[] = {
        // The library's own form, in its own time.
        {"2026-03-10 17:00:00", "UTC+07:00", "2026-03-10T10:00:00Z"},
        {"2026-03-10 00:30:00", "UTC+07:00", "2026-03-09T17:30:00Z"},
        {"2026-03-10 17:00:00", "Asia/Jakarta", "2026-03-10T10:00:00Z"},
        {"2026-03-10 17:00:00", "UTC", "2026-03-10T17:00:00Z"},
        // Daylight saving in the library's zone applies to its dates.
        {"2026-07-01 12:00:00", "Europe/Berlin", "2026-07-01T10:00:00Z"},
        {"2026-01-01 12:00:00", "Europe/Berlin", "2026-01-01T11:00:00Z"},
        // ISO 8601 date-times, with and without an offset.
        {"2026-03-10T17:00:00", "UTC+07:00", "2026-03-10T10:00:00Z"},
        {"2026-03-10T17:00", "UTC+07:00", "2026-03-10T10:00:00Z"},
        {"2026-03-10T17:00:00Z", "UTC+07:00", "2026-03-10T17:00:00Z"},
        {"2026-03-10T17:00:00+07:00", "UTC", "2026-03-10T10:00:00Z"},
        {"2026-03-10T17:00:00+0700", "UTC", "2026-03-10T10:00:00Z"},
        {"2026-03-10T17:00:00-03:30", "UTC+07:00", "2026-03-10T20:30:00Z"},
        {"2026-03-10T17:00:00.250Z", "UTC+07:00", "2026-03-10T17:00:00.250Z"},
        {"2026-03-10 17:00:00+08:00", "UTC+07:00", "2026-03-10T09:00:00Z"},
        {"  2026-03-10 17:00:00 ", "UTC+07:00", "2026-03-10T10:00:00Z"},
        // A bare date: the loan runs to the end of that day in the library's time.
        {"2026-03-10", "UTC+07:00", "2026-03-10T17:00:00Z"},
        {"2026-12-31", "UTC", "2027-01-01T00:00:00Z"},
        // Unreadable: no known end.
        {"", "UTC+07:00", nullptr},
        {"   ", "UTC+07:00", nullptr},
        {"10 Maret 2026", "UTC+07:00", nullptr},
        {"2026-02-30", "UTC+07:00", nullptr},
        {"2026-03-10 24:00:00", "UTC+07:00", nullptr},
        {"2026-03-10 17:61:00", "UTC+07:00", nullptr},
        {"2026-3-10", "UTC+07:00", nullptr},
        {"2026-03-10T17:00:00+25:00", "UTC+07:00", nullptr},
        {"2026-03-10Z", "UTC+07:00", nullptr},
        {"1741600800", "UTC+07:00", nullptr},
        {"null", "UTC+07:00", nullptr},
        // The library's zone itself unknown: nothing without an offset can be placed.
        {"2026-03-10 17:00:00", "Mars/Olympus", nullptr},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.zone);
        // The zone goes through the same lookup as a configured one, so an unknown name reaches
        // the parser as an invalid zone.
        const auto end = loans::parseLoanEnd(QString::fromUtf8(c.text), loans::libraryZone(c.zone));
        if (!c.expected) {
            // The message is built only on failure, when there is a value, so the dereference does
            // not touch an empty optional.
            EXPECT_FALSE(end.has_value()) << end->toString(Qt::ISODateWithMs).toStdString();
            continue;
        }
        ASSERT_TRUE(end.has_value());
        // QDateTime compares instants, so an end held in the library's zone equals the same moment
        // in UTC.
        EXPECT_EQ(*end, utc(c.expected)) << end->toString(Qt::ISODateWithMs).toStdString();
    }
}

TEST(LoanEnd, TheLibrarysZoneIsADeploymentValue)
{
    // Compares the offset, not the id, so the default zone may be named in more than one way. It
    // has to hold on whatever day the test runs.
    EXPECT_EQ(Config(QStringLiteral("https://lib.example"),
                     QStringLiteral("https://r.example/web/public/reader/"), QStringLiteral("lib.example"))
                  .libraryZone()
                  .offsetFromUtc(QDateTime::currentDateTimeUtc()),
              7 * 3600)
        << "UTC+7 unless the build says otherwise";
    const Config berlin(QStringLiteral("https://lib.example"),
                        QStringLiteral("https://r.example/web/public/reader/"), QStringLiteral("lib.example"),
                        QStringLiteral("Europe/Berlin"));
    EXPECT_EQ(berlin.libraryZone().id(), QByteArray("Europe/Berlin"));
    EXPECT_FALSE(loans::libraryZone(QStringLiteral("bogus")).isValid())
        << "Qt takes any text as a POSIX rule";
    // Hours need the long form: "UTC+07:00" is read in the table above, this short one is not.
    EXPECT_FALSE(loans::libraryZone(QStringLiteral("UTC+7")).isValid());
}

// The days are checked just for Open and Ending; in the other rows the 0 is a filler.
struct StandingCase {
    const char* now;
    const char* end; // nullptr: no known end
    LoanPhase phase;
    int daysLeft;
};

// Days are differences between dates at UTC+7, not spans of 24 hours. 16:59:59 UTC on the 6th is
// still the 6th there, so 10 - 6 = 4 days and Open; a second later it is the 7th, 3 days and
// Ending. The end itself already counts as Ended.
TEST(LoanStanding, CountsTheLibrarysCalendarDays)
{
    // Ends 2026-03-10 17:00 in the library's time (10:00 UTC).
    const StandingCase cases[] = {
        {"2026-03-01T00:00:00Z", "2026-03-10T10:00:00Z", LoanPhase::Open, 9},
        {"2026-03-06T16:59:59Z", "2026-03-10T10:00:00Z", LoanPhase::Open, 4},
        {"2026-03-06T17:00:00Z", "2026-03-10T10:00:00Z", LoanPhase::Ending,
         3}, // midnight of the 7th, library time
        {"2026-03-08T20:00:00Z", "2026-03-10T10:00:00Z", LoanPhase::Ending, 1}, // 9 March, 03:00 library time
        {"2026-03-09T17:00:00Z", "2026-03-10T10:00:00Z", LoanPhase::Ending, 0},
        {"2026-03-10T09:59:59Z", "2026-03-10T10:00:00Z", LoanPhase::Ending, 0},
        {"2026-03-10T10:00:00Z", "2026-03-10T10:00:00Z", LoanPhase::Ended, 0},
        {"2026-04-01T00:00:00Z", "2026-03-10T10:00:00Z", LoanPhase::Ended, 0},
        // A bare date ends at midnight: its last day is that date, not the next.
        {"2026-03-10T16:59:59Z", "2026-03-10T17:00:00Z", LoanPhase::Ending, 0},
        {"2026-03-09T17:00:00Z", "2026-03-10T17:00:00Z", LoanPhase::Ending, 0},
        {"2026-03-09T16:59:59Z", "2026-03-10T17:00:00Z", LoanPhase::Ending, 1},
        {"2030-01-01T00:00:00Z", nullptr, LoanPhase::Unknown, 0},
    };
    for (const StandingCase& c : cases) {
        SCOPED_TRACE(std::string(c.now) + " / " + (c.end ? c.end : "none"));
        const std::optional<QDateTime> end = c.end ? std::optional(utc(c.end)) : std::nullopt;
        const loans::LoanStanding standing = loans::standingAt(end, utc(c.now), kJakarta);
        EXPECT_EQ(standing.phase, c.phase);
        if (c.phase == LoanPhase::Ending || c.phase == LoanPhase::Open) {
            EXPECT_EQ(standing.daysLeft, c.daysLeft);
        }
    }
}

TEST(LoanStanding, RemindsWithinTwoDaysBeforeTheEnd)
{
    const QDateTime end = utc("2026-03-10T10:00:00Z");
    // Unlike the day count, this window is measured in seconds: it opens exactly 172800 seconds
    // before the end, that moment included, and closes at the end, that moment excluded.
    EXPECT_FALSE(loans::endsSoon(end, end.addSecs(-2 * 24 * 3600 - 1)));
    EXPECT_TRUE(loans::endsSoon(end, end.addSecs(-2 * 24 * 3600)));
    EXPECT_TRUE(loans::endsSoon(end, end.addSecs(-1)));
    EXPECT_FALSE(loans::endsSoon(end, end)) << "ended: nothing to remind of";
    EXPECT_FALSE(loans::endsSoon(std::nullopt, end));
}

TEST(HttpDate, ReadsTheImfFixdateOnly)
{
    EXPECT_EQ(http::parseHttpDate("Tue, 10 Mar 2026 08:49:37 GMT"), utc("2026-03-10T08:49:37Z"));
    // The older form with a full weekday and a two-digit year is refused, and so is a numeric
    // offset in place of GMT. A refusal shows as an invalid QDateTime, not as an exception.
    EXPECT_FALSE(http::parseHttpDate("Tuesday, 10-Mar-26 08:49:37 GMT").isValid());
    EXPECT_FALSE(http::parseHttpDate("").isValid());
    EXPECT_FALSE(http::parseHttpDate("Tue, 10 Mar 2026 08:49:37 +0700").isValid());
}

// Members are built in the order written, so the directory has to stand before the preferences
// that put their file in it.
class TrustedTime : public ::testing::Test {
protected:
    QTemporaryDir dir;
    SettingsPreferences prefs{dir.filePath("prefs.ini")};
    test::SettableClock local{utc("2026-03-10T08:00:00Z")};

    // Whether the preferences come to hold this time (written in the background).
    bool kept(const QString& time)
    {
        return test::waitUntil([&] { return prefs.getString(store::trustedTimeKey()) == time; });
    }
};

TEST_F(TrustedTime, ASetBackClockDoesNotMoveItBack)
{
    TrustedClock clock(local, &prefs);
    EXPECT_EQ(clock.now(), local.now());
    // The second clock below knows the earlier time just from the preferences, so the write must
    // be done before the local clock goes back.
    ASSERT_TRUE(test::waitUntil([&] { return prefs.getString(store::trustedTimeKey()).has_value(); }));

    local.advance(-3 * 24 * 3600);
    EXPECT_EQ(clock.now(), utc("2026-03-10T08:00:00Z")) << "the time already seen stands";
    // A new process on the same computer keeps it too.
    EXPECT_EQ(TrustedClock(local, &prefs).now(), utc("2026-03-10T08:00:00Z"));

    // One day past the time already seen, so the local clock leads again and no stored value holds
    // it.
    local.set(utc("2026-03-11T08:00:00Z"));
    EXPECT_EQ(clock.now(), utc("2026-03-11T08:00:00Z")) << "a later local time counts at once";
}

TEST_F(TrustedTime, TheLibrarysDateMovesItOnButNeverBack)
{
    TrustedClock clock(local, &prefs);
    // Two days ahead of the local clock, which stays at 10 March for the whole test.
    clock.observe(utc("2026-03-12T00:00:00Z"));
    ASSERT_TRUE(test::waitUntil([&] { return clock.now() == utc("2026-03-12T00:00:00Z"); }));
    // Neither an earlier date nor an invalid one may replace the 12th, in the clock or in the
    // preferences.
    clock.observe(utc("2026-03-01T00:00:00Z"));
    clock.observe(QDateTime());
    // The stored form is UTC with milliseconds, and the comparison is by text, so a change of
    // format fails here.
    EXPECT_TRUE(kept(QStringLiteral("2026-03-12T00:00:00.000Z")));
    EXPECT_EQ(clock.now(), utc("2026-03-12T00:00:00Z"));
}

TEST_F(TrustedTime, WithoutPreferencesOnlyTheLocalClockCounts)
{
    TrustedClock clock(local, nullptr);
    // With null preferences an observed time has no effect, even one years ahead.
    clock.observe(utc("2030-01-01T00:00:00Z"));
    EXPECT_EQ(clock.now(), local.now());
}

} // namespace
