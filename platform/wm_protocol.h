// The values of the window-manager protocols the layer speaks: EWMH client messages and the
// Motif hints. Internal to platform/.
#pragma once

namespace plat::x11 {

namespace ewmh {

// data.l[0] of a _NET_WM_STATE client message.
enum class state_action : long { remove = 0, add = 1, toggle = 2 };

// Who asks, in a _NET_WM_STATE (data.l[3]) or _NET_ACTIVE_WINDOW (data.l[0]) client message.
inline constexpr long source_application = 1, source_pager = 2;

}  // namespace ewmh

namespace motif {

// _MOTIF_WM_HINTS: five 32-bit items.
struct hints {
    long flags = 0, functions = 0, decorations = 0, input_mode = 0, status = 0;
};
inline constexpr int hints_items = 5;

// Which items of `flags` count.
inline constexpr long hints_functions = 1L << 0, hints_decorations = 1L << 1;
// What the window manager may do with the window; `func_all` turns the others' meaning around.
inline constexpr long func_all = 1L << 0, func_resize = 1L << 1, func_move = 1L << 2, func_minimize = 1L << 3,
                      func_maximize = 1L << 4, func_close = 1L << 5;
// What its frame shows; `decor_all` likewise.
inline constexpr long decor_all = 1L << 0, decor_border = 1L << 1, decor_resize_handles = 1L << 2,
                      decor_title = 1L << 3, decor_menu = 1L << 4, decor_minimize = 1L << 5,
                      decor_maximize = 1L << 6;

}  // namespace motif

}  // namespace plat::x11
