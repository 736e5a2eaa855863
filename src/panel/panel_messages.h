// The panel window's fixed vocabulary: the messages posted to it, its tick timer, its class,
// its logical size and the control ids of its two inline edits.
#pragma once
#include <cstdint>

namespace panel {

// The first message number free for the application (WM_APP).
inline constexpr uint32_t kAppMessageBase = 0x8000;

// All posted, never sent; wParam and lParam 0 unless noted.
inline constexpr uint32_t WM_PANEL_SHOW = kAppMessageBase + 21;      // wParam nonzero: to the foreground
inline constexpr uint32_t WM_PANEL_HIDE = kAppMessageBase + 22;
inline constexpr uint32_t WM_PANEL_REFRESH = kAppMessageBase + 24;
inline constexpr uint32_t WM_PANEL_INBOX = kAppMessageBase + 25;     // a worker result is waiting
inline constexpr uint32_t WM_PANEL_EDIT_KEY = kAppMessageBase + 26;  // wParam: virtual-key code; lParam: 1 with Shift held
inline constexpr uint32_t WM_PANEL_FOLLOW = kAppMessageBase + 27;    // one docking step now

// The 250 ms tick, delivered as WM_TIMER (no timer procedure).
inline constexpr uintptr_t PANEL_TICK_TIMER = 0x9A01;
inline constexpr uint32_t kPanelTickMs = 250;

inline constexpr wchar_t kPanelWindowClass[] = L"VelmarinthNativePanel";

// The window's size in logical pixels (96 DPI).
inline constexpr int kPanelWidthPx = 380;
inline constexpr int kPanelHeightPx = 680;

// Control ids of the single-line and the multi-line inline edit.
inline constexpr uint32_t kEditSingleId = 401;
inline constexpr uint32_t kEditMultiId = 402;

}  // namespace panel
