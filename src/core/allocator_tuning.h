#pragma once

namespace lorevane {

// Tunes the C library's allocator for a reader of long books; call first thing in main, before any thread.
// Closing a long book frees hundreds of thousands of small blocks. glibc keeps such blocks in "fast bins" and
// sorts them all out later, in whichever thread next asks for a larger block of the same arena: opening the
// next book paid 20 to 40 ms for the last one (a 2,415-page manual). Without fast bins each freed block is
// put in place as it is freed, a cost spread over the closing instead. Elsewhere this does nothing.
void tuneAllocatorForBooks();

} // namespace lorevane
