#include "plugin/CProcessingGate.h"

#include <thread>

bool CProcessingGate::enter()
{
    // Announce the block first, then look at readiness (both sequentially
    // consistent): a stop that clears readiness afterwards sees the flag and
    // waits, and one that cleared it before is seen here.
    m_bProcessing.store(true, std::memory_order_seq_cst);
    if (m_bAlgoReady.load(std::memory_order_seq_cst))
        return true;
    m_bProcessing.store(false, std::memory_order_release);
    return false;
}

void CProcessingGate::leave()
{
    m_bProcessing.store(false, std::memory_order_release);
}

bool CProcessingGate::stop()
{
    bool wasReady = m_bAlgoReady.exchange(false, std::memory_order_seq_cst);
    // Only a block already inside can hold the flag, and it leaves after one block.
    while (m_bProcessing.load(std::memory_order_seq_cst))
        std::this_thread::yield();
    return wasReady;
}

void CProcessingGate::start()
{
    m_bAlgoReady.store(true, std::memory_order_seq_cst);
}
