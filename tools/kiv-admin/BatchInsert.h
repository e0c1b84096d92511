#pragma once

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>

/// Inserts rows into one table many at a time: one prepared multi-row INSERT, reused for every
/// full batch, so that a day of sales costs a few hundred statements instead of tens of thousands.
/// The rows are written by flush() or when a batch is full; the caller owns the transaction.
class BatchInsert
{
public:
    BatchInsert(Platform::Connection &connection, QString table, QStringList columns);
    BatchInsert(const BatchInsert &) = delete;
    BatchInsert &operator=(const BatchInsert &) = delete;

    /// One value per column, in the order of the constructor's list; a null QVariant is NULL.
    void add(QVariantList row);
    /// Writes the rows still held. Raises DatabaseFailure.
    void flush();
    /// Forgets the rows still held (after a rollback).
    void discard();
    qint64 written() const { return m_written; }

private:
    Platform::Query &statement(int rows);
    void write(int rows);

    Platform::Connection &m_connection;
    QString m_table;
    QStringList m_columns;
    int m_rowsPerStatement;
    QList<QVariantList> m_pending;
    QStringList m_names;  // parameter names, row-major
    std::map<int, std::unique_ptr<Platform::Query>> m_statements;
    qint64 m_written = 0;
};
