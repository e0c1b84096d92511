/*
 * Keeps two process-wide tallies, one for each kind of retry, which the header's templates raise
 * just before the second run. Relaxed atomics are enough for calls from several threads: no other
 * data is published through the counts.
 */
#include "Retry.h"

#include "platform/Log.h"

#include <QAtomicInteger>

namespace Platform {

namespace {
QAtomicInteger<quint64> g_retries;
QAtomicInteger<quint64> g_lostSessionRetries;
}

quint64 lostSessionRetries()
{
    return g_lostSessionRetries.loadRelaxed();
}

void noteLostSessionRetry(const DatabaseFailure &failure)
{
    g_lostSessionRetries.fetchAndAddRelaxed(1);
    qCInfo(lcKiv).noquote() << "sessão perdida enquanto ociosa; conectando de novo e repetindo:" << failure.message();
}

quint64 conflictRetries()
{
    return g_retries.loadRelaxed();
}

void noteConflictRetry(const DatabaseFailure &failure)
{
    g_retries.fetchAndAddRelaxed(1);
    qCInfo(lcKiv).noquote() << "transação repetida depois de um conflito:" << failure.message();
}

} // namespace Platform
