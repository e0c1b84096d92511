#pragma once

#include "platform/Failure.h"
#include "platform/dataset/DataPacket.h"

#include <QString>
#include <variant>

namespace Support {

using Platform::FailureKind;

/// What a service function returns: nothing, a data packet, or a failure text with its kind.
class ServiceResult
{
public:
    ServiceResult() = default;
    ServiceResult(Platform::DataPacket packet) : m_value(std::move(packet)) {}
    static ServiceResult failure(QString text, FailureKind kind = FailureKind::Other)
    {
        ServiceResult r;
        r.m_value = Failure{std::move(text), kind};
        return r;
    }

    bool isEmpty() const { return std::holds_alternative<std::monostate>(m_value); }
    bool isPacket() const { return std::holds_alternative<Platform::DataPacket>(m_value); }
    bool isFailure() const { return std::holds_alternative<Failure>(m_value); }
    const Platform::DataPacket &packet() const { return std::get<Platform::DataPacket>(m_value); }
    const QString &failureText() const { return std::get<Failure>(m_value).text; }
    /// What the failure was, as the connection told it; Other for a result that is no failure.
    FailureKind failureKind() const
    {
        const Failure *f = std::get_if<Failure>(&m_value);
        return f ? f->kind : FailureKind::Other;
    }

private:
    struct Failure { QString text; FailureKind kind; };
    std::variant<std::monostate, Platform::DataPacket, Failure> m_value;
};

} // namespace Support
