#pragma once

#include <QString>

namespace Platform {

/// The text with the value of every password field of a connection string in it ("Password=",
/// "PWD=", plain, in double quotes or in ODBC braces) written as "***"; everything else as it
/// stands. For a connection string that is shown and for a driver's text that may echo one: a
/// password is hidden as the field it is, never by looking for its characters in other words.
QString withoutPasswords(const QString &text);

} // namespace Platform
