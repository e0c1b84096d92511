#pragma once

#include <QColor>

namespace Cli_Ovt05200 {

/// A colour written the toolkit's way, COLORREF 0x00BBGGRR: 0xFFDC46 is red 0x46, green 0xDC,
/// blue 0xFF (light blue).
inline QColor colorRef(quint32 value)
{
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// The toolkit's named colours used by the board (system colours as a default desktop shows them).
constexpr quint32 clBlack = 0x000000;
constexpr quint32 clWhite = 0xFFFFFF;
constexpr quint32 clRed = 0x0000FF;
constexpr quint32 clNavy = 0x800000;
constexpr quint32 clGray = 0x808080;
constexpr quint32 clSilver = 0xC0C0C0;
constexpr quint32 clWindow = 0xFFFFFF;
constexpr quint32 clWindowText = 0x000000;
constexpr quint32 clBtnText = 0x000000;
constexpr quint32 clBtnFace = 0xF0F0F0;

} // namespace Cli_Ovt05200
