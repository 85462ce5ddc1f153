// A self-signed certificate for 127.0.0.1, ::1 and localhost, made at start-up.
#pragma once

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

namespace ko::emulator {

// Owns a key and its certificate.
struct SelfSignedCert {
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key{nullptr, EVP_PKEY_free};
  std::unique_ptr<X509, void (*)(X509*)> cert{nullptr, X509_free};
  std::string cert_pem;
};

// Makes a fresh P-256 key and a certificate valid for 30 days; false with a message on failure.
bool MakeSelfSignedCert(SelfSignedCert* out, std::string* error);

}  // namespace ko::emulator
