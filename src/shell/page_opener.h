// Where the pages of web windows go: the choice named by VELMARINTH_PAGE_OPENER, and the command
// line that opens a page in an app window of a browser engine.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace shell {

struct PageOpenerChoice {
  enum class Kind {
    SystemHandler,  // unset: the system's URL handler (a browser tab)
    Record,         // "record:<file>": a line "label<TAB>address" appended to the file (tests)
    Nothing,        // "none"
    AppWindow,      // "app:<program>": the program opens the page in a window of its own
  };
  Kind kind = Kind::SystemHandler;
  std::string target;  // the file (Record) or the program (AppWindow); empty: the page goes nowhere
};

// The setting as read (nullopt when unset); a form it does not know is the system's URL handler.
PageOpenerChoice page_opener_choice(std::optional<std::string_view> setting);

// `program --app=<address> --window-size=<width>,<height>` with each part quoted by the rules
// Windows programs split their command line with: a browser engine opens the address as an app
// window (no tabs, no address bar) of that size in logical pixels.
std::string app_window_command_line(std::string_view program, std::string_view address, int width, int height);

// One argument as Windows' command-line rules read it back: quoted when it is empty or holds a
// space, tab or quote, with the backslashes before a quote doubled.
std::string quote_command_argument(std::string_view argument);

}  // namespace shell
