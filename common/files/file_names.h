#pragma once
// Names of the files and folders that the agent, the bridge and the library share.

namespace dravok {

// The application folder is the local application-data folder, then these two.
inline constexpr const char* kCompanyFolderName = "Talvoren";
inline constexpr const char* kProductFolderName = "Nimbrel";

// In the application folder.
inline constexpr const char* kSettingsFileName = "ayarlar.json";
inline constexpr const char* kAgentLogFileName = "nimbrel.log";
inline constexpr const char* kBridgeLogFileName = "kopru.log";
// The bridge's journal of keyed requests; the agent's status page reads it.
inline constexpr const char* kSaleJournalFileName = "satis-gunlugu.jsonl";
// The agent's journal of keyed prints and of the receipts held for their printer.
inline constexpr const char* kPrintJournalFileName = "yazdirma-gunlugu.jsonl";
// The receipts kept for their printer, one file each.
inline constexpr const char* kHeldReceiptsFolderName = "bekleyen-fisler";
// Held by the one service bridge of the application folder while it runs.
inline constexpr const char* kBridgeLockFileName = "kopru.kilit";
// The bridge program and its library; the native build (tests) uses its own platform's names.
#ifdef _WIN32
inline constexpr const char* kBridgeExeName = "pos-kopru.exe";
inline constexpr const char* kTerminalLibraryFileName = "PCPOSOKC.dll";
#else
inline constexpr const char* kBridgeExeName = "pos-kopru";
inline constexpr const char* kTerminalLibraryFileName = "libPCPOSOKC.so";
#endif
inline constexpr const char* kInstalledExeName = "talvoren-nimbrel.exe";
inline constexpr const char* kTerminalLogFolderName = "verifone-log";

// Beside the running executable: its presence means an installed copy.
inline constexpr const char* kInstallMarkerName = "dravok.kurulum";

}  // namespace dravok
