#pragma once

#include "support/QuantityText.h"

namespace Cli_Ovt05200 {

/// The board's quantities are the suite's one form of them.
using Support::quantityText;

} // namespace Cli_Ovt05200
