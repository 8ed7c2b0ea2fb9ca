#include "checker/LookupShare.h"

#include <curl/curl.h>

namespace {

// One lock for every kind of shared data: only the name cache is shared, and a look-up in it is
// short.
void LockShare(CURL*, curl_lock_data, curl_lock_access, void* User) {
    static_cast<std::mutex*>(User)->lock();
}
void UnlockShare(CURL*, curl_lock_data, void* User) {
    static_cast<std::mutex*>(User)->unlock();
}

} // namespace

std::shared_ptr<TLookupShare> TLookupShare::Create() {
    std::shared_ptr<TLookupShare> share(new TLookupShare());
    CURLSH* handle = curl_share_init();
    if (!handle)
        return nullptr;
    share->FHandle = handle;
    if (curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &LockShare) != CURLSHE_OK ||
        curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &UnlockShare) != CURLSHE_OK ||
        curl_share_setopt(handle, CURLSHOPT_USERDATA, &share->FLock) != CURLSHE_OK ||
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) != CURLSHE_OK)
        return nullptr;
    return share;
}

TLookupShare::~TLookupShare() {
    // Every transfer that named the share has ended: the checks hold the share while they run.
    if (FHandle)
        curl_share_cleanup(static_cast<CURLSH*>(FHandle));
}
