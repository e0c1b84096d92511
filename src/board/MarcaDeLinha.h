#pragma once

#include <QtGlobal>

namespace Cli_Ovt05200 {

/// How a line of an order that changed after it was shown is marked on its slot.
enum class MarcaDeLinha { Nenhuma, Nova, Cancelada };

/// Purple: the type of a line added to an order after it was shown.
constexpr quint32 CorLinhaNova = 0x800080;

} // namespace Cli_Ovt05200
