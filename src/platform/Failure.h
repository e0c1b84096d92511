#pragma once

#include "platform/Export.h"

#include <QString>
#include <QByteArray>
#include <exception>

namespace Platform {

// Exported, so that a host of the module can catch them by type.

/// A failure that reaches the operator as a message: every failure of the module is one of these
/// (or derives from it). The message is already in the words the board shows.
class KIV_EXPORT Failure : public std::exception
{
public:
    explicit Failure(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

/// Reading a field that a table or file does not have.
class KIV_EXPORT FieldNotFound : public Failure
{
public:
    explicit FieldNotFound(const QString &field)
        : Failure(QStringLiteral("Campo '%1' não encontrado.").arg(field)), m_field(field) {}
    const QString &field() const noexcept { return m_field; }

private:
    QString m_field;
};

/// A statement or connection failure, carrying the database's own text.
class KIV_EXPORT DatabaseFailure : public Failure
{
public:
    DatabaseFailure(QString databaseText, bool connectionLost, bool conflict = false)
        : Failure(databaseText), m_connectionLost(connectionLost), m_conflict(conflict) {}
    /// True when the failure shows that the connection to the server is gone.
    bool connectionLost() const noexcept { return m_connectionLost; }
    /// True when the database ended the transaction as a deadlock victim or because it could not
    /// serialise it: the same transaction, run again from its start, may well go through.
    bool conflict() const noexcept { return m_conflict; }

private:
    bool m_connectionLost;
    bool m_conflict;
};

/// Ends the current step without any further message: the operator has already been told.
/// Every event-handler guard passes it over silently. Deliberately not a Failure.
class KIV_EXPORT SilentAbort : public std::exception
{
public:
    const char *what() const noexcept override { return "silent abort"; }
};

} // namespace Platform
