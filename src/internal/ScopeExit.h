// Runs a function when the scope ends, however it ends, unless released
// first: the clean-up of an error path without a try/catch that only
// cleans up. The function must not throw (it runs from a destructor).
#pragma once

#include <utility>

namespace di::detail {

template <class Function> class ScopeExit {
public:
    explicit ScopeExit(Function function) noexcept(noexcept(Function(std::move(function))))
        : function_(std::move(function)) {}
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;
    ~ScopeExit() {
        if (armed_)
            function_();
    }

    /// The function will not run: the work it would undo is kept.
    void Release() noexcept { armed_ = false; }

private:
    Function function_;
    bool armed_ = true;
};

/// auto closer = OnScopeExit([&] { ... });
template <class Function> ScopeExit<Function> OnScopeExit(Function function) {
    return ScopeExit<Function>(std::move(function));
}

} // namespace di::detail
