/* quarnel: take a signed 32-bit number (a Long) apart into bytes and put it together again.
 *
 * Every function has C linkage and takes its arguments by value. On 32-bit Windows the functions
 * use the stdcall convention (QUARNEL_CALL) and are exported under their plain names, as DLLs
 * meant for other languages do; elsewhere there is one convention. A Byte argument arrives in a
 * 32-bit place and only its low 8 bits are read; a Byte result is 0 to 255. Bit 0 is the least
 * significant bit, byte 0 the least significant byte.
 *
 *   Byte0(v) .. Byte3(v)       bits 0-7, 8-15, 16-23 and 24-31 of v
 *   DwordFromBytes(b0..b3)     the Long whose byte i is bi
 *   ParseDword(v, start, len)  bits start to start + len - 1 of v moved down to bit 0, all
 *                              other bits zero. A len of 0 or a start of 32 or more gives 0;
 *                              a field reaching past bit 31 ends at bit 31.
 *
 * Examples: Byte1(564512345) = 198; DwordFromBytes(89, 198, 165, 33) = 564512345;
 * ParseDword(564512345, 4, 20) = 679013; ParseDword(-1, 28, 255) = 15; ParseDword(-1, 0, 32)
 * = -1.
 */
#ifndef QUARNEL_H
#define QUARNEL_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define QUARNEL_CALL __stdcall
#else
#define QUARNEL_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

uint8_t QUARNEL_CALL Byte0(int32_t value);
uint8_t QUARNEL_CALL Byte1(int32_t value);
uint8_t QUARNEL_CALL Byte2(int32_t value);
uint8_t QUARNEL_CALL Byte3(int32_t value);
int32_t QUARNEL_CALL DwordFromBytes(uint32_t byte0, uint32_t byte1, uint32_t byte2, uint32_t byte3);
int32_t QUARNEL_CALL ParseDword(int32_t value, uint32_t start, uint32_t length);

#ifdef __cplusplus
}
#endif

#endif
