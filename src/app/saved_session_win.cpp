// Start-up's recovery of the saved token, unsealed with the current user's key.
#include "app/saved_session.h"

#include "session/auth_file.h"
#include "session/token_seal.h"

namespace app {

std::string recover_saved_token(const std::string& text) { return session::recover_token(text, session::unseal_token); }

}  // namespace app
