#pragma once

#include <QString>

namespace Support { class ScriptedDialogService; }

namespace Bench {
/// The demo base's branch, store, register and kitchen sector, where every scenario runs.
inline const QString kFilial = QStringLiteral("0001");
inline const QString kLoja = QStringLiteral("001");
inline const QString kCaixa = QStringLiteral("001");
inline const QString kSetor = QStringLiteral("01");
} // namespace Bench

/// A host folder for one benchmark board: the parameter and operator files of that branch,
/// store and register (made afresh), KIV_HOST_DIR and KIV_CONEXAO pointing at it and at the
/// database, and a scripted dialog service installed instead of real dialogs, which it returns.
Support::ScriptedDialogService &setUpBenchHost(const QString &hostDir, const QString &connectionString,
                                               const QString &filial, const QString &loja, const QString &caixa);
