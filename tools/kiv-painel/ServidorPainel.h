#pragma once

#include "LeitorPainel.h"
#include "PainelConfig.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <map>
#include <mutex>
#include <string>

namespace httplib { class Server; }

/// The pickup screen's HTTP server: the customer page, its events and state, the health check
/// and the counter. Every answer comes from the reader's last picture; only the counter's mark,
/// with the PIN checked here, reaches the database (through the reader's thread).
class ServidorPainel
{
public:
    static constexpr int MaxEventos = 128;      ///< open pages (event streams) at once
    static constexpr int MaxConexoes = 256;     ///< connections being served or waiting
    static constexpr int Threads = MaxEventos + 32;
    static constexpr size_t MaxCorpo = 4096;    ///< bytes of a request's body
    static constexpr int TempoLeituraS = 5;     ///< a request must arrive within this, between bytes
    static constexpr int TentativasPin = 5;     ///< wrong PINs in a row before the counter waits
    static constexpr int EsperaPinS = 30;

    ServidorPainel(LeitorPainel &leitor, PainelConfig config);
    ~ServidorPainel();

    /// Binds to the address and port (0: any free port); the port bound, or -1.
    int liga(const std::string &endereco, int porta);
    /// Serves until para().
    bool roda();
    void para();

private:
    void rotas();

    LeitorPainel &m_leitor;
    PainelConfig m_config;
    std::unique_ptr<httplib::Server> m_servidor;
    std::atomic<int> m_emCurso{0};
    std::atomic<int> m_eventos{0};
    /// Wrong PINs in a row, and until when the counter waits, by the client's address: a device
    /// that guesses does not lock the real counter out.
    struct Tentativas
    {
        int erradas = 0;
        std::chrono::steady_clock::time_point bloqueadoAte{};
    };
    std::mutex m_pinMutex;
    std::map<std::string, Tentativas> m_tentativas;
};
