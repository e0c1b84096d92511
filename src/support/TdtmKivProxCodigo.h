#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace Platform { class Query; }

namespace Support {

/// Numbering data module: draws the next order number of a branch from the numbering table,
/// on the given connection (so inside the caller's transaction). It may live for one draw only:
/// the draw statement is prepared once per connection and kept with it. A number is never one
/// the branch's staged orders or its history already use, whatever the counter says.
class TdtmKivProxCodigo
{
public:
    explicit TdtmKivProxCodigo(Platform::Connection &connection);
    /// The next number of the branch as 10-digit zero-padded text; count numbers are reserved
    /// and the first returned. Raises a Failure.
    QString PrxPedidoKiv(const QString &branch, int count);

private:
    Platform::Connection &m_connection;
};

} // namespace Support
