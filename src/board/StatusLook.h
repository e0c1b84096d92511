#pragma once

#include <QLatin1String>
#include <QString>
#include <array>

namespace Cli_Ovt05200 {

/// The colours of the board's statuses, COLORREF 0x00BBGGRR (convert with colorRef()): the slot
/// pictures, the headers and grids, the hold button and the queue label all take them from here.
namespace StatusColour {
constexpr quint32 EmAndamento = 0xFFDC46;     ///< light blue
constexpr quint32 EmAndamentoPago = 0x34FF34; ///< green
constexpr quint32 EmEspera = 0x0080FF;        ///< orange
constexpr quint32 Atrasado = 0x0000FE;        ///< red
constexpr quint32 Atencao = 0x00FFFF;         ///< yellow
} // namespace StatusColour

/// How a board status looks on its slot: caption key of msgPadrao, status picture, colour.
struct StatusLook
{
    const char *captionKey;   ///< "EM_ANDAMENTO", "EM_ANDAMENTO_PAGO", "EM_ESPERA", "ATRASADO", "ATENCAO"
    const char *pictureName;  ///< "imgAzul", "imgVerde", "imgAmarelo", "imgVermelho", "imgAtencao"
    quint32 colorRef;         ///< one of StatusColour
};

/// Every look the board shows, in the order the window makes their pictures.
inline const std::array<StatusLook, 5> &statusLooks()
{
    static const std::array<StatusLook, 5> looks{{
        {"EM_ANDAMENTO", "imgAzul", StatusColour::EmAndamento},
        {"EM_ANDAMENTO_PAGO", "imgVerde", StatusColour::EmAndamentoPago},
        {"EM_ESPERA", "imgAmarelo", StatusColour::EmEspera},
        {"ATRASADO", "imgVermelho", StatusColour::Atrasado},
        {"ATENCAO", "imgAtencao", StatusColour::Atencao},
    }};
    return looks;
}

/// The look of board status stStatus ("1", "2", "3", "5") with paid flag stPago ("S"/"N");
/// nullptr for a status the board never shows ("4" or unknown).
inline const StatusLook *statusLook(const QString &stStatus, const QString &stPago)
{
    const auto &looks = statusLooks();
    if (stStatus == QLatin1String("1"))
        return stPago == QLatin1String("S") ? &looks[1] : &looks[0];
    if (stStatus == QLatin1String("2"))
        return &looks[2];
    if (stStatus == QLatin1String("3"))
        return &looks[3];
    if (stStatus == QLatin1String("5"))
        return &looks[4];
    return nullptr;
}

} // namespace Cli_Ovt05200
