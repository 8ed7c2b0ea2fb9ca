#pragma once

// A server that sends its certificate without the intermediate one still opens in browsers:
// they fetch the missing issuer from the address the certificate names in its Authority
// Information Access ("caIssuers"). The check does the same, for that one failure only. The
// fetched certificates are offered as untrusted intermediates: the chain must still end at a
// root of the trusted store, and every other failure of the chain stays a failure.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct x509_st X509;
typedef void CURL;

// The most an issuer's certificate may take, and how long its fetch may take.
inline constexpr std::size_t kMaxIssuerBytes = 16 * 1024;
inline constexpr std::chrono::seconds kIssuerFetchTimeout{5};
// How many issuers one check fetches at most, one above the other.
inline constexpr int kMaxFetchedIssuers = 3;
// How many of the addresses one certificate names for its issuer are tried at most: it may name
// any number, and each silent one holds the check for its whole fetch time.
inline constexpr int kMaxIssuerAddresses = 2;
// Less of the check's time than this left, no fetch is started: it could not end in time.
inline constexpr std::chrono::milliseconds kLeastIssuerFetchTime{200};

// How long the next issuer fetch may take when its check has Left of its own time limit: the
// fetch's own limit, cut to what is left; zero when too little is left to start one. A fetch
// takes from the check's time, so that the check never outlives its limit.
std::chrono::milliseconds IssuerFetchTimeout(std::chrono::milliseconds Left);

struct TX509Deleter {
    void operator()(X509* Certificate) const;
};
using TCertificate = std::unique_ptr<X509, TX509Deleter>;

// What one TLS transfer's chain check saw, and the intermediates it may use beyond those the
// server sent. Given to a transfer by InstallChainHelp; lives until the transfer has ended.
struct TChainHelp {
    std::vector<TCertificate> Intermediates; // offered as untrusted, never as roots
    TCertificate LacksIssuer; // the certificate whose issuer was missing, when that failed
};

// Makes the transfer's TLS chain check use Help. False when the TLS library is not OpenSSL.
bool InstallChainHelp(CURL* Easy, TChainHelp& Help);

// The caIssuers addresses of a certificate's Authority Information Access, in its order.
std::vector<std::string> CaIssuerAddresses(X509* Certificate);
// True for an address an issuer is fetched from: http, as certificate authorities publish them.
bool IsIssuerFetchAddress(std::string_view Address);

// The certificates of a fetched issuer file: one certificate in DER or PEM form, or a PKCS #7
// bundle of them. Empty when the bytes hold none.
std::vector<TCertificate> ParseIssuerCertificates(std::string_view Bytes);

// How an issuer is fetched: the same settings as the check (agent, host names given to the
// resolver in tests), within its own short time.
struct TIssuerFetchParams {
    std::string Agent;
    std::vector<std::string> Resolve; // "host:port:address" entries, as CURLOPT_RESOLVE takes
    std::chrono::milliseconds Timeout = kIssuerFetchTimeout;
    const std::atomic<bool>* Abort = nullptr; // raised: the fetch gives up at once
};

// The bytes at an http address (no other scheme), at most kMaxIssuerBytes; empty when it
// cannot be had. Each address is fetched once per run of the program: the answer, a failure
// included, is remembered; a failure within less than kIssuerFetchTimeout is not, as it says
// nothing of the address.
std::string FetchIssuerBytes(const std::string& Address, const TIssuerFetchParams& Params);
