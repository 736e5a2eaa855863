// Settings of the program's two web windows and the browser arguments both are given.
#pragma once
#include <string_view>

#include "shell/window_options.h"

namespace webui {

// Memory-saving arguments for the browser engine of both web windows.
inline constexpr std::string_view WEBVIEW_BROWSER_ARGS =
    "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,Translate,AutofillServerCommunication,"
    "OptimizationHints,MediaRouter,GlobalMediaControls,StorageServiceOutOfProcess,BackForwardCache "
    "--disable-background-networking --disable-component-update --disable-default-apps "
    "--disable-domain-reliability --disable-sync --disable-breakpad --disable-crash-reporter "
    "--disable-extensions --disable-gpu --disable-gpu-compositing --disable-accelerated-2d-canvas "
    "--disable-accelerated-video-decode --in-process-gpu --renderer-process-limit=1 --disable-dev-shm-usage "
    "--no-first-run --no-default-browser-check --enable-low-end-device-mode --js-flags=--max-old-space-size=64";

// The floating panel window "float": built hidden, frameless, transparent, no taskbar button.
shell::WebWindowOptions float_window_options();
// The log-in window "login": built hidden, frameless, centred, fixed size, in front.
shell::WebWindowOptions login_window_options();

}  // namespace webui
