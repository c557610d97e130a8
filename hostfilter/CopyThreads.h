#pragma once
// CopyThreads: a few threads of one filter run that share the large copies between the program's
// blocks and the host's pixels with the thread that asks for them. A square or a region is
// megabytes, moved while the program waits for the answer, and one thread alone does not reach
// the memory's speed. The threads are started at the first large copy and end with the object.
// One caller at a time (the plug-in's request handlers run on the host's thread).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class CopyThreads {
public:
    CopyThreads() = default;
    ~CopyThreads();
    CopyThreads(const CopyThreads&) = delete;
    CopyThreads& operator=(const CopyThreads&) = delete;

    // Runs copy(top, bottom) over the rows [0, rows) of `rowBytes` bytes each, in bands of about a
    // megabyte, on the caller and the helpers; returns when every band is done. Small copies stay
    // on the caller. copy must not throw.
    void ForRows(int32_t rows, int64_t rowBytes, const std::function<void(int32_t, int32_t)>& copy);

private:
    void Help();
    // Takes and runs bands of the current job until none is left.
    void RunBands();

    std::mutex mutex_;
    std::condition_variable posted_;
    std::condition_variable finished_;
    std::vector<std::thread> helpers_;
    const std::function<void(int32_t, int32_t)>* copy_ = nullptr;
    int32_t rows_ = 0;
    int32_t band_ = 1;
    int32_t bands_ = 0;
    int32_t nextBand_ = 0;
    int32_t bandsDone_ = 0;
    uint64_t job_ = 0;
    bool stopping_ = false;
};
