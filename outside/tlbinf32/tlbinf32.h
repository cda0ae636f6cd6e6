/* TLBINF32 (our stand-in): the words of a Long and the bytes of a word.
 *
 * C linkage, arguments by value, bit 0 the least significant. On 32-bit Windows the functions
 * use the stdcall convention (TLBINF32_CALL) and are exported under their plain names; elsewhere
 * there is one convention.
 *
 *   loword(v)  bits 0-15 of v, in bits 0-15 of the result; bits 16-31 are zero
 *   hiword(v)  bits 16-31 of v, in bits 0-15 of the result; bits 16-31 are zero
 *   lobyte(w)  bits 0-7 of w
 *   hibyte(w)  bits 8-15 of w
 *
 * Examples: loword(564512345) = 50777 (0xC659); hiword(564512345) = 8613 (0x21A5);
 * lobyte(50777) = 89; hibyte(50777) = 198; hiword(-1) = 65535.
 */
#ifndef TLBINF32_H
#define TLBINF32_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define TLBINF32_CALL __stdcall
#else
#define TLBINF32_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

int32_t TLBINF32_CALL loword(int32_t value);
int32_t TLBINF32_CALL hiword(int32_t value);
uint8_t TLBINF32_CALL lobyte(int32_t word);
uint8_t TLBINF32_CALL hibyte(int32_t word);

#ifdef __cplusplus
}
#endif

#endif
