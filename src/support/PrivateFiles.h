#pragma once

#include <QString>

// The host folder holds the store (consumer names) and the connection file (a password): what
// the programs create there is for the kitchen user alone.
namespace Support {

/// Creates the folder and every missing folder above it, each for its owner alone (0700); a
/// folder that exists keeps its mode. False when one cannot be created.
bool makePrivateFolder(const QString &path);

/// Leaves the file readable and writable by its owner alone (0600). False when that fails.
bool makePrivateFile(const QString &path);

} // namespace Support
