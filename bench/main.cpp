// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

// lorevane-bench: measures the store's hot paths on real files. Each subcommand prints its figures as
// "name: value" lines on stdout; errors go to stderr with a non-zero exit status.
#include "bench_support.h"
#include "crypto_bench.h"
#include "sync_bench.h"

#include "core/errors.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <vector>

namespace {

// Opening a book needs the PDF engine and the reader's widgets, which this program does not link (they would
// add their memory to every other figure): the sibling program that has them takes over this process, with
// the same arguments, so its lines are this command's lines.
int runOpen(const QStringList& args)
{
    const QString dir = QCoreApplication::applicationDirPath();
    QString program;
    for (const QString& candidate : {dir + QStringLiteral("/lorevane-open-bench"),
                                     dir + QStringLiteral("/offline/lorevane-open-bench")}) {
        if (QFileInfo(candidate).isExecutable()) {
            program = candidate;
            break;
        }
    }
    if (program.isEmpty()) {
        std::fprintf(stderr, "error: lorevane-open-bench is not next to lorevane-bench in %s (build it)\n",
                     qPrintable(dir));
        return 1;
    }
    std::vector<QByteArray> words{QFile::encodeName(program)};
    for (const QString& arg : args)
        words.push_back(arg.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    ::execv(argv.front(), argv.data());
    std::fprintf(stderr, "error: cannot start %s (%s)\n", qPrintable(program), std::strerror(errno));
    return 1;
}

struct Subcommand {
    const char* name;
    const char* usage;
    int (*run)(const QStringList& args);
};

// New subcommands go here.
const Subcommand subcommands[] = {
    {"crypto",
     "crypto encrypt --in BOOK --out ENC [--key B64 --iv B64] [--index PATH]\n"
     "  crypto decrypt --in ENC --key B64 --iv B64 (--out BOOK | --in-memory [--out BOOK] | --index-only "
     "[--out BOOK])",
     lorevane::bench::runCrypto},
    {"sync",
     "sync --origin URL --token JWT --store DIR [--prefs FILE] [--keyring-service NAME] [--deadline-ms N] "
     "[--stream-deadline-ms N]",
     lorevane::bench::runSync},
    {"open", "open --in ENC --key B64 --iv B64 [--runs N] [--mode device|memory]", runOpen},
};

int usage()
{
    std::fprintf(stderr, "usage: lorevane-bench SUBCOMMAND ...\n");
    for (const auto& s : subcommands)
        std::fprintf(stderr, "  %s\n", s.usage);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage();
    for (const auto& s : subcommands) {
        if (args.first() != QLatin1String(s.name))
            continue;
        try {
            return s.run(args.mid(1));
        } catch (const std::invalid_argument& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return usage();
        } catch (...) {
            std::fprintf(stderr, "error: %s\n",
                         qPrintable(lorevane::describeError(std::current_exception())));
            return 1;
        }
    }
    return usage();
}
