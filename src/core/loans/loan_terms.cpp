// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/loans/loan_terms.h"

#include <QRegularExpression>

namespace lorevane::loans {

std::optional<QDateTime> parseLoanEnd(const QString& text, const QTimeZone& libraryZone)
{
    static const QRegularExpression form(QStringLiteral(
        R"(^(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:[.,](\d{1,9}))?)?(Z|[+-]\d{2}(?::?\d{2})?)?)?$)"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch() || !libraryZone.isValid())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    if (!m.hasCaptured(4)) {
        // A bare date: the loan runs to the end of that day, which is the start of the next.
        const QDateTime end = date.addDays(1).startOfDay(libraryZone);
        return end.isValid() ? std::optional(end.toUTC()) : std::nullopt;
    }
    const QString fraction = m.captured(7).leftJustified(3, u'0').left(3);
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                     fraction.isEmpty() ? 0 : fraction.toInt());
    if (!time.isValid())
        return std::nullopt;
    const QString offset = m.captured(8);
    QTimeZone zone = libraryZone;
    if (offset == u"Z") {
        zone = QTimeZone::utc();
    } else if (!offset.isEmpty()) {
        const QString digits = QString(offset.mid(1)).remove(u':');
        const int hours = digits.left(2).toInt();
        const int minutes = digits.size() > 2 ? digits.mid(2).toInt() : 0;
        if (hours > 18 || minutes > 59)
            return std::nullopt;
        const int seconds = (hours * 60 + minutes) * 60;
        zone = QTimeZone(offset.startsWith(u'-') ? -seconds : seconds);
    }
    const QDateTime end(date, time, zone);
    return end.isValid() ? std::optional(end.toUTC()) : std::nullopt;
}

LoanStanding standingAt(const std::optional<QDateTime>& end, const QDateTime& now,
                        const QTimeZone& libraryZone)
{
    if (!end)
        return {};
    if (now >= *end)
        return {LoanPhase::Ended, 0};
    // The last day of the loan is the one its last moment falls on: a loan ending at midnight ends the day before.
    const QDate lastDay = end->addMSecs(-1).toTimeZone(libraryZone).date();
    const QDate today = now.toTimeZone(libraryZone).date();
    const int days = int(today.daysTo(lastDay));
    if (days > kDaysShown)
        return {LoanPhase::Open, days};
    return {LoanPhase::Ending, std::max(days, 0)};
}

bool endsSoon(const std::optional<QDateTime>& end, const QDateTime& now)
{
    return end && now < *end && now.secsTo(*end) <= kRemindWithinSecs;
}

QTimeZone libraryZone(const QString& id)
{
    // Qt also reads any text as a POSIX zone rule (an unknown name becomes UTC): only known names count.
    const QByteArray name = id.toUtf8();
    return QTimeZone::isTimeZoneIdAvailable(name) ? QTimeZone(name) : QTimeZone();
}

} // namespace lorevane::loans
