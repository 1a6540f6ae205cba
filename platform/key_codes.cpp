#include "platform/key_codes.h"

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

#include <array>

#include "platform/basic.h"

namespace plat::key_codes {

namespace {

// Codes the rest of the layer does not name.
constexpr std::int16_t VK_CANCEL = 3, VK_CLEAR = 12, VK_PAUSE = 19, VK_CAPITAL = 20, VK_HANGUL = 0x15,
                       VK_HANJA = 0x19, VK_CONVERT = 0x1C, VK_NONCONVERT = 0x1D, VK_SNAPSHOT = 44, VK_HELP = 47,
                       VK_LWIN = 91, VK_RWIN = 92, VK_APPS = 93, VK_SLEEP = 95, VK_NUMPAD0 = 96,
                       VK_MULTIPLY = 106, VK_ADD = 107, VK_SUBTRACT = 109, VK_DECIMAL = 110, VK_DIVIDE = 111,
                       VK_F13 = 124, VK_NUMLOCK = 144, VK_SCROLL = 145, VK_BROWSER_BACK = 0xA6,
                       VK_BROWSER_FORWARD = 0xA7, VK_BROWSER_REFRESH = 0xA8, VK_BROWSER_STOP = 0xA9,
                       VK_BROWSER_SEARCH = 0xAA, VK_BROWSER_FAVORITES = 0xAB, VK_BROWSER_HOME = 0xAC,
                       VK_VOLUME_MUTE = 0xAD, VK_VOLUME_DOWN = 0xAE, VK_VOLUME_UP = 0xAF,
                       VK_MEDIA_NEXT_TRACK = 0xB0, VK_MEDIA_PREV_TRACK = 0xB1, VK_MEDIA_STOP = 0xB2,
                       VK_MEDIA_PLAY_PAUSE = 0xB3, VK_LAUNCH_MAIL = 0xB4, VK_LAUNCH_MEDIA_SELECT = 0xB5,
                       VK_LAUNCH_APP1 = 0xB6, VK_LAUNCH_APP2 = 0xB7, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB,
                       VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF,
                       VK_OEM_3 = 0xC0, VK_ABNT_C1 = 0xC1, VK_ABNT_C2 = 0xC2, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC,
                       VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE, VK_OEM_102 = 0xE2;

constexpr std::int16_t ch(char c) { return static_cast<std::int16_t>(c); }
constexpr std::int16_t numpad(int digit) { return static_cast<std::int16_t>(VK_NUMPAD0 + digit); }

struct named {
    std::string_view name;
    place_code code;
};

// Each key's code is the one its place has on a US keyboard.
constexpr auto places = std::to_array<named>({
    {"ESC", {VK_ESCAPE}},   {"TLDE", {VK_OEM_3}},   {"AE01", {ch('1')}},     {"AE02", {ch('2')}},
    {"AE03", {ch('3')}},    {"AE04", {ch('4')}},    {"AE05", {ch('5')}},     {"AE06", {ch('6')}},
    {"AE07", {ch('7')}},    {"AE08", {ch('8')}},    {"AE09", {ch('9')}},     {"AE10", {ch('0')}},
    {"AE11", {VK_OEM_MINUS}}, {"AE12", {VK_OEM_PLUS}}, {"BKSP", {VK_BACK}},  {"TAB", {VK_TAB}},
    {"AD01", {ch('Q')}},    {"AD02", {ch('W')}},    {"AD03", {ch('E')}},     {"AD04", {ch('R')}},
    {"AD05", {ch('T')}},    {"AD06", {ch('Y')}},    {"AD07", {ch('U')}},     {"AD08", {ch('I')}},
    {"AD09", {ch('O')}},    {"AD10", {ch('P')}},    {"AD11", {VK_OEM_4}},    {"AD12", {VK_OEM_6}},
    {"BKSL", {VK_OEM_5}},   {"RTRN", {VK_RETURN}},  {"CAPS", {VK_CAPITAL}},  {"AC01", {ch('A')}},
    {"AC02", {ch('S')}},    {"AC03", {ch('D')}},    {"AC04", {ch('F')}},     {"AC05", {ch('G')}},
    {"AC06", {ch('H')}},    {"AC07", {ch('J')}},    {"AC08", {ch('K')}},     {"AC09", {ch('L')}},
    {"AC10", {VK_OEM_1}},   {"AC11", {VK_OEM_7}},   {"LFSH", {VK_SHIFT}},    {"LSGT", {VK_OEM_102}},
    {"AB01", {ch('Z')}},    {"AB02", {ch('X')}},    {"AB03", {ch('C')}},     {"AB04", {ch('V')}},
    {"AB05", {ch('B')}},    {"AB06", {ch('N')}},    {"AB07", {ch('M')}},     {"AB08", {VK_OEM_COMMA}},
    {"AB09", {VK_OEM_PERIOD}}, {"AB10", {VK_OEM_2}}, {"AB11", {VK_ABNT_C1}}, {"RTSH", {VK_SHIFT}},
    {"LCTL", {VK_CONTROL}}, {"LWIN", {VK_LWIN}},    {"LALT", {VK_MENU}},     {"SPCE", {VK_SPACE}},
    {"RALT", {VK_MENU}},    {"RWIN", {VK_RWIN}},    {"COMP", {VK_APPS}},     {"RCTL", {VK_CONTROL}},
    {"PRSC", {VK_SNAPSHOT}}, {"SCLK", {VK_SCROLL}}, {"PAUS", {VK_PAUSE}},    {"INS", {VK_INSERT}},
    {"HOME", {VK_HOME}},    {"PGUP", {VK_PRIOR}},   {"DELE", {VK_DELETE}},   {"END", {VK_END}},
    {"PGDN", {VK_NEXT}},    {"UP", {VK_UP}},        {"LEFT", {VK_LEFT}},     {"DOWN", {VK_DOWN}},
    {"RGHT", {VK_RIGHT}},   {"NMLK", {VK_NUMLOCK}}, {"KPDV", {VK_DIVIDE}},   {"KPMU", {VK_MULTIPLY}},
    {"KPSU", {VK_SUBTRACT}}, {"KPAD", {VK_ADD}},    {"KPEN", {VK_RETURN}},   {"KPPT", {VK_ABNT_C2}},
    {"KP7", {VK_HOME, numpad(7)}},   {"KP8", {VK_UP, numpad(8)}},     {"KP9", {VK_PRIOR, numpad(9)}},
    {"KP4", {VK_LEFT, numpad(4)}},   {"KP5", {VK_CLEAR, numpad(5)}},  {"KP6", {VK_RIGHT, numpad(6)}},
    {"KP1", {VK_END, numpad(1)}},    {"KP2", {VK_DOWN, numpad(2)}},   {"KP3", {VK_NEXT, numpad(3)}},
    {"KP0", {VK_INSERT, numpad(0)}}, {"KPDL", {VK_DELETE, VK_DECIMAL}},
    {"FK01", {VK_F1}},      {"FK02", {VK_F2}},      {"FK03", {VK_F3}},       {"FK04", {VK_F4}},
    {"FK05", {VK_F5}},      {"FK06", {VK_F6}},      {"FK07", {VK_F7}},       {"FK08", {VK_F8}},
    {"FK09", {VK_F9}},      {"FK10", {VK_F10}},     {"FK11", {VK_F11}},      {"FK12", {VK_F12}},
    {"FK13", {VK_F13}},     {"FK14", {VK_F13 + 1}}, {"FK15", {VK_F13 + 2}},  {"FK16", {VK_F13 + 3}},
    {"FK17", {VK_F13 + 4}}, {"FK18", {VK_F13 + 5}}, {"FK19", {VK_F13 + 6}},  {"FK20", {VK_F13 + 7}},
    {"FK21", {VK_F13 + 8}}, {"FK22", {VK_F13 + 9}}, {"FK23", {VK_F13 + 10}}, {"FK24", {VK_F13 + 11}},
    {"HNGL", {VK_HANGUL}},  {"HJCV", {VK_HANJA}},   {"HENK", {VK_CONVERT}},  {"MUHE", {VK_NONCONVERT}},
    {"HELP", {VK_HELP}},    {"MUTE", {VK_VOLUME_MUTE}}, {"VOL-", {VK_VOLUME_DOWN}}, {"VOL+", {VK_VOLUME_UP}},
});

struct by_keysym {
    unsigned long keysym;
    std::int16_t code;
};

constexpr auto function_keys = std::to_array<by_keysym>({
    {XF86XK_AudioPlay, VK_MEDIA_PLAY_PAUSE}, {XF86XK_AudioStop, VK_MEDIA_STOP},
    {XF86XK_AudioNext, VK_MEDIA_NEXT_TRACK}, {XF86XK_AudioPrev, VK_MEDIA_PREV_TRACK},
    {XF86XK_AudioMute, VK_VOLUME_MUTE},      {XF86XK_AudioLowerVolume, VK_VOLUME_DOWN},
    {XF86XK_AudioRaiseVolume, VK_VOLUME_UP}, {XF86XK_Mail, VK_LAUNCH_MAIL},
    {XF86XK_AudioMedia, VK_LAUNCH_MEDIA_SELECT}, {XF86XK_MyComputer, VK_LAUNCH_APP1},
    {XF86XK_Calculator, VK_LAUNCH_APP2},     {XF86XK_HomePage, VK_BROWSER_HOME},
    {XF86XK_Back, VK_BROWSER_BACK},          {XF86XK_Forward, VK_BROWSER_FORWARD},
    {XF86XK_Refresh, VK_BROWSER_REFRESH},    {XF86XK_Stop, VK_BROWSER_STOP},
    {XF86XK_Search, VK_BROWSER_SEARCH},      {XF86XK_Favorites, VK_BROWSER_FAVORITES},
    {XF86XK_Sleep, VK_SLEEP},
    // Without key places (a server with no XKB), the first keysym of the key is all there is.
    {XK_Escape, VK_ESCAPE}, {XK_Prior, VK_PRIOR}, {XK_Next, VK_NEXT}, {XK_End, VK_END}, {XK_Home, VK_HOME},
    {XK_Left, VK_LEFT}, {XK_Up, VK_UP}, {XK_Right, VK_RIGHT}, {XK_Down, VK_DOWN}, {XK_Return, VK_RETURN},
    {XK_KP_Enter, VK_RETURN}, {XK_space, VK_SPACE}, {XK_Tab, VK_TAB}, {XK_BackSpace, VK_BACK},
    {XK_Insert, VK_INSERT}, {XK_Delete, VK_DELETE}, {XK_Shift_L, VK_SHIFT}, {XK_Shift_R, VK_SHIFT},
    {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL}, {XK_Alt_L, VK_MENU}, {XK_Alt_R, VK_MENU},
    {XK_Pause, VK_PAUSE}, {XK_Print, VK_SNAPSHOT}, {XK_Caps_Lock, VK_CAPITAL}, {XK_Num_Lock, VK_NUMLOCK},
    {XK_Scroll_Lock, VK_SCROLL}, {XK_Super_L, VK_LWIN}, {XK_Super_R, VK_RWIN}, {XK_Menu, VK_APPS},
    {XK_KP_Home, VK_HOME}, {XK_KP_Up, VK_UP}, {XK_KP_Prior, VK_PRIOR}, {XK_KP_Left, VK_LEFT},
    {XK_KP_Begin, VK_CLEAR}, {XK_KP_Right, VK_RIGHT}, {XK_KP_End, VK_END}, {XK_KP_Down, VK_DOWN},
    {XK_KP_Next, VK_NEXT}, {XK_KP_Insert, VK_INSERT}, {XK_KP_Delete, VK_DELETE}, {XK_KP_Decimal, VK_DECIMAL},
    {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD}, {XK_KP_Subtract, VK_SUBTRACT}, {XK_KP_Divide, VK_DIVIDE},
});

}  // namespace

place_code code_of_place(std::string_view xkb_name) {
    for (const named& n : places)
        if (n.name == xkb_name) return n.code;
    return {};
}

std::int16_t code_of_keysym(unsigned long sym) {
    if (sym >= XK_F1 && sym <= XK_F24) return static_cast<std::int16_t>(VK_F1 + (sym - XK_F1));
    if (sym >= XK_a && sym <= XK_z) return static_cast<std::int16_t>('A' + (sym - XK_a));
    if (sym >= XK_A && sym <= XK_Z) return static_cast<std::int16_t>('A' + (sym - XK_A));
    if (sym >= XK_0 && sym <= XK_9) return static_cast<std::int16_t>('0' + (sym - XK_0));
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return numpad(static_cast<int>(sym - XK_KP_0));
    for (const by_keysym& k : function_keys)
        if (k.keysym == sym) return k.code;
    return 0;
}

std::int16_t code_for_event(place_code place, bool num_lock, bool shift, bool ctrl) {
    // Shift with Num Lock on gives the keypad's other meaning, as it does for its keysyms.
    if (place.numpad_code != 0 && num_lock && !shift) return place.numpad_code;
    if (place.code == VK_PAUSE && ctrl) return VK_CANCEL;
    return place.code;
}

}  // namespace plat::key_codes
