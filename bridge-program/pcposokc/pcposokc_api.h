#pragma once
// The C ABI of PCPOSOKC.dll (libPCPOSOKC.so natively). Texts are UTF-8 and NUL-terminated;
// records travel in the record text form (bridge-program/wire/record_text.h). Every text the
// library hands out is released with PCPOS_Free. One handle stands for one EcrInterface object
// and is used by one thread at a time.

#ifdef __cplusplus
extern "C" {
#endif

#if defined(PCPOSOKC_BUILD) && defined(_WIN32)
#define PCPOS_API __declspec(dllexport)
#elif defined(PCPOSOKC_BUILD)
#define PCPOS_API __attribute__((visibility("default")))
#else
#define PCPOS_API
#endif

#define PCPOS_ABI_VERSION 1

typedef struct PcposEcr PcposEcr;

PCPOS_API int PCPOS_AbiVersion(void);
PCPOS_API PcposEcr* PCPOS_Create(void);
PCPOS_API void PCPOS_Destroy(PcposEcr* ecr);
PCPOS_API void PCPOS_SetLogStat(PcposEcr* ecr, int on, const char* folder);
PCPOS_API void PCPOS_SetDeviceInfo(PcposEcr* ecr, const char* vendor, const char* model,
                                   const char* version);
// 0 when open, else a negative ECR_ERRORS value.
PCPOS_API int PCPOS_CommOpen(PcposEcr* ecr, int commType, int selectedMedia, const char* serialPort,
                             const char* serverAddr, int serverPort);
// 0 when the exchange completed (the register's own verdict is in InternalErrNum), negative on a
// link failure. *response receives the response record (never null on return). When the library
// itself fails, *failure receives the reason and the result is to be ignored.
PCPOS_API int PCPOS_SendCmd(PcposEcr* ecr, int tag, const char* request, char** response,
                            char** failure);
// 0 when closed; otherwise *failure holds the reason.
PCPOS_API int PCPOS_CommClose(PcposEcr* ecr, char** failure);
PCPOS_API char* PCPOS_GetErrorExplain(int code);
PCPOS_API char* PCPOS_GetECRStatExplain(int mode);
PCPOS_API char* PCPOS_GetTranStatusExplain(int status);
PCPOS_API void PCPOS_Free(char* text);

#ifdef __cplusplus
}
#endif
