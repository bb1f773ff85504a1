// Threads a test starts, joined when the test leaves by any way (a failed
// ASSERT included), so no thread outlives the objects on the test's stack.
#pragma once

#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace Tavrolin::Fill::Test {

class JoinedThreads {
public:
    // `beforeJoin` runs first on the way out: it lets through whatever the
    // threads may still be blocked on, so the join cannot hang on them.
    explicit JoinedThreads(std::function<void()> beforeJoin = {}) : mBeforeJoin(std::move(beforeJoin)) {}
    JoinedThreads(const JoinedThreads&) = delete;
    JoinedThreads& operator=(const JoinedThreads&) = delete;
    ~JoinedThreads() {
        if (mBeforeJoin) mBeforeJoin();
        join();
    }

    template <typename F>
    void start(F&& f) {
        mThreads.emplace_back(std::forward<F>(f));
    }
    size_t size() const { return mThreads.size(); }
    void join() {
        for (std::thread& t : mThreads)
            if (t.joinable()) t.join();
    }

private:
    std::function<void()> mBeforeJoin;
    std::vector<std::thread> mThreads;
};

} // namespace Tavrolin::Fill::Test
