// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "bench_support.h"

#include <sys/resource.h>

#include <cstdio>
#include <stdexcept>

namespace lorevane::bench {

// Looks options up by searching the word list and turns measurements into flushed stdout lines.
// Numbers become text in the double overload of report(), which hands them to the string one. A
// measurement begins with the caller keeping a cpuSeconds() value beside a started timer;
// reportThroughput() later works out the figures from both.
Arguments::Arguments(const QStringList& args)
    : m_args(args)
{
}

std::optional<QString> Arguments::value(const QString& name) const
{
    const qsizetype i = m_args.indexOf(name);
    // A name that is the last word has no value: in "--in a --out", --out is at 2 and 2 + 1 >= 3.
    if (i < 0 || i + 1 >= m_args.size())
        return std::nullopt;
    return m_args.at(i + 1);
}

QString Arguments::required(const QString& name) const
{
    if (auto v = value(name))
        return *v;
    throw std::invalid_argument("missing option " + name.toStdString());
}

bool Arguments::flag(const QString& name) const { return m_args.contains(name); }

void report(const QString& name, const QString& value)
{
    std::printf("%s: %s\n", qPrintable(name), qPrintable(value));
    // Flushed per line, so a piped reader sees each figure at once.
    std::fflush(stdout);
}

void report(const QString& name, double value, int decimals)
{
    report(name, QString::number(value, 'f', decimals));
}

double peakRssMiB()
{
    // A high-water mark: it never falls, so earlier phases count too.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
#ifdef Q_OS_MACOS
    return double(usage.ru_maxrss) / (1024.0 * 1024.0); // bytes there
#else
    return double(usage.ru_maxrss) / 1024.0; // KiB here
#endif
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void reportThroughput(qint64 bytes, const QElapsedTimer& timer, double cpuAtStart)
{
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    // Can exceed the elapsed seconds when several threads work.
    const double cpu = cpuSeconds() - cpuAtStart;
    const double mib = double(bytes) / (1024.0 * 1024.0);
    report(QStringLiteral("seconds"), seconds, 3);
    report(QStringLiteral("cpu seconds"), cpu, 3);
    report(QStringLiteral("MiB/s"), mib / seconds);
    report(QStringLiteral("MiB per cpu second"), mib / cpu);
    report(QStringLiteral("peak RSS MiB"), peakRssMiB());
}

} // namespace lorevane::bench
