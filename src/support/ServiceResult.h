/*
 * Carries the outcome of a service call in one variant, so that the three states exclude one
 * another and callers ask which one holds before reading it.
 */
#pragma once

#include "platform/dataset/DataPacket.h"

#include <QString>
#include <variant>

namespace Support {

/// What a service function returns: nothing, a data packet, or a failure text.
class ServiceResult
{
public:
    ServiceResult() = default;
    ServiceResult(Platform::DataPacket packet) : m_value(std::move(packet)) {}
    static ServiceResult failure(QString text) { ServiceResult r; r.m_value = Failure{std::move(text)}; return r; }

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isPacket() const { return std::holds_alternative<Platform::DataPacket>(m_value); }
    bool isFailure() const { return std::holds_alternative<Failure>(m_value); }
    // Throws std::bad_variant_access unless isPacket() holds; the reference is good only as long
    // as this result lives and is not reassigned.
    const Platform::DataPacket &packet() const { return std::get<Platform::DataPacket>(m_value); }
    const QString &failureText() const { return std::get<Failure>(m_value).text; }

private:
    struct Failure { QString text; };
    std::variant<std::monostate, Platform::DataPacket, Failure> m_value;
};

} // namespace Support
