// lorevane-bench: measures the store's hot paths on real files. Each subcommand prints its figures as
// "name: value" lines on stdout; errors go to stderr with a non-zero exit status.
#include "bench_support.h"
#include "crypto_bench.h"
#include "sync_bench.h"

#include "core/errors.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

struct Subcommand {
    const char* name;
    const char* usage;
    int (*run)(const QStringList& args);
};

// New subcommands go here.
const Subcommand subcommands[] = {
    {"crypto",
     "crypto encrypt --in BOOK --out ENC [--key B64 --iv B64]\n"
     "  crypto decrypt --in ENC --key B64 --iv B64 (--out BOOK | --in-memory [--out BOOK])",
     lorevane::bench::runCrypto},
    {"sync",
     "sync --origin URL --token JWT --store DIR [--prefs FILE] [--keyring-service NAME] [--deadline-ms N]",
     lorevane::bench::runSync},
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
