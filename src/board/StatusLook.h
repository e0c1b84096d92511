#pragma once

#include "support/StatusPedido.h"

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

/// The look of an order's status, paid or not; nullptr for a finished order, which the board
/// never shows.
inline const StatusLook *statusLook(Support::StatusPedido status, bool pago)
{
    const auto &looks = statusLooks();
    switch (status) {
    case Support::StatusPedido::EmAndamento: return pago ? &looks[1] : &looks[0];
    case Support::StatusPedido::EmEspera: return &looks[2];
    case Support::StatusPedido::Atrasado: return &looks[3];
    case Support::StatusPedido::Atencao: return &looks[4];
    case Support::StatusPedido::Finalizado: break;
    }
    return nullptr;
}

/// The look of board status stStatus ("1", "2", "3", "5") with paid flag stPago ("S"/"N");
/// nullptr for a status the board never shows ("4" or unknown).
inline const StatusLook *statusLook(const QString &stStatus, const QString &stPago)
{
    const std::optional<Support::StatusPedido> status = Support::statusPedido(stStatus);
    return status ? statusLook(*status, stPago == QLatin1String("S")) : nullptr;
}

} // namespace Cli_Ovt05200
