#pragma once

#include "platform/Export.h"

#include <QString>
#include <QByteArray>
#include <exception>

namespace Platform {

/// What a failure was, as the database's own codes tell it where the connection meets it: whoever
/// shows a failure chooses its words by this, never by the failure's text.
enum class FailureKind {
    Other,       ///< anything else: a statement refused for another reason, a failure of ours
    LostSession, ///< no session: it could not be opened, or the server ended it
    NoAnswer,    ///< a statement got no answer in time and was cancelled (its session may be cut)
    LockTimeout, ///< a wait for a lock another session holds gave up
    Conflict,    ///< the transaction was ended as a deadlock victim or could not be serialised
    ReadOnly,    ///< the server takes only reads (a standby, default_transaction_read_only)
    Constraint,  ///< a key, reference, not-null or check constraint refused the write
};

/// True for the kinds that mean another session holds what the statement needs: the database is
/// busy, not gone.
constexpr bool isBusy(FailureKind kind)
{
    return kind == FailureKind::LockTimeout || kind == FailureKind::Conflict;
}

// Exported, so that a host of the module can catch them by type.

/// A failure that reaches the operator as a message: every failure of the module is one of these
/// (or derives from it). The message is already in the words the board shows; the kind goes
/// with it however often it is worded anew.
class KIV_EXPORT Failure : public std::exception
{
public:
    explicit Failure(QString message, FailureKind kind = FailureKind::Other)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_kind(kind) {}
    const QString &message() const noexcept { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }
    FailureKind kind() const noexcept { return m_kind; }

private:
    QString m_message;
    QByteArray m_utf8;
    FailureKind m_kind;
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
        : Failure(std::move(databaseText), connectionLost ? FailureKind::LostSession
                                           : conflict     ? FailureKind::Conflict
                                                          : FailureKind::Other),
          m_connectionLost(connectionLost), m_conflict(conflict) {}
    /// A failure of that kind; connectionLost tells whether the session went with it (a session
    /// cut for no answer, or found on a read-only server, is forgotten too).
    DatabaseFailure(QString databaseText, FailureKind kind, bool connectionLost)
        : Failure(std::move(databaseText), kind), m_connectionLost(connectionLost),
          m_conflict(kind == FailureKind::Conflict) {}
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
