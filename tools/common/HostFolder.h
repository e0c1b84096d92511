#pragma once

#include <QString>

// Where kiv-host and kiv-admin keep the host folder (the store, the parameter files) when
// KIV_HOST_DIR does not say: an installed program writes only to the user's data, never beside
// itself in /usr/bin; a program run from its build tree keeps its folder there.
namespace HostFolder {

/// The default folder of a program in exeFolder: exeFolder itself inside the build tree,
/// else $XDG_DATA_HOME/kiv (~/.local/share/kiv).
QString defaultFolder(const QString &exeFolder);

/// Without KIV_HOST_DIR, sets it to the default folder of this program and creates that folder.
/// Returns why that failed, naming the folder; empty when all is well.
QString applyDefault();

/// Why the SQLite file that the connection string names (KIV_CONEXAO, KIVCONEXAO.TXT, the
/// folder's kiv.db) cannot be opened, with its full path: SQLite's own "unable to open database
/// file" names none. Empty when it can, when the store is not SQLite, or when the string itself
/// cannot be read (the program's own open says why).
QString unopenableSqliteStore();

} // namespace HostFolder
