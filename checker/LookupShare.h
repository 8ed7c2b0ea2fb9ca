#pragma once

// Name look-ups shared by the transfers of one check run: a host's address is looked up once
// and reused by every check of its links, not asked for again per link. The transfers run on
// several threads, so the shared cache is locked around each use.

#include <memory>
#include <mutex>

class TLookupShare {
public:
    // Nil when libcurl cannot make a share; the checks then look names up each on their own.
    static std::shared_ptr<TLookupShare> Create();
    ~TLookupShare();
    TLookupShare(const TLookupShare&) = delete;
    TLookupShare& operator=(const TLookupShare&) = delete;

    // The handle a transfer names as its CURLOPT_SHARE.
    void* Handle() const { return FHandle; }

private:
    TLookupShare() = default;

    void* FHandle = nullptr;
    std::mutex FLock;
};
