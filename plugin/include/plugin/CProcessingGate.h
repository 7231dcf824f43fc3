// The handshake that keeps an algorithm alive while a block is inside it. The
// audio thread enters before it touches the algorithm and leaves afterwards; a
// host thread stops the gate before it destroys or changes the algorithm (once
// stop returns no block is inside and none can enter) and starts it again when an
// algorithm is complete. Neither side takes a lock; stop waits only for the one
// block inside.
#pragma once

#include <atomic>

class CProcessingGate
{
  public:
    // Audio thread. True when an algorithm is ready; the caller then owns it until leave.
    bool enter();
    void leave();
    // Host thread. Answers whether an algorithm was ready.
    bool stop();
    void start();
    bool isReady() const { return m_bAlgoReady.load(std::memory_order_acquire); }

  private:
    // An algorithm exists and blocks may enter.
    std::atomic<bool> m_bAlgoReady{false};
    // A block is inside the algorithm right now.
    std::atomic<bool> m_bProcessing{false};
};
