// SPDX-FileCopyrightText: 2026 Lorevane developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

namespace lorevane {

// Tunes the C library's allocator for a reader of long books; call first thing in main, before any thread.
// Closing a long book frees hundreds of thousands of small blocks. glibc keeps such blocks in "fast bins" and
// sorts them all out later, in whichever thread next asks for a larger block of the same arena: opening the
// next book paid 20 to 40 ms for the last one (a 2,415-page manual). Without fast bins each freed block is
// put in place as it is freed, a cost spread over the closing instead.
// It also keeps blocks of up to 32 MiB (a page's image at the largest zoom) in the heap, and as much freed
// memory at a heap's end: glibc's defaults map a page's image afresh at every render, and the VM
// charges about 10 us for each 4 KiB page touched the first time (a letter page at 96 dpi: 40 ms of faults
// against 8 ms of drawing). Memory freed this way is reused by the next page rather than given back.
// Every thread shares one heap: the engine's two threads each kept a heap of their own, and each settled at a
// book's worth of memory that the other could not reuse (40 openings of a 2,415-page manual: +14 MiB, against
// +1.6 with one heap).
// The heap's next 32 MiB are asked to be backed by huge pages, which kernels set to "madvise" give only where
// asked: a fresh process's first book is mostly fresh memory, and a 2 MiB page faults in at once.
// Elsewhere this does nothing.
void tuneAllocatorForBooks();

} // namespace lorevane
