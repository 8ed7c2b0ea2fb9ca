/*
 * Finds the intermediate certificates a TLS server left out, so that a failed chain check can be
 * repeated with them. VerifyWithHelp, hooked into a transfer by InstallChainHelp, records in
 * TChainHelp the certificate whose issuer was missing. The caller passes that certificate to
 * CaIssuerAddresses, an address from there to FetchIssuerBytes and the bytes to
 * ParseIssuerCertificates, then adds the result to the same TChainHelp and runs the transfer
 * again. Fetched answers sit in one map that all threads share under a mutex.
 */
#include "checker/IssuerFetch.h"

#include <algorithm>
#include <curl/curl.h>
#include <map>
#include <mutex>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

// Gives back one reference; the certificate itself goes with its last one, so a TCertificate may
// share it with an OpenSSL structure.
void TX509Deleter::operator()(X509* Certificate) const {
    X509_free(Certificate);
}

namespace {

// Takes a reference of its own, for a certificate borrowed from a structure that will be freed
// before the result is.
TCertificate Shared(X509* Certificate) {
    X509_up_ref(Certificate);
    return TCertificate(Certificate);
}

// The TLS library's chain check, run with the extra intermediates beside those the server
// sent. They join the untrusted certificates only: the trusted store is not touched.
int VerifyWithHelp(X509_STORE_CTX* Context, void* Argument) {
    auto& help = *static_cast<TChainHelp*>(Argument);
    STACK_OF(X509)* sent = X509_STORE_CTX_get0_untrusted(Context);
    STACK_OF(X509)* offered = nullptr;
    if (!help.Intermediates.empty()) {
        // A shallow copy: it holds the same certificate pointers without new references, and the
        // server's own stack stays as it was.
        offered = sent ? sk_X509_dup(sent) : sk_X509_new_null();
        if (!offered)
            return 0;
        for (const TCertificate& certificate : help.Intermediates)
            sk_X509_push(offered, certificate.get());
        X509_STORE_CTX_set0_untrusted(Context, offered);
    }
    const int verified = X509_verify_cert(Context);
    if (verified <= 0) {
        // Only a missing issuer is recorded. An expired certificate, for one, leaves LacksIssuer
        // empty, and WithFetchedIssuers then starts no round.
        const int error = X509_STORE_CTX_get_error(Context);
        X509* current = X509_STORE_CTX_get_current_cert(Context);
        if ((error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY ||
             error == X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE) &&
            current)
            help.LacksIssuer = Shared(current);
    }
    if (offered) {
        // The context does not own the stack it was given, so the server's goes back before the
        // copy is freed; otherwise the context would keep a dangling pointer.
        X509_STORE_CTX_set0_untrusted(Context, sent);
        sk_X509_free(offered); // the stack only; the certificates belong to Help
    }
    return verified;
}

// The callback replaces OpenSSL's whole chain check, which is why VerifyWithHelp has to call
// X509_verify_cert itself.
CURLcode OnSslContext(CURL*, void* SslContext, void* Help) {
    SSL_CTX_set_cert_verify_callback(static_cast<SSL_CTX*>(SslContext), &VerifyWithHelp, Help);
    return CURLE_OK;
}

size_t OnIssuerData(char* Data, size_t Size, size_t Count, void* User) {
    auto& bytes = *static_cast<std::string*>(User);
    const std::size_t length = Size * Count;
    // Counts what really arrives, whatever size the server announced: 16384 bytes in all still
    // pass, one more does not. A return short of length makes libcurl fail the transfer, and Fetch
    // then drops the part already stored.
    if (bytes.size() + length > kMaxIssuerBytes)
        return 0; // too large for a certificate: the fetch fails
    bytes.append(Data, length);
    return length;
}

int OnIssuerProgress(void* User, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* abort = static_cast<const std::atomic<bool>*>(User);
    return abort && abort->load() ? 1 : 0;
}

struct TEasyDeleter {
    void operator()(CURL* Easy) const { curl_easy_cleanup(Easy); }
};
struct TListDeleter {
    void operator()(curl_slist* List) const { curl_slist_free_all(List); }
};

std::string Fetch(const std::string& Address, const TIssuerFetchParams& Params) {
    std::unique_ptr<CURL, TEasyDeleter> easy(curl_easy_init());
    if (!easy)
        return {};
    std::unique_ptr<curl_slist, TListDeleter> resolve;
    for (const std::string& entry : Params.Resolve) {
        curl_slist* grown = curl_slist_append(resolve.get(), entry.c_str());
        if (!grown)
            return {};
        (void)resolve.release();
        // The append returns the head of the list, the same one from the second entry on. The old
        // pointer is released first, as reset would otherwise free the list just extended.
        resolve.reset(grown);
    }
    std::string bytes;
    CURL* h = easy.get();
    bool ok = true;
    // After the first option that fails the rest are skipped, and ok is looked at once, before the
    // transfer starts.
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(h, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, Address.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    // Plain http, as certificate authorities publish their certificates; a redirection may not
    // lead anywhere else, and a loop ends at the third.
    set(CURLOPT_PROTOCOLS_STR, "http");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, 3L);
    set(CURLOPT_PROXY, "");
    set(CURLOPT_USERAGENT, Params.Agent.c_str());
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, Params.Timeout.count())));
    set(CURLOPT_CONNECTTIMEOUT_MS,
        static_cast<long>(std::max<long long>(1, Params.Timeout.count())));
    set(CURLOPT_MAXFILESIZE, static_cast<long>(kMaxIssuerBytes));
    set(CURLOPT_FAILONERROR, 1L);
    set(CURLOPT_WRITEFUNCTION, &OnIssuerData);
    set(CURLOPT_WRITEDATA, &bytes);
    set(CURLOPT_NOPROGRESS, 0L);
    set(CURLOPT_XFERINFOFUNCTION, &OnIssuerProgress);
    set(CURLOPT_XFERINFODATA, Params.Abort);
    if (resolve)
        set(CURLOPT_RESOLVE, resolve.get());
    if (!ok || curl_easy_perform(h) != CURLE_OK)
        return {};
    return bytes;
}

} // namespace

