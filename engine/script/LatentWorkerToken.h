#pragma once

class LatentClock;

// A latent node's worker thread as the installed clock counts it: made on the thread that starts the worker,
// before the thread exists, moved into the thread, and let go as the worker's last step. A clock that the
// frames wait for then knows the worker from its start to its end (nothing is counted without a clock).
class LatentWorkerToken
{
public:
    static LatentWorkerToken Start();

    LatentWorkerToken(LatentWorkerToken&& other) noexcept;
    LatentWorkerToken(const LatentWorkerToken&) = delete;
    LatentWorkerToken& operator=(const LatentWorkerToken&) = delete;
    LatentWorkerToken& operator=(LatentWorkerToken&&) = delete;
    ~LatentWorkerToken();

private:
    explicit LatentWorkerToken(LatentClock* clock) : clock(clock) {}

    LatentClock* clock;  // null once moved from
};
