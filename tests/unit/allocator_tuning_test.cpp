// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "core/allocator_tuning.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace lorevane;

namespace {

struct Mapping {
    uintptr_t from = 0, to = 0;
    bool hugePages = false;
};

// The process's mappings, each with whether it was asked to be backed by huge pages ("hg" in its VmFlags).
std::vector<Mapping> mappings()
{
    std::vector<Mapping> out;
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    if (!smaps.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const int dash = line.indexOf('-');
        const int space = line.indexOf(' ');
        // "from-to perms ..." opens a mapping; "Field: value" lines describe it.
        if (dash > 0 && space > dash && line.at(space - 1) != ':') {
            Mapping m;
            m.from = line.left(dash).toULongLong(nullptr, 16);
            m.to = line.mid(dash + 1, space - dash - 1).toULongLong(nullptr, 16);
            out.push_back(m);
        } else if (line.startsWith("VmFlags:") && !out.empty()) {
            out.back().hugePages = line.split(' ').contains("hg");
        }
    }
    return out;
}

} // namespace

TEST(AllocatorTuning, BacksTheHeapsNextMegabytesWithHugePages)
{
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    GTEST_SKIP() << "only glibc's own allocator takes its memory from the heap";
#else
    if (!QFile::exists(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")))
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    tuneAllocatorForBooks();
    const auto heapEnd = reinterpret_cast<uintptr_t>(sbrk(0));
    // The next large block (a page's image) comes from there, all but its first 2 MiB at most (the huge pages
    // start at the first 2 MiB boundary).
    constexpr uintptr_t kBlock = 8u << 20;
    void* volatile block = std::malloc(kBlock);
    const auto at = reinterpret_cast<uintptr_t>(block);
    uintptr_t blockOnHugePages = 0;
    uintptr_t huge = 0;
    for (const Mapping& m : mappings()) {
        if (!m.hugePages || m.to > heapEnd || m.from + (64u << 20) < heapEnd)
            continue;
        huge += m.to - m.from;
        const uintptr_t from = std::max(at, m.from), to = std::min(at + kBlock, m.to);
        blockOnHugePages += to > from ? to - from : 0;
    }
    std::free(block);
    EXPECT_GE(huge, 16u << 20) << "no huge-page backing asked for the heap's end";
    EXPECT_GE(blockOnHugePages, kBlock - (2u << 20));
#endif
}
