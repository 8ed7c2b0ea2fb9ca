#pragma once

// An open file or folder of the system, closed when it goes.

#include <unistd.h>
#include <utility>

class TFileHandle {
public:
    explicit TFileHandle(int Handle = -1) : FHandle(Handle) {}
    TFileHandle(TFileHandle&& Other) noexcept : FHandle(std::exchange(Other.FHandle, -1)) {}
    TFileHandle& operator=(TFileHandle&& Other) noexcept {
        std::swap(FHandle, Other.FHandle);
        return *this;
    }
    ~TFileHandle() {
        if (FHandle >= 0)
            ::close(FHandle);
    }

    // -1 when the open failed.
    int Get() const { return FHandle; }

private:
    int FHandle;
};
