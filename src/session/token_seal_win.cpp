// Sealing and unsealing with CryptProtectData in the current user's scope: the session token, and
// bytes bound to an extra secret (the remembered password).
#include "session/token_seal.h"

#include <windows.h>
#include <dpapi.h>

#include "common/text_win.h"
#include "session/auth_file.h"
#include "common/base64.h"

namespace session {

namespace {

// Seals and unseals byte strings with the Windows data-protection calls. in_blob lends the
// caller's bytes as input, LocalBlob owns the buffer the system allocates for the output, and the
// result is copied into a string before that buffer is wiped and freed. The wipe must come before
// LocalFree, while the memory still belongs to the process.
struct LocalBlob {
  DATA_BLOB blob{0, nullptr};
  ~LocalBlob() {
    if (blob.pbData) {
      SecureZeroMemory(blob.pbData, blob.cbData);
      LocalFree(blob.pbData);
    }
  }
};

// The blob borrows the bytes, so they must outlive the call. The const_cast is there only because
// DATA_BLOB has no const pointer; the calls read their input.
DATA_BLOB in_blob(std::string_view bytes) {
  return {static_cast<DWORD>(bytes.size()), reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

}  // namespace

Sealed seal_token(std::string_view token) {
  DATA_BLOB in = in_blob(token);
  LocalBlob out;
  if (!CryptProtectData(&in, L"Velmarinth session", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
    return {std::nullopt, vel::win_error_text(GetLastError())};
  // Base64 makes the protected bytes fit for a text file; unseal_token takes the raw bytes, so its
  // caller decodes first.
  return {vel::base64_encode(std::string_view(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData)), {}};
}

std::optional<std::string> unseal_token(std::string_view protected_bytes) {
  DATA_BLOB in = in_blob(protected_bytes);
  LocalBlob out;
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

std::optional<std::string> seal_bytes(std::string_view bytes, std::string_view entropy, std::string& error) {
  DATA_BLOB in = in_blob(bytes);
  DATA_BLOB extra = in_blob(entropy);
  LocalBlob out;
  if (!CryptProtectData(&in, L"Velmarinth saved login", &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN,
                        &out.blob)) {
    // Read at once, before another system call, LocalBlob's clean-up included, can replace the
    // thread's last error.
    error = vel::win_error_text(GetLastError());
    return std::nullopt;
  }
  return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

std::optional<std::string> unseal_bytes(std::string_view protected_bytes, std::string_view entropy) {
  DATA_BLOB in = in_blob(protected_bytes);
  DATA_BLOB extra = in_blob(entropy);
  LocalBlob out;
  // Different entropy and another user's data fail alike, so the caller sees nullopt for both.
  if (!CryptUnprotectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out.blob))
    return std::nullopt;
  return std::string(reinterpret_cast<const char*>(out.blob.pbData), out.blob.cbData);
}

}  // namespace session
