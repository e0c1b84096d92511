#pragma once

// The public interface of the loadable module Pkg_Ovt05200.
//
// A host loads the library, calls Initialize, then ControlePedidos as often as it likes, then
// Finalize before unloading. The C entries never let an exception through; the C++ interface
// (the board entry, the service functions and the data module's methods) is the module's own.
// Only what this header declares is exported. A C++ host that calls GravaTimer builds its table
// with platform/dataset/ClientDataSet.h.

#include "platform/Export.h"

#include <stddef.h>

#define PKG_OVT05200_EXPORT KIV_EXPORT

#ifdef __cplusplus
extern "C" {
#endif

/// What the C entry call tells its caller.
enum Pkg_Ovt05200_Status {
    /// The board ran and closed; the buffer holds the returned text.
    PKG_OVT05200_COMPLETED = 0,
    /// The board ended silently after telling the operator why; the buffer is unchanged.
    PKG_OVT05200_ABORTED = 1,
    /// The call failed; Pkg_Ovt05200_FailureText() says why; the buffer is unchanged.
    PKG_OVT05200_FAILED = 2
};

/// Starts the module's units: creates the application object when the host has none. Returns 0,
/// or PKG_OVT05200_FAILED (the text says why).
PKG_OVT05200_EXPORT int Initialize(void);
/// Undoes what Initialize did.
PKG_OVT05200_EXPORT void Finalize(void);
/// Runs the board. text is the caller's buffer of size bytes holding the in-out text (UTF-8,
/// NUL-terminated): on PKG_OVT05200_COMPLETED it receives "FECHA_SISTEMA" when the operator
/// confirmed leaving the system, else the text it held. A result that does not fit is a failure.
PKG_OVT05200_EXPORT int ControlePedidos(char *text, size_t size);
/// The failure text of the last failed call of this thread (UTF-8), "" when none.
PKG_OVT05200_EXPORT const char *Pkg_Ovt05200_FailureText(void);
/// Makes the next entry calls write a PNG picture of the board window to path (NULL: stop):
/// at the moment the window is shown, after which it closes, or as it stood when the start-up
/// ended before showing it.
PKG_OVT05200_EXPORT void Pkg_Ovt05200_SetSnapshot(const char *path);

#ifdef __cplusplus
}

#include "data_service/ServiceFunctions.h"

#include <QString>

namespace Cli_Ovt05200 {
/// The board entry as a C++ function: failures pass on to the caller as exceptions
/// (Platform::Failure, Platform::SilentAbort).
void ControlePedidos(QString &stRetornoTela_Par);
}

namespace Pkg_Ovt05200 {
/// The data module's transaction and numbering methods, on the module-wide data module.
PKG_OVT05200_EXPORT void StartTrans();
PKG_OVT05200_EXPORT void CommitTrans();
PKG_OVT05200_EXPORT void RollbackTrans();
PKG_OVT05200_EXPORT QString PrxPedidoKiv(const QString &stFilial, int inQtCodigos);
}
#endif
