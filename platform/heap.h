#pragma once

// For a program that runs for weeks, and should not sit on the memory that a burst of work once needed.

namespace platform {

/// Makes all threads allocate from one heap, because what a heap of their own has free at its end cannot be given back.
/// Call it before starting any.
void share_one_heap();

/// Gives the heap's free pages back to the system.
void trim_heap();

}  // namespace platform
