#include "platform/heap.h"

#include <malloc.h>

namespace plat {

void keep_large_blocks_in_the_heap() {
    constexpr int one_arena = 1;
    constexpr int map_above = 64 << 20;   // larger than any block of the start
    constexpr int trim_above = 128 << 20;
    mallopt(M_ARENA_MAX, one_arena);
    mallopt(M_MMAP_THRESHOLD, map_above);
    mallopt(M_TRIM_THRESHOLD, trim_above);
}

}  // namespace plat