// With 199 ms left the answer is 0, with 3000 ms it is 3000, and with 8000 ms it is 5000.
std::chrono::milliseconds IssuerFetchTimeout(std::chrono::milliseconds Left) {
    if (Left < kLeastIssuerFetchTime)
        return std::chrono::milliseconds(0);
    return std::min<std::chrono::milliseconds>(kIssuerFetchTimeout, Left);
}

bool IsIssuerFetchAddress(std::string_view Address) {
    constexpr std::string_view scheme = "http://";
    return Address.size() > scheme.size() &&
           std::equal(scheme.begin(), scheme.end(), Address.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

bool InstallChainHelp(CURL* Easy, TChainHelp& Help) {
    // libcurl keeps the pointer to Help, not a copy.
    return curl_easy_setopt(Easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext) == CURLE_OK &&
           curl_easy_setopt(Easy, CURLOPT_SSL_CTX_DATA, &Help) == CURLE_OK;
}

std::vector<std::string> CaIssuerAddresses(X509* Certificate) {
    std::vector<std::string> addresses;
    auto* access = static_cast<AUTHORITY_INFO_ACCESS*>(
        X509_get_ext_d2i(Certificate, NID_info_access, nullptr, nullptr));
    if (!access)
        return addresses;
    for (int i = 0; i < sk_ACCESS_DESCRIPTION_num(access); ++i) {
        const ACCESS_DESCRIPTION* description = sk_ACCESS_DESCRIPTION_value(access, i);
        // The extension may also list other services, such as OCSP responders; those are passed
        // over. Addresses of any scheme are returned, so callers filter them with
        // IsIssuerFetchAddress.
        if (OBJ_obj2nid(description->method) != NID_ad_ca_issuers ||
            description->location->type != GEN_URI)
            continue;
        const ASN1_IA5STRING* uri = description->location->d.uniformResourceIdentifier;
        addresses.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(uri)),
                               static_cast<std::size_t>(ASN1_STRING_length(uri)));
    }
    // The strings were copied by length above, so nothing returned points into the freed
    // extension.
    AUTHORITY_INFO_ACCESS_free(access);
    return addresses;
}

namespace {

std::vector<TCertificate> ParseCertificates(std::string_view Bytes) {
    std::vector<TCertificate> certificates;
    if (Bytes.empty() || Bytes.size() > kMaxIssuerBytes)
        return certificates;
    const auto* data = reinterpret_cast<const unsigned char*>(Bytes.data());
    const long length = static_cast<long>(Bytes.size());
    // The d2i functions move the pointer they are given, so data keeps the start for the PKCS #7
    // attempt.
    const unsigned char* cursor = data;
    if (X509* der = d2i_X509(nullptr, &cursor, length)) {
        certificates.emplace_back(der);
        return certificates;
    }
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(Bytes.data(), length), BIO_free);
    if (bio) {
        // PEM text may hold several certificates; the loop ends at the first read that yields
        // none, which also queues an OpenSSL error.
        while (X509* pem = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
            certificates.emplace_back(pem);
    }
    if (!certificates.empty())
        return certificates;
    cursor = data;
    std::unique_ptr<PKCS7, decltype(&PKCS7_free)> bundle(d2i_PKCS7(nullptr, &cursor, length),
                                                         PKCS7_free);
    if (bundle && PKCS7_type_is_signed(bundle.get()) && bundle->d.sign && bundle->d.sign->cert) {
        STACK_OF(X509)* held = bundle->d.sign->cert;
        // The bundle owns its certificates and is freed on return, so each one kept needs its own
        // reference.
        for (int i = 0; i < sk_X509_num(held); ++i)
            certificates.push_back(Shared(sk_X509_value(held, i)));
    }
    return certificates;
}

} // namespace

std::vector<TCertificate> ParseIssuerCertificates(std::string_view Bytes) {
    std::vector<TCertificate> certificates = ParseCertificates(Bytes);
    // The forms that did not fit leave errors behind on this thread; the TLS layer of the next
    // transfer must not take them for its own.
    ERR_clear_error();
    return certificates;
}

std::string FetchIssuerBytes(const std::string& Address, const TIssuerFetchParams& Params) {
    if (!IsIssuerFetchAddress(Address))
        return {};
    static std::mutex mutex;
    // An empty string stands for an address that gave nothing, and is returned from here like any
    // other answer.
    static std::map<std::string, std::string> remembered;
    {
        std::lock_guard lock(mutex);
        if (const auto it = remembered.find(Address); it != remembered.end())
            return it->second;
    }
    // Fetched outside the lock: two checks may fetch one address at once, and both keep the
    // same answer.
    std::string bytes = Fetch(Address, Params);
    // Cut short, by the user or by what was left of the check's time: not the address's answer.
    if ((Params.Abort && Params.Abort->load()) ||
        (bytes.empty() && Params.Timeout < kIssuerFetchTimeout))
        return bytes;
    // If another thread stored its answer meanwhile, try_emplace leaves that one in place and it
    // is returned instead of these bytes. An empty result gets here only after a fetch that had
    // the full 5 seconds: one given 3 seconds has returned above and may be tried again.
    std::lock_guard lock(mutex);
    return remembered.try_emplace(Address, std::move(bytes)).first->second;
}
