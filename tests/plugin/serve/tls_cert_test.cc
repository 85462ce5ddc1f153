// The generated certificate: what the host checks, and its handshake encoding.
#include "plugin/serve/tls_cert.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>

#include "plugin/serve/tls_credentials.h"

namespace plugin {
namespace {

// Checks generated certificates with OpenSSL's own routines and checks their handshake encoding by
// converting it back to PEM. Each test generates its own certificates and shares no state with the
// others; ParsePem hands the parsed form to a smart pointer that frees it through the deleter
// below.
struct X509Free {
  void operator()(X509* x) const { X509_free(x); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

// The BIO reads the string's memory without copying it, while the parsed certificate owns its
// data, so the BIO can be freed before returning. Text that does not parse gives a null pointer.
X509Ptr ParsePem(const std::string& pem) {
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  X509Ptr x(PEM_read_bio_X509(bio, nullptr, nullptr, nullptr));
  BIO_free(bio);
  return x;
}

TEST(TlsCertTest, MeetsTheHostsChecks) {
  Result<Certificate> c = GenerateCertificate();
  ASSERT_TRUE(c.ok()) << c.err.message();
  X509Ptr x = ParsePem(c.value.cert_pem);
  ASSERT_TRUE(x);

  EXPECT_EQ(X509_check_host(x.get(), "localhost", 0, 0, nullptr), 1);
  // Exactly 1 means a version 3 certificate marked as a CA; other nonzero results stand for weaker
  // evidence.
  EXPECT_EQ(X509_check_ca(x.get()), 1);
  const uint32_t ku = X509_get_key_usage(x.get());
  EXPECT_TRUE(ku & KU_DIGITAL_SIGNATURE);
  EXPECT_TRUE(ku & KU_KEY_ENCIPHERMENT);
  EXPECT_TRUE(ku & KU_KEY_AGREEMENT);
  EXPECT_TRUE(ku & KU_KEY_CERT_SIGN);
  const uint32_t xku = X509_get_extended_key_usage(x.get());
  EXPECT_TRUE(xku & XKU_SSL_SERVER);
  EXPECT_TRUE(xku & XKU_SSL_CLIENT);
  EXPECT_EQ(EVP_PKEY_get_base_id(X509_get0_pubkey(x.get())), EVP_PKEY_EC);

  // With a null second argument OpenSSL allocates the number, so it is freed below. Twenty bytes
  // is the longest serial number X.509 allows.
  BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(x.get()), nullptr);
  EXPECT_FALSE(BN_is_negative(serial));
  EXPECT_FALSE(BN_is_zero(serial));
  EXPECT_LE(BN_num_bytes(serial), 20);
  BN_free(serial);

  // Valid already (back-dated) and for years to come.
  time_t now = time(nullptr);
  // X509_cmp_time returns 0 on error, so the strict comparisons here and below also reject a time
  // that cannot be parsed.
  EXPECT_LT(X509_cmp_time(X509_get0_notBefore(x.get()), &now), 0);
  time_t in_ten_years = now + 10L * 365 * 24 * 3600;
  EXPECT_GT(X509_cmp_time(X509_get0_notAfter(x.get()), &in_ten_years), 0);

  // Self-signed by its own key.
  EXPECT_EQ(X509_verify(x.get(), X509_get0_pubkey(x.get())), 1);
}

TEST(TlsCertTest, HandshakeFieldIsUnpaddedStandardBase64OfTheDer) {
  for (int i = 0; i < 4; ++i) {  // DER lengths vary, and so would the padding
    Result<Certificate> c = GenerateCertificate();
    ASSERT_TRUE(c.ok());
    const std::string& f = c.value.der_base64;
    // The padding sign is not in this alphabet. A 500-byte DER, for example, encodes to 668
    // characters with one padding sign, so 667 are expected here.
    EXPECT_EQ(
        f.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"),
        std::string::npos);
    Result<std::string> pem = PemFromHandshakeField(f);
    ASSERT_TRUE(pem.ok()) << pem.err.message();
    // Getting the identical PEM back shows that the field carries the whole certificate.
    EXPECT_EQ(pem.value, c.value.cert_pem);
  }
}

TEST(TlsCertTest, EachCertificateIsFresh) {
  Result<Certificate> a = GenerateCertificate();
  Result<Certificate> b = GenerateCertificate();
  EXPECT_NE(a.value.key_pem, b.value.key_pem);
  EXPECT_NE(a.value.der_base64, b.value.der_base64);
}

TEST(TlsCertTest, ChecksTheHostsPem) {
  // The result converts to true when it holds an error, so false means the PEM was accepted.
  EXPECT_FALSE(CheckCertificatePem(GenerateCertificate().value.cert_pem));
  EXPECT_TRUE(CheckCertificatePem("not a certificate"));
  // The armour is well formed, but AAAA decodes to three zero bytes, so looking at the markers
  // alone would not catch it.
  EXPECT_TRUE(
      CheckCertificatePem("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"));
}

}  // namespace
}  // namespace plugin
