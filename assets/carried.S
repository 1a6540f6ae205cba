/* The carried JPEG pictures as read-only data, each with its start and end symbol. */
    .section .rodata.carried, "a"
    .balign 16
#define CARRY(name, file)          \
    .globl name##_begin;           \
    .globl name##_end;             \
name##_begin:                      \
    .incbin file;                  \
name##_end:                        \
    .balign 16

CARRY(quenmira_foto_buyuk, "foto_buyuk.jpg")
CARRY(quenmira_foto_kucuk, "foto_kucuk.jpg")
CARRY(quenmira_foto_orta_mesaj, "foto_orta_mesaj.jpg")
CARRY(quenmira_foto_dusuk_mesaj, "foto_dusuk_mesaj.jpg")
CARRY(quenmira_yardim, "yardim.jpg")
CARRY(quenmira_icon, "icon.jpg")

    .section .note.GNU-stack, "", @progbits
