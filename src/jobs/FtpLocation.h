#pragma once
// A directory on an FTP server as one side of a folder pair. Settings files hold it only in its stored
// form "FTP:" + cipher text; the job list shows its display form "ftp://server/directory".

#include "base/WideString.h"

#include <cstdint>
#include <optional>

inline constexpr WideView kStoredFormPrefix = L"FTP:";
inline constexpr WideView kDisplayFormPrefix = L"ftp://";

struct FtpLocation {
  enum FlagBits : uint32_t { kUseSsl = 1, kUsePassive = 2 };

  WideString server;
  WideString remoteDirectory;
  WideString userName;
  WideString password;
  WideString port;   // decimal text
  WideString flags;  // decimal text of FlagBits

  // The six fields joined by LF.
  [[nodiscard]] WideString PlainForm() const;
  // Nothing when the text has fewer than six LF-separated fields.
  [[nodiscard]] static std::optional<FtpLocation> FromPlainForm(WideView plain);

  [[nodiscard]] uint32_t FlagValue() const;  // non-numeric text reads as 0
  [[nodiscard]] bool UsesSsl() const { return (FlagValue() & kUseSsl) != 0; }
  [[nodiscard]] bool UsesPassive() const { return (FlagValue() & kUsePassive) != 0; }
  // Nothing when the text is no port (not a number from 1 to 65535).
  [[nodiscard]] std::optional<uint16_t> PortNumber() const;
  // The WinINet-style connection flags the FTP layer takes: INTERNET_FLAG_SECURE for SSL, otherwise
  // NO_CACHE_WRITE | TRANSFER_BINARY; INTERNET_FLAG_PASSIVE added for passive mode.
  [[nodiscard]] uint32_t ConnectionFlags() const;
};

inline constexpr uint32_t kFlagSecure = 0x00800000;
inline constexpr uint32_t kFlagNoCacheWriteBinary = 0x04000002;
inline constexpr uint32_t kFlagPassive = 0x08000000;

// "FTP:" + enciphered plain form; nothing when the cipher is not available.
[[nodiscard]] std::optional<WideString> MakeStoredForm(const FtpLocation& location);
// The plain form inside a stored form; nothing unless it starts with "FTP:" (case-sensitive) and deciphers.
[[nodiscard]] std::optional<WideString> DecryptLocation(WideView storedForm);
// "ftp://" + server + "/" + directory with every "//" made "/". With isStored the text is deciphered first.
[[nodiscard]] std::optional<WideString> DisplayForm(WideView text, bool isStored);
// The location behind a stored form, when it deciphers into six fields.
[[nodiscard]] std::optional<FtpLocation> ReadLocation(WideView storedForm);
// What an address typed as "ftp://user:password@server:port/directory" names (every part but the server
// optional; the directory keeps its leading "/"): the fields it gives, the others empty. Nothing unless
// it starts with "ftp://" in any case.
[[nodiscard]] std::optional<FtpLocation> ParseFtpAddress(WideView address);

enum class LocationKind { kLocal, kFtp };
// FTP when the text starts with "ftp://" in any case.
[[nodiscard]] LocationKind KindOfLocation(WideView text);
[[nodiscard]] inline wchar_t SeparatorOf(LocationKind kind) { return kind == LocationKind::kFtp ? L'/' : L'\\'; }
