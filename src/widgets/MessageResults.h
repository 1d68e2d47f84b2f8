#pragma once

// The buttons of the message dialogs and the results they close it with. Plain numbers, so the
// core (which shows no dialogs itself) can compare what a window's question returned.

#include <cstdint>

// Button sets: button i at bit i.
using TMsgDlgButtons = std::uint16_t;
inline constexpr TMsgDlgButtons mbYes = 1 << 0;
inline constexpr TMsgDlgButtons mbNo = 1 << 1;
inline constexpr TMsgDlgButtons mbOK = 1 << 2;
inline constexpr TMsgDlgButtons mbCancel = 1 << 3;
inline constexpr TMsgDlgButtons mbAbort = 1 << 4;
inline constexpr TMsgDlgButtons mbRetry = 1 << 5;
inline constexpr TMsgDlgButtons mbIgnore = 1 << 6;
inline constexpr TMsgDlgButtons mbAll = 1 << 7;
inline constexpr TMsgDlgButtons mbNoToAll = 1 << 8;
inline constexpr TMsgDlgButtons mbYesToAll = 1 << 9;
inline constexpr TMsgDlgButtons mbHelp = 1 << 10;
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// Results.
inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;
inline constexpr int mrAbort = 3;
inline constexpr int mrRetry = 4;
inline constexpr int mrIgnore = 5;
inline constexpr int mrYes = 6;
inline constexpr int mrNo = 7;
inline constexpr int mrAll = 8;
inline constexpr int mrNoToAll = 9;
inline constexpr int mrYesToAll = 10;
