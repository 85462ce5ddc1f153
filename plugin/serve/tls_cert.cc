// Certificate generation with OpenSSL.
#include "plugin/serve/tls_cert.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace plugin {
namespace {

// The host's recipe, except for the curve: the host accepts P-256 as well, and
// its key, signature and every TLS handshake cost a fraction of P-521's (the
// certificate is made on every start, before the handshake line).
constexpr const char* kCurve = "P-256";
// A peer whose clock runs up to 30 seconds behind still finds the certificate valid.
constexpr long kBackdateSeconds = 30;
// 30 years of 365.25 days are 262980 hours, or 946728000 seconds, which fits even a 32-bit long.
constexpr long kValiditySeconds = 262980L * 3600;

template <class T, void (*F)(T*)>
struct Deleter {
  void operator()(T* p) const { F(p); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using BnPtr = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION, X509_EXTENSION_free>>;

// Reports the earliest queued OpenSSL error and clears the rest, so that leftovers do not show up
// in the message of a later failure.
Error OpenSslError(const std::string& what) {
  const unsigned long code = ERR_get_error();
  char buf[256] = "unknown error";
  if (code != 0) ERR_error_string_n(code, buf, sizeof buf);
  ERR_clear_error();
  return Error(what + ": " + buf);
}

// The data pointer refers to the BIO's own buffer, so the text is copied out while the BIO is
// alive.
std::string BioText(BIO* bio) {
  char* data = nullptr;
  const long n = BIO_get_mem_data(bio, &data);
  return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

// The value uses OpenSSL's configuration syntax, where a leading "critical," marks the extension
// critical. The certificate is passed as both issuer and subject because it signs itself.
// X509_add_ext stores a copy, so ext still frees its own object.
Error AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
  if (!ext || X509_add_ext(cert, ext.get(), -1) != 1) {
    return OpenSslError(std::string("cannot add certificate extension ") + value);
  }
  return Error();
}

// A random serial of 16 bytes with the top bit clear: positive and <= 20 bytes.
Error SetSerial(X509* cert) {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return OpenSslError("cannot make a serial number");
  // A first byte of 0x00 becomes 0x40 and 0xff becomes 0x7f, so the encoded serial is 16 bytes
  // long whatever the random bytes are.
  bytes[0] = (bytes[0] & 0x7f) | 0x40;  // positive and never zero
  BnPtr bn(BN_bin2bn(bytes, sizeof bytes, nullptr));
  // Writes into the serial object that the certificate already owns, so nothing new has to be
  // freed.
  if (!bn || !BN_to_ASN1_INTEGER(bn.get(), X509_get_serialNumber(cert))) {
    return OpenSslError("cannot set the serial number");
  }
  return Error();
}

}  // namespace

// Fills in the certificate, signs it, then encodes it as PEM and as unpadded base64 DER. The smart
// pointers release the OpenSSL objects on the early returns too.
Result<Certificate> GenerateCertificate() {
  PkeyPtr key(EVP_EC_gen(kCurve));
  if (!key) return OpenSslError("cannot generate a key");
  X509Ptr cert(X509_new());
  if (!cert) return OpenSslError("cannot make a certificate");
  // The field counts from zero, so 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  if (Error e = SetSerial(cert.get())) return e;
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -kBackdateSeconds);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), kValiditySeconds);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // Issuer and subject must match for a self-signed certificate. The name still belongs to the
  // certificate and must not be freed here.
  X509_set_issuer_name(cert.get(), name);
  X509_set_pubkey(cert.get(), key.get());
  // CA:TRUE and keyCertSign let the other side install this certificate as its own trust root.
  const std::pair<int, const char*> exts[] = {
      {NID_basic_constraints, "critical,CA:TRUE"},
      {NID_key_usage, "critical,digitalSignature,keyEncipherment,keyAgreement,keyCertSign"},
      {NID_ext_key_usage, "clientAuth,serverAuth"},
      {NID_subject_alt_name, "DNS:localhost"},
  };
  for (const auto& [nid, value] : exts) {
    if (Error e = AddExtension(cert.get(), nid, value)) return e;
  }
  // The signature covers the fields set above, so later changes to them would invalidate it.
  // Success returns the signature's length, not 1.
  if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0) {
    return OpenSslError("cannot sign the certificate");
  }

  Certificate out;
  BioPtr cert_bio(BIO_new(BIO_s_mem()));
  BioPtr key_bio(BIO_new(BIO_s_mem()));
  // A null cipher writes the key unencrypted, so loading it takes no passphrase.
  if (!cert_bio || !key_bio || PEM_write_bio_X509(cert_bio.get(), cert.get()) != 1 ||
      PEM_write_bio_PrivateKey(key_bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) !=
          1) {
    return OpenSslError("cannot encode the certificate");
  }
  out.cert_pem = BioText(cert_bio.get());
  out.key_pem = BioText(key_bio.get());

  // A null pointer makes i2d_X509 allocate the buffer, which OPENSSL_free releases below.
  unsigned char* der = nullptr;
  const int der_len = i2d_X509(cert.get(), &der);
  if (der_len <= 0) return OpenSslError("cannot encode the certificate");
  // Four characters for every three bytes, rounded up, plus the NUL that EVP_EncodeBlock appends.
  // For 400 bytes that is 4 * 134 + 1 = 537; n is then 536, and dropping two '=' leaves 534.
  std::string b64(4 * ((static_cast<size_t>(der_len) + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(b64.data()), der, der_len);
  OPENSSL_free(der);
  b64.resize(static_cast<size_t>(n));
  while (!b64.empty() && b64.back() == '=') b64.pop_back();
  out.der_base64 = std::move(b64);
  return {std::move(out), Error()};
}

Error CheckCertificatePem(const std::string& pem) {
  BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  // A null bio leads to a null cert, so both failures end in the same error. Parsing stops after
  // the first certificate.
  X509Ptr cert(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!cert) return OpenSslError("PLUGIN_CLIENT_CERT holds no readable PEM certificate");
  return Error();
}

}  // namespace plugin
