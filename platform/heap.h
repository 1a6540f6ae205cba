// How the C library's heap keeps the large blocks of the program's start.
#pragma once

namespace plat {

// Called first thing, before any other thread runs: large blocks stay in one heap and a freed one
// stays in memory for the next. A picture on its way to the screen passes through several blocks
// of 12 to 16 MiB (the image decoded, the block read back from its file, the driver's copies).
// By default each is mapped on its own and unmapped when freed, so the next one has every page
// faulted in and cleared again, and the decoding helper's blocks go to an arena of its own that
// the program's thread never reuses.
void keep_large_blocks_in_the_heap();

}  // namespace plat
