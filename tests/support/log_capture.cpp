// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "log_capture.h"

#include <QList>
#include <QMutex>
#include <QPair>

#include <cstdio>

namespace lorevane::test {

namespace {
// Collects Qt log messages in one process-wide list while a LogCapture is alive, and passes each
// on to the handler that was there before. Captures share that list: creating another empties it
// for all of them. The mutex guards the list and the count of live captures.
QMutex mutex;
QList<QPair<QString, QString>> captured;
QtMessageHandler previous = nullptr;
int active = 0;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    {
        QMutexLocker lock(&mutex);
        captured.append({QString::fromLatin1(context.category ? context.category : "default"), message});
    }
    // Runs after the lock is released, so a slow handler does not hold up other threads.
    if (previous)
        previous(type, context, message);
}
} // namespace

LogCapture::LogCapture()
{
    QMutexLocker lock(&mutex);
    // Installing twice would make handler its own predecessor and recurse without end.
    if (active++ == 0)
        previous = qInstallMessageHandler(handler);
    captured.clear();
}

LogCapture::~LogCapture()
{
    QMutexLocker lock(&mutex);
    if (--active == 0)
        qInstallMessageHandler(previous);
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&mutex);
    QStringList out;
    for (const auto& [cat, text] : captured)
        out << text;
    return out;
}

QStringList LogCapture::lines(const char* category) const
{
    QMutexLocker lock(&mutex);
    QStringList out;
    for (const auto& [cat, text] : captured)
        if (cat == QLatin1String(category))
            out << text;
    return out;
}

// Matches a whole message; anyContains() accepts a part of one.
bool LogCapture::contains(const QString& text) const { return lines().contains(text); }

bool LogCapture::anyContains(const QString& fragment) const
{
    for (const QString& line : lines())
        if (line.contains(fragment))
            return true;
    return false;
}

void LogCapture::clear()
{
    QMutexLocker lock(&mutex);
    captured.clear();
}

} // namespace lorevane::test
