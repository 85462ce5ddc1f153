/*
 * Builds a key and a certificate in memory with OpenSSL, signs the certificate with that same key
 * and also encodes it as PEM. Most building steps are chained through one flag, so a failure skips
 * the later ones. Both out and error must be non-null, and after a failure out may already hold a
 * key or certificate.
 */
#include "emulator/tls_cert.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509v3.h>

namespace ko::emulator {
namespace {

std::string OpenSslError(const char* what) {
  unsigned long code = ERR_get_error();
  char buf[256] = {0};
  if (code != 0) ERR_error_string_n(code, buf, sizeof(buf));
  return std::string(what) + (code ? std::string(": ") + buf : "");
}

// The certificate serves as both issuer and subject. The "hash" key identifier is computed from
// its public key, so that key must be set first.
bool AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (ext == nullptr) return false;
  bool ok = X509_add_ext(cert, ext, -1) == 1;
  X509_EXTENSION_free(ext);
  return ok;
}

}  // namespace

bool MakeSelfSignedCert(SelfSignedCert* out, std::string* error) {
  out->key.reset(EVP_EC_gen("P-256"));
  if (!out->key) {
    *error = OpenSslError("generating the TLS key");
    return false;
  }
  out->cert.reset(X509_new());
  X509* cert = out->cert.get();
  unsigned char serial[16];
  if (cert == nullptr || RAND_bytes(serial, sizeof(serial)) != 1) {
    *error = OpenSslError("creating the TLS certificate");
    return false;
  }
  // Clearing the top bit keeps the encoded integer positive without an extra zero byte: 0xff
  // becomes 0x7f, and the serial fits in 16 bytes.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof(serial), nullptr);
  // Version numbers count from zero, so 2 means v3, which extensions require.
  bool ok = bn != nullptr && X509_set_version(cert, 2) == 1 &&
            BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert)) != nullptr;
  BN_free(bn);
  // Starting an hour in the past tolerates a client clock that runs slightly behind.
  ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert), -3600) != nullptr &&
       X509_gmtime_adj(X509_getm_notAfter(cert), 30L * 24 * 3600) != nullptr &&
       X509_set_pubkey(cert, out->key.get()) == 1;
  X509_NAME* name = X509_get_subject_name(cert);
  ok = ok &&
       X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC,
                                  reinterpret_cast<const unsigned char*>("korvaneombrix emulator"),
                                  -1, -1, 0) == 1 &&
       X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                  reinterpret_cast<const unsigned char*>("localhost"), -1, -1,
                                  0) == 1 &&
       X509_set_issuer_name(cert, name) == 1;
  ok = ok && AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE") &&
       AddExtension(cert, NID_key_usage, "critical,digitalSignature,keyCertSign") &&
       AddExtension(cert, NID_ext_key_usage, "serverAuth") &&
       AddExtension(cert, NID_subject_key_identifier, "hash") &&
       AddExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,IP:::1,DNS:localhost");
  // The signature covers every field set above, so it comes last; X509_sign returns the
  // signature's length, not 1.
  ok = ok && X509_sign(cert, out->key.get(), EVP_sha256()) > 0;
  if (!ok) {
    *error = OpenSslError("building the TLS certificate");
    return false;
  }
  BIO* bio = BIO_new(BIO_s_mem());
  if (bio == nullptr || PEM_write_bio_X509(bio, cert) != 1) {
    BIO_free(bio);
    *error = OpenSslError("encoding the TLS certificate");
    return false;
  }
  char* data = nullptr;
  // The pointer leads into the BIO's own buffer, so the text is copied before the BIO is freed.
  long len = BIO_get_mem_data(bio, &data);
  out->cert_pem.assign(data, static_cast<size_t>(len));
  BIO_free(bio);
  return true;
}

}  // namespace ko::emulator
