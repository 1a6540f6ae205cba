// The program's entry: the run time's start, then Main.
#include "platform/app.h"
#include "platform/heap.h"
#include "shell/EkranKoruYordam.h"

int main(int argc, char** argv) {
    plat::keep_large_blocks_in_the_heap();
    plat::set_command_line(argc, argv);
    plat::set_app_title("Quenmira Sanal Tur");
    try {
        EkranKoruYordam::Main();
        plat::run_message_loop();
    } catch (const plat::basic_error& error) {
        plat::report_unhandled_error(error);
    }
    return 0;
}
