#pragma once

#include <QString>
#include <optional>

namespace Support {

/// An order's status, stored as the one-character code IDSTATUSPEDKIV (and shown as the board
/// status IDSTATUSVENDA): the codes are written and read here only.
enum class StatusPedido {
    EmAndamento, ///< "1"
    EmEspera,    ///< "2" on hold
    Atrasado,    ///< "3" late
    Finalizado,  ///< "4"
    Atencao,     ///< "5" past 70 % of the store's maximum time
};

/// The stored code of a status.
constexpr QLatin1String codigo(StatusPedido status)
{
    switch (status) {
    case StatusPedido::EmAndamento: return QLatin1String("1");
    case StatusPedido::EmEspera: return QLatin1String("2");
    case StatusPedido::Atrasado: return QLatin1String("3");
    case StatusPedido::Finalizado: return QLatin1String("4");
    case StatusPedido::Atencao: return QLatin1String("5");
    }
    return QLatin1String("1");
}

/// The status a stored code stands for; nothing for any other text (a code the table does not
/// hold is stored unchanged and shown as it is, never taken for one of these).
inline std::optional<StatusPedido> statusPedido(QStringView code)
{
    if (code.size() != 1)
        return std::nullopt;
    switch (code.front().unicode()) {
    case u'1': return StatusPedido::EmAndamento;
    case u'2': return StatusPedido::EmEspera;
    case u'3': return StatusPedido::Atrasado;
    case u'4': return StatusPedido::Finalizado;
    case u'5': return StatusPedido::Atencao;
    default: return std::nullopt;
    }
}

/// True when code is the stored code of status.
inline bool ehStatus(QStringView code, StatusPedido status)
{
    return code == codigo(status);
}

/// The stored code as a text, for a statement's parameter or a table's field.
inline QString textoDoStatus(StatusPedido status)
{
    return QString(codigo(status));
}

/// A staged line's situation (IDSTATUS on the board, IDSITITPEDKIV stored): "N" as sold, "C"
/// cancelled at the point of sale.
enum class SituacaoLinha {
    Normal,    ///< "N"
    Cancelada, ///< "C"
};

constexpr QLatin1String codigo(SituacaoLinha situacao)
{
    return situacao == SituacaoLinha::Cancelada ? QLatin1String("C") : QLatin1String("N");
}

/// True when code is the stored code of situacao.
inline bool ehSituacao(QStringView code, SituacaoLinha situacao)
{
    return code == codigo(situacao);
}

} // namespace Support
