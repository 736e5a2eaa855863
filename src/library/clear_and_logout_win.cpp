// The log-out's end of the session: the session state and its file, then the local library's files.
#include "library/clear_and_logout.h"

#include <windows.h>

#include "library/panel_data_file.h"
#include "session/auth_state.h"
#include "session/session_files.h"
#include "shell/app.h"
#include "shell/managed_states.h"
#include "storage/local_files.h"

namespace library {

void end_panel_session(shell::App& app) {
  if (auto* auth = shell::states(app).get<session::AuthState>()) {
    const auto change = auth->lock_changes();
    auth->set_token(std::nullopt);
    auth->set_user(std::nullopt);
    if (const storage::LocalPath path = storage::auth_file_path(app)) session::delete_auth_file(path.path);
  } else if (const storage::LocalPath path = storage::auth_file_path(app)) {
    session::delete_auth_file(path.path);
  }
  // The page commands keep older copies of the library beside the file; none may outlive the session.
  if (const storage::LocalPath data = storage::data_file_path(app)) {
    storage::delete_data_files(data.path);
    DeleteFileW(panel_temp_path(data.path).c_str());
  }
}

}  // namespace library
