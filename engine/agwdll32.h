/* The packet engine's client library, libagwdll32.so: the three routines
 * that velmo looks up by name at run time. Texts are zero-terminated 8-bit
 * windows-1252; lengths count characters. The library keeps one link to the
 * engine for the process: the stream handed over as descriptor AGWPE_FD
 * when that is set (by a program that starts velmo with its engine's
 * stream; taken once),
 * otherwise TCP to AGWPE_HOST (default 127.0.0.1), port AGWPE_PORT
 * (default 8000). */
#ifndef AGWDLL32_H
#define AGWDLL32_H

#include <stdint.h>

#define AGWDLL32_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/* Connects and registers callsign as the station's call sign. 0 when no link
 * could be opened or the engine refused or never answered the registration;
 * non-zero otherwise. */
AGWDLL32_API int16_t AGWStartPoll(const char* callsign, const char* appname, int32_t callsign_len, int32_t appname_len);

/* Hands one frame to the engine. address: the destination call, then the
 * digipeaters, separated by commas ("APRS,WIDE2-2"). kind 86 ("V") sends data
 * (data_len bytes, exactly as given) as the information field of a UI frame
 * from the registered call sign on the given port. Non-zero when the frame
 * was handed to the engine; 0 and one line on standard error otherwise. On
 * the stream of AGWPE_FD (velmod's) the frame counts as handed over only
 * when velmod answers that it passed it on (within 3 s). */
AGWDLL32_API int16_t AGWPutData(const char* address, const char* data, int32_t kind, int32_t data_len, int32_t port);

/* Closes the link without losing a frame already handed over; harmless when
 * no link is open. */
AGWDLL32_API void AGWClose(void);

#ifdef __cplusplus
}
#endif

#endif
