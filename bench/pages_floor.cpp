// The floor of the page's data-file write: the least a Windows server on the same HTTP library
// does for it. It serves a blank page, so that a page of its own origin posts to it, and takes
// each POST /save body whole, writes it to a temporary file, flushes it and renames it over the
// data file as the program's save does, then answers as a page call is answered. Run by
// bench/pages.mjs beside the program: `pages_floor.exe FOLDER` prints "port N" once it listens.
#include <windows.h>
#include <httplib.h>

#include <cstdio>
#include <filesystem>

#include "common/file.h"

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  const std::filesystem::path folder(argv[1]);
  const std::filesystem::path data = folder / L"floor-data.json";
  const std::filesystem::path temp = folder / L"floor-data.json.tmp";

  httplib::Server server;
  // A kept connection with the small-segment delay on would hold the answer's second write until
  // the page acknowledges the first, about 40 ms in every other call: time no server needs to take.
  server.set_tcp_nodelay(true);
  server.Get("/", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<!doctype html><html><head><title>floor</title></head><body></body></html>", "text/html");
  });
  server.Post("/save", [&](const httplib::Request& req, httplib::Response& res) {
    if (vel::write_flushed(temp, req.body) != 0 ||
        !MoveFileExW(temp.c_str(), data.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      res.set_content(R"({"ok":false,"error":"write failed"})", "application/json");
      return;
    }
    res.set_content(R"({"ok":true,"value":null})", "application/json");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  if (port <= 0) return 1;
  std::printf("port %d\n", port);
  std::fflush(stdout);
  return server.listen_after_bind() ? 0 : 1;
}
