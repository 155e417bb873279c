// The native pixel copies that carry frames to the JavaScript thread. A copy freed there is kept
// for the next frame of the same size instead of going back to the system: fresh memory of frame
// size costs a page fault every 4 KiB, more than the copy itself.
#pragma once

#include <cstddef>
#include <cstdint>

// A copy of `bytes` bytes, or nullptr when memory cannot be had.
uint8_t* acquire_frame_copy(size_t bytes);
// Gives a copy back (nullptr is ignored); at most a few are kept, the rest are freed.
void release_frame_copy(uint8_t* copy, size_t bytes);
